/* Tune player. Placeholder: silent. */
#include "music.h"

void MUSIC_Play(enum Music music) { (void)music; }
