/* The window program's command line, read before the firmware starts. */
#include "common.h"
#include "target/common/emu/desktop/tick.h"
#include <stdlib.h>

// Takes the arguments strictly left to right: a request for help or the version ends the program
// with status 0, an unknown argument with status 2, and firmware_main runs only once the whole
// list has passed.
int firmware_main(void); /* src/main.cpp, compiled under this name */
extern const char *PAGE_BuildVersion;

static void usage(FILE *fh)
{
    fprintf(fh, "Usage: emu_devo12e [--mute]\n"
                "The Devo 12E transmitter's firmware in a window. It runs on the data\n"
                "directory filesystem/devo12e under the working directory (run.sh starts it\n"
                "in run/); the keys of the PC stand in for sticks, switches and buttons.\n\n"
                "  --mute      no sound\n"
                "  --help      this text\n"
                "  --version   the build version\n");
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        // The first deciding argument wins: "--bad --help" returns 2 without the help text.
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            usage(stdout);
            return 0;
        }
        if (!strcmp(argv[i], "--version")) {
            // Printed before firmware_main runs, so the pointer cannot depend on firmware set-up.
            printf("%s\n", PAGE_BuildVersion);
            return 0;
        }
        if (!strcmp(argv[i], "--mute")) {
            // Also runs ahead of firmware_main; the loop goes on, so later arguments are still
            // checked.
            SOUND_Mute();
            continue;
        }
        fprintf(stderr, "emu_devo12e: unknown option '%s'\nTry 'emu_devo12e --help'.\n", argv[i]);
        return 2;
    }
    return firmware_main();
}
