/* Entry points of start-up and the main loop, for the tests. */
#pragma once
void Init(void);
void EventLoop(void);
void TOUCH_Handler(void);
