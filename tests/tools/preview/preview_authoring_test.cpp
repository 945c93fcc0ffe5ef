// The pure parts of setting keys from the preview: the track cursor, the
// value steps, where a key lands, the shape cycle, the jumps, the go-to
// prompt and bookmarks; then edits written into a timeline file and undone,
// and a flown camera stored and compiled back.
#include "preview_authoring.h"
#include "preview_fly.h"
#include "temp_dir.h"
#include "track_table.h"
#include "track_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// These tests drive the preview's editing functions without a window. Small tables check the pure
// functions first: steps, snapping, jumps and parsing. The writeEdit tests then put a timeline in
// a file, open a TimelineHistory on it, and compare the file's text after each write, undo and
// redo; the history has to be opened before the first edit. The camera tests fly a pose, store it
// as a shot in timeline text, compile that text to tracks and compare the six values. The helpers
// at the top read and write whole files and turn a key list into a Track.
std::string readFile(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk, so the comparisons in the tests are byte
    // for byte. A file that cannot be opened gives an empty string rather than an error.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the next call reads it. Opening it this way also replaces whatever the file held.
    std::ofstream(path, std::ios::binary) << text;
}

// Lets a test read compiled or literal keys through the functions that take a Track. An empty list
// goes in with a count of 0, which the key jump test uses for a track without keys.
Track trackOf(const std::vector<TrackKey>& keys)
{
    Track track;
    track.name = "t";
    replaceTrackKeys(&track, keys.data(), int32_t(keys.size()));
    return track;
}

TEST(TrackCursor, StepsThroughTheSeventeenAndWraps)
{
    struct Case {
        int track, step, expected;
    };
    // Indices run from 0 to 16, so a step up from 16 lands on 0 and a step down from 0 lands on
    // 16.
    for (const Case& c : {Case{0, 1, 1}, Case{16, 1, 0}, Case{0, -1, 16}, Case{5, -1, 4}, Case{16, -1, 15}})
        EXPECT_EQ(nextTrack(c.track, c.step), c.expected) << c.track << " " << c.step;
    // Every track once in a round.
    int track = 0;
    for (int i = 0; i < SHOW_TRACK_COUNT; ++i)
        track = nextTrack(track, 1);
    // Coming back to 0 after SHOW_TRACK_COUNT steps ties the wrap to that constant, where the
    // cases above only know the literal 16.
    EXPECT_EQ(track, 0);
}

TEST(ValueSteps, EachTrackMovesByItsOwnUnit)
{
    struct Case {
        const char* track;
        float value;
        int direction;
        bool coarse;
        float expected;
    };
    // Coarse steps differ by track: 15 degrees for cam.rx, 8 for cam.s (9 to 17), 100 for text.
    // Results stop at the track's limits, so 60 + 8 on cam.s gives 63 and not 68. A name that is
    // not in the table still steps, by 0.01.
    const Case cases[] = {
        {"cam.ry", -60.0f, 1, false, -59.0f},   // degrees
        {"cam.rx", 12.804f, -1, true, -2.196f}, // 15 degrees
        {"cam.x", -3.619f, 1, false, -3.569f},  // rounded, not -3.5690000057...
        {"scene", 4.0f, 1, false, 5.0f},        // pages
        {"scene", 0.0f, -1, false, 0.0f},       // no page before the first
        {"scene", 775.0f, 1, true, 777.0f},     // up to the end
        {"scene", 2.4f, 1, false, 3.0f},        // whole pages
        {"rgbs", 4.0f, 1, false, 4.0f},         // five schemes
        {"cam.s", 9.0f, 1, true, 17.0f},
        {"cam.s", 60.0f, 1, true, 63.0f},       // six bits
        {"text", 1132.6f, 1, true, 1232.6f},
        {"fade", 0.0f, 1, false, 0.05f},
        {"not.a.track", 1.0f, 1, false, 1.01f},
    };
    // The comparison is exact, so a result must be the very float that the decimal literal gives.
    // -3.619 + 0.05 has to come out as -3.569f, with no leftover from the addition.
    for (const Case& c : cases)
        EXPECT_EQ(steppedValue(valueSteps(c.track), c.value, c.direction, c.coarse), c.expected)
            << c.track << " " << c.value;
    // The tint mask can be stepped as a number, as above, but is also marked as a set of bits. The
    // count of 6 matches its upper limit of 63.
    EXPECT_EQ(valueSteps("cam.s").kind, ValueKind::BitMask);
    EXPECT_EQ(valueSteps("cam.s").bits, 6);
}

TEST(ValueSteps, BitsOfTheTintMaskToggleOneByOne)
{
    struct Case {
        float value;
        int bit;
        float expected;
    };
    // The value is rounded to a whole number before the bit flips: 8.6 becomes 9, and clearing bit
    // 0 leaves 8. Truncating would start from 8 and give 9. In the same way 9 is binary 1001, so
    // flipping bit 3 takes away 8 and leaves 1.
    for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 0}, Case{9, 3, 1}, Case{0, 5, 32}, Case{63, 2, 59}, Case{8.6f, 0, 8}})
        EXPECT_EQ(toggledBit(c.value, c.bit), c.expected) << c.value << " bit " << c.bit;
}

TEST(SnappedRow, NearestRowOrBeat)
{
    struct Case {
        Row row;
        bool toBeat;
        int expected;
    };
    // A beat is 16 rows and its midpoint goes up: 1031.9 / 16 is just under 64.5 and snaps to 64 *
    // 16 = 1024, while 1032 is exactly 64.5 and snaps to 1040. Rows before the start land on 0 in
    // both modes.
    const Case cases[] = {
        {1024.0, false, 1024}, {1023.6, false, 1024}, {1024.4, false, 1024}, {-3.0, false, 0},
        {1031.9, true, 1024},  {1032.0, true, 1040},  {7.0, true, 0},        {-20.0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snappedRow(c.row, c.toBeat), c.expected) << c.row << (c.toBeat ? " to the beat" : "");
}

TEST(Shapes, CycleThroughTheFour)
{
    EXPECT_EQ(nextShape(Hold), Linear);
    EXPECT_EQ(nextShape(Linear), SmoothStep);
    EXPECT_EQ(nextShape(SmoothStep), EaseIn);
    EXPECT_EQ(nextShape(EaseIn), Hold);
    // A number that is no shape enters the cycle at Hold, so pressing on from a bad value still
    // reaches a valid one.
    EXPECT_EQ(nextShape(-7), Hold);
}

TEST(KeyJumps, FromTheRowToTheNeighbouringKeys)
{
    Track track = trackOf({{0, 0, Hold}, {64, 1, Linear}, {128, 2, Hold}});
    struct Case {
        Row now;
        int direction;
        bool found;
        int row;
    };
    // The search is strict, but a row within a small tolerance of a key counts as being on it.
    // From 64.0004 backwards the answer is 0, not 64; without the tolerance a jump could stay
    // stuck on the key it had just reached. Past the last key or before the first there is no
    // wrap, just false.
    const Case cases[] = {
        {64.0, 1, true, 128},  {64.0, -1, true, 0},    // from a key: the next one
        {64.0004, -1, true, 0}, {63.9996, 1, true, 128}, // a hair off a key is on it
        {100.0, -1, true, 64}, {100.0, 1, true, 128},  {128.0, 1, false, 0}, {0.0, -1, false, 0},
        {-5.0, 1, true, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1, which is no key's row, keeps a call that returns true without setting
        // the row from passing.
        int found = -1;
        EXPECT_EQ(keyRowFrom(&track, c.now, c.direction, found), c.found) << c.now << " " << c.direction;
        if (c.found) {
            EXPECT_EQ(found, c.row) << c.now << " " << c.direction;
        }
    }
    Track empty = trackOf({});
    int found = 0;
    EXPECT_FALSE(keyRowFrom(&empty, 0.0, 1, found));
}

TEST(GoTo, RowsAndBarBeat)
{
    struct Case {
        const char* text;
        bool ok;
        Row row;
    };
    // Bars count from 0 and beats from 1 to 4, with 16 rows to a beat and 64 to a bar. So 16:2+4
    // is 16 * 64 + 16 + 4 = 1044, and a bar with nothing after the colon means its first beat.
    // Beats 0 and 5, negative rows and trailing characters are refused rather than clamped.
    const Case cases[] = {
        {"1024", true, 1024.0}, {"1024.5", true, 1024.5}, {"16:1", true, 1024.0}, {"16:2", true, 1040.0},
        {"16:", true, 1024.0},  {"16:2+4", true, 1044.0}, {"0", true, 0.0},       {"", false, 0},
        {"16:5", false, 0},     {"16:0", false, 0},       {":1", false, 0},       {"-3", false, 0},
        {"1.2.3", false, 0},    {"12x", false, 0},        {"0:1-1", false, 0},
    };
    for (const Case& c : cases) {
        Row row = -1.0;
        EXPECT_EQ(parseGoTo(c.text, row), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(row, c.row) << '"' << c.text << '"';
        }
    }
}

TEST(TypedValue, NumbersWithinTheTracksRange)
{
    struct Case {
        const char* track;
        const char* text;
        bool ok;
        float value;    // when ok
        const char* why; // when not
    };
    // Tracks that hold whole numbers refuse anything outside their range instead of clamping it,
    // unlike the value steps, and the message repeats what was typed. Whole means the value and
    // not the spelling: 555.0 is accepted for scene, 2.5 is not.
    const Case cases[] = {
        {"left", "0.5", true, 0.5f, ""},
        {"left", "-12", true, -12.0f, ""},
        {"left", "3.", true, 3.0f, ""},
        {"left", ".25", true, 0.25f, ""},
        {"left", "-0", true, 0.0f, ""},
        {"cam.ry", "-71.69", true, -71.69f, ""},
        {"scene", "0", true, 0.0f, ""},
        {"scene", "777", true, 777.0f, ""},
        {"scene", "555.0", true, 555.0f, ""},
        {"cam.s", "63", true, 63.0f, ""},
        {"rgbs", "4", true, 4.0f, ""},
        {"scene", "778", false, 0, "\"scene\" takes whole numbers 0 to 777, not 778"},
        {"scene", "-1", false, 0, "\"scene\" takes whole numbers 0 to 777, not -1"},
        {"scene", "2.5", false, 0, "\"scene\" takes whole numbers 0 to 777, not 2.5"},
        {"cam.s", "64", false, 0, "\"cam.s\" takes whole numbers 0 to 63, not 64"},
        {"rgbs", "5", false, 0, "\"rgbs\" takes whole numbers 0 to 4, not 5"},
        {"left", "", false, 0, "\"\" is not a number"},
        {"left", "-", false, 0, "\"-\" is not a number"},
        {"left", ".", false, 0, "\".\" is not a number"},
        {"left", "1.2.3", false, 0, "\"1.2.3\" is not a number"},
        {"left", "1-2", false, 0, "\"1-2\" is not a number"},
        {"left", "16:1", false, 0, "\"16:1\" is not a number"},
        {"left", "9999999999999999999999999999999999999999", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.track) + " \"" + c.text + "\"");
        float value = -999.0f;
        std::string why;
        EXPECT_EQ(parseTypedValue(c.text, c.track, value, why), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            // Equality alone cannot tell -0 from 0, so the sign is compared as well. Typing -0
            // must give a plain 0, or the text written to the timeline would carry the minus.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << "-0 is written as 0";
        } else if (*c.why) {
            EXPECT_EQ(why, c.why);
        } else {
            // Only the number with forty nines gets here. It is about 1e40, past the largest float
            // of about 3.4e38, and just the telling phrase of its message is checked.
            EXPECT_NE(why.find("beyond the float range"), std::string::npos) << why;
        }
    }
}

TEST(Bookmarks, SetClearAndJump)
{
    std::vector<int> marks;
    // The second 512 takes out the first, and the rest must end up sorted whatever order they came
    // in.
    for (int row : {512, 64, 2048, 512, 100})
        toggleBookmark(marks, row);
    EXPECT_EQ(marks, (std::vector<int>{64, 100, 2048}));
    int found = 0;
    // Jumps look strictly past the current row: from 100, itself a bookmark, forward gives 2048
    // and back gives 64. At either end the call returns false and does not wrap round.
    EXPECT_TRUE(bookmarkFrom(marks, 100.0, 1, found));
    EXPECT_EQ(found, 2048);
    EXPECT_TRUE(bookmarkFrom(marks, 100.0, -1, found));
    EXPECT_EQ(found, 64);
    EXPECT_FALSE(bookmarkFrom(marks, 2048.0, 1, found));
    EXPECT_FALSE(bookmarkFrom(marks, 64.0, -1, found));
}

const char* SMALL = "# a small timeline\n[left]\n0 0.45 hold   # in\n\n[scene]\n0 1 hold\n";

// An edit goes into the file and reads back; undo takes it out again, redo
// puts it back; a save by an editor in between makes the next write a
// refusal, the file as the editor left it.
TEST(WriteEdit, IntoTheFileUndoneAndRefusedAfterAnOutsideSave)
{
    TempDir dir;
    writeFile("show.tracks", SMALL);
    TimelineHistory history;
    std::string why;
    ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;

    TimelineEdit set = {TimelineEdit::SetKey, "left", 1024, 2.5f, SmoothStep, {}, {}};
    ASSERT_TRUE(writeEdit(history, set, why)) << why;
    std::string written = readFile("show.tracks");
    // The new key goes after the section's last key and before the blank line that ends the
    // section. The rest, the trailing comment included, stays byte for byte.
    EXPECT_EQ(written, "# a small timeline\n[left]\n0 0.45 hold   # in\n1024 2.5 smooth\n\n[scene]\n0 1 hold\n");
    std::vector<TrackText> tracks;
    ASSERT_TRUE(readTimelineFile("show.tracks", tracks, why)) << why;
    const std::vector<TrackKey>* left = findTrackKeys(tracks, "left");
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 2u);
    EXPECT_EQ((*left)[1].value, 2.5f);
    EXPECT_EQ(describeEdit(set), "set left 1024 2.5 smooth");

    TimelineEdit remove = {TimelineEdit::DeleteKey, "left", 0, 0, 0, {}, {}};
    ASSERT_TRUE(writeEdit(history, remove, why)) << why;
    EXPECT_EQ(readFile("show.tracks").find("0 0.45"), std::string::npos);
    // Two writes have been made, so two undos are needed: the first brings back the text with both
    // keys, the second the original. A single redo then repeats the older write only, which leaves
    // the key at 1024 in place for the checks that follow.
    ASSERT_TRUE(undoTimeline(history, why)) << why;
    EXPECT_EQ(readFile("show.tracks"), written);
    ASSERT_TRUE(undoTimeline(history, why)) << why;
    EXPECT_EQ(readFile("show.tracks"), SMALL);
    ASSERT_TRUE(redoTimeline(history, why)) << why;
    EXPECT_EQ(readFile("show.tracks"), written);

    // Deleting a key that is not there writes nothing.
    TimelineEdit missing = {TimelineEdit::DeleteKey, "left", 7, 0, 0, {}, {}};
    // A refused edit must give a reason as well as leave the file alone.
    EXPECT_FALSE(writeEdit(history, missing, why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(readFile("show.tracks"), written);

    // This text differs both from what the history last wrote and from what it started with. The
    // refusal has to leave it whole, since writing would drop the added line without anyone
    // noticing.
    std::string editors = written + "# the author's own line\n";
    writeFile("show.tracks", editors);
    EXPECT_FALSE(writeEdit(history, set, why));
    EXPECT_NE(why.find("changed on disk"), std::string::npos) << why;
    EXPECT_EQ(readFile("show.tracks"), editors);
}

// An edit that leaves a value the show cannot show is refused with its
// line, and the file stays as it was.
TEST(WriteEdit, AValueTheShowCannotShowIsNotWritten)
{
    TempDir dir;
    writeFile("show.tracks", SMALL);
    TimelineHistory history;
    std::string why;
    ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;
    TimelineEdit page = {TimelineEdit::SetKey, "scene", 0, 13.0f, Hold, {}, {}};
    EXPECT_FALSE(writeEdit(history, page, why));
    EXPECT_EQ(why.rfind("show.tracks:6: \"scene\" 13 at row 0 binds no image", 0), 0u) << why;
    // 99 is 64 + 32 + 2 + 1, and the 64 is a seventh bit, while the track has six.
    TimelineEdit tint = {TimelineEdit::SetKey, "cam.s", 64, 99.0f, Hold, {}, {}};
    EXPECT_FALSE(writeEdit(history, tint, why));
    EXPECT_NE(why.find("\"cam.s\" 99 at row 64 sets bits beyond the 6"), std::string::npos) << why;
    EXPECT_EQ(readFile("show.tracks"), SMALL);
    // Refused edits leave no undo step, otherwise the next undo would seem to do nothing.
    EXPECT_TRUE(history.undos.empty());
    // The same edit with 12 goes through, which shows that the refusal above was about the page
    // number and not the row or the track.
    TimelineEdit lastPage = {TimelineEdit::SetKey, "scene", 0, 12.0f, Hold, {}, {}};
    EXPECT_TRUE(writeEdit(history, lastPage, why)) << why;
}

TEST(Pages, TheNextPageAndTheNearestPageTurn)
{
    struct PageCase {
        float scene;
        int expected;
    };
    // The value is brought into the range 1 to 12 whatever it was: 12 stays at the last page, 555
    // is pulled back to 12 and -3 gives 1.
    for (const PageCase& c : {PageCase{0, 1}, PageCase{1, 2}, PageCase{4.4f, 5}, PageCase{12, 12}, PageCase{555, 12},
                              PageCase{-3, 1}})
        EXPECT_EQ(nextPage(c.scene, 12), c.expected) << c.scene;

    // The fields are row, value, shape, source line and where the key comes from. Rows 512 and
    // 1024 are page turns; the plain keys around them must be passed over.
    std::vector<TimelineKey> keys = {{0, 0, Hold, 3, KeySource::Plain},
                                     {512, 1, Hold, 9, KeySource::Page},
                                     {1024, 2, Hold, 10, KeySource::Page},
                                     {1100, 3, Hold, 4, KeySource::Plain}};
    struct NearCase {
        int row;
        int expected;
    };
    // 768 is 256 rows from both page turns and the tie goes to the earlier one; one row later the
    // other wins. Row 1100 has a plain key right on it, yet the answer is 1024, the nearest page
    // turn.
    for (const NearCase& c : {NearCase{0, 512}, NearCase{768, 512}, NearCase{769, 1024}, NearCase{1100, 1024}})
    {
        int found = -1;
        EXPECT_TRUE(nearestLineRow(keys, KeySource::Page, c.row, found));
        EXPECT_EQ(found, c.expected) << c.row;
    }
    int found = -1;
    EXPECT_FALSE(nearestLineRow({{0, 0, Hold, 3, KeySource::Plain}}, KeySource::Page, 10, found));
}

// P goes on with the pages after a gap without one (scene 0), rather than
// starting them again at 1; the exit card and the end are no pages.
TEST(Pages, APageTurnAfterAGapShowsTheNextPage)
{
    const std::vector<TimelineKey> keys = {{0, 0, Hold, 2, KeySource::Page},     {512, 1, Hold, 3, KeySource::Page},
                                           {768, 2, Hold, 4, KeySource::Page},   {1024, 0, Hold, 5, KeySource::Page},
                                           {2048, 12, Hold, 6, KeySource::Page}, {2304, 555, Hold, 7, KeySource::Page},
                                           {2400, 777, Hold, 8, KeySource::Page}};
    struct Case {
        const char* what;
        int row;
        int expected;
    };
    // Only keys strictly before the row count, so turning a page on an existing page's row gives
    // that row the number it should carry. From 1280 the search goes back past the 0 at 1024 to
    // page 2 at 768 and answers 3. After 2400 it passes over 777 and 555, finds 12 and stays
    // there, as 12 is the last page.
    const Case cases[] = {
        {"no page before it", 256, 1},
        {"on the first page's row: the page before it counts, none", 512, 1},
        {"while a page shows", 600, 2},
        {"in the gap after page 2", 1280, 3},
        {"right on the gap's row", 1024, 3},
        {"after the last page", 2200, 12},
        {"after the exit card and the end", 2500, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pageAfter(keys, c.row, 12), c.expected) << c.what;
    EXPECT_EQ(pageAfter({}, 100, 12), 1);
}

// Page turns from the window: set, retimed with their comment, removed.
TEST(WriteEdit, PageTurnsSetMovedAndRemoved)
{
    TempDir dir;
    writeFile("show.tracks", "[pages]\n0 page 1\n1024 page 2   # the second page\n");
    TimelineHistory history;
    std::string why;
    ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;

    TimelineEdit set = {};
    set.kind = TimelineEdit::SetPage;
    set.row = 2048;
    set.page = 3;
    ASSERT_TRUE(writeEdit(history, set, why)) << why;
    // The line feeds on both sides pin the whole line, so extra text before or after the page
    // number would fail.
    EXPECT_NE(readFile("show.tracks").find("\n2048 page 3\n"), std::string::npos) << readFile("show.tracks");

    // A move names just the two rows. The page number and the comment come from the line that is
    // found at fromRow, which is why both are looked for in the result.
    TimelineEdit move = {};
    move.kind = TimelineEdit::MovePage;
    move.fromRow = 1024;
    move.row = 1100;
    ASSERT_TRUE(writeEdit(history, move, why)) << why;
    std::string moved = readFile("show.tracks");
    EXPECT_NE(moved.find("1100 page 2   # the second page\n"), std::string::npos) << moved;
    EXPECT_EQ(moved.find("1024 page"), std::string::npos) << moved;
    EXPECT_EQ(describeEdit(move), "page 1024 to 1100");

    TimelineEdit remove = {};
    remove.kind = TimelineEdit::DeletePage;
    remove.row = 1100;
    ASSERT_TRUE(writeEdit(history, remove, why)) << why;
    EXPECT_EQ(readFile("show.tracks").find("page 2"), std::string::npos);
    // There is no page turn at row 7, so the same kind of edit is now refused.
    remove.row = 7;
    EXPECT_FALSE(writeEdit(history, remove, why));
}

// A key dragged in the curve view: taken from its row and set at the new
// row and value with its shape, one write and one undo step; refused onto
// another key's row and for a key that comes from a shorthand.
TEST(WriteEdit, AKeyMovedInRowAndValueIsOneStep)
{
    TempDir dir;
    const std::string text = "[left]\n0 0.45 hold\n1000 0 smooth\n2000 1 hold\n[pages]\n0 page 1\n";
    writeFile("show.tracks", text);
    TimelineHistory history;
    std::string why;
    ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;

    struct Case {
        const char* what;
        TimelineEdit move;
        const char* written; // null: refused, the file as it was
    };
    auto moveOf = [](const char* track, int from, int to, float value, int32_t shape) {
        TimelineEdit move = {};
        move.kind = TimelineEdit::MoveKey;
        move.track = track;
        move.fromRow = from;
        move.row = to;
        move.value = value;
        move.shape = shape;
        return move;
    };
    // The expected texts are whole files, so a stray change elsewhere fails too. Moving 1000 to
    // 2500 passes the key at 2000, and the line has to move below it to keep the rows in order.
    // Landing on the key's own row is allowed, landing on another key is not. The scene key at row
    // 0 exists only through the line "0 page 1", so there is no key line to move.
    const Case cases[] = {
        {"later and up", moveOf("left", 1000, 1010, 0.25f, SmoothStep),
         "[left]\n0 0.45 hold\n1010 0.25 smooth\n2000 1 hold\n[pages]\n0 page 1\n"},
        {"past its neighbour", moveOf("left", 1000, 2500, -1.5f, SmoothStep),
         "[left]\n0 0.45 hold\n2000 1 hold\n2500 -1.5 smooth\n[pages]\n0 page 1\n"},
        {"on its own row, in value only", moveOf("left", 1000, 1000, 0.5f, SmoothStep),
         "[left]\n0 0.45 hold\n1000 0.5 smooth\n2000 1 hold\n[pages]\n0 page 1\n"},
        {"onto another key", moveOf("left", 1000, 2000, 0.5f, SmoothStep), nullptr},
        {"a key that is not there", moveOf("left", 999, 1010, 0.5f, SmoothStep), nullptr},
        {"a key of a page line", moveOf("scene", 0, 10, 2.0f, Hold), nullptr},
    };
    for (const Case& c : cases) {
        bool written = writeEdit(history, c.move, why);
        EXPECT_EQ(written, c.written != nullptr) << c.what << ": " << why;
        EXPECT_EQ(readFile("show.tracks"), c.written ? c.written : text) << c.what;
        if (written) {
            ASSERT_TRUE(undoTimeline(history, why)) << why;
            EXPECT_EQ(readFile("show.tracks"), text) << c.what << ": one undo step";
            // A second undo must find nothing. If the move were stored as a delete and a set, it
            // would succeed here.
            EXPECT_FALSE(undoTimeline(history, why)) << c.what << ": more than one step";
        }
    }
    EXPECT_EQ(describeEdit(cases[0].move), "move left 1000 to 1010 0.25 smooth");
}

// An edit of a key that a shorthand writes goes where the text holds it:
// camera and page lines take theirs at once, a repeat's key and a slide's
// wait for a choice; each choice is one write and one undo step.
TEST(WriteEdit, ShorthandKeysRoutedToWhatTheTextHolds)
{
    TempDir dir;
    const std::string text = "[cam.s]\nrepeat 0 until 64 every 32\n0 8 hold\n4 9 hold\nend\n"
                             "[z]\n0 0 hold\n[pages]\n0 scene 0\n8:1 page 1\n11:1 page 2\n"
                             "[camera]\n100 eye 0 1 2 at 0 1 0 hold\n";
    writeFile("show.tracks", text);
    TimelineHistory history;
    std::string why;
    ASSERT_TRUE(openTimelineHistory(history, "show.tracks", why)) << why;
    auto editOf = [](TimelineEdit::Kind kind, const char* track, int row, float value, int32_t shape, int from = 0) {
        TimelineEdit edit = {};
        edit.kind = kind;
        edit.track = track;
        edit.row = row;
        edit.value = value;
        edit.shape = shape;
        edit.fromRow = from;
        return edit;
    };
    using E = TimelineEdit;
    struct Case {
        const char* what;
        TimelineEdit edit;
        bool choice;
        E::Kind kind;   // after routing
        E::Via via;
        const char* offered; // the offer's what and choices
        const char* written; // the file after the edit, or after B for a choice; null: refused
    };
    // Breaking a repeat keeps as much of it as it can. Row 36 is in the second repetition, so the
    // repeat is cut to end at 32 and only 32 and 36 become plain keys. Row 2 is in the first, so
    // that one is written out and the repeat starts at 32 instead. An edit that moves a key offers
    // no E, and neither does a slide.
    const Case cases[] = {
        {"a shot's shape", editOf(E::SetKey, "cam.x", 100, -0.0f, Linear), false, E::CameraShape, E::Key, "",
         "[camera]\n100 eye 0 1 2 at 0 1 0 linear\n"},
        {"a shot deleted", editOf(E::DeleteKey, "cam.ry", 100, 0, Hold), false, E::DeleteCamera, E::Key, "",
         "[camera]\n"},
        {"a shot moved", editOf(E::MoveKey, "cam.z", 120, 3, Hold, 100), false, E::MoveCamera, E::Key, "",
         "[camera]\n120 eye 0 1 2 at 0 1 0 hold\n"},
        {"a shot's value", editOf(E::SetKey, "cam.y", 100, 1, Hold), true, E::SetKey, E::Key,
         "cam.y 100 is the [camera] line 13's: B breaks the shot into plain keys of the six camera tracks, Esc leaves "
         "it (F flies from it, to store it again)",
         "[cam.y]\n100   1     hold\n"},
        {"a page line's page", editOf(E::SetKey, "scene", 704, 3, Hold), false, E::SetKey, E::PageLine, "",
         "11:1 page 3\n"},
        {"a page line deleted", editOf(E::DeleteKey, "scene", 512, 0, Hold), false, E::DeletePage, E::Key, "",
         "0 scene 0\n11:1 page 2\n"},
        {"a repeat's key", editOf(E::SetKey, "cam.s", 36, 1, Hold), true, E::SetKey, E::Key,
         "cam.s 36 is the key on line 4 of the repeat on line 2 (2 repetitions from 0): E edits the pattern (every "
         "repetition), B breaks the repeat at 32 into plain keys, Esc leaves it",
         "[cam.s]\nrepeat 0 until 32 every 32\n0 8 hold\n4 9 hold\nend\n32 8 hold\n36 1 hold\n"},
        {"a row inside a repeat", editOf(E::SetKey, "cam.s", 2, 3, Hold), true, E::SetKey, E::Key,
         "cam.s 2 lies inside the repeat on line 2 (2 repetitions from 0): E edits the pattern (every repetition), "
         "B breaks the repeat at 0 into plain keys, Esc leaves it",
         "[cam.s]\n0 8 hold\n2 3 hold\n4 9 hold\nrepeat 32 until 64 every 32\n"},
        {"a repeat's key dragged", editOf(E::MoveKey, "cam.s", 40, 9, Hold, 36), true, E::MoveKey, E::Key,
         "cam.s 36 is the key on line 4 of the repeat on line 2 (2 repetitions from 0): B breaks the repeat at 32 "
         "into plain keys, Esc leaves it",
         "end\n32 8 hold\n40 9 hold\n"},
        {"a slide's key", editOf(E::DeleteKey, "z", 703, 0, Hold), true, E::DeleteKey, E::Key,
         "z 703 is the slide of the page turn on line 11: B breaks the turn into plain keys, Esc leaves it",
         "[z]\n0 0 hold\n696 0 ease-in\n704 -1.3 smooth\n714 0 hold\n"},
        {"a plain key goes as it is", editOf(E::SetKey, "z", 0, 1, Hold), false, E::SetKey, E::Key, "",
         "[z]\n0 1 hold\n"},
    };
    for (const Case& c : cases) {
        TimelineEdit edit = c.edit;
        ShorthandOffer offer;
        // Routing works on the history's text and rewrites the edit in place; it returns true when
        // the user has to choose. Hence the copy of the case's edit, and the checks on kind and
        // via straight after the call.
        EXPECT_EQ(routeEdit(history.text, edit, offer), c.choice) << c.what;
        EXPECT_EQ(edit.kind, c.kind) << c.what;
        EXPECT_EQ(edit.via, c.via) << c.what;
        if (c.choice) {
            EXPECT_EQ(offer.what + ": " + offer.choices, c.offered) << c.what;
            // From here the edit stands for the B choice. When there was nothing to choose, the
            // routed edit is written as it is.
            edit = offer.brokenEdit;
        }
        bool written = writeEdit(history, edit, why);
        EXPECT_EQ(written, c.written != nullptr) << c.what << ": " << why;
        if (!written)
            continue;
        EXPECT_NE(readFile("show.tracks").find(c.written), std::string::npos) << c.what << ":\n"
                                                                              << readFile("show.tracks");
        ASSERT_TRUE(undoTimeline(history, why)) << why;
        EXPECT_EQ(readFile("show.tracks"), text) << c.what << ": one undo step";
        EXPECT_FALSE(undoTimeline(history, why)) << c.what << ": more than one step";
        // The undo above has put the text back, so the E choice starts from the same file. The
        // offer's line edit was made for that text and fits it only in this state.
        if (c.choice && offer.inLine) {
            // E: the pattern, every repetition.
            ASSERT_TRUE(writeEdit(history, offer.lineEdit, why)) << c.what << ": " << why;
            std::vector<TimelineKey> keys;
            ASSERT_TRUE(timelineKeys(history.text, "cam.s", keys, why));
            for (const TimelineKey& key : keys) {
                // Rows that leave the same remainder by 32 are one pattern line in different
                // repetitions. For the edit at 36 the remainder is 4, so the keys at 4 and 36 must
                // both have the new value.
                if (key.row % 32 == c.edit.row % 32) {
                    EXPECT_EQ(key.value, c.edit.value) << c.what << " row " << key.row;
                }
            }
            ASSERT_TRUE(undoTimeline(history, why)) << why;
            EXPECT_FALSE(undoTimeline(history, why)) << c.what << ": more than one step";
        }
    }
    EXPECT_EQ(describeEdit(editOf(E::MoveCamera, "", 120, 0, Hold, 100)), "camera 100 to 120");
}

// The flown camera, stored at a row and compiled, is the camera the show
// has at that row: all six values within 1e-4.
TEST(FlownCamera, StoredAndCompiledIsTheCameraFlown)
{
    struct Case {
        CameraPose start;
        // The inputs are given by position. The last test shows some of them: the first is
        // forward, the fourth right, the fifth up, the seventh fast and the eighth slow.
        FlyInput input;
        double seconds;
        int dx, dy;
        int row;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, {}, 0.0, 0, 0, 0},                                  // the rest pose
        {{0.35f, -0.2f, 1.1f, 12.8f, -60.0f, 0}, {true}, 0.5, 40, -15, 1024},   // forward, turned
        {{-3.6f, 0.6f, -1.8f, 82.0f, 59.98f, 0}, {false, true, true, false, true}, 1.0, -300, 200, 2000},
        {{1.3f, -1.1f, 5.2f, -10.1f, -120.0f, 7.0f}, {false, false, false, true, false, true, true}, 0.3, 5, 5, 4400},
        // Rolled while flying, both ways.
        {{0.2f, 0.1f, 0.3f, 5.0f, 10.0f, 0}, {true, false, false, false, false, false, false, false, true}, 0.5, 0, 0, 64},
        {{0.2f, 0.1f, 0.3f, 5.0f, 10.0f, -20.0f}, {false, false, false, false, false, false, true, false, false, true},
         0.5, 3, 0, 96},
    };
    for (const Case& c : cases) {
        FlyCamera fly = flyFrom(c.start);
        flyMove(fly, c.input, c.seconds);
        flyLook(fly, c.dx, c.dy);
        // The pose is taken after both the move and the look, from the same fly camera whose eye,
        // target and roll are stored next. Taking it earlier would compare the shot with a view
        // that was never stored.
        CameraPose flown = flyPose(fly);

        std::string text = SMALL;
        std::string why;
        // The shot is stored as an eye, a point looked at and a roll, not as the six track values.
        // The comparison below therefore covers the whole way through the text and the compiler,
        // which is why it allows a small difference.
        ASSERT_TRUE(setCameraShot(text, c.row, fly.eye, flyTarget(fly), fly.roll, SmoothStep, why)) << why;
        std::vector<TrackText> tracks;
        ASSERT_TRUE(parseTrackText(text, "t", tracks, why)) << why;
        const float expected[6] = {flown.shiftX, flown.shiftY, flown.shiftZ, flown.rx, flown.ry, flown.rz};
        for (int i = 0; i < 6; ++i) {
            const std::vector<TrackKey>* keys = findTrackKeys(tracks, trackName(CAMERA_TRACKS[i]));
            ASSERT_TRUE(keys) << trackName(CAMERA_TRACKS[i]);
            Track track = trackOf(*keys);
            EXPECT_NEAR(trackValue(&track, c.row), expected[i], 1e-4)
                << trackName(CAMERA_TRACKS[i]) << " row " << c.row;
        }
    }
}

// Starting to fly keeps the view: the free camera's pose is the track
// camera's, its roll included; an upright one flies with a roll of 0.
TEST(FlownCamera, StartsFromTheTrackCamerasView)
{
    for (CameraPose pose : {CameraPose{0, 0, 0, 0, 0, 0}, CameraPose{0.35f, -0.2f, 1.1f, 12.8f, -60.0f, 0},
                            CameraPose{-3.6f, 0.6f, -1.8f, 82.0f, 59.98f, 0}, CameraPose{0.1f, 0.2f, 0.3f, 1.99f, -40.0f, 3.78f},
                            CameraPose{1.0f, -0.5f, 2.0f, -35.0f, 150.0f, -60.0f}}) {
        FlyCamera fly = flyFrom(pose);
        if (pose.rz == 0.0f) {
            // The roll must be exactly 0, with no rounding remainder from the angles.
            EXPECT_EQ(fly.roll, 0.0);
        }
        CameraPose flown = flyPose(fly);
        const float a[6] = {pose.shiftX, pose.shiftY, pose.shiftZ, pose.rx, pose.ry, pose.rz};
        const float b[6] = {flown.shiftX, flown.shiftY, flown.shiftZ, flown.rx, flown.ry, flown.rz};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-4) << trackName(CAMERA_TRACKS[i]);
    }
}

// Flying from a row between two rolled shots and storing without moving
// gives the camera the row had (its roll too), and the shot is written
// with "roll R"; rows after it keep theirs.
TEST(FlownCamera, AShotStoredWithoutMovingKeepsTheView)
{
    // Row 100 lies between the first two shots, 104 is right on the second and 300 lies between
    // the second and the third. All three shots have a roll, so a roll lost on the way shows at
    // each of these rows.
    const std::string text = "[camera]\n94   eye -0.420 2.160 0.150 at -1.700 2.488 1.260 roll 2.5 linear\n"
                             "104  eye -0.420 2.160 0.150 at -1.700 1.986 1.260 roll 2.5 linear\n"
                             "424  eye -0.3 2.4 0.8 at -1.1 1.0 0.5 roll -8 smooth\n";
    for (int row : {100, 104, 300}) {
        // Compiles the text and reads the six camera tracks at the row, so the poses before and
        // after storing are worked out in the same way.
        auto poseAt = [](const std::string& t, int r) {
            std::vector<TrackText> tracks;
            std::string why;
            EXPECT_TRUE(parseTrackText(t, "t", tracks, why)) << why;
            float values[6];
            for (int i = 0; i < 6; ++i) {
                Track track = trackOf(*findTrackKeys(tracks, trackName(CAMERA_TRACKS[i])));
                values[i] = trackValue(&track, r);
            }
            return CameraPose{values[0], values[1], values[2], values[3], values[4], values[5]};
        };
        CameraPose before = poseAt(text, row);
        FlyCamera fly = flyFrom(before);
        EXPECT_NE(fly.roll, 0.0) << row;
        std::string stored = text;
        std::string why;
        ASSERT_TRUE(setCameraShot(stored, row, fly.eye, flyTarget(fly), fly.roll, Linear, why)) << why;
        EXPECT_NE(stored.find(" roll "), std::string::npos);
        CameraPose after = poseAt(stored, row);
        const float a[6] = {before.shiftX, before.shiftY, before.shiftZ, before.rx, before.ry, before.rz};
        const float b[6] = {after.shiftX, after.shiftY, after.shiftZ, after.rx, after.ry, after.rz};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-3) << trackName(CAMERA_TRACKS[i]) << " row " << row;
        // Row 430 is after the last shot at 424, so a shot stored earlier must not touch it. The
        // bytes are compared, which is stricter than a tolerance and tells even -0 from 0.
        CameraPose later = poseAt(stored, 430), was = poseAt(text, 430);
        EXPECT_EQ(std::memcmp(&later, &was, sizeof later), 0) << row;
    }
}

TEST(FlownCamera, MovesAlongItsHeadingAndLooksWithinLimits)
{
    FlyCamera fly = {{0, 0, 0}, 0.0, 0.0, 0.0};
    // All angles start at 0 and the looks come after the moves, so each move runs along one axis
    // and its distance is just speed times seconds. Turning first would spread the moves over
    // several axes.
    flyMove(fly, {true}, 1.0); // along -Z
    EXPECT_NEAR(fly.eye.z, -FLY_SPEED, 1e-12);
    flyMove(fly, {false, false, false, true, false, false, true}, 1.0); // right, fast
    EXPECT_NEAR(fly.eye.x, FLY_SPEED * FLY_FAST, 1e-12);
    flyMove(fly, {false, false, false, false, true, false, false, true}, 2.0); // up, slow
    EXPECT_NEAR(fly.eye.y, 2.0 * FLY_SPEED * FLY_SLOW, 1e-12);
    // The drag is far longer than any real one, so the pitch must stop exactly at the limit and
    // the comparison needs no tolerance.
    flyLook(fly, 0, 100000);
    EXPECT_EQ(fly.pitch, FLY_PITCH_LIMIT);
    // The pixel count is cut to a whole number, so ending within 1e-9 of 90 degrees relies on
    // FLY_DEGREES_PER_PIXEL dividing 90 evenly.
    flyLook(fly, int(90.0 / FLY_DEGREES_PER_PIXEL), 0);
    EXPECT_NEAR(fly.yaw, 90.0, 1e-9);
    // Rolls: anticlockwise, then clockwise and fast, within a half turn.
    FlyInput rollLeft, rollRight;
    rollLeft.rollLeft = true;
    rollRight.rollRight = true;
    rollRight.fast = true;
    flyMove(fly, rollLeft, 2.0);
    EXPECT_NEAR(fly.roll, 2.0 * FLY_ROLL_SPEED, 1e-9);
    flyMove(fly, rollRight, 1.0);
    // Two seconds to the left less one fast second to the right leave 2 - FLY_FAST seconds' worth
    // of roll, so the fast factor applies to rolling as it does to moving.
    EXPECT_NEAR(fly.roll, (2.0 - FLY_FAST) * FLY_ROLL_SPEED, 1e-9);
    flyMove(fly, rollRight, 10.0);
    EXPECT_LE(std::fabs(fly.roll), 180.0);
}

} // namespace
