/* Shared set-up of the mixer tests: a cleared model, mode 1, centred sticks. */
#pragma once
#include "buttons.h"
#include "inputs.h"
#include "mixer.h"
#include "model.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>

class MixerTest : public ::testing::Test {
  protected:
    int nmix = 0;
    void SetUp() override
    {
        TEST_Reset();
        BUTTON_Reset();
        MODEL_Clear(&Model, 1);
        TX_SetDefaults(&Transmitter);
        Transmitter.mode = MODE_1;
        MIXER_Init();
        ppmSync = 0;
        for (int i = 0; i < 8; i++)
            ppmChannels[i] = 0;
        stick_all(5);
        nmix = 0;
    }
    void TearDown() override { ppmSync = 0; }
    static void stick_all(int pos)
    {
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = pos;
        gui.aux4 = gui.aux5 = gui.aux6 = gui.aux7 = pos;
    }
    /* Appends a mixer: src through a 1-to-1 curve, scale 100 %, no trim. */
    Mixer &add(unsigned src, unsigned dest, unsigned mux = MUX_REPLACE)
    {
        Mixer &m = Model.mixers[nmix++];
        memset(&m, 0, sizeof(m));
        m.src = (u8)src;
        m.dest = (u8)dest;
        m.scalar = 100;
        m.flags = (u8)mux;
        if (dest < MIXED_CHANNEL_COUNT && Model.templates[dest] == MIXERTEMPLATE_NONE)
            Model.templates[dest] = MIXERTEMPLATE_COMPLEX;
        return m;
    }
    /* A mixer giving a constant: fixed curve (10000) scaled by pct. */
    Mixer &constant(unsigned dest, int pct, unsigned mux = MUX_REPLACE)
    {
        Mixer &m = add(1, dest, mux);
        m.curve.type = CURVE_FIXED;
        m.scalar = (s8)pct;
        return m;
    }
    static volatile s32 *raw() { return MIXER_GetInputs(); }
    static void calc(int times = 1)
    {
        for (int i = 0; i < times; i++)
            MIXER_CalcChannels();
    }
};
