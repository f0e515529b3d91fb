/* Channel remapping: moves every reference to channels 1-5 of the model from
 * one channel order to another, so each control keeps its set-up. */
#pragma once
#include "common.h"

/* From the order `oldmap` (five input numbers, or null) to the order of the
 * model's current protocol. Nothing happens when either order is missing or
 * both are the same. */
void RemapChannelsForProtocol(const u8 *oldmap);
/* The permutation: perm[i] = position in newmap of the function at position i
 * of oldmap. 0 when the maps are missing, equal, or not permutations of
 * each other. */
int MIXER_MapPermutation(const u8 *oldmap, const u8 *newmap, u8 perm[5]);
