/* Shared by the logger's tests: a scratch directory, a cleared model with
 * the log on GEAR1, the telemetry store of the DEVO family, and the
 * logger's part of each user-interface tick. */
#pragma once
#include "../core/temp_cwd.h"
#include "datalog.h"
#include "inputs.h"
#include "mixer.h"
#include "model.h"
#include "telemetry.h"
#include "timer.h"
#include "tx.h"
#include <fstream>
#include <vector>

typedef std::vector<u8> Bytes;

static inline Bytes read_file(const char *path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

static inline void write_file(const char *path, const Bytes &b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char *)b.data(), (std::streamsize)b.size());
}

class DatalogTest : public TempCwdTest
{
  protected:
    void SetUp() override
    {
        TempCwdTest::SetUp();
        TEST_SetMs(1000);
        TX_SetDefaults(&Transmitter);
        MODEL_Clear(&Model, 1);
        memset(&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(TELEM_DEVO);
        for (int i = 0; i <= NUM_SOURCES; i++)
            MIXER_GetInputs()[i] = 0;
        TIMER_Init();
        Model.datalog.enable = INP_GEAR1;
        Switch(0);
    }
    void TearDown() override
    {
        DATALOG_Close();
        TempCwdTest::TearDown();
    }
    static void Switch(int on) { MIXER_GetInputs()[INP_GEAR1] = on ? CHAN_MAX_VALUE : CHAN_MIN_VALUE; }
    static void Empty(size_t size) { write_file(DATALOG_FILE, Bytes(size, 0)); }
    /* User-interface ticks of 100 ms, the logger's part of each. */
    static void Ticks(int n)
    {
        for (int i = 0; i < n; i++) {
            TEST_AdvanceMs(100);
            DATALOG_Update();
        }
    }
};
