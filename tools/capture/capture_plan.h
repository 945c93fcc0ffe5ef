// What a capture draws and when: the frame grid, the part of the show a
// capture covers, the slice of the music that goes with it, and the
// command-line numbers. Pure functions, no OpenGL; capture.cpp runs them.
//
// Frame n of a capture at `fps` frames a second shows the show at row
// n / fps × ROWS_PER_SECOND, that is at music time n / fps seconds. The grid
// is the same for the whole show and for any part of it, so a part's frames
// are exactly the whole capture's frames at the same numbers.
#pragma once

#include "music.h"

#include <cstdint>
#include <string>

// The row frame `n` shows.
Row frameRow(int64_t n, int fps);

// The frames a capture covers, first to last, both included.
struct FrameSpan {
    int64_t first;
    int64_t last; // first - 1 when the span is empty
    int64_t count() const { return last - first + 1; }
};

// The frames n with from <= frameRow(n) < to and n / fps < musicSeconds (to
// and musicSeconds may be infinite), cut after the first frame at which
// sceneAt gives END_SCENE or more: that frame is the last one.
FrameSpan planFrames(int fps, Row from, Row to, double musicSeconds, float (*sceneAt)(Row));

// The music's sample frames (44,100 a second) that play with a span of
// frames: from the first frame's time for the span's length.
struct SampleSpan {
    int64_t first;
    int64_t count;
};
SampleSpan planSamples(const FrameSpan& frames, int fps);

// "m:ss.ss" for a time in seconds (minutes unbounded).
std::string minutesSeconds(double seconds);

// The largest picture a capture draws: 8K UHD's pixels (the read-back, the
// flipped copy and the PNG's rows take about 12 bytes a pixel, 400 MB here),
// in any shape with sides up to 16384.
constexpr long long MAX_CAPTURE_PIXELS = 7680LL * 4320;
// The last row a capture may name (nine hours of the show's clock; the music
// lasts minutes).
constexpr double MAX_CAPTURE_ROW = 1000000.0;

// Command-line numbers; false, with `out` untouched, for anything else.
// A size is "WxH" with both sides 1..16384 and at most MAX_CAPTURE_PIXELS.
bool parseSize(const char* text, int* width, int* height);
// A whole number in [low, high].
bool parseInt(const char* text, int low, int high, int* out);
// A row from 0 to MAX_CAPTURE_ROW: a decimal or the timeline's BAR:BEAT
// (parseRowArgument, track_text.h).
bool parseRow(const char* text, Row* out);
