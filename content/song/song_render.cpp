// song_render OUT.wav [--levels]
// Renders "Duskwave" to a 44.1 kHz 16-bit stereo WAV file. With --levels it
// also prints, per section, the RMS of every bus and of the master and the
// master's peak before the limiter (dBFS), the share of each section's time
// the limiter takes more than 1 dB, and the first 100 ms of a kick, snare
// and clap, for balancing the mix.
#include "dsp.h"
#include "score.h"
#include "song.h"
#include "wav_file.h"
#include "output_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const BUS_NAMES[BUS_COUNT] = {"pad", "arp", "bass", "lead", "bell", "kick", "drums", "fx"};

double toDb(double meanSquare)
{
    return meanSquare > 1e-20 ? 10.0 * std::log10(meanSquare) : -200.0;
}

void printLevels(const MixLevels& levels)
{
    std::printf("%-20s", "section");
    for (const char* name : BUS_NAMES) {
        std::printf("%7s", name);
    }
    std::printf("%8s%7s\n", "master", "peak");
    for (int s = 0; s < SONG_SECTION_COUNT; s++) {
        std::printf("%-20s", SONG_SECTIONS[s].name);
        for (int b = 0; b < BUS_COUNT; b++) {
            std::printf("%7.1f", toDb(levels.bus[b][size_t(s)]));
        }
        std::printf("%8.1f%7.1f\n", toDb(levels.master[size_t(s)]),
                    toDb(levels.masterPeak[size_t(s)] * levels.masterPeak[size_t(s)]));
    }
    for (int s = 0; s < SONG_SECTION_COUNT; s++) {
        std::printf("limited %s: %.1f%% of the time over 1 dB\n", SONG_SECTIONS[s].name,
                    100.0 * levels.limited[size_t(s)]);
    }
    double sub = levels.subKick + levels.subBass;
    std::printf("sub below 60 Hz in the full sections: kick %.0f%%, bass %.0f%%\n",
                100.0 * levels.subKick / sub, 100.0 * levels.subBass / sub);
    // At the velocities the drive sections play them.
    std::printf("hit kick: %.1f dB\n", hitLevelDb(KICK, 1.0));
    std::printf("hit snare: %.1f dB\n", hitLevelDb(SNARE, 0.8));
    std::printf("hit clap: %.1f dB\n", hitLevelDb(CLAP, 0.75));
}

} // namespace

int main(int argc, char** argv)
{
    // Ctrl+C, SIGTERM and SIGHUP remove a temporary file being written.
    catchSignalsForOutputs();
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--levels") != 0)) {
        std::fprintf(stderr, "usage: song_render OUT.wav [--levels]\n");
        return 2;
    }
    MixLevels levels;
    bool wantLevels = argc == 3;
    WavAudio audio{2, SAMPLE_RATE, renderSong(wantLevels ? &levels : nullptr)};
    if (wantLevels) {
        printLevels(levels);
    }
    return writeWav(argv[1], audio) ? 0 : 1;
}
