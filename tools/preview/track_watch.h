// Live tracks for the preview: watches where the tracks come from and swaps
// new keys into the existing Track records (replaceTrackKeys), so that every
// handle the show holds sees them at its next evaluation.
//
// Two sources:
// - the track files in res/ ("res/<base>_<name>.qavo", as the show reads
//   them); a missing file gives a track without keys, as in the show;
// - a timeline text (trackc's form with "[name]" sections and its
//   shorthands), compiled with parseTrackText taking the show's names only
//   (a misspelt section is an error with its line); a track the text does
//   not name has no keys, as after the build compiled it into a fresh res/.
//   A value the show cannot show (timeline_checks.h) fails it as trackc's
//   compile fails.
// A reload is all or nothing: when any file cannot be read, a track file is
// cut short (a copy caught half-written), or the text does not compile, every
// track keeps its keys and the error is kept for display until a later
// reload succeeds.
//
// A timeline text that names no track (an empty file: an editor saving in
// place truncates it first) is refused like one that does not compile: the
// track compiler refuses it too.
//
// A change is seen by the files' stamps at full resolution (size, times,
// identity: outside_file.h), and for a timeline of at most
// WATCH_CONTENT_BYTES also by its content for WATCH_CONTENT_SECONDS after it
// last changed: file times are coarse (milliseconds on Linux, seconds under
// Wine's C library), and a same-size save within that grain changes no
// stamp.
//
// Portable. Main thread.
#pragma once

#include "outside_file.h"
#include "tracks.h"

#include <cstdint>
#include <string>
#include <vector>

// What a file looked like when last read: a change of any field is a change.
using FileStamp = OutsideFileStamp;

struct TrackWatch {
    std::vector<Track*> tracks; // the records to fill, by their names
    std::string base;           // set name for res/ files, "sync" in the show
    std::string timeline;       // the timeline text's path; empty: res/ files
    std::vector<FileStamp> stamps; // of the watched files, as last read
    uint64_t contentHash;       // of the timeline as last read
    double contentUntil;        // the caller's seconds until which the content is compared too
    double lastPoll;            // seconds (the caller's monotonic clock)
    std::string error;          // "FILE:LINE: what" or "FILE: what"; empty when the tracks are current
    std::vector<std::string> problems; // the timeline's, each "FILE:LINE: what"; `error` is the first
    std::string notice;         // a note of the last successful reload (keyed tracks that are not watched)
    int reloads;                // successful reloads so far
};

// Seconds between two looks at the files' stamps.
constexpr double WATCH_INTERVAL = 0.1;

// How long after a change the timeline's content is compared as well, and
// up to what size.
constexpr double WATCH_CONTENT_SECONDS = 3.0;
constexpr size_t WATCH_CONTENT_BYTES = size_t(4) << 20;

// A watch over `tracks`; nothing is read yet.
TrackWatch startTrackWatch(std::vector<Track*> tracks, const std::string& base, const std::string& timeline);

// Reads the source and swaps the keys in (see above). True when swapped;
// false keeps the tracks and sets `error`.
bool reloadTracks(TrackWatch& watch);

// The same after a write of the caller's own: when the timeline on disk
// holds `text` (compared a piece at a time), the keys come from `text`
// itself, so a large timeline is not read into a second copy; otherwise, or
// for the res/ files, reloadTracks.
bool reloadTracksFromText(TrackWatch& watch, const std::string& text);

// At most every WATCH_INTERVAL seconds, looks at the watched files and
// reloads when any of them changed since they were last read. True when the
// tracks were swapped.
bool pollTrackWatch(TrackWatch& watch, double seconds);
