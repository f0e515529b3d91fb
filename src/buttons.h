/* Button events: press, release, long press, and the chain of handlers. */
#pragma once
#include "common.h"

enum ButtonFlags {
    BUTTON_PRESS = 1,
    BUTTON_RELEASE = 2,
    BUTTON_LONGPRESS = 4,
    BUTTON_REPEAT = 32, /* never delivered */
    BUTTON_HAD_LONGPRESS = 64,
    BUTTON_PRIORITY = 128, /* registration only: head of the chain */
};

typedef struct buttonAction {
    u32 button;
    u8 flags;
    unsigned (*callback)(u32 button, unsigned flags, void *data);
    void *data;
    struct buttonAction *next;
} buttonAction_t;

#define BUTTON_LONGPRESS_FIRST_MS 500
#define BUTTON_LONGPRESS_REPEAT_MS 100

unsigned BUTTON_RegisterCallback(buttonAction_t *action, u32 button, unsigned flags,
                                 unsigned (*callback)(u32, unsigned, void *), void *data);
void BUTTON_UnregisterCallback(buttonAction_t *action);
void BUTTON_Handler(void);
void BUTTON_InterruptLongPress(void);
/* Empties the chain and forgets the scan state (start-up state). */
void BUTTON_Reset(void);
