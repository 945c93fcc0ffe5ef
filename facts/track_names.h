// The show's tracks by name, and where their files lie.
//
// A track file ("<base>_<name>.qavo") holds one track's keys: int32 N, then N
// packed 9-byte keys of int32 row, float32 value, int8 shape, little-endian,
// no header (see tracks/tracks.h and docs/tracks.md). The extension is the
// show's own; nothing else reads or writes it.
#pragma once

#include <string>

// The set the show reads: res/sync_<name>.qavo.
constexpr const char* SHOW_TRACK_BASE = "sync";
constexpr const char* TRACK_FOLDER = "res";
constexpr const char* TRACK_FILE_EXTENSION = ".qavo";

// The seventeen tracks, in the order start-up reads their files.
constexpr int SHOW_TRACK_COUNT = 17;
inline constexpr const char* SHOW_TRACK_NAMES[SHOW_TRACK_COUNT] = {
    "glasses", "scene", "fade", "cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz",
    "cam.s",   "rgbs",  "logo.x", "logo.y", "logo.s", "text", "left", "z",
};

// The six camera tracks, in the order of CameraPose's fields.
inline constexpr const char* CAMERA_TRACK_NAMES[6] = {"cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz"};

// The position of `name` in SHOW_TRACK_NAMES, or -1 when the show reads no
// track of that name.
int showTrackIndex(const std::string& name);

// "<folder>/<base>_<name>.qavo"; an empty folder gives "<base>_<name>.qavo".
std::string trackFileName(const std::string& folder, const std::string& base, const std::string& name);
