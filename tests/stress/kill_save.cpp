/* SIGKILL at random moments of the power-off save, many times over: a child
 * runs the firmware's real power-off path (EventLoop with the power switch
 * off: the changed model and tx.ini are saved through the crash-safe
 * writer) again and again, each time with the other of two settings; the
 * parent kills it after a random delay and checks that the model file and
 * tx.ini are each always the old or the new file whole, and read back
 * without a message. Usage: kill_save [KILLS] */
#include "config/modelfile.h"
#include "config/txfile.h"
#include "main.h"
#include "model.h"
#include "testhost.h"
#include "tx.h"
#include <random>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static std::string slurp(const char *path)
{
    std::string s;
    FILE *fh = fopen(path, "rb");
    if (!fh)
        return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), fh)) > 0)
        s.append(buf, n);
    fclose(fh);
    return s;
}

/* Loads model 1 and tx.ini, gives them the settings of variant v and powers
 * off: the saves are those of the power switch. */
static void power_off_with(int v)
{
    TEST_Reset();
    CONFIG_LoadTx();
    CONFIG_ReadModel(1);
    Model.trims[0].value[0] = (s8)(v ? 40 : -40);
    snprintf(Model.name, sizeof(Model.name), "%s", v ? "Variant B" : "Variant A");
    Transmitter.backlight = (u8)(v ? 7 : 3);
    gui.powerdown = 1;
    try {
        EventLoop();
    } catch (const TestShutdown &) {
    }
}

int main(int argc, char **argv)
{
    int kills = argc > 1 ? atoi(argv[1]) : 300;
    char dir[] = "/tmp/orv_killsave_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0)
        return 2;
    mkdir("models", 0755);
    mkdir("layout", 0755);
    FILE *fh = fopen("models/model1.ini", "w");
    fputs("name=Start\n[radio]\nprotocol=DEVO\n[trim1]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\n", fh);
    fclose(fh);
    fh = fopen("layout/default.ini", "w");
    fputs("[gui-128x64]\nBattery=100,1\n", fh);
    fclose(fh);
    /* the two files each settle to, written once by the same path */
    std::string model[2], tx[2];
    for (int v = 0; v < 2; v++) {
        power_off_with(v);
        model[v] = slurp("models/model1.ini");
        tx[v] = slurp("tx.ini");
    }
    if (model[0] == model[1] || tx[0] == tx[1]) {
        fprintf(stderr, "the two variants give the same files\n");
        return 2;
    }

    std::mt19937 rng(12345);
    int bad = 0, mid = 0;
    for (int k = 0; k < kills && bad < 5; k++) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int v = k & 1;; v ^= 1)
                power_off_with(v);
        }
        /* random moments over the first few saves of the child */
        usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
        kill(pid, SIGKILL);
        waitpid(pid, NULL, 0);
        std::string m = slurp("models/model1.ini"), t = slurp("tx.ini");
        bool m_ok = m == model[0] || m == model[1];
        bool t_ok = t == tx[0] || t == tx[1];
        if (!m_ok || !t_ok) {
            bad++;
            fprintf(stderr, "kill %d: %s%s", k, m_ok ? "" : "model file torn\n", t_ok ? "" : "tx.ini torn\n");
            continue;
        }
        /* it must read back cleanly, as the next start reads it */
        TEST_Reset();
        TEST_ClearConsole();
        CONFIG_LoadTx();
        CONFIG_ReadModel(1);
        if (!TEST_Console().empty()) {
            bad++;
            fprintf(stderr, "kill %d: reading back said: %s", k, TEST_Console().c_str());
        }
        struct stat st;
        if (stat("models/.model1.ini.tmp", &st) == 0)
            mid++; /* killed between creating the temporary file and the rename */
    }
    printf("%d kills: %d with a file torn or unreadable; %d left a temporary file behind (the old or new file "
           "stayed whole)\n",
           kills, bad, mid);
    std::string rm = std::string("rm -rf ") + dir;
    if (system(rm.c_str()) != 0)
        return 2;
    return bad ? 1 : 0;
}
