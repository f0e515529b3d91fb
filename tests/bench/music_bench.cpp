/* Cost of what runs on every user-interface tick or tune: building a tune
 * from the bundled media/sound.ini (read on every play), a timer pass with
 * four running timers, a battery check and a dimmer update. */
#include "autodimmer.h"
#include "bench_data.h"
#include "clock.h"
#include "battery.h"
#include "music.h"
#include "testhost.h"
#include "timer.h"
#include "tx.h"
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

/* main.cpp is not linked here: the tick's two hooks */
volatile u8 priority_ready;
void medium_priority_cb(void) {}

static void enter_data_copy(void)
{
    static int done;
    if (done)
        return;
    BENCH_EnterScratch(true); /* the bundled media/sound.ini */
    done = 1;
}

static void BM_PlayStartupTune(benchmark::State &state)
{
    enter_data_copy();
    TEST_Reset();
    TX_SetDefaults(&Transmitter);
    for (auto _ : state) {
        test_tones.clear();
        MUSIC_Play((enum Music)state.range(0));
        benchmark::DoNotOptimize(test_tones.size());
    }
    if (test_tones.empty())
        state.SkipWithError("no tune played");
}
BENCHMARK(BM_PlayStartupTune)->Arg(MUSIC_STARTUP)->Arg(MUSIC_TELEMALARM6);

static void BM_UserInterfaceWatchers(benchmark::State &state)
{
    enter_data_copy();
    TEST_Reset();
    TX_SetDefaults(&Transmitter);
    memset(&Model, 0, sizeof(Model));
    u8 types[4] = {TIMER_STOPWATCH, TIMER_STOPWATCH_PROP, TIMER_COUNTDOWN, TIMER_PERMANENT};
    for (int i = 0; i < 4; i++) {
        Model.timer[i].type = types[i];
        Model.timer[i].src = INP_THROTTLE;
        Model.timer[i].timer = 60000;
    }
    TIMER_Init();
    AUTODIMMER_Init();
    for (auto _ : state) {
        TEST_AdvanceMs(100);
        TIMER_Update();
        BATTERY_Check();
        AUTODIMMER_Update();
    }
    benchmark::DoNotOptimize(TIMER_GetValue(0));
}
BENCHMARK(BM_UserInterfaceWatchers);

BENCHMARK_MAIN();
