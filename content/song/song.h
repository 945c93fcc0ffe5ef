// The whole piece, rendered: the score (score.h) played by the voices
// (voices.h) into instrument buses, with the kick ducking the pads, chorus
// on the pads, a tempo-synced ping-pong echo and a reverb as sends, the
// drums through a soft clip, and a master bus (mono below 150 Hz, the sides
// lifted above it) that ends in a look-ahead limiter. Deterministic: the
// same source gives the same samples.
#pragma once

#include "score.h"

#include <cstdint>
#include <vector>

// Song sample frame at which a row starts (rows at the show's clock rate).
int64_t sampleAtRow(double row);

// Length of the piece in sample frames: SONG_BARS bars.
int64_t songFrames();

// Peak the master bus's samples may reach, in dBFS. The encoded MP3 decodes
// to a waveform whose true peaks lie up to about 1 dB above the samples it
// was made from (peaks between samples, the encoder's filtering), so the
// ceiling sits 1.5 dB under the -1 dBTP the MP3 must keep.
constexpr double CEILING_DB = -2.5;

enum Bus {
    BUS_PAD,
    BUS_ARP,
    BUS_BASS,
    BUS_LEAD,
    BUS_BELL,
    BUS_KICK,
    BUS_DRUMS,
    BUS_FX,
    BUS_COUNT
};

// Mean square of each bus (after its gain and ducking) and of the master
// before the limiter, per section of the score; for balancing the mix.
struct MixLevels {
    std::vector<double> bus[BUS_COUNT];
    std::vector<double> master;
    std::vector<double> masterPeak; // before the limiter: how hard it works
    std::vector<double> limited;    // share of the time the limiter takes more than 1 dB
    // Energy below 60 Hz in the full sections, of the kick's bus and the
    // bass's: who owns the sub.
    double subKick = 0.0, subBass = 0.0;
};

// RMS in dBFS over the first 100 ms of one drum hit at `velocity`, through
// its bus's gain and the master gain (no ducking, no effects): how the
// kick, snare and clap stand beside each other.
double hitLevelDb(Instrument drum, double velocity);

// Interleaved 16-bit stereo at SAMPLE_RATE, songFrames() frames.
// `levels`, when given, receives the balance figures.
std::vector<int16_t> renderSong(MixLevels* levels = nullptr);
