// The show's time grid. A row is the unit every track is keyed in; the music
// runs at 116 beats a minute, 16 rows a beat, 4 beats a bar, and lasts 72
// bars. Everything that counts in rows, beats or bars asks here.
#pragma once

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
