// Stand-in until the library offers seeking: no control.
#include "music_control.h"

bool openMusicControl()
{
    return false;
}
void pauseMusic() {}
void resumeMusic() {}
void seekMusic(Row) {}
double musicLengthSeconds()
{
    return -1.0;
}
