// The preview's editing keys without a window: key presses go into
// preview_editing.h over a small timeline file, and the file's text comes
// out byte for byte.
#include "preview_editing.h"
#include "temp_dir.h"
#include "track_table.h"
#include "track_watch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Binary mode gives line ends back as they are stored, which the byte-for-byte comparisons rest
// on. A path that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces the whole file. The stream is a temporary, closed at the end of its statement, so the
// text is written out before the caller goes on to read it.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The last row handed to noteSeek, or -1 for no seek since the latest fixture was set up. It is a
// global because the callback receives nothing but the row.
Row seekedTo = -1.0;

void noteSeek(Row row)
{
    seekedTo = row;
}

void ignoreReload(bool) {}

// The show's seventeen track records over one timeline file, with editing
// started on them.
struct KeysFixture {
    TempDir dir;
    std::string path;
    // The records live behind unique_ptr so that their addresses hold while the vector grows: the
    // raw pointers in tracks go to both the watch and the editing code.
    std::vector<std::unique_ptr<Track>> owned;
    std::vector<Track*> tracks;
    TrackWatch watch;

    // The order matters: the text is written first, then read into the records through the watch,
    // and editing starts last, on records that already hold the file's keys.
    explicit KeysFixture(const std::string& text)
    {
        path = (dir.path() / "timeline.tracks").string();
        writeFile(path, text);
        for (const TrackRow& row : SHOW_TRACKS) {
            owned.push_back(std::make_unique<Track>());
            owned.back()->name = row.name;
            tracks.push_back(owned.back().get());
        }
        watch = startTrackWatch(tracks, SHOW_TRACK_BASE, path);
        reloadTracks(watch);
        seekedTo = -1.0;
        startEditing(path, tracks, &watch, {noteSeek, ignoreReload});
    }

    std::string text() const { return readFile(path); }
    // Holds only while SHOW_TRACKS lists its rows in the order of TrackId, since tracks is filled
    // row by row.
    const Track& track(TrackId id) const { return *tracks[size_t(id)]; }
};

KeyPress key(WindowKey key, bool shift = false, bool ctrl = false)
{
    KeyPress press = {key, shift, false};
    press.ctrl = ctrl;
    return press;
}

// The cursor onto track `id` from the first track.
void cursorTo(TrackId id)
{
    while (editingCursor() != int(id))
        editingKey(key(KEY_TAB), 0.0, 0.0);
}

// A bar has 64 rows and counts from 0, a beat has 16 and counts from 1, so 16:1 is row 1024. The
// uneven spacing, the comment and the blank line show whether an edit disturbs its surroundings.
const char* SMALL_TEXT = "# a small timeline\n"
                         "[fade]\n"
                         "0    0    hold\n"
                         "64   1    linear  # up over a bar\n"
                         "\n"
                         "[cam.x]\n"
                         "16:1  0.5  smooth\n";

TEST(PreviewKeys, KeyPressesWriteTheTextByteForByte)
{
    struct Case {
        const char* what;
        TrackId track;
        Row row;
        std::vector<KeyPress> presses;
        const char* expected;
    };
    // Row 32.2 keys row 32, with the 0 and the hold of the segment begun at row 0. On fade, = adds
    // 0.05, so 1 becomes 1.05; on cam.x, Shift+- takes off 0.5, from 0.5 to 0. In the last case
    // two undos return to 1 and one redo gives 1.05.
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
        // The editing state sits behind free functions and outlives a case, so each case starts
        // editing again on a new file.
        KeysFixture fixture(SMALL_TEXT);
        cursorTo(c.track);
        for (const KeyPress& press : c.presses)
            EXPECT_TRUE(editingKey(press, c.row, 0.0)) << c.what;
        EXPECT_EQ(fixture.text(), c.expected) << c.what;
        EXPECT_EQ(editingError(), "") << c.what;
    }
}

TEST(PreviewKeys, AWriteIsReadBackIntoTheTrackRecords)
{
    KeysFixture fixture(SMALL_TEXT);
    cursorTo(TrackId::Fade);
    // No poll follows: the press itself has to write the file and bring the records up to date
    // before it returns.
    editingKey(key(KEY_EQUALS), 64.0, 0.0);
    ASSERT_EQ(fixture.track(TrackId::Fade).keyCount, 2);
    EXPECT_FLOAT_EQ(fixture.track(TrackId::Fade).keys[1].value, 1.05f);
    double pressedAt = -1.0;
    EXPECT_TRUE(takeEditToShow(pressedAt));
    EXPECT_FALSE(takeEditToShow(pressedAt));
}

TEST(PreviewKeys, RefusalsLeaveTheTextAndSayWhy)
{
    struct Case {
        const char* what;
        TrackId track;
        Row row;
        KeyPress press;
        const char* error; // part of the red line
    };
    // fade has keys on rows 0 and 64 only and cam.x on 1024 only, so rows 10 and 3 hold nothing to
    // shape or delete.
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
        EXPECT_NE(editingError().find(c.error), std::string::npos) << c.what << ": " << editingError();
    }
}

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
    // From a key's own row, [ goes to the key before it, so 64 leads to 0. The semicolon key types
    // the colon, and 2:3 is 2 * 64 + 2 * 16 = 160. M sets a bookmark without seeking, so -1 stays.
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
    // The other half of the bookmark case: set on 300, returned to from 400, and listed once as a
    // whole row.
    KeysFixture fixture(SMALL_TEXT);
    editingKey(key(KEY_M), 300.0, 0.0);
    editingKey(key(KEY_COMMA), 400.0, 0.0);
    EXPECT_EQ(seekedTo, 300.0);
    EXPECT_EQ(editingBookmarks(), std::vector<int>{300});
}

} // namespace
