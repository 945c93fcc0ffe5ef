// music_probe [SECONDS]: what the show does with the music, reported on
// standard output. Opens the music, reads the row, starts the music, reads
// the row again and, for SECONDS, keeps reading it every few milliseconds.
//
//   openMusic 1
//   stream 7
//   row 0               (before the start)
//   row 0.0123          (right after it)
//   at 0.5 15.2         (every half second of SECONDS: seconds, row)
//   rows 1.5 1234 0     (after SECONDS: seconds, last row, backward steps)
//
// startMusic and currentRow are called also when openMusic failed: they must
// then do nothing and give 0.
#include "music.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
    bool opened = openMusic();
    std::printf("openMusic %d\n", opened ? 1 : 0);
    std::printf("stream %u\n", MusicStream);
    std::printf("row %.9g\n", currentRow());
    startMusic();
    std::printf("row %.9g\n", currentRow());
    std::fflush(stdout);
    if (seconds > 0) {
        using Clock = std::chrono::steady_clock;
        Clock::time_point start = Clock::now();
        Row last = currentRow();
        int backward = 0;
        double elapsed = 0;
        double nextReport = 0.5;
        while ((elapsed = std::chrono::duration<double>(Clock::now() - start).count()) < seconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            Row row = currentRow();
            if (row < last)
                ++backward;
            last = row;
            if (elapsed >= nextReport) {
                std::printf("at %.3f %.9g\n", elapsed, row);
                std::fflush(stdout);
                nextReport += 0.5;
            }
        }
        std::printf("rows %.3f %.9g %d\n", elapsed, last, backward);
    }
    return 0;
}
