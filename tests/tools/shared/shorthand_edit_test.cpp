// Keys that a repeat, a [pages] line or a [camera] line writes, edited where
// the text holds them: the pattern, the page line, the camera line, or the
// shorthand broken into plain keys that compile to the same tracks. Each
// case is a small text and the whole text after, byte for byte.
#include "timeline_edit.h"
#include "track_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <climits>

namespace {

// Each value picks one function in apply. The three Break values are edits that may change only
// the text, so their cases are also compiled and compared key by key.
enum class Edit { RepeatSet, RepeatDelete, BreakRepeat, PageValue, BreakSlide, Shot, CameraShape, MoveCamera, BreakCamera };

// One struct serves all the edits, so a field that an edit has no use for holds a filler: track is
// empty for the [pages] and [camera] edits, which find their line by row alone.
struct Case {
    std::string what;
    std::string before;
    Edit edit;
    std::string track;
    int row;
    float value;       // RepeatSet, PageValue; Shot: the roll; MoveCamera: the row it moves to
    KeyShape shape;
    std::string after; // the whole text after; for a refusal, `why`
    bool refused = false;
};

// Runs one edit on text in place; on false, why holds the reason. The shot's eye and target are
// fixed here, so Shot cases differ only in text, row, roll and shape.
bool apply(const Case& c, std::string& text, std::string& why)
{
    switch (c.edit) {
    case Edit::RepeatSet:
        return setRepeatKey(text, c.track, c.row, c.value, c.shape, why);
    case Edit::RepeatDelete:
        return deleteRepeatKey(text, c.track, c.row, why);
    case Edit::BreakRepeat:
        return breakRepeat(text, c.track, c.row, why);
    case Edit::PageValue:
        return setPageValue(text, c.row, c.value, why);
    case Edit::BreakSlide:
        return breakPageSlide(text, c.row, why);
    case Edit::Shot:
        return setCameraShot(text, c.row, {0.5, 1.25, 2}, {0, 1, -0.25}, c.value, c.shape, why);
    case Edit::CameraShape:
        return setCameraShape(text, c.row, c.shape, why);
    case Edit::MoveCamera:
        return moveCameraLine(text, c.row, int(c.value), why);
    case Edit::BreakCamera:
        return breakCameraLine(text, c.row, why);
    }
    return false;
}

// Every track's keys, compiled.
std::vector<TrackText> compiled(const std::string& text)
{
    std::vector<TrackText> tracks;
    std::string why;
    // EXPECT, not ASSERT, because googletest's ASSERT macros need a function that returns void. If
    // compiling fails, the test is marked failed and whatever tracks holds is still returned.
    EXPECT_TRUE(parseTrackText(text, "t", tracks, why)) << why;
    return tracks;
}

// Compares by name, so the order of the tracks does not matter, and treats a track missing on one
// side like one without keys. On a difference, which names the first track found.
bool sameKeys(const std::vector<TrackText>& a, const std::vector<TrackText>& b, std::string& which)
{
    for (const TrackText& track : a) {
        const std::vector<TrackKey>* other = findTrackKeys(b, track.name);
        size_t count = other ? other->size() : 0;
        // The counts are compared first, so memcmp reads equal lengths and a null other is not
        // followed. Comparing bytes asks for the same bits: 0 and -0 would count as different.
        if (count != track.keys.size() ||
            (count > 0 && std::memcmp(track.keys.data(), other->data(), count * sizeof(TrackKey)) != 0)) {
            which = track.name;
            return false;
        }
    }
    // The first loop cannot see a track that only b has; it is a difference only if it holds keys.
    for (const TrackText& track : b) {
        if (!findTrackKeys(a, track.name) && !track.keys.empty()) {
            which = track.name;
            return false;
        }
    }
    return true;
}

// Kick and snare flashes: two repetitions, 1024 and 1056, of keys at +0 and +4.
const std::string FLASHES = "[cam.s]\n0 63 hold\nrepeat 16:1 until 17:1 every 32   # flashes\n0     8   hold\n"
                            "0:1+4 9   hold  # snare\nend\n17:1 18 hold\n";
// Four repetitions, rows 0 to 35.
const std::string FOUR = "[z]\nrepeat 0 until 40 every 10\n0 1 hold\n# the fall\n5 2 linear\nend\n";

// The [pages] lines stand on rows 0, 512, 704 and 768. A page line after another page line slides
// z from 8 rows before the turn to 10 after it, here 696 to 714 and 760 to 778; one after a scene
// line does not slide.
const std::string PAGES = "[z]\n0 0 hold\n\n[pages]\n0      scene 0\n8:1    page 1   # build\n11:1   page 2\n"
                          "12:1 page 3\n";
const std::string CAMERA = "[camera]\n0 eye 1 1 1 at 0 0 0 hold   # wide\n2:1 eye 2 2 2 at 0 0 0 roll 4 hold\n";

} // namespace

// Breaking the slide at 704 turns its page line into a scene line. The page line at 768 then
// follows a scene and would lose its own slide, so that slide's four keys are written out too; the
// last slide has no follower and needs only its own. Breaking a shot writes one key to each of the
// six camera tracks, adding a section where the text has none, and the shot's comment stays behind
// on a line of its own.
TEST(ShorthandEdit, KeysEditedWhereTheTextHoldsThem)
{
    const Case cases[] = {
        {"a pattern key set: every repetition", FLASHES, Edit::RepeatSet, "cam.s", 1060, 5, Linear,
         "[cam.s]\n0 63 hold\nrepeat 16:1 until 17:1 every 32   # flashes\n0     8   hold\n"
         "0:1+4 5   linear # snare\nend\n17:1 18 hold\n"},
        {"a pattern key made between two, in their columns and form", FLASHES, Edit::RepeatSet, "cam.s", 1040, 2,
         Hold,
         "[cam.s]\n0 63 hold\nrepeat 16:1 until 17:1 every 32   # flashes\n0     8   hold\n"
         "0:1+4 9   hold  # snare\n0:2   2   hold\nend\n17:1 18 hold\n"},
        {"a pattern key made first", FOUR, Edit::RepeatSet, "z", 31, 7, EaseIn,
         "[z]\nrepeat 0 until 40 every 10\n0 1 hold\n1 7 ease-in\n# the fall\n5 2 linear\nend\n"},
        {"a pattern key set to what it holds", FLASHES, Edit::RepeatSet, "cam.s", 1024, 8, Hold, FLASHES},
        {"a pattern key deleted: from every repetition", FLASHES, Edit::RepeatDelete, "cam.s", 1060, 0, Hold,
         "[cam.s]\n0 63 hold\nrepeat 16:1 until 17:1 every 32   # flashes\n0     8   hold\nend\n17:1 18 hold\n"},
        {"the last repetition broken", FLASHES, Edit::BreakRepeat, "cam.s", 1060, 0, Hold,
         "[cam.s]\n0 63 hold\nrepeat 16:1 until 16:3 every 32   # flashes\n0     8   hold\n"
         "0:1+4 9   hold  # snare\nend\n16:3  8   hold\n16:3+4 9   hold  # snare\n17:1 18 hold\n"},
        {"the first repetition broken: the comment goes with the rest", FLASHES, Edit::BreakRepeat, "cam.s", 1028, 0,
         Hold,
         "[cam.s]\n0 63 hold\n16:1  8   hold\n16:1+4 9   hold  # snare\nrepeat 16:3 until 17:1 every 32   # flashes\n"
         "0     8   hold\n0:1+4 9   hold  # snare\nend\n17:1 18 hold\n"},
        {"a repetition in the middle, at a row between its keys", FOUR, Edit::BreakRepeat, "z", 17, 0, Hold,
         "[z]\nrepeat 0 until 10 every 10\n0 1 hold\n# the fall\n5 2 linear\nend\n10 1 hold\n# the fall\n"
         "15 2 linear\nrepeat 20 until 40 every 10\n0 1 hold\n# the fall\n5 2 linear\nend\n"},
        {"a repetition cut short by the end", "[z]\nrepeat 0 until 25 every 10\n0 1 hold\n5 2 hold\nend\n",
         Edit::BreakRepeat, "z", 20, 0, Hold, "[z]\nrepeat 0 until 20 every 10\n0 1 hold\n5 2 hold\nend\n20 1 hold\n"},
        {"a repeat of one repetition: its comment stays on a line",
         "[z]\n  repeat 0 until 10 every 10  # once\n0 1 hold\n5 2 hold\nend", Edit::BreakRepeat, "z", 5, 0, Hold,
         "[z]\n  # once\n0 1 hold\n5 2 hold"},
        {"CRLF stays", "[z]\r\nrepeat 0 until 20 every 10\r\n0 1 hold\r\nend\r\n", Edit::BreakRepeat, "z", 10, 0,
         Hold, "[z]\r\nrepeat 0 until 10 every 10\r\n0 1 hold\r\nend\r\n10 1 hold\r\n"},
        {"a page line's page", PAGES, Edit::PageValue, "", 512, 3, Hold,
         "[z]\n0 0 hold\n\n[pages]\n0      scene 0\n8:1    page 3   # build\n11:1   page 2\n12:1 page 3\n"},
        {"a scene line's value", PAGES, Edit::PageValue, "", 0, 555, Hold,
         "[z]\n0 0 hold\n\n[pages]\n0      scene 555\n8:1    page 1   # build\n11:1   page 2\n12:1 page 3\n"},
        {"a slide broken: this turn's and the next's become plain", PAGES, Edit::BreakSlide, "", 703, 0, Hold,
         "[z]\n0 0 hold\n696 0 ease-in\n703 1.3 hold\n704 -1.3 smooth\n714 0 hold\n760 0 ease-in\n"
         "767 1.3 hold\n768 -1.3 smooth\n778 0 hold\n\n[pages]\n0      scene 0\n8:1    page 1   # build\n11:1   scene 2\n"
         "12:1 page 3\n"},
        {"the last slide broken", PAGES, Edit::BreakSlide, "", 778, 0, Hold,
         "[z]\n0 0 hold\n760 0 ease-in\n767 1.3 hold\n768 -1.3 smooth\n778 0 hold\n\n[pages]\n0      scene 0\n"
         "8:1    page 1   # build\n11:1   page 2\n12:1 scene 3\n"},
        {"a shot stored with its roll", CAMERA, Edit::Shot, "", 64, 2.5f, Linear,
         "[camera]\n0 eye 1 1 1 at 0 0 0 hold   # wide\n64 eye 0.5 1.25 2 at 0 1 -0.25 roll 2.5 linear\n"
         "2:1 eye 2 2 2 at 0 0 0 roll 4 hold\n"},
        {"a rolled shot stored upright", CAMERA, Edit::Shot, "", 128, 0, SmoothStep,
         "[camera]\n0 eye 1 1 1 at 0 0 0 hold   # wide\n2:1 eye 0.5 1.25 2 at 0 1 -0.25 smooth\n"},
        {"a shot's roll replaced, its comment kept", CAMERA, Edit::Shot, "", 0, -12.5f, Hold,
         "[camera]\n0 eye 0.5 1.25 2 at 0 1 -0.25 roll -12.5 hold # wide\n2:1 eye 2 2 2 at 0 0 0 roll 4 hold\n"},
        {"a shot's shape", CAMERA, Edit::CameraShape, "", 0, 0, Linear,
         "[camera]\n0 eye 1 1 1 at 0 0 0 linear # wide\n2:1 eye 2 2 2 at 0 0 0 roll 4 hold\n"},
        {"a shot's shape as it was", CAMERA, Edit::CameraShape, "", 128, 0, Hold, CAMERA},
        {"a shot moved past the next, with its comment", CAMERA, Edit::MoveCamera, "", 0, 200, Hold,
         "[camera]\n2:1 eye 2 2 2 at 0 0 0 roll 4 hold\n200 eye 1 1 1 at 0 0 0 hold   # wide\n"},
        {"a shot moved, its row in BAR:BEAT", CAMERA, Edit::MoveCamera, "", 128, 32, Hold,
         "[camera]\n0 eye 1 1 1 at 0 0 0 hold   # wide\n0:3 eye 2 2 2 at 0 0 0 roll 4 hold\n"},
        // The values as the line compiles them, to the last bit.
        {"a shot broken into six plain keys, its comment kept", CAMERA + "[cam.x]\n64 5 hold\n", Edit::BreakCamera,
         "", 0, 0, Hold,
         "[camera]\n# wide\n2:1 eye 2 2 2 at 0 0 0 roll 4 hold\n[cam.x]\n0 -1.110223e-16 hold\n64 5 hold\n\n"
         "# \"cam.y\", keyed in the preview\n[cam.y]\n0     -1.948833e-08 hold\n\n"
         "# \"cam.z\", keyed in the preview\n[cam.z]\n0     3.767949 hold\n\n"
         "# \"cam.rx\", keyed in the preview\n[cam.rx]\n0     35.26439 hold\n\n"
         "# \"cam.ry\", keyed in the preview\n[cam.ry]\n0     -45   hold\n\n"
         "# \"cam.rz\", keyed in the preview\n[cam.rz]\n0     0     hold\n"},
        // The row keeps the column of what follows it.
        {"a shot moved before the first", "[camera]\n64 eye (1, 1, 1) at (0, 0, 0) hold\n", Edit::MoveCamera, "", 64, 8,
         Hold, "[camera]\n8  eye (1, 1, 1) at (0, 0, 0) hold\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        std::string why;
        ASSERT_TRUE(apply(c, text, why)) << c.what << ": " << why;
        EXPECT_EQ(text, c.after) << c.what;
        // A break changes the text, never the tracks.
        if (c.edit == Edit::BreakRepeat || c.edit == Edit::BreakSlide || c.edit == Edit::BreakCamera) {
            // The text comparison covers only the form; this shows that the written numbers, such
            // as -1.948833e-08 for cam.y, compile back to the same bits.
            std::string which;
            EXPECT_TRUE(sameKeys(compiled(c.before), compiled(text), which)) << c.what << ": " << which;
        }
    }
}

TEST(ShorthandEdit, RefusalsSayWhyAndLeaveTheText)
{
    // Here after holds the full reason. Row 1070 is below the repeat's end at 1088, yet past its
    // last key, 1056 + 4 = 1060. A pattern key at 8, repeated every 10 rows, would also land on
    // 18, ahead of the plain key on 17 in the text, and the shot moved to 100 would key cam.x
    // there twice; both show only when the edited text is compiled.
    const Case cases[] = {
        {"a plain key is in no repeat", FLASHES, Edit::RepeatSet, "cam.s", 0, 1, Hold,
         "row 0 of \"cam.s\" lies in no repeat"},
        {"after a repeat's last key", FLASHES, Edit::BreakRepeat, "cam.s", 1070, 0, Hold,
         "row 1070 of \"cam.s\" lies in no repeat"},
        {"a track without keys", FLASHES, Edit::RepeatSet, "fade", 10, 1, Hold, "row 10 of \"fade\" lies in no repeat"},
        {"a pattern key that would pass the key after the repeat",
         "[z]\nrepeat 0 until 20 every 10\n0 1 hold\n5 2 hold\nend\n17 3 hold\n", Edit::RepeatSet, "z", 8, 1, Hold,
         "the timeline does not compile: timeline:7: row 17 does not come after row 18"},
        {"deleting a plain key from a pattern", FLASHES, Edit::RepeatDelete, "cam.s", 0, 0, Hold,
         "row 0 of \"cam.s\" comes from no repeat"},
        {"deleting no key", FLASHES, Edit::RepeatDelete, "cam.s", 3, 0, Hold, "\"cam.s\" has no key on row 3"},
        {"a page line takes whole pages", PAGES, Edit::PageValue, "", 704, 0, Hold,
         "the [pages] line 7 turns to a page: a whole page from 1, not 0"},
        {"no page line on the row", PAGES, Edit::PageValue, "", 703, 1, Hold,
         "the [pages] section has no line on row 703"},
        {"a plain z key is no slide's", PAGES, Edit::BreakSlide, "", 0, 0, Hold,
         "row 0 of \"z\" is no key of a page turn's slide"},
        {"a roll that is not finite", CAMERA, Edit::Shot, "", 64, INFINITY, Hold, "the camera's roll must be finite"},
        {"no shot to shape", CAMERA, Edit::CameraShape, "", 64, 0, Linear, "the [camera] section has no line on row 64"},
        {"no shot to break", CAMERA, Edit::BreakCamera, "", 64, 0, Hold, "the [camera] section has no line on row 64"},
        {"no shot to move", CAMERA, Edit::MoveCamera, "", 64, 100, Hold, "the [camera] section has no line on row 64"},
        {"a shot moved onto another", CAMERA, Edit::MoveCamera, "", 0, 128, Hold,
         "row 128 has a [camera] line already"},
        {"a shot moved onto a plain camera key", CAMERA + "[cam.x]\n100 1 hold\n", Edit::MoveCamera, "", 0, 100, Hold,
         "the timeline does not compile: timeline:5: row 100 of \"cam.x\" is keyed on line 2 too"},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        std::string why;
        EXPECT_FALSE(apply(c, text, why)) << c.what;
        EXPECT_EQ(why, c.after) << c.what;
        // Also holds for the refusals found by compiling the edited text: the caller's text must
        // come back as it was.
        EXPECT_EQ(text, c.before) << c.what;
    }
}

// The show's own timeline: each repeat broken at each repetition, each
// page turn's slide and each shot broken, compiles to the same tracks.
TEST(ShorthandEdit, BreaksOfTheShowsTimelineKeepItsTracks)
{
    std::string timeline;
    {
        FILE* file = std::fopen(TIMELINE_FILE, "rb");
        ASSERT_TRUE(file);
        char buffer[65536];
        // n is the count just read, so a short last block adds only its own bytes, and 0 ends the
        // loop.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            timeline.append(buffer, n);
        std::fclose(file);
    }
    std::vector<TrackText> tracks = compiled(timeline);
    int breaks = 0;
    for (const TrackText& track : tracks) {
        // Start row of the repetition broken last on this track. INT32_MIN stands for none yet, so
        // the first one is not skipped.
        int lastStart = INT32_MIN;
        for (size_t k = 0; k < track.keys.size(); ++k) {
            int32_t row = track.keys[k].row;
            // places runs parallel to keys and tells what kind of line wrote each key. Keys from
            // [pages] lines count as a slide's only on z; on other tracks they are passed over.
            bool slide = track.name == "z" && track.places[k].source == KeySource::Page;
            if (track.places[k].source != KeySource::Repeat && !slide)
                continue;
            std::string why;
            RepeatSpan span = {};
            if (!slide) {
                ASSERT_TRUE(findRepeatSpan(timeline, track.name, row, span, why)) << why;
                // Rows rise along a track, so the keys of one repetition follow each other and
                // share its start. Keys on 1024 and 1028 both give a span from 1024, and the
                // second is skipped. Slide keys have no such test: the break is tried from each of
                // them.
                if (span.start == lastStart)
                    continue;
                lastStart = span.start;
            }
            // Each break starts from a fresh copy, so the rows taken from the untouched timeline
            // still fit and a failure points to one break alone.
            std::string text = timeline;
            ASSERT_TRUE(slide ? breakPageSlide(text, row, why) : breakRepeat(text, track.name, row, why))
                << track.name << " " << row << ": " << why;
            std::string which;
            EXPECT_TRUE(sameKeys(tracks, compiled(text), which)) << track.name << " " << row << ": " << which;
            ++breaks;
        }
    }
    std::vector<CameraLine> shots;
    std::string why;
    // Parsed again to have the [camera] lines listed in shots. tracks is passed along and serves
    // as the reference for the loop below.
    ASSERT_TRUE(parseTrackText(timeline, "t", tracks, why, nullptr, {}, &shots)) << why;
    for (const CameraLine& shot : shots) {
        std::string text = timeline;
        ASSERT_TRUE(breakCameraLine(text, shot.row, why)) << shot.row << ": " << why;
        std::string which;
        EXPECT_TRUE(sameKeys(tracks, compiled(text), which)) << "shot " << shot.row << ": " << which;
        ++breaks;
    }
    // Each shot has added one, so a larger count proves that at least one repeat or slide was
    // broken too; otherwise a timeline without either would pass with the first loop idle.
    EXPECT_GT(breaks, int(shots.size()));
}
