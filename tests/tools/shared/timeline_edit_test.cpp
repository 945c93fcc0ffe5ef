// The preview's writer: edits touch only their own lines, keys land in row
// order, shorthand keys are refused, a stored shot compiles back to the
// flown camera, and undo/redo never races an editor.
#include "temp_dir.h"
#include "timeline_edit.h"
#include "track_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace {

// A file that can't be opened comes back as an empty string, not as an error, so a caller that
// must tell the two apart has to check, as the test on the show's own timeline does. Binary mode
// keeps CRLF line ends and byte-order marks as they are on disk, which the byte-for-byte
// comparisons rest on.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    // Opening truncates what was there, so one call stands for an editor's save in place. In text
    // mode Windows would turn each "\n" into "\r\n", and the file would no longer equal the
    // string. The stream closes on return, so the bytes are handed over before the next read.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Picks the writer function a table row runs; apply() maps each value to one call. A new value
// needs a case there, or its rows fall through to the final false.
enum class Edit { Set, Delete, Camera, DeleteCamera, Page, DeletePage, MovePage };

// The camera every Edit::Camera case stores.
constexpr Point3 EYE = {0.5, 1.25, 2};
// Both points use fractions that binary floats hold exactly, so the line written for them is short
// and predictable: "eye 0.5 1.25 2 at 0 1 -0.25".
constexpr Point3 TARGET = {0, 1, -0.25};

// One row of the two edit tables. What a field means depends on `edit`: the camera and page edits
// ignore `track`, and the deletions ignore `value` and `shape`, so those rows carry fillers such
// as "" and 0.
struct EditCase {
    std::string what;
    std::string before;
    Edit edit;
    std::string track;
    int row;
    float value; // Page: the page; MovePage: the row it moves to
    KeyShape shape;
    std::string after; // the whole text after the edit; for a refusal, `why`
    // Read only by EditsTouchOnlyTheirLines, whose table mixes edits that succeed with one that is
    // refused. The table of refusals leaves it false, because its loop expects a refusal from
    // every row.
    bool refused = false;
};

// Edits `text` in place and passes on the writer's own result. On false, `why` holds the reason,
// which the tables compare word for word.
bool apply(const EditCase& c, std::string& text, std::string& why)
{
    // There is no default label, so a compiler that checks enum switches can point out a value
    // without a case.
    switch (c.edit) {
    case Edit::Set:
        return setKey(text, c.track, c.row, c.value, c.shape, why);
    case Edit::Delete:
        return deleteKey(text, c.track, c.row, why);
    case Edit::Camera:
        return setCameraKey(text, c.row, EYE, TARGET, c.shape, why);
    case Edit::DeleteCamera:
        return deleteCameraKey(text, c.row, why);
    case Edit::Page:
        // Pages and target rows travel through the float field `value`. They are small whole
        // numbers, which a float holds exactly, so the conversion back to int loses nothing.
        return setPageLine(text, c.row, int(c.value), why);
    case Edit::DeletePage:
        return deletePageLine(text, c.row, why);
    case Edit::MovePage:
        return movePageLine(text, c.row, int(c.value), why);
    }
    return false;
}

// A small timeline: "fade" holds plain keys between comments, "cam.s" a repeat.
std::string small(const std::string& fade, const std::string& tail = "")
{
    // The rows written BAR:BEAT count 64 rows to a bar and 16 to a beat, with beats from 1: 16:1
    // is row 1024 and 17:1 is 1088. The repeat starts a pass every 32 rows and keys +0 and +4 in
    // each, which gives rows 1024, 1028, 1056 and 1060. The refusal tests name lines of this text,
    // so a line added here shifts the numbers they expect.
    return "# top of the file\n\n[fade]\n" + fade +
           "\n[cam.s]\n0 63 hold\nrepeat 16:1 until 17:1 every 32\n0 8 hold\n4 9 hold\nend\n17:1 18 hold\n" + tail;
}
// Holds the rows 0, 1024 and 1032 (16:1+8). The uneven parts are deliberate test matter: aligned
// columns, a comment above a key, a comment behind one and a BAR:BEAT row each have to survive
// edits to the lines around them.
const std::string FADE = "# intro\n0     0     hold\n# drive\n1024  1     linear  # up\n16:1+8  2   hold\n";
const std::string SMALL = small(FADE);

const std::string CAMERA = "[camera]\n0 eye 1 1 1 at 0 0 0 hold   # wide\n2:1 eye 2 2 2 at 0 0 0 hold\n";
// The pages stand on rows 0, 512, 704 and 960. "scene 0" is how a line without a page is written:
// setting page 0 on row 704 turns "page 2" into "scene 0".
const std::string PAGES = "[z]\n0 0 hold\n\n[pages]\n0      scene 0\n8:1    page 1   # build\n11:1   page 2\n15:1   scene 0\n";

} // namespace

// Each case compares the whole text, not just the edited line, so a stray change to a space, a
// comment or a line end anywhere fails it.
TEST(TimelineEdit, EditsTouchOnlyTheirLines)
{
    // A new line borrows its look from its neighbours. Row 512 goes in above "# drive", because
    // that comment belongs to key 1024. Row 800 becomes 12:3 among BAR:BEAT rows, as 800 = 12 * 64
    // + 2 * 16, and row 584 becomes 9:1+8. Row 1087 lies before the repeat's end at 1088 but past
    // its last key at 1060, so it may follow "end". The value 0.1f + 1e-8f is a float next to
    // 0.1f, so "0.1" would read back as another number and 0.10000001 is needed.
    const EditCase cases[] = {
        {"insert between keys, before the next key's comment", SMALL, Edit::Set, "fade", 512, 0.5f, SmoothStep,
         small("# intro\n0     0     hold\n512   0.5   smooth\n# drive\n1024  1     linear  # up\n16:1+8  2   hold\n")},
        {"insert before the first key, right after the header", SMALL, Edit::Set, "fade", -64, 3, Hold,
         small("-64   3     hold\n" + FADE)},
        {"insert after the last key", SMALL, Edit::Set, "fade", 2000, 0.1f, EaseIn,
         small(FADE + "2000    0.1 ease-in\n")}, // the columns of the key line before it
        {"replace keeps the row, the comment and its column", SMALL, Edit::Set, "fade", 1024, -0.125f, Hold,
         small("# intro\n0     0     hold\n# drive\n1024  -0.125 hold   # up\n16:1+8  2   hold\n")},
        {"replace keeps a BAR:BEAT row as written", SMALL, Edit::Set, "fade", 1032, 7, SmoothStep,
         small("# intro\n0     0     hold\n# drive\n1024  1     linear  # up\n16:1+8  7   smooth\n")},
        {"insert after a repeat", SMALL, Edit::Set, "cam.s", 1087, 5, Hold,
         small(FADE).replace(small(FADE).find("end\n") + 4, 0, "1087 5 hold\n")},
        {"delete takes the line and its comment", SMALL, Edit::Delete, "fade", 1024, 0, Hold,
         small("# intro\n0     0     hold\n# drive\n16:1+8  2   hold\n")},
        {"a section the text lacks is appended", SMALL, Edit::Set, "rgbs", 100, 1, Hold,
         SMALL + "\n# \"rgbs\", keyed in the preview\n[rgbs]\n100   1     hold\n"},
        {"a section after a last comment", "[fade]\n0 1 hold\n# end\n", Edit::Set, "z", 0, 1, Hold,
         "[fade]\n0 1 hold\n# end\n\n# \"z\", keyed in the preview\n[z]\n0     1     hold\n"},
        {"a last line without a line end", "[fade]\n0 1 hold", Edit::Set, "fade", 5, 2, Linear,
         "[fade]\n0 1 hold\n5 2 linear\n"},
        {"CRLF lines get CRLF", "# a\r\n[fade]\r\n0  1  hold\r\n\r\n[z]\r\n0 0 hold\r\n", Edit::Set, "fade", 7, 2,
         Linear, "# a\r\n[fade]\r\n0  1  hold\r\n7  2  linear\r\n\r\n[z]\r\n0 0 hold\r\n"},
        {"a new CRLF section", "[fade]\r\n0 1 hold\r\n", Edit::Set, "z", 0, 1, Hold,
         "[fade]\r\n0 1 hold\r\n\r\n# \"z\", keyed in the preview\r\n[z]\r\n0     1     hold\r\n"},
        {"a tab between fields stays", "[fade]\n0\t1\thold\t# tab\n", Edit::Set, "fade", 0, 25, Linear,
         "[fade]\n0\t25\tlinear\t# tab\n"},
        {"a value written as the shortest decimal that reads back", "[fade]\n", Edit::Set, "fade", 0, 0.1f + 1e-8f,
         Hold, "[fade]\n0     0.10000001 hold\n"},
        {"a camera line in row order", CAMERA, Edit::Camera, "", 64, 0, Linear,
         "[camera]\n0 eye 1 1 1 at 0 0 0 hold   # wide\n64 eye 0.5 1.25 2 at 0 1 -0.25 linear\n"
         "2:1 eye 2 2 2 at 0 0 0 hold\n"},
        {"a camera line replaced keeps its row and comment", CAMERA, Edit::Camera, "", 128, 0, SmoothStep,
         "[camera]\n0 eye 1 1 1 at 0 0 0 hold   # wide\n2:1 eye 0.5 1.25 2 at 0 1 -0.25 smooth\n"},
        {"a camera line removes the plain camera keys on its row",
         "[cam.x]\n0 1 hold\n64 2 hold # eye (9, 9, 9) at (0, 0, 0)\n128 3 hold\n[cam.y]\n64 2 hold\n[fade]\n64 1 hold\n",
         Edit::Camera, "", 64, 0, Hold,
         "[cam.x]\n0 1 hold\n128 3 hold\n[cam.y]\n[fade]\n64 1 hold\n\n"
         "# shots as ROW eye X Y Z at X Y Z SHAPE, stored in the preview\n[camera]\n64 eye 0.5 1.25 2 at 0 1 -0.25 hold\n"},
        {"a camera line deleted", CAMERA, Edit::DeleteCamera, "", 128, 0, Hold,
         "[camera]\n0 eye 1 1 1 at 0 0 0 hold   # wide\n"},
        {"a page line in row order, in its neighbours' columns and BAR:BEAT rows", PAGES, Edit::Page, "", 800, 3, Hold,
         "[z]\n0 0 hold\n\n[pages]\n0      scene 0\n8:1    page 1   # build\n11:1   page 2\n12:3   page 3\n"
         "15:1   scene 0\n"},
        {"a page line replaced keeps its row, its columns and its comment", PAGES, Edit::Page, "", 512, 4, Hold,
         "[z]\n0 0 hold\n\n[pages]\n0      scene 0\n8:1    page 4   # build\n11:1   page 2\n15:1   scene 0\n"},
        {"no page", PAGES, Edit::Page, "", 704, 0, Hold,
         "[z]\n0 0 hold\n\n[pages]\n0      scene 0\n8:1    page 1   # build\n11:1   scene 0\n15:1   scene 0\n"},
        {"a page retimed, its row in BAR:BEAT, its comment with it", PAGES, Edit::MovePage, "", 512, 9 * 64 + 8,
         Hold, "[z]\n0 0 hold\n\n[pages]\n0      scene 0\n9:1+8  page 1   # build\n11:1   page 2\n15:1   scene 0\n"},
        {"a page retimed past the next", PAGES, Edit::MovePage, "", 704, 200, Hold,
         "[z]\n0 0 hold\n\n[pages]\n0      scene 0\n3:1+8  page 2\n8:1    page 1   # build\n15:1   scene 0\n"},
        {"a page line deleted", PAGES, Edit::DeletePage, "", 512, 0, Hold,
         "[z]\n0 0 hold\n\n[pages]\n0      scene 0\n11:1   page 2\n15:1   scene 0\n"},
        {"a [pages] section made", "[z]\n0 0 hold\n", Edit::Page, "", 64, 1, Hold,
         "[z]\n0 0 hold\n\n# the info panel's pages as ROW page N, set in the preview\n[pages]\n64 page 1\n"},
        // A byte-order mark stays first; the header after it is line 1's.
        {"a key under a header right after a byte-order mark", "\xEF\xBB\xBF[fade]\n0 1 hold\n", Edit::Set, "fade",
         5, 2, Linear, "\xEF\xBB\xBF[fade]\n0 1 hold\n5 2 linear\n"},
        {"a key deleted after a byte-order mark", "\xEF\xBB\xBF[fade]\n0 1 hold\n5 2 hold\n", Edit::Delete, "fade", 0,
         0, Hold, "\xEF\xBB\xBF[fade]\n5 2 hold\n"},
        {"a section appended after a byte-order mark", "\xEF\xBB\xBF[z]\n0 0 hold", Edit::Page, "", 64, 1, Hold,
         "\xEF\xBB\xBF[z]\n0 0 hold\n\n# the info panel's pages as ROW page N, set in the preview\n[pages]\n64 page 1\n"},
        // Hundreds of blank lines cost nothing more than their bytes; their
        // count and the lines' numbers stay.
        {"a key among many blank lines", "[fade]\n0 1 hold\n" + std::string(300, '\n') + "[z]\n\n\n0 0 hold\n",
         Edit::Set, "z", 7, 1, Hold, "[fade]\n0 1 hold\n" + std::string(300, '\n') + "[z]\n\n\n0 0 hold\n7 1 hold\n"},
        {"a repeat after blank lines refuses a row inside it",
         "[cam.s]\n" + std::string(200, '\n') + "repeat 0 until 64 every 16\n\n0 8 hold\nend\n", Edit::Set, "cam.s",
         20, 1, Hold, "row 20 of \"cam.s\" lies inside the repeat on line 202", true},
    };
    for (const EditCase& c : cases) {
        // Each case edits its own copy, so no case depends on the one before it.
        std::string text = c.before;
        std::string why;
        // For a refused row `after` holds the message, not a text, so it has to be handled before
        // the comparison below. The text must come back equal to `before`.
        if (c.refused) {
            EXPECT_FALSE(apply(c, text, why)) << c.what;
            EXPECT_EQ(why, c.after) << c.what;
            EXPECT_EQ(text, c.before) << c.what;
            continue;
        }
        // The assertion ends the test at the first edit that fails, printing the writer's reason
        // with the case's name.
        ASSERT_TRUE(apply(c, text, why)) << c.what << ": " << why;
        EXPECT_EQ(text, c.after) << c.what;
    }
}

TEST(TimelineEdit, RefusalsSayWhyAndLeaveTheText)
{
    const std::string pages = "[pages]\n8:1 page 1\n11:1 page 2\n";
    const EditCase cases[] = {
        {"a key of a repeat", SMALL, Edit::Set, "cam.s", 1028, 1, Hold,
         "row 1028 of \"cam.s\" comes from the repeat's key on line 14; edit the repeat"},
        {"a row inside a repeat", SMALL, Edit::Set, "cam.s", 1030, 1, Hold,
         "row 1030 of \"cam.s\" lies inside the repeat on line 12"},
        {"deleting a key of a repeat", SMALL, Edit::Delete, "cam.s", 1056, 0, Hold,
         "row 1056 of \"cam.s\" comes from the repeat's key on line 13; edit the repeat"},
        {"a scene key of a page", pages, Edit::Set, "scene", 704, 3, Hold,
         "row 704 of \"scene\" comes from the [pages] line 3"},
        {"a z key of a page turn", pages, Edit::Delete, "z", 703, 0, Hold,
         "row 703 of \"z\" comes from the [pages] line 3"},
        {"a camera track keyed by a camera line", CAMERA, Edit::Set, "cam.ry", 128, 1, Hold,
         "row 128 of \"cam.ry\" comes from the [camera] line 3; store the camera instead"},
        {"no key to delete", SMALL, Edit::Delete, "fade", 5, 0, Hold, "\"fade\" has no key on row 5"},
        {"no track to delete from", SMALL, Edit::Delete, "rgbs", 0, 0, Hold, "\"rgbs\" has no key on row 0"},
        {"no camera line to delete", CAMERA, Edit::DeleteCamera, "", 64, 0, Hold,
         "the [camera] section has no line on row 64"},
        {"a text that does not compile", "[fade]\n0 1 wobble\n", Edit::Set, "fade", 5, 1, Hold,
         "the timeline does not compile: timeline:2: unknown shape \"wobble\" (hold, linear, smooth, ease-in, or "
         "-128..127)"},
        {"a name that is no file name", SMALL, Edit::Set, "../x", 0, 1, Hold, "\"../x\" is not a track name"},
        {"the camera section is no track", SMALL, Edit::Set, "camera", 0, 1, Hold, "\"camera\" is not a track name"},
        {"a value that is not finite", SMALL, Edit::Set, "fade", 0, INFINITY, Hold,
         "the value of a key must be finite"},
        {"keys before the first header would follow", "0 1 hold\n", Edit::Set, "fade", 0, 1, Hold,
         "the timeline does not compile: timeline:4: keys before the first track header"},
        {"a page line on a row plain scene keys", "[scene]\n512 3 hold\n", Edit::Page, "", 512, 1, Hold,
         "the timeline does not compile: timeline:6: row 512 of \"scene\" is keyed on line 2 too"},
        {"a slide over plain z keys", "[z]\n703 0 hold\n[pages]\n8:1 page 1\n", Edit::Page, "", 704, 2, Hold,
         "the timeline does not compile: timeline:5: row 703 of \"z\" is keyed on line 2 too"},
        {"no page line to delete", PAGES, Edit::DeletePage, "", 513, 0, Hold,
         "the [pages] section has no line on row 513"},
        {"no page line to move", PAGES, Edit::MovePage, "", 513, 600, Hold,
         "the [pages] section has no line on row 513"},
        {"a page moved onto another", PAGES, Edit::MovePage, "", 512, 704, Hold,
         "row 704 has a [pages] line already"},
        {"a camera row a repeat keys", "[cam.x]\nrepeat 0 until 64 every 16\n0 1 hold\nend\n", Edit::Camera, "", 16,
         0, Hold, "row 16 of \"cam.x\" comes from the repeat's key on line 3; edit the repeat"},
    };
    for (const EditCase& c : cases) {
        std::string text = c.before;
        std::string why;
        EXPECT_FALSE(apply(c, text, why)) << c.what;
        EXPECT_EQ(why, c.after) << c.what;
        // This matters most for edits that are refused only once their result fails to compile:
        // the caller's text must not keep the attempt.
        EXPECT_EQ(text, c.before) << c.what;
    }
}

// Random keys set into and deleted from the small timeline: the compiled
// keys always match a plain map of what was set, and once every key set is
// deleted again the text is the original, byte for byte.
TEST(TimelineEdit, RowOrderAndARoundTripToTheSameBytes)
{
    // The seed is fixed and the standard defines what mt19937 returns, so a failing run can be
    // repeated with the same rows and values.
    std::mt19937 random(20);
    std::string text = SMALL;
    // The model the text is checked against. It starts with the three keys of FADE, and a std::map
    // iterates in rising rows, so comparing it entry by entry with the compiled keys also proves
    // their order.
    std::map<int, float> fade = {{0, 0.0f}, {1024, 1.0f}, {1032, 2.0f}};
    // Holds each new row once, even if it is set again later, because a second deletion of the
    // same row would be refused.
    std::vector<int> added;
    for (int i = 0; i < 300; ++i) {
        // Rows run from -500 to 2499, so keys land before the first original key, between the keys
        // and after the last one.
        int row = int(random() % 3000) - 500;
        // Whole 64ths from -15.625 to 15.625 are exact in a float, so the values can be compared
        // with == after their trip through text.
        float value = float(int(random() % 2001) - 1000) / 64.0f;
        // Setting one of these rows would rewrite an original line, and deleting it later would
        // not bring the old line back, so the final comparison could not hold.
        bool original = row == 0 || row == 1024 || row == 1032;
        if (original)
            continue;
        std::string why;
        ASSERT_TRUE(setKey(text, "fade", row, value, Linear, why)) << why;
        // The lookup has to come before the assignment below, since fade[row] creates the entry.
        // If the row is there already, setKey replaced its line and there is nothing more to
        // delete later.
        if (!fade.count(row))
            added.push_back(row);
        fade[row] = value;
        std::vector<TimelineKey> keys;
        ASSERT_TRUE(timelineKeys(text, "fade", keys, why)) << why;
        // Stops before the loop below, which indexes `keys` by the map's entries and would run
        // past its end if a key were lost.
        ASSERT_EQ(keys.size(), fade.size());
        size_t k = 0;
        for (const auto& [r, v] : fade) {
            EXPECT_EQ(keys[k].row, r);
            EXPECT_EQ(keys[k].value, v);
            EXPECT_EQ(keys[k].source, KeySource::Plain);
            ++k;
        }
    }
    // Deleting in an order unrelated to the insertions shows that the way back to the original
    // bytes needs no particular order.
    std::shuffle(added.begin(), added.end(), random);
    for (int row : added) {
        std::string why;
        ASSERT_TRUE(deleteKey(text, "fade", row, why)) << why;
    }
    EXPECT_EQ(text, SMALL);
}

TEST(TimelineEdit, KeysCarryTheirLinesAndSources)
{
    std::string text = "[z]\n0 0 hold\n[pages]\n8:1 page 1\n11:1 page 2\n[camera]\n0 eye 0 0 1 at 0 0 0 hold\n";
    struct Case {
        const char* track;
        std::vector<TimelineKey> keys;
    };
    const Case cases[] = {
        {"z",
         {{0, 0, Hold, 2, KeySource::Plain},
          {696, 0, EaseIn, 5, KeySource::Page},
          {703, 1.3f, Hold, 5, KeySource::Page},
          {704, -1.3f, SmoothStep, 5, KeySource::Page},
          {714, 0, Hold, 5, KeySource::Page}}},
        {"scene", {{512, 1, Hold, 4, KeySource::Page}, {704, 2, Hold, 5, KeySource::Page}}},
        {"cam.rz", {{0, 0, Hold, 7, KeySource::Camera}}},
        {"rgbs", {}},
    };
    for (const Case& c : cases) {
        std::vector<TimelineKey> keys;
        std::string why;
        ASSERT_TRUE(timelineKeys(text, c.track, keys, why)) << why;
        // The loop below uses one index for both lists, so their sizes have to agree first.
        ASSERT_EQ(keys.size(), c.keys.size()) << c.track;
        for (size_t k = 0; k < keys.size(); ++k) {
            EXPECT_EQ(keys[k].row, c.keys[k].row) << c.track;
            EXPECT_EQ(keys[k].value, c.keys[k].value) << c.track;
            EXPECT_EQ(keys[k].shape, c.keys[k].shape) << c.track;
            EXPECT_EQ(keys[k].line, c.keys[k].line) << c.track;
            EXPECT_EQ(keys[k].source, c.keys[k].source) << c.track;
        }
    }
    std::vector<TimelineKey> keys;
    std::string why;
    // "0 0" lacks its shape. Reading the keys compiles the text, so the call fails with the
    // compiler's message and its line number.
    EXPECT_FALSE(timelineKeys("[z]\n0 0\n", "z", keys, why));
    EXPECT_EQ(why, "timeline:2: expected \"ROW VALUE SHAPE\", found 2 fields");
}

// A shot stored in the show's timeline compiles into six tracks whose
// camera, at that row, stands at the eye and looks at the target.
TEST(TimelineEdit, StoredShotCompilesBackToTheFlownCamera)
{
    // This is the show's real timeline, not a made-up text, so a stored shot has to get along with
    // all the keys already there.
    std::string timeline = readFile(TIMELINE_FILE);
    // readFile gives "" for a file it can't open, so this also catches a wrong path.
    ASSERT_FALSE(timeline.empty());
    struct Case {
        int row;
        Point3 eye, target;
    };
    // The rows are picked for the situations noted beside them. The steep shot at row 2000 is the
    // delicate one: the view direction has almost no horizontal part (0.0001 against a drop of 3),
    // and the heading has to come out of that.
    const Case cases[] = {
        {1024, {0.35, 0.28, 2.3}, {-0.3, 0.2, 1.25}},  // on a cut: the plain keys there give way
        {1500, {-3.75, 4.5, 6.125}, {0.25, 0.5, -1}},  // inside a shot
        {2000, {0.0, 2.0, 0.0}, {0.0, -1.0, 0.0001}},  // looking almost straight down
        {4400, {12.5, -0.5, -8}, {12.5, -0.5, -9}},    // along -Z
    };
    for (const Case& c : cases) {
        // Every shot is stored into the unedited timeline, so the cases don't build on each other.
        std::string text = timeline;
        std::string why;
        ASSERT_TRUE(setCameraKey(text, c.row, c.eye, c.target, Hold, why)) << why;
        std::vector<TrackText> tracks;
        TrackTextOptions options;
        options.showNamesOnly = true;
        ASSERT_TRUE(parseTrackText(text, "t", tracks, why, nullptr, options)) << why;
        // Filled in the order of CAMERA_TRACKS and handed to CameraPose in the same order, so the
        // two orders must agree. If one were changed alone, positions and angles would be mixed
        // up.
        float values[6];
        for (int i = 0; i < 6; ++i) {
            const std::vector<TrackKey>* keys = findTrackKeys(tracks, trackName(CAMERA_TRACKS[i]));
            ASSERT_TRUE(keys);
            Track track;
            replaceTrackKeys(&track, keys->data(), int32_t(keys->size()));
            // Evaluates the track on the very row the shot was stored at, where its new key
            // stands, so neighbouring keys should have no say in the value.
            values[i] = trackValue(&track, c.row);
        }
        CameraPose pose = {values[0], values[1], values[2], values[3], values[4], values[5]};
        Point3 eye = cameraEye(pose);
        // The eye was given in doubles and went through text and float tracks, so it is compared
        // within a tolerance and not exactly.
        EXPECT_NEAR(eye.x, c.eye.x, 1e-4) << c.row;
        EXPECT_NEAR(eye.y, c.eye.y, 1e-4) << c.row;
        EXPECT_NEAR(eye.z, c.eye.z, 1e-4) << c.row;
        // Directions are compared instead of angles, as different angles can describe the same
        // view, above all close to straight down.
        Point3 forward = cameraForward(pose);
        Point3 d = {c.target.x - c.eye.x, c.target.y - c.eye.y, c.target.z - c.eye.z};
        double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // With a forward vector of length 1 this is the cosine of the angle between the view and
        // the target. More than 1 - 1e-6 means that the two differ by less than about 0.0014
        // radians, or 0.08 degrees.
        double along = (d.x * forward.x + d.y * forward.y + d.z * forward.z) / length;
        EXPECT_GT(along, 1.0 - 1e-6) << c.row << ": the target is not ahead";
        // An exact comparison: storing a shot writes a plain zero to the last of the six tracks.
        EXPECT_EQ(values[5], 0.0f) << c.row;
    }
}

TEST(TimelineEdit, UndoRedoAndRacesWithAnEditor)
{
    TempDir dir;
    writeFile("show.tracks", SMALL);
    TimelineHistory history;
    std::string why;
    ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;
    EXPECT_FALSE(undoTimeline(history, why));
    EXPECT_EQ(why, "nothing to undo");

    // 150 writes, each undone and redone, the file following every step.
    std::vector<std::string> texts = {SMALL};
    // After the loop texts[i] is the file after i writes, from texts[0], the start, to texts[150].
    // The edits go into a copy, and history.text moves on only through writeTimeline.
    for (int i = 0; i < 150; ++i) {
        std::string text = history.text;
        ASSERT_TRUE(setKey(text, "fade", 2000 + i, float(i), Hold, why)) << why;
        ASSERT_TRUE(writeTimeline(history, text, why)) << why;
        texts.push_back(text);
    }
    EXPECT_EQ(readFile("show.tracks"), texts.back());
    // The first undo leads from texts[150] to texts[149], the last to texts[0]. All 150 steps have
    // to be kept for this, so TIMELINE_UNDO_STEPS can't go below 150 without changing the test.
    for (int i = 149; i >= 0; --i) {
        ASSERT_TRUE(undoTimeline(history, why)) << why;
        ASSERT_EQ(readFile("show.tracks"), texts[size_t(i)]) << i;
    }
    EXPECT_FALSE(undoTimeline(history, why));
    // Redo walks the same list forwards, and the file is checked after each step because undo and
    // redo write it too.
    for (int i = 1; i <= 150; ++i) {
        ASSERT_TRUE(redoTimeline(history, why)) << why;
        ASSERT_EQ(readFile("show.tracks"), texts[size_t(i)]) << i;
    }
    EXPECT_FALSE(redoTimeline(history, why));
    EXPECT_EQ(why, "nothing to redo");

    // A write after an undo drops the redo steps.
    ASSERT_TRUE(undoTimeline(history, why));
    // The undo left the text at texts[149], so writing SMALL is a real change and leaves nothing
    // sensible to redo.
    ASSERT_TRUE(writeTimeline(history, SMALL, why));
    EXPECT_FALSE(redoTimeline(history, why));

    // The editor saves: same size, other bytes, within the same second.
    std::string edited = history.text;
    edited[edited.find("# top")] = '#';
    // Keeps the length, so neither the size nor a file time in whole seconds can give the save
    // away; only the content differs.
    edited.replace(edited.find("top"), 3, "TOP");
    writeFile("show.tracks", edited);
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one braced list. The write appends a newline so
    // that it has something to change.
    for (auto step : {+[](TimelineHistory& h, std::string& w) { return writeTimeline(h, h.text + "\n", w); },
                      +[](TimelineHistory& h, std::string& w) { return undoTimeline(h, w); }}) {
        EXPECT_FALSE(step(history, why));
        EXPECT_EQ(why, "\"show.tracks\" changed on disk since the preview read it; not written");
        // The editor's save wins: both a write and an undo leave its bytes alone.
        EXPECT_EQ(readFile("show.tracks"), edited);
    }
    // Taking the editor's text starts a new history.
    ASSERT_TRUE(rereadTimeline(history, why)) << why;
    EXPECT_EQ(history.text, edited);
    // The old steps describe changes to a text that is no longer there, so none of them may be
    // applied to the editor's text.
    EXPECT_FALSE(undoTimeline(history, why));
    std::string text = history.text;
    ASSERT_TRUE(setKey(text, "fade", 7, 1, Hold, why));
    ASSERT_TRUE(writeTimeline(history, text, why)) << why;
    EXPECT_EQ(readFile("show.tracks"), text);

    // A file that went away.
    std::filesystem::remove("show.tracks");
    // A file that has gone is an error of its own, with a different reason than a file that
    // changed.
    EXPECT_FALSE(writeTimeline(history, SMALL, why));
    // rfind with position 0 tests for a prefix; what follows in the message is left open.
    EXPECT_EQ(why.rfind("cannot read \"show.tracks\"", 0), 0u) << why;
}

// An editor that saves in place truncates the file and writes it a moment
// later: a text the track compiler refuses is never taken as the current
// one, so no edit is ever written over it.
TEST(TimelineEdit, TextsTheCompilerRefusesAreNeverTaken)
{
    const char* texts[] = {
        "",                          // truncated, not yet written
        "# the timeline\n",          // names no track
        "[fade]\n0 1 hold\n8 2 lin", // cut in the middle of a line
        "[fad]\n0 1 hold\n",         // not a track of the show
    };
    for (const char* cut : texts) {
        SCOPED_TRACE(cut);
        TempDir dir;
        writeFile("show.tracks", cut);
        TimelineHistory history;
        std::string why;
        // A refused text can't even start a history. The same history object is then opened again
        // with a good file, so a failed attempt must not leave it unusable.
        EXPECT_FALSE(openTimelineHistory(history, "show.tracks", why));
        EXPECT_EQ(why.rfind("\"show.tracks\" is not taken: ", 0), 0u) << why;

        writeFile("show.tracks", SMALL);
        ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;
        writeFile("show.tracks", cut);
        // The refused reread has to keep the text read before, so the preview goes on with SMALL
        // while the editor is still writing.
        EXPECT_FALSE(rereadTimeline(history, why));
        EXPECT_EQ(history.text, SMALL);
        std::string text = history.text;
        ASSERT_TRUE(setKey(text, "fade", 7, 1, Hold, why)) << why;
        // The edit was made on SMALL, but the disk holds the cut text. Writing would destroy a
        // save that is still under way, so it is refused and the cut text stays.
        EXPECT_FALSE(writeTimeline(history, text, why));
        EXPECT_EQ(readFile("show.tracks"), cut);
    }
}

// A step keeps what changed: on a text of a megabyte, 200 key edits cost
// kilobytes, and undo gives back every text exactly.
TEST(TimelineEdit, UndoStepsKeepOnlyWhatChanged)
{
    TempDir dir;
    std::string big = "[fade]\n";
    // Keys on the even rows from 0 to 39998, with a line of nearly 50 bytes each, come to just
    // under a megabyte.
    for (int row = 0; row < 20000; ++row)
        big += std::to_string(row * 2) + " 1 linear # a comment to make the text long\n";
    writeFile("show.tracks", big);
    TimelineHistory history;
    std::string why;
    ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;
    std::vector<std::string> texts = {history.text};
    // The rows cycle through 0, 2000, up to 78000. Those up to 38000 replace lines inside the
    // text, while those from 40000 on lie past the last key and are inserted on their first visit.
    // The value i differs each time, so every edit really changes the text.
    for (size_t i = 0; i < TIMELINE_UNDO_STEPS; ++i) {
        std::string text = history.text;
        ASSERT_TRUE(setKey(text, "fade", int(i % 40) * 2000, float(i), Hold, why)) << why;
        ASSERT_TRUE(writeTimeline(history, text, why)) << why;
        texts.push_back(text);
    }
    // Adds up the text the undo steps hold. The limit of 200 bytes per step leaves room for a line
    // or two, while a single full copy of the text would break it.
    size_t kept = 0;
    for (const TextChange& step : history.undos)
        kept += step.removed.size() + step.inserted.size();
    EXPECT_LT(kept, TIMELINE_UNDO_STEPS * 200) << "bytes kept for " << history.undos.size() << " steps";
    // Takes back the last five steps, comparing the whole text each time. They end at texts[size -
    // 6], which is also what the file must hold.
    for (size_t i = texts.size() - 1; i > texts.size() - 6; --i) {
        ASSERT_TRUE(undoTimeline(history, why)) << why;
        ASSERT_EQ(history.text, texts[i - 1]);
    }
    EXPECT_EQ(readFile("show.tracks"), texts[texts.size() - 6]);
}

TEST(TimelineEdit, ChangesBetweenTexts)
{
    struct Case {
        const char* before;
        const char* after;
        size_t at;
        const char* removed;
        const char* inserted;
    };
    // The common beginning is taken first and as long as it goes, then the common end from what is
    // left. For "abcdef" to "abXYef" these are "ab" and "ef", so "cd" at 2 becomes "XY". For "aaa"
    // to "aaaa" the beginning uses up all three letters, so the new one counts as added at 3.
    // Equal texts give an empty change at their end.
    const Case cases[] = {
        {"abc", "abc", 3, "", ""},
        {"", "abc", 0, "", "abc"},
        {"abc", "", 0, "abc", ""},
        {"abcdef", "abXYef", 2, "cd", "XY"},
        {"aaa", "aaaa", 3, "", "a"},   // the common end never overlaps the beginning
        {"abab", "ab", 2, "ab", ""},
        {"x\r\ny\r\n", "x\r\nz\r\ny\r\n", 3, "", "z\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        TextChange change = changeBetween(c.before, c.after);
        EXPECT_EQ(change.at, c.at);
        EXPECT_EQ(change.removed, c.removed);
        EXPECT_EQ(change.inserted, c.inserted);
        // One change serves both ways: applied it is the redo, and reversed it is the undo.
        EXPECT_EQ(applyChange(c.before, change), c.after);
        EXPECT_EQ(applyChange(c.after, reversed(change)), c.before);
    }
}

// Texts longer than the blocks the common beginning and end are compared
// in: a change on, before and after a block's edge, at either end, and one
// that leaves both texts sharing most of a block.
TEST(TimelineEdit, ChangesBetweenLongTexts)
{
    // 12411 equal bytes, so that where a change happened can be ambiguous. Two bytes removed at
    // 8191 look just like two removed at the end. That is why the checks below look at sizes and
    // round trips and not at the offset.
    const std::string base(3 * 4096 + 123, 'k');
    struct Case {
        size_t at;
        size_t removed;
        const char* inserted;
    };
    // The last case cuts 9000 bytes, which leaves 3412, less than one block of 4096. The beginning
    // and the end then have to be found without a full block to compare.
    const Case cases[] = {
        {0, 1, "A"},        {0, 0, "A"},        {4095, 1, "B"},     {4096, 1, "C"},
        {4097, 0, "DE"},    {8191, 2, ""},      {base.size() - 1, 1, "F"}, {base.size(), 0, "G\n"},
        {base.size() - 4097, 1, "H"}, {base.size() - 4096, 0, "I"}, {100, 9000, "J"},
    };
    for (const Case& c : cases) {
        std::string after = base;
        after.replace(c.at, c.removed, c.inserted);
        SCOPED_TRACE(std::to_string(c.at) + " -" + std::to_string(c.removed) + " +" + c.inserted);
        TextChange change = changeBetween(base, after);
        // Taking out the removed bytes and adding the inserted ones must give the new length
        // exactly.
        EXPECT_EQ(change.removed.size() + after.size(), change.inserted.size() + base.size());
        // The change found may be no more than a byte longer than the one made. This catches a
        // search that stops at a block's edge and reports the rest of the block as changed.
        EXPECT_LE(change.removed.size(), c.removed + 1);
        EXPECT_LE(change.inserted.size(), std::strlen(c.inserted) + 1);
        EXPECT_EQ(applyChange(base, change), after);
        EXPECT_EQ(applyChange(after, reversed(change)), base);
    }
}

// The mark of a text: texts of one size that differ in one byte (any bit
// of any byte of a word, and in the bytes after the last whole word) never
// share a hash, nor do texts that differ only in length.
TEST(TimelineEdit, MarksTellTextsApart)
{
    // 22 bytes: two words of 8 and a tail of 6, so the loop below flips bits in whole words and in
    // the leftover bytes.
    const std::string base = "[fade]\n0 1 hold\n# tail";
    const FileMark mark = markOfText(base);
    for (size_t at = 0; at < base.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = base;
            changed[at] = char(changed[at] ^ (1 << bit));
            EXPECT_NE(markOfText(changed).hash, mark.hash) << at << " " << bit;
        }
    // Two words whose top bits both flip: a change must not cancel out.
    std::string twice = base;
    // Bytes 7 and 15 end the first and the second 8-byte word. Multiplying by an odd number leaves
    // a flipped top bit alone, so a hash that only multiplies and combines words could let the
    // second flip undo the first.
    twice[7] = char(twice[7] ^ 0x80);
    twice[15] = char(twice[15] ^ 0x80);
    EXPECT_NE(markOfText(twice).hash, mark.hash);
    // A hash that fills up its last word with zeros would see no difference here, so the length
    // has to count too. The empty text against a single zero byte is the same trap at its
    // smallest.
    EXPECT_NE(markOfText(base + '\0').hash, mark.hash);
    EXPECT_NE(markOfText("").hash, markOfText(std::string(1, '\0')).hash);
    EXPECT_EQ(markOfText(base).hash, mark.hash);
}

TEST(TimelineEdit, UndoKeepsTheLastStepsOnly)
{
    TempDir dir;
    // A header without keys is enough for the text to be taken, as it names a track.
    writeFile("show.tracks", "[fade]\n");
    TimelineHistory history;
    std::string why;
    ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;
    // Twenty writes more than the history holds, with the values 0, 1, 2 and so on, so the text
    // itself tells which write it came from.
    for (size_t i = 0; i < TIMELINE_UNDO_STEPS + 20; ++i)
        ASSERT_TRUE(writeTimeline(history, "[fade]\n0 " + std::to_string(i) + " hold\n", why)) << why;
    EXPECT_EQ(history.undos.size(), TIMELINE_UNDO_STEPS);
    while (undoTimeline(history, why)) {
    }
    // The first 20 steps were dropped, so undoing as far as it goes ends at the text of the 20th
    // write, whose value is 19, and not at the file's first text.
    EXPECT_EQ(readFile("show.tracks"), "[fade]\n0 19 hold\n");
}

#ifndef _WIN32
TEST(TimelineEdit, ALinkedTimelineStaysALink)
{
    TempDir dir;
    std::filesystem::create_directory("sources");
    writeFile("sources/show.tracks", SMALL);
    // The target is given relative to the link's own directory, as symbolic links resolve it.
    std::filesystem::create_symlink("sources/show.tracks", "show.tracks");
    TimelineHistory history;
    std::string why;
    ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;
    std::string text = history.text;
    ASSERT_TRUE(setKey(text, "fade", 7, 1, Hold, why));
    ASSERT_TRUE(writeTimeline(history, text, why)) << why;
    // Renaming a new file over "show.tracks" would replace the link with a plain file and leave
    // the one in "sources" out of date. The write has to reach the link's target instead, and so
    // does the undo.
    EXPECT_TRUE(std::filesystem::is_symlink("show.tracks"));
    EXPECT_EQ(readFile("sources/show.tracks"), text);
    ASSERT_TRUE(undoTimeline(history, why)) << why;
    EXPECT_TRUE(std::filesystem::is_symlink("show.tracks"));
    EXPECT_EQ(readFile("sources/show.tracks"), SMALL);
}
#endif

// The single edits serve as the reference: the batch must return the same result, leave the same
// bytes and give the same reason, whatever those are. The table therefore lists no expected texts.
TEST(TimelineEdit, ABatchOfKeysLeavesWhatOneEditAfterAnotherLeaves)
{
    struct Case {
        std::string what, text, track;
        std::vector<int32_t> deletions;
        std::vector<TrackKey> keys;
    };
    // In the first case row 0 is there already and gets replaced, while 40 and 41 are new.
    // Together with the deletion of row 20 one batch covers all three kinds of edit.
    const std::vector<TrackKey> three = {{0, 1, Linear}, {40, 2, Hold}, {41, 3, Linear}};
    const Case cases[] = {
        {"keys into a section between others", SMALL + "[text]\n0 0 linear\n20 9 hold\n# tail\n\n[z]\n0 1 hold\n",
         "text", {20}, three},
        {"a section at the end without a line end", "[a]\n0 1 hold\n[text]\n5 1 hold", "text", {5}, three},
        {"a section the text lacks", SMALL, "text", {}, three},
        {"a track a shorthand keys too", PAGES, "scene", {}, {{64, 1, Hold}}},
        {"CRLF in the text, LF in the section", "[a]\r\n0 1 hold\r\n[text]\n0 1 hold\n", "text", {}, three},
        {"a refusal names the text's line", SMALL, "cam.s", {}, {{1040, 1, Hold}}},
        {"a deletion of a row without a key", SMALL, "fade", {77}, {}},
    };
    for (const Case& c : cases) {
        std::string oneByOne = c.text, batch = c.text;
        std::string whyOne, whyBatch;
        // `one &&` stops at the first refusal, so whyOne keeps that reason and no later edit
        // overwrites it.
        bool one = true;
        for (int32_t row : c.deletions)
            one = one && deleteKey(oneByOne, c.track, row, whyOne);
        for (const TrackKey& key : c.keys)
            one = one && setKey(oneByOne, c.track, key.row, key.value, KeyShape(key.shape), whyOne);
        // Single edits before the refused one have already changed the text, but a batch is all or
        // nothing, so the reference goes back to the start.
        if (!one)
            oneByOne = c.text;
        EXPECT_EQ(setTrackKeys(batch, c.track, c.deletions, c.keys, whyBatch), one) << c.what;
        EXPECT_EQ(batch, oneByOne) << c.what;
        EXPECT_EQ(whyBatch, whyOne) << c.what;
    }
}

// What an edit made in place changed, found against the file that holds the
// text before it: the same change as changeBetween finds between the two
// texts, and the file's mark as markOfText gives it, for small texts, for
// texts read in several pieces (changes on and beside a piece's edge, two
// changes far apart) and lengths that are no whole number of words.
TEST(TimelineEdit, ChangesFoundAgainstTheFile)
{
    // The checks aim at the edges of pieces of 1 MiB: the changes sit on PIECE - 1, PIECE and
    // PIECE + 1, and one lies in the third piece.
    constexpr size_t PIECE = size_t(1) << 20;
    // 2098389 bytes, which is 5 more than a multiple of 8, so a tail remains after the last whole
    // word.
    std::string big(2 * PIECE + 1237, 'k');
    // Newlines at every 61st byte give the text a pattern. In a run of equal bytes a comparison
    // that is off by a few positions could still seem to match.
    for (size_t i = 0; i < big.size(); i += 61)
        big[i] = '\n';
    struct Replacement {
        size_t at, removed;
        std::string inserted;
    };
    struct Case {
        std::string before;
        std::vector<Replacement> replacements; // applied from the last
    };
    // Several replacements count as one change that spans them all. In the "[fade]" case the
    // beginning ends at 7 and the common end reaches back to " hold", so "0 1" becomes "1 1
    // hold\n8 2". The big text changed at 3 and near its end gives a removed part of all but 8 of
    // its bytes.
    const Case cases[] = {
        {"abc", {}},
        {"", {{0, 0, "abc"}}},
        {"abc", {{0, 3, ""}}},
        {"abcdef", {{2, 2, "XY"}}},
        {"aaa", {{3, 0, "a"}}},
        {"abab", {{2, 2, ""}}},
        {"Xbc", {{0, 1, ""}}},
        {"x\r\ny\r\n", {{3, 0, "z\r\n"}}},
        {"[fade]\n0 1 hold\n# tail", {{7, 1, "1"}, {16, 0, "8 2 hold\n"}}},
        {big, {{0, 0, "[fade]\n"}}},
        {big, {{PIECE - 1, 1, "A"}}},
        {big, {{PIECE, 0, "BB\n"}}},
        {big, {{PIECE + 1, 5, ""}}},
        {big, {{big.size() - 1, 1, "C"}}},
        {big, {{big.size(), 0, "D\n"}}},
        {big, {{3, 1, "E"}, {big.size() - 7, 2, "FGH"}}},
        {big, {{10, 0, "I"}, {PIECE + 20, 1, ""}, {2 * PIECE + 5, 0, "J"}}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string after = c.before;
        // The offsets refer to the text before any replacement. Going from the last to the first
        // keeps those still to come valid.
        for (size_t i = c.replacements.size(); i-- > 0;)
            after.replace(c.replacements[i].at, c.replacements[i].removed, c.replacements[i].inserted);
        SCOPED_TRACE(std::to_string(c.before.size()) + " bytes, " + std::to_string(c.replacements.size()) +
                     " replacements, the first at " +
                     std::to_string(c.replacements.empty() ? 0 : c.replacements[0].at));
        writeFile("show.tracks", c.before);
        TextChange change;
        FileMark mark;
        // Only the path, the old size and the new text go in; the old text has to come from the
        // file. That is what an edit in place needs, since it no longer has the text it started
        // from.
        ASSERT_TRUE(changeFromFile("show.tracks", c.before.size(), after, change, mark));
        TextChange expected = changeBetween(c.before, after);
        EXPECT_EQ(change.at, expected.at);
        EXPECT_EQ(change.removed, expected.removed);
        EXPECT_EQ(change.inserted, expected.inserted);
        EXPECT_EQ(applyChange(after, reversed(change)), c.before);
        EXPECT_TRUE(mark.exists);
        EXPECT_EQ(mark.size, c.before.size());
        EXPECT_EQ(mark.hash, markOfText(c.before).hash);
        EXPECT_EQ(markOfFile("show.tracks").hash, markOfText(c.before).hash);
        // A file that is not the size expected is not read.
        EXPECT_FALSE(changeFromFile("show.tracks", c.before.size() + 1, after, change, mark));
    }
    TextChange change;
    FileMark mark;
    // A missing file is not taken for an empty one, even if the expected size is 0.
    EXPECT_FALSE(changeFromFile("missing.tracks", 0, "", change, mark));
    EXPECT_FALSE(markOfFile("missing.tracks").exists);
}

// An edit made in the history's text itself: written and undone as a copy
// would be; every refusal (by the edit, even after a first step changed the
// text, or by the check) puts the text back byte for byte and writes
// nothing; an edit that changes nothing is no step.
TEST(TimelineEdit, EditsMadeInTheTextItself)
{
    auto setSeven = [](std::string& text, std::string& why) { return setKey(text, "fade", 7, 1, Hold, why); };
    // Changes the text and only then refuses, so the text can be whole again only if editTimeline
    // puts it back.
    auto stepThenRefuse = [](std::string& text, std::string& why) {
        if (!setKey(text, "fade", 7, 1, Hold, why))
            return false;
        why = "refused after its first step";
        return false;
    };
    auto nothing = [](std::string&, std::string&) { return true; };
    auto pass = [](const std::string&, std::string&) { return true; };
    auto refuse = [](const std::string&, std::string& why) {
        why = "the check refuses";
        return false;
    };
    // The expected text comes from the same edit on a plain copy, so the test compares editing in
    // place with editing a copy.
    std::string seven = SMALL;
    std::string ignored;
    ASSERT_TRUE(setKey(seven, "fade", 7, 1, Hold, ignored));
    struct Case {
        const char* what;
        std::function<bool(std::string&, std::string&)> edit;
        std::function<bool(const std::string&, std::string&)> check;
        // What editTimeline returns, which is not quite whether the file was written: the edit
        // that changes nothing returns true too, while `writes` stays 0.
        bool written;
        std::string why;
        std::string after;
    };
    const Case cases[] = {
        {"an edit", setSeven, pass, true, "", seven},
        {"refused after a first step", stepThenRefuse, pass, false, "refused after its first step", SMALL},
        {"refused by the check", setSeven, refuse, false, "the check refuses", SMALL},
        {"no change", nothing, pass, true, "", SMALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFile("show.tracks", SMALL);
        TimelineHistory history;
        std::string why;
        ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;
        // Makes sure that the reason compared below was set by editTimeline and is not left over
        // from before.
        why.clear();
        EXPECT_EQ(editTimeline(history, c.edit, c.check, why), c.written) << why;
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(history.text, c.after);
        EXPECT_EQ(readFile("show.tracks"), c.after);
        // The mark has to describe the file as it now is, or the next write would take the
        // preview's own change for an editor's.
        EXPECT_EQ(history.mark.hash, markOfText(c.after).hash);
        EXPECT_EQ(history.writes, c.after == SMALL ? 0u : 1u);
        EXPECT_EQ(history.undos.size(), c.after == SMALL ? 0u : 1u);
        if (c.after != SMALL) {
            // The step recorded by an edit in place has to lead back to SMALL and forward again,
            // as one from writeTimeline does.
            ASSERT_TRUE(undoTimeline(history, why)) << why;
            EXPECT_EQ(readFile("show.tracks"), SMALL);
            ASSERT_TRUE(redoTimeline(history, why)) << why;
            EXPECT_EQ(readFile("show.tracks"), c.after);
            EXPECT_EQ(history.text, c.after);
        }
    }
}

// An editor saved since the text was read (the same size or not): the edit
// is refused as a change on disk and the save stays; the history then
// matches no file until it takes the save, and edits go on from there.
TEST(TimelineEdit, AnEditInTheTextAfterAnEditorsSave)
{
    std::string sameSize = SMALL;
    sameSize.replace(sameSize.find("top"), 3, "TOP");
    // One save has the old size and one is longer, so the change has to be noticed both by content
    // and by length.
    for (const std::string& saved : {sameSize, SMALL + "# more\n"}) {
        SCOPED_TRACE(saved.size());
        TempDir dir;
        writeFile("show.tracks", SMALL);
        TimelineHistory history;
        std::string why;
        ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;
        writeFile("show.tracks", saved);
        auto setSeven = [](std::string& text, std::string& w) { return setKey(text, "fade", 7, 1, Hold, w); };
        auto pass = [](const std::string&, std::string&) { return true; };
        EXPECT_FALSE(editTimeline(history, setSeven, pass, why));
        EXPECT_EQ(why, "\"show.tracks\" changed on disk since the preview read it; not written");
        EXPECT_EQ(readFile("show.tracks"), saved);
        // The refused edit must not leave the history believing that it matches the disk;
        // otherwise the second edit below could go through and overwrite the save.
        EXPECT_FALSE(timelineUnchanged(history, why));
        EXPECT_FALSE(editTimeline(history, setSeven, pass, why));
        EXPECT_EQ(readFile("show.tracks"), saved);
        // A write of a full text is held back as well, so neither way of writing gets past the
        // editor's save.
        EXPECT_FALSE(writeTimeline(history, SMALL, why));
        EXPECT_EQ(readFile("show.tracks"), saved);

        ASSERT_TRUE(rereadTimeline(history, why)) << why;
        ASSERT_TRUE(editTimeline(history, setSeven, pass, why)) << why;
        // The edit now builds on the editor's text, so the result holds both the save and the new
        // key.
        std::string expected = saved;
        ASSERT_TRUE(setKey(expected, "fade", 7, 1, Hold, why));
        EXPECT_EQ(readFile("show.tracks"), expected);
    }
}
