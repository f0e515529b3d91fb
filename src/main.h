/* Entry points of start-up and the main loop, for the tests. */
#pragma once
void Init(void);
void EventLoop(void);
void TOUCH_Handler(void);
/* 1 once start-up has read the settings; before that (the USB mode of
 * start-up) there is nothing to save when the window is closed. */
int MAIN_SettingsLoaded(void);
/* The power switch was turned off: save what changed (unless the battery is
 * critical), the shutdown tune, the end. Also used by pages with a loop of
 * their own. */
[[noreturn]] void MAIN_PowerOff(void);
/* Clears bit `bit` of priority_ready without losing a bit the tick sets. */
void MAIN_ClearReady(int bit);
