/* Bayang telemetry reader: any quad reports. Byte 0 says how to treat them
 * (bit 0: the first byte of each report is made 0x85, bit 1: its sum is made
 * right, so the fuzzer reaches the stored values); then 15-byte reports as
 * the quad sends them, each delivered after one data packet with the chip's
 * data-ready flag set. The harness applies the XN297 scrambling and bit order
 * the way an XN297 sender would. */
#include "clock.h"
#include "model.h"
#include "protocol/protocol.h"
#include "protocol/spi/xn297.h"
#include "telemetry.h"
#include "testhost.h"
#include "tx.h"
#include <stdlib.h>

/* The XN297 chip's scramble bytes from payload byte 0 on (after 5 address bytes). */
static const u8 scramble[15] = {0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88, 0x12,
                                0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5};
static u8 raw[15];

static u8 respond(u8 out, int module, int index)
{
    static u8 cmd;
    (void)module;
    if (index == 0) {
        cmd = out;
        return 0x40; /* STATUS: data ready */
    }
    if (cmd == 0x07)
        return 0x40;
    if (cmd == 0x61)
        return index <= 15 ? raw[index - 1] : 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TEST_Reset();
    memset(&Model, 0, sizeof(Model));
    memset(&Transmitter, 0, sizeof(Transmitter));
    memset(&Telemetry, 0, sizeof(Telemetry));
    Transmitter.module_enable[NRF24L01].port = 0xAAAAAAAAu;
    Model.protocol = PROTOCOL_BAYANG;
    Model.num_channels = 10;
    Model.proto_opts[0] = 1; /* telemetry on */
    Bayang_Cmds(PROTOCMD_INIT);
    TEST_SetBusResponder(respond);
    for (int i = 0; i < 12; i++) /* the bind */
        timer_callback();
    for (size_t at = 1; at < size; at += 15) {
        u8 report[15] = {0};
        memcpy(report, data + at, size - at < 15 ? size - at : 15);
        if (data[0] & 1)
            report[0] = 0x85;
        if (data[0] & 2) {
            u8 sum = 0;
            for (int i = 0; i < 14; i++)
                sum += report[i];
            report[14] = sum;
        }
        for (int i = 0; i < 15; i++)
            raw[i] = XN297_BitReverse(report[i]) ^ scramble[i];
        /* one packet period: a transmit and four receive checks */
        for (int i = 0; i < 5; i++)
            if (timer_callback() == 0)
                abort();
    }
    CLOCK_StopTimer();
    TEST_Reset();
    return 0;
}
