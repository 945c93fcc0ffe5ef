// The preview's transport: what each key does to the play position, and the
// loop over a range of bars. Pure functions of the key, the row the clock
// shows and the transport's own record; what the music has to do comes back
// as a command, which the preview hands to the music (seek, pause, resume)
// or, without music, to a WallClock.
//
// Keys: Space pauses and resumes; Left/Right step a beat (16 rows), one row
// with Shift while paused; Up/Down a bar (64); Page Up/Page Down eight bars;
// Home row 0; 1 .. 8 the first rows of the eight sections of the piece; L
// marks the bar the clock is in as one end of a loop, a second L the other
// end (the loop runs from the first bar's start to the end of the later
// bar), a third L clears it. Every target is clamped to 0 .. endRow.
// (The preview's editing takes Shift+Up/Down and Ctrl+Up/Down for blocks
// before the transport sees them.)
#pragma once

#include "display_window.h"
#include "song_sections.h"
#include "tracks.h"

// What the music has to do after a key or a frame: first the seek, if any,
// then the pause or the resume, if any.
struct TransportCommand {
    bool seek;   // move the music to the sample that `row` names
    bool pause;  // hold the position still
    bool resume; // play on from the position
    Row row;     // the row the picture shows from now on
};

struct Transport {
    bool paused;
    Row endRow;       // the last row of the music; 0 or less: no upper limit
    bool loopMarked;  // one end of the loop is marked
    bool looping;     // the loop runs
    Row loopStart;    // whole bars while looping; the marked bar's start while marked
    Row loopEnd;      // first row past the loop
    Row lastRow;      // the row followClock saw last
};

// A playing transport at `from` (clamped).
Transport startTransport(Row from, Row endRow);

// The command for a key pressed while the clock shows `now`. Keys the
// transport does not use give a command that does nothing, with row `now`.
TransportCommand pressKey(Transport& transport, KeyPress press, Row now);

// A seek to `row` (clamped), as a key would make it: for the go-to prompt,
// the strip and the jumps between keys and bookmarks.
TransportCommand seekTransport(Transport& transport, Row row);

// Called once a frame with the clock's row: a seek back to the loop's start
// when the play position has just crossed the loop's end, else nothing.
TransportCommand followClock(Transport& transport, Row now);

// Rows from a monotonic time in seconds, following transport commands the
// way the music does (a seek lands exactly, a pause holds, the end holds):
// the preview's clock when it has no music, and the music of tests.
struct WallClock {
    Row anchorRow;        // the row at anchorSeconds
    double anchorSeconds;
    bool paused;
    Row endRow;           // the clock stops here; 0 or less: never
};

Row wallClockRow(const WallClock& clock, double seconds);
void applyToWallClock(WallClock& clock, const TransportCommand& command, double seconds);
