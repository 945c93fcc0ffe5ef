// The instruments of the music generator: one sounding note of any
// instrument is a Voice, started from a note event and rendered one stereo
// sample at a time. Levels: a voice at velocity 1 peaks near 1; the mix
// (song.h) sets each instrument's place in it.
#pragma once

#include "dsp.h"
#include "score.h"

#include <cstdint>

struct Voice {
    Instrument instrument;
    int layer;
    int64_t age;    // samples rendered
    int64_t gate;   // samples until the release starts
    int64_t length; // drums: samples until done
    bool released;
    double velocity;
    double pitch, target; // MIDI notes; the lead glides from one to the other
    double lfo;           // cycles: vibrato, pulse width, wandering filters
    double strike;        // bell: scale of its FM index
    double baseHz;        // kick: the pitch it settles on
    double gainL[8], gainR[8];
    Osc osc[8];
    Svf filter[4];
    OnePole tone[2];
    Adsr amp, mod;
    Noise noise[2];
    double env[4], coef[4]; // drum envelopes, multiplied down each sample
};

// Starts a voice for `e`, whose gate lasts `gateSamples`, at song sample
// `startSample` (the phase of slow modulations follows the song, not the
// note). `seed` makes its noise and initial phases; equal seeds give equal
// sound.
void voiceStart(Voice& v, const NoteEvent& e, int64_t startSample, int64_t gateSamples,
                uint32_t seed);

// Carries a sounding lead voice on to the note of `e` without restarting
// its envelopes: the pitch glides and the gate is extended.
void voiceSlur(Voice& v, const NoteEvent& e, int64_t gateSamples);

// The next stereo sample. `controls` are the automated cutoffs (Hz) at this
// point of the song, indexed by Control.
Stereo voiceRender(Voice& v, const double controls[CONTROL_COUNT]);

bool voiceDone(const Voice& v);
