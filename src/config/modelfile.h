/* models/model%d.ini: reading and writing the current model. */
#pragma once
#include "common.h"

#include "model.h"
u8 CONFIG_GetCurrentModel(void);
int CONFIG_ReadModel(int model_num);
void CONFIG_SaveModelIfNeeded(void);
