/* The base of a test of one nRF24L01 protocol: fresh test-host state and
 * records, the module fitted, the fake chip attached, the clock at 1000 ms,
 * and every channel at 0. */
#pragma once
#include "clock.h"
#include "mixer.h"
#include "model.h"
#include "nrf24_fake.h"
#include "proto_reset.h"
#include "protocol/protocol.h"
#include "telemetry.h"
#include "testradio.h"
#include "tx.h"

class NrfProtocolTest : public ::testing::Test
{
  protected:
    FakeNrf24 chip;
    ProtoCmdFunc cmds = nullptr;

    /* Call from SetUp. */
    void Prepare(int protocol, ProtoCmdFunc protocol_cmds, int num_channels)
    {
        PROTO_TestReset(NRF24L01, 0xAAAAAAAAu, 1 << 15);
        Model.protocol = (u8)protocol;
        Model.num_channels = (u8)num_channels;
        Model.tx_power = TXPOWER_30mW;
        cmds = protocol_cmds;
        chip.attach();
    }
    void TearDown() override
    {
        CLOCK_StopTimer();
        proto_state = 0;
    }
    /* PROTOCMD_INIT with a fixed id and the value of the first option, as the
     * manager sends it to a ready protocol. */
    void Init(u32 fixed_id, s16 option0)
    {
        Model.fixed_id = fixed_id;
        Model.proto_opts[0] = option0;
        proto_state = PROTO_INIT | PROTO_READY;
        cmds(PROTOCMD_INIT);
    }
    /* One callback; the clock moves on by its delay, a millisecond per unit
     * as on the desktop. */
    u16 step()
    {
        u16 d = timer_callback();
        TEST_AdvanceMs(d);
        return d;
    }
    /* One callback that must return `delay` and send one packet: its payload. */
    NrfBytes packet_after(u16 delay)
    {
        size_t n = chip.sent.size();
        EXPECT_EQ(delay, step());
        EXPECT_EQ(n + 1, chip.sent.size()) << "one packet";
        return chip.sent.size() > n ? chip.sent.back().payload : NrfBytes();
    }
    /* The fake taken off: a bus without a chip, where every byte clocks back
     * what was sent (the desktop's) or, with `zeros`, every read is 0. */
    void bus_without_chip(bool zeros)
    {
        TEST_Reset();
        TEST_SetMs(1000);
        if (zeros)
            TEST_SetBusResponder([](u8, int, int) -> u8 { return 0; });
    }
    /* Payloads written (W_TX_PAYLOAD) since the last call; clears the bus log. */
    static long payload_writes()
    {
        long n = 0;
        for (size_t i = 1; i < test_bus.size(); i++)
            if (test_bus[i].kind == BUS_XFER && test_bus[i].out == NRF24L01_A0_TX_PAYLOAD &&
                test_bus[i - 1].kind == BUS_SELECT)
                n++;
        test_bus.clear();
        return n;
    }
};
