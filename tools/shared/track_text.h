// The text form of tracks, as authors write them and as `trackc dump` prints
// them: one key per line, "ROW VALUE SHAPE", '#' starts a comment.
//
//     # camera height
//     0     0.5   smooth
//     128   1.25  hold
//
// Shapes are hold, linear, smooth, ease-in, or a number -128..127 for a raw
// shape byte. Rows must rise strictly, values must be finite. A file that
// holds several tracks names each one in a header line "[name]" before its
// keys; names are made of letters, digits, '.', '_' and '-'.
#pragma once

#include "tracks.h"

#include <cstddef>
#include <string>
#include <vector>

// The text form of a show's tracks is some kilobytes; this leaves room for
// generated files while refusing a device or a file that never ends. The
// readers of the text (trackc, the preview) read no more.
constexpr size_t MAX_TRACK_TEXT_BYTES = size_t(64) << 20;

struct TrackText {
    std::string name; // empty for a file without headers
    std::vector<TrackKey> keys;
};

// Parses `text`; `source` names it in error messages. On failure returns false
// and sets `error` to one line "SOURCE:LINE: what is wrong". Values beyond the
// float range are errors; `warnings`, when given, receives one line of the
// same form for each value so small that it becomes 0.
bool parseTrackText(const std::string& text, const std::string& source,
                    std::vector<TrackText>& tracks, std::string& error,
                    std::vector<std::string>* warnings = nullptr);

// The binary track file of these keys.
std::vector<unsigned char> encodeTrackFile(const std::vector<TrackKey>& keys);

// The text form of a track's keys; values print so that they read back bit
// for bit.
std::string formatTrackText(const Track& track);

// "hold", "linear", "smooth", "ease-in", or the number for other shapes.
std::string shapeName(int32_t shape);

// True for names that are safe inside a file name: [A-Za-z0-9._-]+, not "." or "..".
bool isValidTrackName(const std::string& name);
