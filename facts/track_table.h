// The show's tracks: one row each, in the order start-up reads their files,
// with what each drives, the kind of value it holds and how an author steps
// it. The show's handles, the preview's cursor and steps, the greetings
// planner, capture, trackc and the checks all read this table; a new track
// is one row here (and its TrackId) plus its lines in the timeline.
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

// A row of SHOW_TRACKS, by position: the order start-up reads the files in.
enum class TrackId : int {
    Glasses,
    Scene,
    Fade,
    CamX,
    CamY,
    CamZ,
    CamRx,
    CamRy,
    CamRz,
    CamS,
    Rgbs,
    LogoX,
    LogoY,
    LogoS,
    Text,
    Left,
    Z,
};
constexpr int SHOW_TRACK_COUNT = int(TrackId::Z) + 1;

// "scene" is a number with three meanings: from PAGE_SCENE the page nearest
// to it shows on the info panel, from EXIT_CARD_SCENE the exit card shows,
// and the frame at END_SCENE is the last. Compared as floats, with >=.
constexpr float PAGE_SCENE = 1.0f;
constexpr float EXIT_CARD_SCENE = 555.0f;
constexpr float END_SCENE = 777.0f;

// How a track's value moves under the preview's value keys.
enum class ValueKind {
    Continuous, // plain numbers: positions, degrees, opacity
    Whole,      // whole numbers within minimum .. maximum: pages, colour schemes
    BitMask,    // whole numbers within 0 .. 2^bits - 1, bits toggled one by one
};

struct ValueSteps {
    ValueKind kind;
    double fine;    // one press
    double coarse;  // one press with Shift
    double minimum; // Whole and BitMask only
    double maximum; // Whole and BitMask only
    int bits;       // BitMask only
};

struct TrackRow {
    TrackId id;
    const char* name;   // the file's and the timeline's name
    const char* drives; // what the show does with the value
    ValueSteps steps;
};

// Steps are sized by what the show's timeline holds: camera positions in the
// set's units over a few units, rotations over tens of degrees, "text" over
// tens of thousands of path steps.
inline constexpr TrackRow SHOW_TRACKS[SHOW_TRACK_COUNT] = {
    {TrackId::Glasses, "glasses", "vertical offset of the sunglasses on the logo",
     {ValueKind::Continuous, 0.1, 1.0, 0, 0, 0}},
    {TrackId::Scene, "scene", "text page on the info panel, the exit card, the end of the show",
     {ValueKind::Whole, 1.0, 10.0, 0.0, double(END_SCENE), 0}},
    {TrackId::Fade, "fade", "opacity of the logo layer (and of the exit card)",
     {ValueKind::Continuous, 0.05, 0.25, 0, 0, 0}},
    {TrackId::CamX, "cam.x", "camera translation across", {ValueKind::Continuous, 0.05, 0.5, 0, 0, 0}},
    {TrackId::CamY, "cam.y", "camera translation up", {ValueKind::Continuous, 0.05, 0.5, 0, 0, 0}},
    {TrackId::CamZ, "cam.z", "camera translation along the view", {ValueKind::Continuous, 0.05, 0.5, 0, 0, 0}},
    {TrackId::CamRx, "cam.rx", "camera rotation about X, degrees", {ValueKind::Continuous, 1.0, 15.0, 0, 0, 0}},
    {TrackId::CamRy, "cam.ry", "camera rotation about Y, degrees", {ValueKind::Continuous, 1.0, 15.0, 0, 0, 0}},
    {TrackId::CamRz, "cam.rz", "camera rotation about Z, degrees", {ValueKind::Continuous, 1.0, 15.0, 0, 0, 0}},
    {TrackId::CamS, "cam.s", "tint flags of two meshes, three colour bits each",
     {ValueKind::BitMask, 1.0, 8.0, 0.0, 63.0, 6}},
    {TrackId::Rgbs, "rgbs", "colour scheme of the set", {ValueKind::Whole, 1.0, 1.0, 0.0, 4.0, 0}},
    {TrackId::LogoX, "logo.x", "logo position across", {ValueKind::Continuous, 0.1, 1.0, 0, 0, 0}},
    {TrackId::LogoY, "logo.y", "logo position up", {ValueKind::Continuous, 0.1, 1.0, 0, 0, 0}},
    {TrackId::LogoS, "logo.s", "logo scale", {ValueKind::Continuous, 0.01, 0.1, 0, 0, 0}},
    {TrackId::Text, "text", "head of the scroll text, in path steps", {ValueKind::Continuous, 10.0, 100.0, 0, 0, 0}},
    {TrackId::Left, "left", "horizontal position of the info panel", {ValueKind::Continuous, 0.05, 0.5, 0, 0, 0}},
    {TrackId::Z, "z", "vertical position of the text page on the panel", {ValueKind::Continuous, 0.05, 0.5, 0, 0, 0}},
};

// The six camera tracks, in the order of CameraPose's fields.
inline constexpr TrackId CAMERA_TRACKS[6] = {TrackId::CamX,  TrackId::CamY,  TrackId::CamZ,
                                              TrackId::CamRx, TrackId::CamRy, TrackId::CamRz};

// The show's track values at one row, by TrackId.
struct TrackValues {
    float byId[SHOW_TRACK_COUNT];
    float operator[](TrackId id) const { return byId[int(id)]; }
    float& operator[](TrackId id) { return byId[int(id)]; }
};

constexpr const TrackRow& trackRow(TrackId id) { return SHOW_TRACKS[int(id)]; }
constexpr const char* trackName(TrackId id) { return trackRow(id).name; }

// The row `index` of the table (0 … SHOW_TRACK_COUNT - 1) as its id.
constexpr TrackId trackIdAt(int index) { return TrackId(index); }

// The position of `name` in SHOW_TRACKS, or -1 when the show reads no track
// of that name.
int showTrackIndex(const std::string& name);

// "<folder>/<base>_<name>.qavo"; an empty folder gives "<base>_<name>.qavo".
std::string trackFileName(const std::string& folder, const std::string& base, const std::string& name);

namespace track_table_checks {

constexpr bool sameText(const char* a, const char* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Every row sits at its id's position and no two rows share a name.
constexpr bool rowsInIdOrder()
{
    for (int i = 0; i < SHOW_TRACK_COUNT; ++i) {
        if (int(SHOW_TRACKS[i].id) != i)
            return false;
        for (int j = 0; j < i; ++j)
            if (sameText(SHOW_TRACKS[i].name, SHOW_TRACKS[j].name))
                return false;
    }
    return true;
}
static_assert(rowsInIdOrder(), "each row of SHOW_TRACKS at its TrackId, names distinct");

} // namespace track_table_checks
