// The preview's editing keys without a window: key presses go into
// preview_editing.h over a small timeline file, and the file's text comes
// out byte for byte.
#include "preview_editing.h"
#include "temp_dir.h"
#include "track_table.h"
#include "track_text.h"
#include "track_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Binary mode keeps the line ends as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened gives an empty string, the same as an empty file does.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed at the end
// of the statement and the next statement can already read the text.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The row of the last seek noted by noteSeek; -1 means that none has come since the fixture was
// set up.
Row seekedTo = -1.0;

// Records the seek without moving a clock, so a test using this hook keeps passing its own row to
// editingKey.
void noteSeek(Row row)
{
    seekedTo = row;
}

// The clock of the block tests: where the last seek left it.
Row clockNow = 0.0;

// Moves the row that the step loops hand to the next press. Without it a selection could not grow
// by Shift+Down: the seek would be lost and the second B would fix the block on the row where it
// began.
void followSeek(Row row)
{
    clockNow = row;
}

// Does nothing on a reload: the tests look at the file and the track records themselves.
void ignoreReload(bool) {}

// The show's seventeen track records over one timeline file, with editing
// started on them.
struct KeysFixture {
    // Declared first and so destroyed last: the folder outlasts the other members.
    TempDir dir;
    std::string path;
    // Held by pointer so that a record keeps its address while the vector grows; `tracks`, the
    // watch and the editing code refer to those addresses.
    std::vector<std::unique_ptr<Track>> owned;
    std::vector<Track*> tracks;
    // Handed to startEditing by address, so the fixture has to stay in one place for as long as
    // editing runs.
    TrackWatch watch;

    // The order matters: the file must exist before the watch reads it, and the records must be
    // filled before editing starts on them. The default hooks note seeks in seekedTo; the block
    // tests pass followSeek instead, so that a seek moves their clock.
    explicit KeysFixture(const std::string& text, EditingHooks hooks = {noteSeek, ignoreReload})
    {
        path = (dir.path() / "timeline.tracks").string();
        writeFile(path, text);
        // The records follow the order of SHOW_TRACKS, because both TrackId and the editing cursor
        // are used as indexes into this list.
        for (const TrackRow& row : SHOW_TRACKS) {
            owned.push_back(std::make_unique<Track>());
            owned.back()->name = row.name;
            tracks.push_back(owned.back().get());
        }
        watch = startTrackWatch(tracks, SHOW_TRACK_BASE, path);
        reloadTracks(watch);
        // The variable is global, so a seek left by an earlier fixture would otherwise be taken
        // for one of this test's.
        seekedTo = -1.0;
        startEditing(path, tracks, &watch, hooks);
    }

    // The body runs before the members are destroyed, so editing stops while the tracks and the
    // watch it was given still exist.
    ~KeysFixture() { stopEditing(); }

    // Reads the file anew at each call, so a test compares what was really written and not a copy
    // in memory.
    std::string text() const { return readFile(path); }
    // Valid only while TrackId numbers the tracks in the order of SHOW_TRACKS.
    const Track& track(TrackId id) const { return *tracks[size_t(id)]; }
};

// Stands for Escape in a list of presses (the window hands Escape to
// editingEscape, not editingKey).
constexpr WindowKey KEY_ESCAPE_FOR_TEST = KEY_OTHER;

// Builds a press with the modifiers off unless asked for. Ctrl is set by name after the braces,
// which fill just the first three members; the third stays false.
KeyPress key(WindowKey key, bool shift = false, bool ctrl = false)
{
    KeyPress press = {key, shift, false};
    press.ctrl = ctrl;
    return press;
}

// The cursor onto track `id` from the first track.
void cursorTo(TrackId id)
{
    // Goes through the real Tab key, so the cursor arrives as it would for a user. The loop ends
    // only on reaching the track, so it relies on Tab passing through `id`.
    while (editingCursor() != int(id))
        editingKey(key(KEY_TAB), 0.0, 0.0);
}

// Rows come in two notations, plain and bar:beat. Bars count from 0 and beats from 1, at 64 rows a
// bar, so 16:1 is row 16 * 64 = 1024. The uneven spacing and the comment are there to show that an
// edit leaves the rest of the text alone.
const char* SMALL_TEXT = "# a small timeline\n"
                         "[fade]\n"
                         "0    0    hold\n"
                         "64   1    linear  # up over a bar\n"
                         "\n"
                         "[cam.x]\n"
                         "16:1  0.5  smooth\n";

// Each case starts from a new file and a new editing session, so no undo step or cursor place
// carries over. Comparing the complete text also catches an edit that disturbs a line it should
// not touch.
TEST(PreviewKeys, KeyPressesWriteTheTextByteForByte)
{
    struct Case {
        const char* what;
        TrackId track;
        Row row;
        std::vector<KeyPress> presses;
        const char* expected;
    };
    // In the first case row 32.2 is keyed as row 32, with 0 and hold, because the hold key at 0
    // lasts until 64. In the last, two steps take 1 to 1.05 and 1.1, two undos go back to 1, and
    // the redo ends at 1.05. A changed value takes up the padding after it, so the shape stays in
    // its column.
    const Case cases[] = {
        {"Enter keys the track's value on the row, in the segment's shape", TrackId::Fade, 32.2,
         {key(KEY_ENTER)},
         "# a small timeline\n[fade]\n0    0    hold\n32   0    hold\n64   1    linear  # up over a bar\n\n"
         "[cam.x]\n16:1  0.5  smooth\n"},
        {"= steps the key on the row, its comment kept", TrackId::Fade, 64.0, {key(KEY_EQUALS)},
         "# a small timeline\n[fade]\n0    0    hold\n64   1.05 linear  # up over a bar\n\n"
         "[cam.x]\n16:1  0.5  smooth\n"},
        {"Shift+- a coarse step down", TrackId::CamX, 1024.0, {key(KEY_MINUS, true)},
         "# a small timeline\n[fade]\n0    0    hold\n64   1    linear  # up over a bar\n\n"
         "[cam.x]\n16:1  0    smooth\n"},
        {"I cycles the shape", TrackId::Fade, 0.0, {key(KEY_I), key(KEY_I)},
         "# a small timeline\n[fade]\n0    0    smooth\n64   1    linear  # up over a bar\n\n"
         "[cam.x]\n16:1  0.5  smooth\n"},
        {"Delete removes the key's line with its comment", TrackId::Fade, 64.0, {key(KEY_DELETE)},
         "# a small timeline\n[fade]\n0    0    hold\n\n[cam.x]\n16:1  0.5  smooth\n"},
        {"K types a value", TrackId::Fade, 0.0,
         {key(KEY_K), key(KEY_PERIOD), key(KEY_2), key(KEY_5), key(KEY_ENTER)},
         "# a small timeline\n[fade]\n0    0.25 hold\n64   1    linear  # up over a bar\n\n"
         "[cam.x]\n16:1  0.5  smooth\n"},
        {"Ctrl+Z undoes both writes, Ctrl+Y redoes one", TrackId::Fade, 64.0,
         {key(KEY_EQUALS), key(KEY_EQUALS), key(KEY_Z, false, true), key(KEY_Z, false, true),
          key(KEY_Y, false, true)},
         "# a small timeline\n[fade]\n0    0    hold\n64   1.05 linear  # up over a bar\n\n"
         "[cam.x]\n16:1  0.5  smooth\n"},
    };
    for (const Case& c : cases) {
        KeysFixture fixture(SMALL_TEXT);
        cursorTo(c.track);
        // A true result means that the key was taken by the editing code; the presses of a case
        // share one row.
        for (const KeyPress& press : c.presses)
            EXPECT_TRUE(editingKey(press, c.row, 0.0)) << c.what;
        EXPECT_EQ(fixture.text(), c.expected) << c.what;
        // An empty error shows that the text came about without a refusal on the way.
        EXPECT_EQ(editingError(), "") << c.what;
    }
}

// The test does not reload by itself: the key press alone has to write the file, read it back and
// change the records that startEditing was given.
TEST(PreviewKeys, AWriteIsReadBackIntoTheTrackRecords)
{
    KeysFixture fixture(SMALL_TEXT);
    cursorTo(TrackId::Fade);
    editingKey(key(KEY_EQUALS), 64.0, 0.0);
    // Still two keys, so the one at 64 was changed in place and not doubled. It is an ASSERT
    // because the next line reads keys[1].
    ASSERT_EQ(fixture.track(TrackId::Fade).keyCount, 2);
    EXPECT_FLOAT_EQ(fixture.track(TrackId::Fade).keys[1].value, 1.05f);
    double pressedAt = -1.0;
    // Taking the edit clears it: the first call reports it and the second finds nothing.
    EXPECT_TRUE(takeEditToShow(pressedAt));
    EXPECT_FALSE(takeEditToShow(pressedAt));
}

// A refused edit has two visible effects to check: a file that is still the starting text, and a
// message that names the reason.
TEST(PreviewKeys, RefusalsLeaveTheTextAndSayWhy)
{
    struct Case {
        const char* what;
        TrackId track;
        Row row;
        KeyPress press;
        const char* error; // part of the red line
    };
    // Each press lacks what it needs: a key on the row, a track made of bits, an earlier write to
    // undo, or a key to delete.
    const Case cases[] = {
        {"a shape for a row without a key", TrackId::Fade, 10.0, key(KEY_I), "has no key at row 10"},
        {"a bit of a track without bits", TrackId::Fade, 0.0, key(KEY_1, false, true), "has no bit 1"},
        {"undo with nothing written", TrackId::Fade, 0.0, key(KEY_Z, false, true), "not written"},
        {"a delete of a row without a key", TrackId::CamX, 3.0, key(KEY_DELETE), "not written"},
    };
    for (const Case& c : cases) {
        KeysFixture fixture(SMALL_TEXT);
        cursorTo(c.track);
        editingKey(c.press, c.row, 0.0);
        EXPECT_EQ(fixture.text(), SMALL_TEXT) << c.what;
        // Searches for a part of the message, so the rest of its wording may change without
        // breaking the test.
        EXPECT_NE(editingError().find(c.error), std::string::npos) << c.what << ": " << editingError();
    }
}

// Set up by hand, since KeysFixture always writes a file. The empty path given to the watch and to
// startEditing stands for a preview run without a timeline.
TEST(PreviewKeys, WithoutATimelineEveryEditIsRefused)
{
    TempDir dir;
    std::vector<std::unique_ptr<Track>> owned;
    std::vector<Track*> tracks;
    for (const TrackRow& row : SHOW_TRACKS) {
        owned.push_back(std::make_unique<Track>());
        owned.back()->name = row.name;
        tracks.push_back(owned.back().get());
    }
    TrackWatch watch = startTrackWatch(tracks, SHOW_TRACK_BASE, "");
    startEditing("", tracks, &watch, {noteSeek, ignoreReload});
    editingKey(key(KEY_ENTER), 0.0, 0.0);
    // The message has to name the option that would make editing possible.
    EXPECT_NE(editingError().find("--timeline"), std::string::npos) << editingError();
}

TEST(PreviewKeys, JumpsAndTheGoToPromptSeek)
{
    struct Case {
        const char* what;
        Row row;
        std::vector<KeyPress> presses;
        Row seeked;
    };
    // From row 64, [ goes to 0 and not to the key it stands on. The prompt takes the semicolon
    // key, pressed without Shift, as the colon: 2:3 is 2 * 64 + (3 - 1) * 16 = 160. M only sets a
    // bookmark, so seekedTo keeps its -1.
    const Case cases[] = {
        {"] to the next key of the cursor's track", 10.0, {key(KEY_RIGHT_BRACKET)}, 64.0},
        {"[ to the key before", 64.0, {key(KEY_LEFT_BRACKET)}, 0.0},
        {"G with bar:beat", 0.0, {key(KEY_G), key(KEY_2), key(KEY_SEMICOLON), key(KEY_3), key(KEY_ENTER)}, 160.0},
        {"M then , back to the bookmark", 300.0, {key(KEY_M)}, -1.0},
    };
    for (const Case& c : cases) {
        KeysFixture fixture(SMALL_TEXT);
        cursorTo(TrackId::Fade);
        for (const KeyPress& press : c.presses)
            editingKey(press, c.row, 0.0);
        EXPECT_EQ(seekedTo, c.seeked) << c.what;
    }
    // The bookmark is set at 300 and called from 400, so a seek to 300 can come only from the
    // bookmark and not from the row of the press.
    KeysFixture fixture(SMALL_TEXT);
    editingKey(key(KEY_M), 300.0, 0.0);
    editingKey(key(KEY_COMMA), 400.0, 0.0);
    EXPECT_EQ(seekedTo, 300.0);
    EXPECT_EQ(editingBookmarks(), std::vector<int>{300});
}

// A key press on the clock's row, or first a seek to `row` (a transport
// step the editing keys do not see).
struct Step {
    KeyPress press;
    // Negative means no seek: the press happens wherever the clock stands, including where
    // followSeek has just put it.
    Row row = -1.0;
};

// The cam.x keys lie on rows 0, 64, 80 and 127 (2:1-1 is one row before bar 2), those of cam.y on
// 0 and 80. The mixed notations show that a moved key keeps the way its row was written. The scene
// track at the end must come through each edit unchanged.
const char* BLOCK_TEXT = "[cam.x]\n"
                         "0      1    linear  # start\n"
                         "1:1    2    hold\n"
                         "80     3    smooth  # from the left\n"
                         "2:1-1  4    hold\n"
                         "[cam.y]\n"
                         "0      0.5  hold\n"
                         "80     1    linear\n"
                         "[scene]\n"
                         "0      0    hold\n";

// Runs whole sequences of presses against one file. The undo case shows that a paste is one step:
// a single Ctrl+Z brings back the complete starting text.
TEST(PreviewKeys, BlocksAreOneWriteAndOneUndoStep)
{
    const KeyPress shiftDown = key(KEY_DOWN, true);
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* expected;
    };
    // In the first case the block is rows 79 to 80, so its key lies one row in and lands on 201
    // when pasted at 200. A row inserted at 64 turns 1:1 into 1:1+1 and 2:1-1 into 2:1; a beat
    // inserted at 70 adds 16 rows, so 127 becomes 143, written 2:2-1. Stretching from 64 doubles
    // the distance of the key at 80 from 16 to 32, giving 96, while the key at 127 is outside the
    // block and stays.
    const Case cases[] = {
        {"B, a row down, B fixes; Ctrl+C; Ctrl+V on cam.y at 200 with the comment (the key at 80 to 201)",
         {{key(KEY_B), 79.0}, {shiftDown}, {key(KEY_B)}, {key(KEY_C, false, true)}, {key(KEY_TAB), 200.0},
          {key(KEY_V, false, true)}},
         "[cam.x]\n0      1    linear  # start\n1:1    2    hold\n80     3    smooth  # from the left\n"
         "2:1-1  4    hold\n[cam.y]\n0      0.5  hold\n80     1    linear\n201    3    smooth  # from the left\n"
         "[scene]\n0      0    hold\n"},
        {"a paste undone in one step",
         {{key(KEY_B), 64.0}, {key(KEY_B), 80.0}, {key(KEY_C, false, true)}, {key(KEY_V, false, true), 300.0},
          {key(KEY_Z, false, true)}},
         BLOCK_TEXT},
        {"a block of two tracks cut: keys of both go, the rows between on neither",
         {{key(KEY_B), 64.0}, {key(KEY_TAB)}, {key(KEY_B), 80.0}, {key(KEY_X, false, true)}},
         "[cam.x]\n0      1    linear  # start\n2:1-1  4    hold\n[cam.y]\n0      0.5  hold\n[scene]\n"
         "0      0    hold\n"},
        {"Delete with a block deletes the block", {{key(KEY_B), 0.0}, {key(KEY_B), 64.0}, {key(KEY_DELETE)}},
         "[cam.x]\n80     3    smooth  # from the left\n2:1-1  4    hold\n[cam.y]\n0      0.5  hold\n"
         "80     1    linear\n[scene]\n0      0    hold\n"},
        {"Escape clears the block: Delete is the key on the row again",
         {{key(KEY_B), 0.0}, {key(KEY_B), 64.0}, {key(KEY_ESCAPE_FOR_TEST)}, {key(KEY_DELETE)}},
         "[cam.x]\n0      1    linear  # start\n80     3    smooth  # from the left\n2:1-1  4    hold\n"
         "[cam.y]\n0      0.5  hold\n80     1    linear\n[scene]\n0      0    hold\n"},
        {"Insert without a block: a row in the cursor's track", {{key(KEY_INSERT), 64.0}},
         "[cam.x]\n0      1    linear  # start\n1:1+1  2    hold\n81     3    smooth  # from the left\n"
         "2:1    4    hold\n[cam.y]\n0      0.5  hold\n80     1    linear\n[scene]\n0      0    hold\n"},
        {"Shift+Insert a beat in the block's two tracks",
         {{key(KEY_B), 70.0}, {key(KEY_TAB)}, {key(KEY_B)}, {key(KEY_INSERT, true)}},
         "[cam.x]\n0      1    linear  # start\n1:1    2    hold\n96     3    smooth  # from the left\n"
         "2:2-1  4    hold\n[cam.y]\n0      0.5  hold\n96     1    linear\n[scene]\n0      0    hold\n"},
        {"Ctrl+Backspace removes the row with its key", {{key(KEY_BACKSPACE, false, true), 64.0}},
         "[cam.x]\n0      1    linear  # start\n79     3    smooth  # from the left\n2:1-2  4    hold\n"
         "[cam.y]\n0      0.5  hold\n80     1    linear\n[scene]\n0      0    hold\n"},
        {"Ctrl+Down twice moves the block two rows later, the block with it",
         {{key(KEY_B), 64.0}, {key(KEY_B), 80.0}, {key(KEY_DOWN, false, true)}, {key(KEY_DOWN, false, true)}},
         "[cam.x]\n0      1    linear  # start\n1:1+2  2    hold\n82     3    smooth  # from the left\n"
         "2:1-1  4    hold\n[cam.y]\n0      0.5  hold\n80     1    linear\n[scene]\n0      0    hold\n"},
        {"Ctrl+] stretches the block twice as long", {{key(KEY_B), 64.0}, {key(KEY_B), 80.0},
                                                      {key(KEY_RIGHT_BRACKET, false, true)}},
         "[cam.x]\n0      1    linear  # start\n1:1    2    hold\n96     3    smooth  # from the left\n"
         "2:1-1  4    hold\n[cam.y]\n0      0.5  hold\n80     1    linear\n[scene]\n0      0    hold\n"},
        {"= with a block steps every key of it by its track's step",
         {{key(KEY_B), 0.0}, {key(KEY_TAB)}, {key(KEY_B), 64.0}, {key(KEY_EQUALS)}},
         "[cam.x]\n0      1.05 linear  # start\n1:1    2.05 hold\n80     3    smooth  # from the left\n"
         "2:1-1  4    hold\n[cam.y]\n0      0.55 hold\n80     1    linear\n[scene]\n0      0    hold\n"},
        {"O types an offset for every key of the block",
         {{key(KEY_B), 64.0}, {key(KEY_B), 127.0}, {key(KEY_O)}, {key(KEY_MINUS)}, {key(KEY_2)}, {key(KEY_ENTER)}},
         "[cam.x]\n0      1    linear  # start\n1:1    0    hold\n80     1    smooth  # from the left\n"
         "2:1-1  2    hold\n[cam.y]\n0      0.5  hold\n80     1    linear\n[scene]\n0      0    hold\n"},
    };
    for (const Case& c : cases) {
        KeysFixture fixture(BLOCK_TEXT, {followSeek, ignoreReload});
        cursorTo(TrackId::CamX);
        // The clock is global and would otherwise start where the previous case left it.
        clockNow = 0.0;
        for (const Step& step : c.steps) {
            // The seek comes before the press, so the key acts on the new row.
            if (step.row >= 0.0)
                clockNow = step.row;
            // Escape takes the other entry point, and true means that it found something to close,
            // here the block.
            if (step.press.key == KEY_ESCAPE_FOR_TEST)
                EXPECT_TRUE(editingEscape()) << c.what;
            else
                EXPECT_TRUE(editingKey(step.press, clockNow, 0.0)) << c.what;
        }
        EXPECT_EQ(fixture.text(), c.expected) << c.what;
        EXPECT_EQ(editingError(), "") << c.what;
    }
}

// A block chosen with the mouse: the corners either way round, fixed.
TEST(PreviewKeys, ABlockFromTheMouseIsTheCellsBetween)
{
    KeysFixture fixture(BLOCK_TEXT, {followSeek, ignoreReload});
    // The later row and the later track are given first on purpose: the block has to come out
    // sorted.
    selectBlock(80, int(TrackId::CamY), 64, int(TrackId::CamX));
    int firstRow = 0, lastRow = 0, firstTrack = 0, lastTrack = 0;
    // The clock is far away at 500, yet the block must still end at 80: a fixed block does not
    // stretch to the clock's row.
    ASSERT_TRUE(editingBlock(500.0, firstRow, lastRow, firstTrack, lastTrack));
    EXPECT_EQ(firstRow, 64);
    EXPECT_EQ(lastRow, 80);
    EXPECT_EQ(firstTrack, int(TrackId::CamX));
    EXPECT_EQ(lastTrack, int(TrackId::CamY));
    // Removes 64 and 80 from cam.x and 80 from cam.y. The press is on row 500, so the cut goes by
    // the block and not by the clock.
    editingKey(key(KEY_X, false, true), 500.0, 0.0);
    EXPECT_EQ(fixture.text(), "[cam.x]\n0      1    linear  # start\n2:1-1  4    hold\n[cam.y]\n0      0.5  hold\n"
                              "[scene]\n0      0    hold\n");
    // The cut left the block chosen, so the first Escape still has it to clear.
    EXPECT_TRUE(editingEscape());
    EXPECT_FALSE(editingBlock(500.0, firstRow, lastRow, firstTrack, lastTrack));
    EXPECT_FALSE(editingEscape()) << "nothing left to close: Escape quits";
}

TEST(PreviewKeys, BlockKeysRefuseWhatTheyCannotDo)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* error;
    };
    // Seven Tabs lead from cam.x to the page track. In the case of too many tracks the block spans
    // two, and five steps back from cam.y pass the first track and come round to the last, where
    // there is room for just one. The block moved up starts on row 0, so one row earlier would be
    // row -1.
    const Case cases[] = {
        {"Ctrl+C without a block", {{key(KEY_C, false, true)}}, "no block"},
        {"Ctrl+V with nothing copied", {{key(KEY_V, false, true)}}, "nothing copied"},
        {"a camera block pasted onto the page track",
         {{key(KEY_B), 0.0}, {key(KEY_B), 64.0}, {key(KEY_C, false, true)}, {key(KEY_TAB)}, {key(KEY_TAB)},
          {key(KEY_TAB)}, {key(KEY_TAB)}, {key(KEY_TAB)}, {key(KEY_TAB)}, {key(KEY_TAB)},
          {key(KEY_V, false, true)}},
         "another kind of value"},
        {"more tracks than fit after the cursor",
         {{key(KEY_B), 0.0}, {key(KEY_TAB)}, {key(KEY_B)}, {key(KEY_C, false, true)}, {key(KEY_TAB, true)},
          {key(KEY_TAB, true)}, {key(KEY_TAB, true)}, {key(KEY_TAB, true)}, {key(KEY_TAB, true)},
          {key(KEY_V, false, true)}},
         "do not fit"},
        {"a block moved before row 0", {{key(KEY_B), 0.0}, {key(KEY_B)}, {key(KEY_UP, false, true)}}, "before row 0"},
    };
    for (const Case& c : cases) {
        KeysFixture fixture(BLOCK_TEXT, {followSeek, ignoreReload});
        cursorTo(TrackId::CamX);
        clockNow = 0.0;
        for (const Step& step : c.steps) {
            if (step.row >= 0.0)
                clockNow = step.row;
            // The result is not checked here, unlike in the test of the edits: what counts is the
            // file and the message after the last press.
            editingKey(step.press, clockNow, 0.0);
        }
        // The presses before the refused one choose, copy or move the cursor, none of which may
        // write, so the text must equal the start exactly.
        EXPECT_EQ(fixture.text(), BLOCK_TEXT) << c.what;
        EXPECT_NE(editingError().find(c.error), std::string::npos) << c.what << ": " << editingError();
    }
}

// Two shots of the six camera tracks, cut at 64; cam.z punches at 40.
const char* SHOT_TEXT = "[cam.x]\n0 0.5 linear\n63 0.6 hold\n64 -1 hold\n"
                        "[cam.y]\n0 -1 hold\n64 -2 hold\n"
                        "[cam.z]\n0 -2 hold\n40 -2.5 hold\n64 -1 hold\n"
                        "[cam.rx]\n0 10 hold\n64 20 hold\n"
                        "[cam.ry]\n0 -30 linear\n63 -20 hold\n64 40 hold\n"
                        "[cam.rz]\n0 0 hold\n";

// Compares the track values before and after at chosen rows. The size of the flight is not fixed
// in the test: it is measured at row 20 and then expected as the same offset over the whole first
// shot.
TEST(PreviewKeys, AFlownChangeMovesTheWholeShot)
{
    KeysFixture fixture(SHOT_TEXT);
    // This order is also that of flown[] and start[], so index 2 is cam.z.
    const TrackId camera[6] = {TrackId::CamX, TrackId::CamY, TrackId::CamZ,
                               TrackId::CamRx, TrackId::CamRy, TrackId::CamRz};
    // A second parse of the starting text, kept apart from the fixture because the flight and the
    // move change the fixture's records.
    std::vector<TrackText> before;
    std::string why;
    ASSERT_TRUE(parseTrackText(SHOT_TEXT, "t", before, why)) << why;

    // Fly from row 20 forward and up for a moment, then move the shot.
    editingKey(key(KEY_F), 20.0, 0.0);
    editingKey(key(KEY_W), 20.0, 0.0);
    editingKey(key(KEY_E), 20.0, 0.0);
    // Both keys are still down during these two frames, which is when the camera travels; they are
    // released before the pose is read.
    editingFrame(0.05, false);
    editingFrame(0.1, false);
    editingKeyUp(key(KEY_W));
    editingKeyUp(key(KEY_E));
    float flown[6], start[6];
    for (int i = 0; i < 6; ++i) {
        // The flown pose is read from the fixture's records before Ctrl+Enter, so flying shows in
        // the tracks ahead of the write.
        flown[i] = trackValue(&fixture.track(camera[i]), 20.0);
        // A fresh record for each track, filled from the first parse; it stays without keys if the
        // text has none for that track.
        Track original;
        if (const std::vector<TrackKey>* keys = findTrackKeys(before, trackName(camera[i])))
            replaceTrackKeys(&original, keys->data(), int32_t(keys->size()));
        start[i] = trackValue(&original, 20.0);
    }
    // Guards against an empty pass: had the camera not moved, the change would be 0 and the
    // comparison below would hold even if Ctrl+Enter did nothing.
    EXPECT_GT(std::fabs(flown[2] - start[2]), 0.01f) << "the camera flew";
    ASSERT_TRUE(editingKey(key(KEY_ENTER, false, true), 20.0, 0.0));
    EXPECT_EQ(editingError(), "");
    // The second F ends the flight before the records are compared.
    editingKey(key(KEY_F), 20.0, 0.0);

    // Every row of the first shot follows the change the flight made at row
    // 20 (the flight drops the roll, which is 0 here); the second shot stays.
    for (int i = 0; i < 6; ++i) {
        const Track& moved = fixture.track(camera[i]);
        Track original;
        if (const std::vector<TrackKey>* keys = findTrackKeys(before, trackName(camera[i])))
            replaceTrackKeys(&original, keys->data(), int32_t(keys->size()));
        // Rows 39 and 40 lie on either side of the cam.z punch, 63 is the last row of the first
        // shot and 64 the first of the second. A change d in cam.z must give -2 + d at 39 and -2.5
        // + d at 40, so the jump keeps its size, and still -1 at 64.
        for (Row row : {0.0, 20.0, 39.0, 40.0, 63.0, 64.0, 100.0}) {
            // The cut at 64 bounds the change: rows from there on must keep their old values, also
            // on cam.rz, which has no key at the cut.
            float change = row < 64.0 ? flown[i] - start[i] : 0.0f;
            EXPECT_NEAR(trackValue(&moved, row), trackValue(&original, row) + change, 2e-3)
                << trackName(camera[i]) << " at " << row;
        }
    }
    // One undo has to bring back the six tracks together, which shows that the move was a single
    // write.
    editingKey(key(KEY_Z, false, true), 20.0, 0.0);
    EXPECT_EQ(fixture.text(), SHOT_TEXT);
}

} // namespace
