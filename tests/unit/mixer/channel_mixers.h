/* The used mixers of one channel of the current model, and their switches. */
#pragma once
#include "mixer_list.h"
#include "model.h"
#include <vector>

static inline std::vector<struct Mixer> ChannelMixers(int ch)
{
    struct Mixer m[MIXER_COUNT];
    unsigned n = MIXER_GetMixers(ch, m, MIXER_COUNT);
    return std::vector<struct Mixer>(m, m + n);
}

static inline std::vector<u8> ChannelSwitches(int ch)
{
    std::vector<u8> sw;
    for (auto &m : ChannelMixers(ch))
        sw.push_back(m.sw);
    return sw;
}
