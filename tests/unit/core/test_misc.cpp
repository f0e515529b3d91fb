/*
 * Checks the small shared helpers: checksum, UTF-8 decoding, bounded copy, strict number parsing,
 * random numbers, file lookup and the ENTER waits. Most tests compare direct calls with fixed
 * values, while the generator runs in step with a separate model, ref_step. The module generator
 * keeps its state between calls, so its starting seed is checked in a fresh process. The wait
 * tests reset the host first, as they depend on its buttons, power switch and console text.
 */
#include "common.h"
#include "fresh_process.h"
#include "testhost.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

TEST(Misc, Crc32CheckValue)
{
    // The standard CRC-32 check value for these nine digits, which pins polynomial, bit order and
    // final inversion together.
    EXPECT_EQ(0xCBF43926u, Crc("123456789", 9));
    EXPECT_EQ(0u, Crc("", 0));
}

TEST(Misc, Utf8Decoding)
{
    struct {
        const char *in;
        u32 want;
        int advance; /* -1: invalid */
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", 0x200000, 5},
        {"\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
        {"\x80", 0, -1},
        {"\xFE", 0, -1},
        {"\xFF", 0, -1},
    };
    for (auto &c : cases) {
        // A preset value shows that a failed decode leaves the output alone.
        u32 ch = 0x1234;
        const char *next = utf8_to_u32(c.in, &ch);
        if (c.advance < 0) {
            EXPECT_EQ(nullptr, next);
            EXPECT_EQ(0x1234u, ch);
        } else {
            EXPECT_EQ(c.in + c.advance, next);
            EXPECT_EQ(c.want, ch);
        }
    }
}

TEST(Misc, Strlcpy)
{
    char buf[8];
    // The result is the full source length, 5, even though size 3 leaves room for only two
    // characters and the terminator.
    EXPECT_EQ(5u, strlcpy(buf, "hello", 3));
    EXPECT_STREQ("he", buf);
    buf[0] = 'q';
    EXPECT_EQ(5u, strlcpy(buf, "hello", 0));
    EXPECT_EQ('q', buf[0]);
    EXPECT_EQ(5u, strlcpy(buf, "hello", sizeof(buf)));
    EXPECT_STREQ("hello", buf);
}

TEST(Misc, ExactAtoi)
{
    struct {
        const char *in;
        // Anything left over after the number makes the whole result 0, so a caller cannot tell
        // bad text from a real 0.
        int want;
    } cases[] = {{"42", 42}, {"4 2", 0}, {"12x", 0}, {"  -7", -7}, {"+3", 3}, {"", 0}, {"-", 0}};
    for (auto &c : cases)
        EXPECT_EQ(c.want, exact_atoi(c.in)) << c.in;
}

/* Reference model of one generator step, written from the rule itself. */
static u32 ref_step(u32 l, int bit)
{
    u32 fb = (l & 1) ? 0x80200003u : 0;
    // With bit 0 the last term is all ones and inverts the whole word; with bit 1 it is
    // 0x7FFFFFFF, so the top bit stays as it was.
    return (l >> 1) ^ fb ^ ~((u32)bit << 31);
}

TEST(Misc, Rand32Sequence)
{
    u32 seed = 0x12345678, ref = seed;
    for (int n = 0; n < 50; n++) {
        u8 upd = (u8)(n * 37);
        // One call makes eight steps, taking the bits of upd from the lowest up.
        for (int i = 0; i < 8; i++)
            ref = ref_step(ref, (upd >> i) & 1);
        EXPECT_EQ(ref, rand32_r(&seed, upd));
        EXPECT_EQ(ref, seed);
    }
    /* the module's own generator goes on from the number it gave last */
    u32 last = rand32();
    // rand32_r also advances last, so the next line compares the following number.
    EXPECT_EQ(rand32_r(&last, 0), rand32());
    EXPECT_EQ(rand32_r(&last, 0), rand32());
}

TEST(Misc, Rand32StartsFromItsSeed)
{
    ExpectInFreshProcess([] {
        u32 own = 0xB2C54A2Fu;
        EXPECT_EQ(rand32_r(&own, 0), rand32());
        EXPECT_EQ(rand32_r(&own, 0), rand32());
    });
}

TEST(Misc, Fexists)
{
    char path[] = "/tmp/orv_fexistsXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(1, fexists(path));
    unlink(path);
    EXPECT_EQ(0, fexists(path));
}

TEST(Misc, WaitPressAndRelease)
{
    TEST_Reset();
    // Set before the wait, since nothing here changes the buttons while it runs.
    gui.buttons = CHAN_ButtonMask(BUT_ENTER);
    wait_press();
    gui.buttons = 0;
    wait_release();
    EXPECT_EQ("Wait Press\nPressed\nWait Release\nReleased\n", TEST_Console());
}

TEST(Misc, WaitPressEndsOnPowerOff)
{
    TEST_Reset();
    gui.powerdown = 1;
    EXPECT_THROW(wait_press(), TestShutdown);
}
