/* Data logger. Placeholder: nothing is logged yet; the model's selection of
 * log items can be edited. */
#include "datalog.h"
#include "model.h"

void DATALOG_Init(void) {}
void DATALOG_Update(void) {}

void DATALOG_ApplyMask(int idx, int set)
{
    if (idx < 0 || idx >= DLOG_LAST)
        return;
    u8 bit = (u8)(1 << (idx % 8));
    if (set)
        Model.datalog.source[idx / 8] |= bit;
    else
        Model.datalog.source[idx / 8] &= (u8)~bit;
}
