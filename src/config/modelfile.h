/* models/model%d.ini: reading and writing the current model. */
#pragma once
#include "common.h"

#include "model.h"

u8 CONFIG_GetCurrentModel(void);
/* Makes model_num current and loads it (0 = models/default.ini); always 1. */
int CONFIG_ReadModel(int model_num);
/* 1 on success; 0 when the file could not be created or written (the old
 * file is then left whole). */
int CONFIG_WriteModel(int model_num);
int CONFIG_IsModelChanged(void);
/* Writes the current model when its CRC-32 changed since the last load. */
int CONFIG_SaveModelIfNeeded(void);
/* The current model number with the contents of models/default.ini. */
void CONFIG_ResetModel(void);
const char *CONFIG_GetIcon(int type);
const char *CONFIG_GetCurrentIcon(void);
/* dest (MODEL_ICON_LEN bytes) = "modelico/" + value; 0 and an empty dest
 * when the value would leave modelico/ or does not fit. */
int CONFIG_ParseIconName(char *dest, const char *value);
int CONFIG_ParseModelType(const char *value);
/* "models/model%d.ini", or "models/default.ini" for 0. */
void CONFIG_ModelPath(char *path, int len, int model_num);

/* Reads one model file over the current model (the line handler of the
 * loader, shared with templates); the CONFIG_IniParse result. *automap is
 * set when the file asked for channel remapping. */
int CONFIG_ParseModelFile(const char *path, int *automap);

/* Name comparison of the files: case-insensitive, '_' equals ' '. */
int mapstrcasecmp(const char *s1, const char *s2);
/* A source name with optional '!'; prints "%s: Could not parse Source %s\n"
 * and gives 0 when nothing matches. */
u8 CONFIG_ParseSource(const char *section, const char *value);
