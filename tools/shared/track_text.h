// The text form of tracks, as authors write them and as `trackc dump` prints
// them: one key per line, "ROW VALUE SHAPE", '#' starts a comment.
//
//     # camera height
//     0     0.5   smooth
//     2:1   1.25  hold        # bar 2, beat 1: row 128
//
// Shapes are hold, linear, smooth, ease-in, or a number -128..127 for a raw
// shape byte. Rows must rise strictly, values must be finite. A file that
// holds several tracks names each one in a header line "[name]" before its
// keys; names are made of letters, digits, '.', '_' and '-'.
//
// Shorthands (docs/tracks.md has the whole form):
// - a row written BAR:BEAT, BAR:BEAT+N or BAR:BEAT-N: bars from 0, beats
//   from 1, N rows after (before) the beat, 0..15;
// - "repeat FROM until TO every N" … "end" in a track's section: the keys
//   between, at rows relative to each repetition, from FROM every N rows,
//   those before TO;
// - a [pages] section: "ROW page N" keys "scene" (and, where a page turns
//   over another page, the slide of "z"); "ROW scene V" a scene without a
//   page;
// - a [camera] section: "ROW eye X Y Z at X Y Z [roll R] SHAPE" keys the six
//   camera tracks with the pose that looks from the eye at the target,
//   turned R degrees about its line of sight.
//
// Each of these line forms is described once, in track_grammar.h; this
// reader and the writer (timeline_edit.h) both read and write through it.
#pragma once

#include "camera_rig.h"
#include "tracks.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text form of a show's tracks is some kilobytes; this leaves room for
// generated files while refusing a device or a file that never ends. The
// readers of the text (trackc, the preview) read no more.
constexpr size_t MAX_TRACK_TEXT_BYTES = size_t(64) << 20;

// Some editors start a UTF-8 file with a byte-order mark; the text is read
// without it (line 1 begins after it) and the edits keep it where it was.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Where a key of a compiled track comes from.
enum class KeySource {
    Plain,  // "ROW VALUE SHAPE" in the track's own section
    Repeat, // a key line inside a "repeat … end" block of that section
    Page,   // a [pages] line ("scene" and the page turn's "z" keys)
    Camera, // a [camera] line (the six camera tracks)
};

struct KeyPlace {
    int line; // 1-based line of the text that writes the key
    KeySource source;
};

struct TrackText {
    std::string name; // empty for a file without headers
    std::vector<TrackKey> keys;   // rising rows, shorthands expanded
    std::vector<KeyPlace> places; // one per key
};

// The sections that hold shorthands rather than one track's keys.
constexpr const char* CAMERA_SECTION = "camera";
constexpr const char* PAGES_SECTION = "pages";

// A [camera] line as written, before it becomes the six tracks' keys.
struct CameraLine {
    int line; // 1-based
    int32_t row;
    Point3 eye, target;
    double roll; // degrees; 0 without "roll R"
};

struct TrackTextOptions {
    // Only the show's track names (showTrackIndex) may head a section, and
    // keys must stand under a header: for texts compiled into the show's set.
    bool showNamesOnly = false;
};

// Parses `text`; `source` names it in error messages. On failure returns false
// and sets `why` to one line "SOURCE:LINE: what is wrong". Values beyond the
// float range are errors; `warnings`, when given, receives one line of the
// same form for each value so small that it becomes 0. Tracks come in the
// order their section (or the shorthand that first keys them) appears.
// `cameraLines`, when given, receives every [camera] line as written.
bool parseTrackText(const std::string& text, const std::string& source,
                    std::vector<TrackText>& tracks, std::string& why,
                    std::vector<std::string>* warnings = nullptr, const TrackTextOptions& options = {},
                    std::vector<CameraLine>* cameraLines = nullptr);

// Reads a timeline file (regular files only, at most 64 MiB) and parses it
// with the show's names only, as the preview and the tools that take
// `--timeline` do. `why` is one line naming the file.
bool readTimelineFile(const std::string& path, std::vector<TrackText>& tracks, std::string& why,
                      std::vector<std::string>* warnings = nullptr);

// Gives each of `handles` the keys `tracks` hold for its name, none when
// they key none (as after a compile into a fresh res/).
void useTimelineKeys(const std::vector<TrackText>& tracks, const std::vector<Track*>& handles);

// The keys of track `name` among `tracks`, or nullptr when none is keyed.
const std::vector<TrackKey>* findTrackKeys(const std::vector<TrackText>& tracks, const std::string& name);

// The row a row field names: a whole number, or BAR:BEAT with an optional
// +N or -N (N 0..15). False when the field is neither, or out of the
// 32-bit range.
bool parseRowField(const std::string& field, int32_t& row);

// A row as the tools' command lines and the preview's prompt take it: a
// decimal number of rows ("1024", "1024.5", "-8"), or the text's own
// BAR:BEAT form read by parseRowField ("16:1", "16:2+4", "36:1-2"), so a
// row the text refuses is refused here too. No exponents, hex, "inf" or
// trailing text; at most the 32-bit range either way. Each tool applies
// its own bounds after.
bool parseRowArgument(const std::string& text, double& row);

// A decimal that reads back to `value` as a float: the fewest decimal
// places that do ("3850", "0.45", "-1.3"), or for very large and very small
// magnitudes the shortest exponent form ("1e-05").
std::string formatFloat(float value);

// The binary track file of these keys.
std::vector<unsigned char> encodeTrackFile(const std::vector<TrackKey>& keys);

// The text form of a track's keys; values print so that they read back bit
// for bit.
std::string formatTrackText(const Track& track);

// "hold", "linear", "smooth", "ease-in", or the number for other shapes.
std::string shapeName(int32_t shape);

// True for names that are safe inside a file name: [A-Za-z0-9._-]+, not "." or "..".
bool isValidTrackName(const std::string& name);
