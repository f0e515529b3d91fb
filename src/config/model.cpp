/* Model file reader and writer. Placeholder: a fully cleared model named
 * after its number; nothing is read or written yet. */
#include "config/modelfile.h"
#include "tx.h"

u8 CONFIG_GetCurrentModel(void) { return Transmitter.current_model; }

int CONFIG_ReadModel(int model_num)
{
    Transmitter.current_model = (u8)model_num;
    MODEL_Clear(&Model, 1);
    tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
    return 0;
}

void CONFIG_SaveModelIfNeeded(void) {}
