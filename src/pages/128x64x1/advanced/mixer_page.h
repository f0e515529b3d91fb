/* Shared by the advanced mixer pages (list, editor, curve and limits editors). */
#pragma once
#include "pages/128x64x1/pagemem.h"

/* Layout of the mixer editor's views. */
#define MIXPAGE_LEFT_VIEW_W 60
#define MIXPAGE_GRAPH_X 77
#define MIXPAGE_GRAPH_Y 16
#define MIXPAGE_GRAPH_SIZE 48

/* The display name of channel data (0-11 outputs, 12-21 virtual channels). */
const char *MIXPAGE_ChanNameProtoCB(guiObject_t *obj, const void *data);
/* The plain source name of output channel data. */
const char *MIXPAGE_ChannelNameCB(guiObject_t *obj, const void *data);

void MIXPAGE_ChangeTemplate(int show_header);
/* Brings the working mixers in line with the template (after every change). */
void MIXPAGE_SyncMixers(void);
void MIXPAGE_RedrawGraphs(void);
/* The text of the editors' "Save" buttons. */
const char *MIXPAGE_SaveTextCB(guiObject_t *obj, const void *data);
/* Steps the s8 at data through -100..100 (1, held 5) and shows it. */
const char *PAGEMIXER_SetNumberCB(guiObject_t *obj, int dir, void *data);

/* The curve editor leaves on the press of EXIT; the release then reaches the
 * mixer editor, which must not take it as its own EXIT. */
void MIXPAGE_IgnoreExitRelease(void);
/* The editors' long ENTER: the setup is saved to the model and the page
 * stays; the release that follows is taken too. 1 when taken. */
unsigned MIXPAGE_SaveOnLongEnter(u32 button, unsigned flags);
