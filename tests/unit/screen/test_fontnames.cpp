/* Font numbers by name. */
#include "screen/128x64x1/lcd.h"
#include "testhost.h"
#include <gtest/gtest.h>

// Font names get numbers from 1 upward in the order they are first seen, and a name beyond the
// tenth is refused; each test starts with FONT_Reset because the numbers persist between calls.
TEST(FontNames, NumbersGivenOnFirstSightAndFoundIgnoringCase)
{
    TEST_Reset();
    FONT_Reset();
    struct {
        const char *name;
        u8 number;
    } cases[] = {
        {"normal", 1},
        {"Normal", 1},
        {"big", 2},
        {"NORMAL", 1},
        {"BIG", 2},
        /* cut to 8 characters; the long name finds its slot again */
        {"verylongname", 3},
        {"VeryLongName", 3},
        {"verylong", 3},
        {"micro", 4},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.number, FONT_GetFromString(c.name)) << c.name;
    EXPECT_EQ("", TEST_Console());
}

TEST(FontNames, EleventhNameIsUnknown)
{
    TEST_Reset();
    FONT_Reset();
    char name[8];
    for (int i = 0; i < 10; i++) {
        // f0 to f9 receive 1 to 10, which uses up every slot.
        snprintf(name, sizeof(name), "f%d", i);
        EXPECT_EQ(i + 1, FONT_GetFromString(name));
    }
    // 0 means no slot; known names start at 1.
    EXPECT_EQ(0, FONT_GetFromString("eleventh"));
    EXPECT_EQ("Unknown font: eleventh\n", TEST_Console());
    /* names already known still resolve */
    EXPECT_EQ(10, FONT_GetFromString("F9"));
}
