// The score of "Duskwave": the tempo grid, the sections, the chords and the
// parts (pad, arpeggio, bass, lead, bell, drums, effects) as note events,
// plus the filter sweeps the synth follows. Pure data and arithmetic; the
// synth (voices.h) and the mix (song.h) turn it into sound.
//
// Time is in rows, the show's unit: 16 rows a beat, 64 rows a 4/4 bar, so
// bar b starts at row 64·b. A sixteenth note is 4 rows.
#pragma once

#include "row_grid.h"
#include "song_sections.h"

#include <vector>

constexpr int ROWS_PER_STEP = 4; // a sixteenth note
constexpr int FINAL_HIT_BAR = 68;

enum Instrument {
    PAD,        // detuned saw chords
    ARP,        // plucked pulse with PWM
    BASS,       // two saws and a sine through a 24 dB low-pass
    LEAD,       // detuned saws with vibrato and glide
    BELL,       // two-operator FM bell
    KICK,       // pitch-swept sine with a click
    SNARE,      // tone and filtered noise
    CLAP,       // three bursts of band-passed noise and a tail
    HAT_CLOSED, // metallic squares and noise, high-passed
    HAT_OPEN,
    CRASH,
    RISER,      // noise through a rising band-pass, swelling to its end
    WIND,       // slowly wandering band-passed noise
    AIR,        // a steady sheen of noise above 11 kHz under the hats
    INSTRUMENT_COUNT
};

struct NoteEvent {
    double row;       // start
    double rows;      // gate length
    Instrument instrument;
    double note;      // MIDI note number (69 = A4); unused by the drums
    double velocity;  // 0 … 1
    double attack;    // seconds; < 0 for the instrument's own
    double release;   // seconds to fall 60 dB after the gate; < 0 for the instrument's own
    int layer;        // voices of one instrument that slur only within their layer
    bool slur;        // glides from the note sounding in the same layer instead of restarting
};

// Automated synth settings, in Hz.
enum Control {
    PAD_CUTOFF,
    ARP_CUTOFF,
    BASS_CUTOFF,
    LEAD_CUTOFF,
    CONTROL_COUNT
};

// Value of a control at a row: keyed by bar, swept exponentially between
// keys, held before the first and after the last.
double controlAt(Control control, double row);

// Every note of the piece, sorted by start row (ties keep score order).
// Aborts with a message on stderr when a pattern in the score is malformed,
// so a composing slip fails the build rather than the music.
std::vector<NoteEvent> composeSong();
