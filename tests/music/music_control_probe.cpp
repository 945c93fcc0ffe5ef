// music_control_probe: what the preview does with the music, reported on
// standard output. Opens the music and its control, starts it, then seeks,
// pauses and resumes, printing the rows seen:
//
//   control 1
//   length 20.0
//   seek 128 128.0012 128.0012 41.2 (asked, at once, 40 ms later, ms gone by)
//   pause 130.5 130.5              (at the pause, 200 ms later)
//   resume 130.5 139.6             (at the resume, 300 ms later)
//   closed 149.2 149.2             (after closeMusic, 200 ms later)
#include "music_control.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

void sleepMilliseconds(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

int main()
{
    if (!openMusic())
        return 1;
    bool control = openMusicControl();
    std::printf("control %d\n", control ? 1 : 0);
    std::printf("length %.4f\n", musicLengthSeconds());
    startMusic();
    sleepMilliseconds(300);
    for (Row row : {128.0, 400.0, 64.0, 520.5}) {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        seekMusic(row);
        Row atOnce = currentRow();
        sleepMilliseconds(40);
        Row later = currentRow();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("seek %.4f %.4f %.4f %.1f\n", row, atOnce, later, ms);
        sleepMilliseconds(300);
    }
    pauseMusic();
    Row paused = currentRow();
    sleepMilliseconds(200);
    std::printf("pause %.4f %.4f\n", paused, currentRow());
    resumeMusic();
    Row resumed = currentRow();
    sleepMilliseconds(300);
    std::printf("resume %.4f %.4f\n", resumed, currentRow());
    closeMusic();
    Row closed = currentRow();
    sleepMilliseconds(200);
    std::printf("closed %.4f %.4f\n", closed, currentRow());
    return 0;
}
