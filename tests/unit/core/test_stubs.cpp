/*
 * Checks the host versions of hardware and file system calls by their return values, the fields
 * they store and the text they print. Printed text gathers in one console buffer read through
 * TEST_Console(), so tests that compare it exactly start from TEST_Reset() or clear it between
 * steps. The pin, serial number and default tests work on the global Transmitter, which outlives a
 * single test, and set its defaults before relying on them. The file tests run on TempCwdTest, so
 * their relative paths land in a scratch directory.
 */
#include "common.h"
#include "temp_cwd.h"
#include "testhost.h"
#include "tx.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

TEST(Stubs, SetPinOnModuleEntries)
{
    TEST_Reset();
    TX_SetDefaults(&Transmitter);
    // The port letter becomes a repeated hex digit and the number a bit mask: B3 gives 0xBBBBBBBB
    // and 1 << 3 = 0x0008.
    EXPECT_EQ(1, MCU_SetPin(&Transmitter.module_enable[CYRF6936], "B3"));
    EXPECT_EQ(0xBBBBBBBBu, Transmitter.module_enable[CYRF6936].port);
    EXPECT_EQ(0x0008, Transmitter.module_enable[CYRF6936].pin);
    EXPECT_EQ("Set CYRF6936 Enable: B3 port: bbbbbbbb pin: 0008\n", TEST_Console());

    // The console accumulates, and the next comparison is against its whole text.
    TEST_ClearConsole();
    EXPECT_EQ(1, MCU_SetPin(&Transmitter.module_enable[NRF24L01], "g15"));
    // G is no hex digit, so this port has a pattern of its own. The letter may be lower case, and
    // 1 << 15 = 0x8000.
    EXPECT_EQ(0xABCDEFABu, Transmitter.module_enable[NRF24L01].port);
    EXPECT_EQ(0x8000, Transmitter.module_enable[NRF24L01].pin);
    EXPECT_EQ("Set NRF24L01 Enable: g15 port: abcdefab pin: 8000\n", TEST_Console());

    // After S the number is hexadecimal and is stored as it stands, not as a mask: 1f gives 0x1f.
    EXPECT_EQ(1, MCU_SetPin(&Transmitter.module_enable[A7105], "S1f"));
    EXPECT_EQ(0xFFFFFFFFu, Transmitter.module_enable[A7105].port);
    EXPECT_EQ(0x1f, Transmitter.module_enable[A7105].pin);

    /* pin numbers with leading zeros: 00 is pin 0, 07 pin 7 */
    struct {
        const char *name;
        u16 pin;
    } zeros[] = {{"E00", 0x0001}, {"a07", 0x0080}, {"C0", 0x0001}};
    for (auto &z : zeros) {
        TEST_ClearConsole();
        EXPECT_EQ(1, MCU_SetPin(&Transmitter.module_enable[CC2500], z.name)) << z.name;
        EXPECT_EQ(z.pin, Transmitter.module_enable[CC2500].pin) << z.name;
    }

    // "none" is a valid name: it succeeds and clears both fields.
    EXPECT_EQ(1, MCU_SetPin(&Transmitter.module_enable[A7105], "none"));
    EXPECT_EQ(0u, Transmitter.module_enable[A7105].port);
    EXPECT_EQ(0, Transmitter.module_enable[A7105].pin);
}

TEST(Stubs, SetPinMalformedChangesNothing)
{
    TEST_Reset();
    TX_SetDefaults(&Transmitter);
    struct mcu_pin &p = Transmitter.module_enable[CC2500];
    // Among these are a pin above 15 (B16), a port past G (H3), a third digit (B016), trailing
    // text (B3x) and an S without its number.
    const char *bad[] = {"B16", "H3", "", "B", "Bx", "B-1", "3", "Fzz", "B3x", "B016", "S"};
    for (const char *name : bad) {
        // Set again for each name, so that even a half-done store by one of them shows.
        p.port = 0x1234;
        p.pin = 0x55;
        EXPECT_EQ(0, MCU_SetPin(&p, name)) << name;
        EXPECT_EQ(0x1234u, p.port) << name;
        EXPECT_EQ(0x55, p.pin) << name;
    }
    EXPECT_EQ("", TEST_Console());
}

TEST(Stubs, SetPinOtherRecordStoresButReturnsZero)
{
    TEST_Reset();
    struct mcu_pin p = {};
    // A return of 0 does not prove that nothing was stored: a record outside module_enable is
    // filled in (A2 gives 1 << 2 = 4) and still returns 0. The MULTIMOD entry below returns 0 as
    // well, and neither prints a line.
    EXPECT_EQ(0, MCU_SetPin(&p, "A2"));
    EXPECT_EQ(0xAAAAAAAAu, p.port);
    EXPECT_EQ(4, p.pin);
    EXPECT_EQ(0, MCU_SetPin(&Transmitter.module_enable[MULTIMOD], "C1"));
    EXPECT_EQ("", TEST_Console());
}

TEST(Stubs, SerialNumber)
{
    TX_SetDefaults(&Transmitter);
    u8 buf[16];
    memset(buf, 0, sizeof(buf));
    MCU_SerialNumber(buf, 6);
    const u8 fixed[12] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    EXPECT_EQ(0, memcmp(buf, fixed, 6));
    // Bytes past the requested length stay untouched.
    EXPECT_EQ(0, buf[6]);

    memset(buf, 0x99, sizeof(buf));
    MCU_SerialNumber(buf, 16); /* only 12 bytes exist */
    EXPECT_EQ(0, memcmp(buf, fixed, 12));
    EXPECT_EQ(0x99, buf[12]);

    Transmitter.txid = 0x01020304;
    // Repeats the expected derivation: the seed is stirred with the txid bytes, lowest first, then
    // four numbers are drawn. The first is dropped, so the serial number is the 12 bytes of v[1]
    // to v[3].
    u32 s = 0x4D3AB5D0u;
    for (u8 b : {0x04, 0x03, 0x02, 0x01})
        rand32_r(&s, b);
    u32 v[4];
    for (auto &x : v)
        x = rand32_r(&s, 0);
    memset(buf, 0x99, sizeof(buf));
    MCU_SerialNumber(buf, 16);
    EXPECT_EQ(0, memcmp(buf, &v[1], 12));
    EXPECT_EQ(0x99, buf[12]);
    u8 shortbuf[4];
    MCU_SerialNumber(shortbuf, 4);
    EXPECT_EQ(0, memcmp(shortbuf, &v[1], 4));
    // Transmitter is global, so the id must not leak into later tests.
    Transmitter.txid = 0;
}

TEST(Stubs, PrintingStubs)
{
    TEST_Reset();
    BACKLIGHT_Brightness(7);
    LCD_Contrast(3);
    // The zero ends the list, so 1234 must not be printed; 900 is padded to four digits.
    volatile u16 pulses[] = {1500, 900, 2100, 0, 1234};
    EMU_PrintPPM(400, pulses);
    EXPECT_EQ("Backlight: 7\nContrast: 3\nPPM: low=400 1500 0900 2100 \n", TEST_Console());
    EXPECT_EQ(0, UART_Send(nullptr, 4));
    EXPECT_EQ(0u, ReadFlashID());
    EXPECT_EQ(1, CYRF_Reset());
    EXPECT_EQ(1, A7105_Reset());
    EXPECT_EQ(1, CC2500_Reset());
    EXPECT_EQ(1, SPI_ConfigSwitch(1, 2));
    EXPECT_EQ(0, SPI_ProtoGetPinConfig(0, 1));
}

TEST(Stubs, PpmLineIsOneWriteAndNeverOverruns)
{
    TEST_Reset();
    // Four digits is a minimum width: 65535 keeps all five.
    volatile u16 twelve[13] = {65535, 1, 1100, 1100, 1100, 1100, 1100, 1100, 1100, 1100, 1100, 1900, 0};
    EMU_PrintPPM(500, twelve);
    EXPECT_EQ("PPM: low=500 65535 0001 1100 1100 1100 1100 1100 1100 1100 1100 1100 1900 \n", TEST_Console());
    EXPECT_EQ(1, test_printstr_calls);
    /* a list far longer than any frame is cut, and the line still ends */
    volatile u16 many[40];
    // Uncut, 39 values of five characters each would need 195 characters, well over the 128
    // allowed below.
    for (int i = 0; i < 39; i++)
        many[i] = 1500;
    many[39] = 0;
    TEST_Reset();
    EMU_PrintPPM(400, many);
    std::string line = TEST_Console();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ('\n', line.back());
    EXPECT_LT(line.size(), 128u);
    EXPECT_EQ(0u, line.find("PPM: low=400 1500 1500 "));
}

TEST(Stubs, DefaultModulePins)
{
    TX_SetDefaults(&Transmitter);
    MCU_InitModules();
    EXPECT_EQ(0xBBBBBBBBu, Transmitter.module_enable[CYRF6936].port);
    // The default pin is B12: 1 << 12 = 0x1000.
    EXPECT_EQ(0x1000, Transmitter.module_enable[CYRF6936].pin);
    EXPECT_EQ(1, Transmitter.module_poweramp);
}

using FileSystem = TempCwdTest;

TEST_F(FileSystem, MountMissingDirectory)
{
    EXPECT_EQ(0, FS_Mount(nullptr, ""));
    EXPECT_EQ("Changing directory to: 'filesystem/devo12e'\n", TEST_Console());
}

TEST_F(FileSystem, MountAndListWithShortNames)
{
    ASSERT_EQ(0, system("mkdir -p filesystem/devo12e/models && touch filesystem/devo12e/models/model1.ini "
                        "filesystem/devo12e/models/averyverylongname.ini"));
    ASSERT_EQ(1, FS_Mount(nullptr, ""));
    ASSERT_EQ(1, FS_OpenDir("models"));
    std::vector<std::string> names;
    // Twelve characters and the terminator, so averyverylongname.ini comes back as averyverylon.
    char name[13];
    memset(name, 0, sizeof(name));
    while (FS_ReadDir(name))
        names.push_back(name);
    FS_CloseDir();
    // Directory order is not defined, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = {".", "..", "averyverylon", "model1.ini"};
    EXPECT_EQ(want, names);
    EXPECT_EQ(0, FS_OpenDir("nothere"));
    EXPECT_EQ(0, FS_ReadDir(name));
}

TEST_F(FileSystem, FemptyKeepsLength)
{
    FILE *fh = fopen("log.bin", "w+b");
    ASSERT_TRUE(fh);
    fwrite("abcdefgh", 1, 8, fh);
    // Overwrites the contents with zeros and rewinds, without changing the file's size.
    fempty(fh);
    EXPECT_EQ(0, ftell(fh));
    fclose(fh);
    struct stat st;
    ASSERT_EQ(0, stat("log.bin", &st));
    EXPECT_EQ(8, st.st_size);
    fh = fopen("log.bin", "rb");
    char buf[8];
    ASSERT_EQ(8u, fread(buf, 1, 8, fh));
    fclose(fh);
    for (char c : buf)
        EXPECT_EQ(0, c);
}

TEST_F(FileSystem, FileStampFollowsChanges)
{
    auto write = [](const char *path, const char *text) {
        FILE *fh = fopen(path, "wb");
        // A failed ASSERT here leaves only the lambda, not the test.
        ASSERT_TRUE(fh);
        fputs(text, fh);
        fclose(fh);
    };
    auto stamp = [](const char *path) {
        FILE *fh = fopen(path, "rb");
        u64 s = FS_FileStamp(fh);
        if (fh)
            fclose(fh);
        return s;
    };
    EXPECT_EQ(0u, FS_FileStamp(nullptr));
    write("a.fon", "abc");
    write("b.fon", "abc");
    u64 a = stamp("a.fon");
    EXPECT_NE(0u, a);
    EXPECT_EQ(a, stamp("a.fon")) << "unchanged";
    EXPECT_NE(a, stamp("b.fon")) << "another file with the same bytes";
    write("a.fon", "abcd");
    EXPECT_NE(a, stamp("a.fon")) << "rewritten in place";
    u64 longer = stamp("a.fon");
    // The name now leads to the other file, of 3 bytes instead of 4, so the stamp must differ
    // though the path is the same.
    ASSERT_EQ(0, rename("b.fon", "a.fon"));
    EXPECT_NE(longer, stamp("a.fon")) << "replaced";
}
