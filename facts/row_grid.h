// The show's time grid. A row is the unit every track is keyed in; the music
// runs at 116 beats a minute, 16 rows a beat, 4 beats a bar, and lasts 72
// bars. Everything that counts in rows, beats or bars asks here.
#pragma once

#include <string>

// A fractional row: 0 at the start of the music.
using Row = double;

// The float nearest to 464/15 (116 beats a minute, 16 rows a beat), widened
// to double for the multiplication, so the show, its tools and the music's
// generator agree to the last bit.
constexpr double ROWS_PER_SECOND = double(30.933332f);

constexpr int ROWS_PER_BEAT = 16;
constexpr int BEATS_PER_BAR = 4;
constexpr int ROWS_PER_BAR = ROWS_PER_BEAT * BEATS_PER_BAR;

// The music's length: bar b starts at row 64·b, the last bar is 71.
constexpr int SONG_BARS = 72;
constexpr int SONG_ROWS = SONG_BARS * ROWS_PER_BAR;

// Row of beat `beat` (0-based) of bar `bar` (0-based).
constexpr Row rowOfBar(double bar, double beat = 0.0)
{
    return bar * ROWS_PER_BAR + beat * ROWS_PER_BEAT;
}

// A whole row (0 or more) counted as musicians count: bar from 0, beat of
// the bar from 1, and the rows past that beat's first.
struct BarBeat {
    long bar;
    long beat;
    long rest;
};
constexpr BarBeat barBeatOf(long row)
{
    return {row / ROWS_PER_BAR, row % ROWS_PER_BAR / ROWS_PER_BEAT + 1, row % ROWS_PER_BEAT};
}

// A whole row as the timeline writes it: "BAR:BEAT", with "+REST" off the
// beat ("16:1", "16:2+4").
inline std::string barBeatText(long row)
{
    BarBeat at = barBeatOf(row);
    std::string text = std::to_string(at.bar) + ":" + std::to_string(at.beat);
    return at.rest ? text + "+" + std::to_string(at.rest) : text;
}
