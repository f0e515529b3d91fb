/* Fixture of the protocols without a radio module (PPM, USB joystick): a
 * cleared model and transmitter on the given protocol, every channel at 0,
 * the clock at 1000 ms and the protocol timer stopped afterwards. */
#pragma once
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "protocol/protocol.h"
#include "testhost.h"
#include "testoutputs.h"
#include "tx.h"
#include <gtest/gtest.h>

class ModuleFreeProtocol : public ::testing::Test
{
  protected:
    void start(int protocol, int num_channels)
    {
        TEST_Reset();
        TEST_SetMs(1000);
        memset(&Model, 0, sizeof(Model));
        memset(&Transmitter, 0, sizeof(Transmitter));
        Model.protocol = (u8)protocol;
        PROTO_Cmds = NULL; /* no protocol of an earlier test for the manager to stop */
        proto_state = 0;
        Model.num_channels = (u8)num_channels;
        for (int i = 0; i < OUTPUT_CHANNEL_COUNT; i++)
            Channels[i] = 0;
    }
    void TearDown() override { CLOCK_StopTimer(); }
};
