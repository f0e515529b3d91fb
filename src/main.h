/* Entry points of start-up and the main loop, for the tests. */
#pragma once
void Init(void);
void EventLoop(void);
void TOUCH_Handler(void);
/* 1 once start-up has read the settings; before that (the USB mode of
 * start-up) there is nothing to save when the window is closed. */
int MAIN_SettingsLoaded(void);
