// Blocks of keys on small texts: each operation's new text byte for byte,
// the keys it carries with their comments and shapes, and its refusals.
#include "timeline_blocks.h"
#include "track_text.h"

#include "track_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace {

// A bar has 64 rows and a beat 16. Bars count from 0 and beats from 1, so 1:1 is row 64 and 2:1-1
// is 128 - 1 = 127. The keys of cam.x are therefore on rows 0, 64, 80 and 127. Columns, row forms
// and comments matter here, since results are compared byte for byte.
const std::string SMALL = "# a small timeline\n"
                          "[cam.x]\n"
                          "# the first shot\n"
                          "0      1    linear  # start\n"
                          "1:1    2    hold\n"
                          "# the second shot\n"
                          "80     3    smooth  # from the left\n"
                          "2:1-1  4    hold\n"
                          "\n"
                          "[cam.y]\n"
                          "0      0.5  hold\n"
                          "80     1    linear\n";

using Operation = std::function<bool(std::string& text, std::string& why)>;

// An operation edits the text in place and returns whether it was done. One that succeeds without
// a change still needs the whole text as expected, because an empty one means a refusal.
struct Case {
    const char* what;
    std::string text;
    Operation operation;
    std::string expected; // empty: refused, the text as it was
    // An empty string is found in every reason, so a refused case that leaves this out accepts any
    // refusal.
    const char* refusal = ""; // part of the reason
};

const std::vector<std::string> X = {"cam.x"};
const std::vector<std::string> XY = {"cam.x", "cam.y"};

// Each operation works on its own copy of the text. A failed ASSERT leaves this function only: the
// cases after it in the table are not run, but the calling test goes on.
void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string why;
        bool done = c.operation(text, why);
        if (c.expected.empty()) {
            EXPECT_FALSE(done) << c.what;
            // A refusal must not leave a half-made edit behind.
            EXPECT_EQ(text, c.text) << c.what;
            EXPECT_NE(why.find(c.refusal), std::string::npos) << c.what << ": " << why;
            continue;
        }
        ASSERT_TRUE(done) << c.what << ": " << why;
        EXPECT_EQ(text, c.expected) << c.what;
        std::vector<TrackText> tracks;
        // The result must parse as well, since a byte match alone would also accept a mistake in
        // the expected text.
        EXPECT_TRUE(parseTrackText(text, "t", tracks, why)) << c.what << ": " << why;
    }
}

// Both ends belong to a block, so 64 to 80 is 17 rows. shiftRows moves everything from its row on:
// +16 at 64 takes 127 to 143, written 2:2-1, while -16 drops the key on 64 and brings 80 to 64 and
// 127 to 111, written 1:4-1. A move by 100 passes the key on 127, so the lines change order; a
// move by -65 would put the first row on -1.
TEST(TimelineBlocks, DeleteShiftMoveAndStretchKeepTheLinesTheyCarry)
{
    // stretchBlock takes the new length in rows and scales each distance from the first row: at 34
    // rows the key on 80 goes to 64 + 16 * 34 / 17 = 96. Halving 0 to 127 gives 127 * 64 / 128 =
    // 63.5, which lands on 63, the last row of the new length. Growing 0 to 64 to 130 rows takes
    // 64 to 128 and drops the keys on 80 and 127. At length 1 the second key comes to 64.94, which
    // is row 64 again, so the edit is refused.
    runCases({
        {"a block deleted: its lines go, the comment lines stay", SMALL,
         [](std::string& t, std::string& w) { return deleteBlock(t, X, 64, 80, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n# the second shot\n"
         "2:1-1  4    hold\n\n[cam.y]\n0      0.5  hold\n80     1    linear\n"},
        {"a beat inserted at 1:1 in two tracks: rows rewritten in place, BAR:BEAT as written", SMALL,
         [](std::string& t, std::string& w) { return shiftRows(t, XY, 64, 16, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n1:2    2    hold\n"
         "# the second shot\n96     3    smooth  # from the left\n2:2-1  4    hold\n\n[cam.y]\n0      0.5  hold\n"
         "96     1    linear\n"},
        {"a beat removed at 1:1: its key goes, the rest come earlier", SMALL,
         [](std::string& t, std::string& w) { return shiftRows(t, X, 64, -16, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n# the second shot\n"
         "64     3    smooth  # from the left\n1:4-1  4    hold\n\n[cam.y]\n0      0.5  hold\n80     1    linear\n"},
        {"nothing after the row: no change", SMALL,
         [](std::string& t, std::string& w) { return shiftRows(t, X, 500, 16, w); }, SMALL},
        {"a block moved within its length: in place", SMALL,
         [](std::string& t, std::string& w) { return moveBlock(t, X, 64, 80, 8, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n1:1+8  2    hold\n"
         "# the second shot\n88     3    smooth  # from the left\n2:1-1  4    hold\n\n[cam.y]\n0      0.5  hold\n"
         "80     1    linear\n"},
        {"a block moved past a key: new lines in row order, the comment with its key", SMALL,
         [](std::string& t, std::string& w) { return moveBlock(t, X, 64, 80, 100, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n# the second shot\n"
         "2:1-1  4    hold\n164    2    hold\n180    3    smooth  # from the left\n\n[cam.y]\n0      0.5  hold\n"
         "80     1    linear\n"},
        {"a block moved onto a key: that key is replaced", SMALL,
         [](std::string& t, std::string& w) { return moveBlock(t, X, 80, 80, 47, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n1:1    2    hold\n"
         "# the second shot\n127    3    smooth  # from the left\n\n[cam.y]\n0      0.5  hold\n80     1    linear\n"},
        {"a block stretched to twice its length", SMALL,
         [](std::string& t, std::string& w) { return stretchBlock(t, X, 64, 80, 34, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n1:1    2    hold\n"
         "# the second shot\n96     3    smooth  # from the left\n2:1-1  4    hold\n\n[cam.y]\n0      0.5  hold\n"
         "80     1    linear\n"},
        {"a block halved", SMALL,
         [](std::string& t, std::string& w) { return stretchBlock(t, X, 0, 127, 64, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n0:3    2    hold\n"
         "# the second shot\n40     3    smooth  # from the left\n1:1-1  4    hold\n\n[cam.y]\n0      0.5  hold\n"
         "80     1    linear\n"},
        {"a block grown over a key after it: that key goes", SMALL,
         [](std::string& t, std::string& w) { return stretchBlock(t, X, 0, 64, 130, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n2:1    2    hold\n"
         "# the second shot\n\n[cam.y]\n0      0.5  hold\n80     1    linear\n"},
        {"shrunk so far that two keys meet", SMALL,
         [](std::string& t, std::string& w) { return stretchBlock(t, X, 64, 80, 1, w); }, "",
         "would land on one row"},
        {"a block before row 0", SMALL, [](std::string& t, std::string& w) { return moveBlock(t, X, 64, 80, -65, w); },
         "", "before row 0"},
        {"rows the wrong way round", SMALL,
         [](std::string& t, std::string& w) { return deleteBlock(t, X, 80, 64, w); }, "", "80 is after 64"},
        {"a track named twice", SMALL,
         [](std::string& t, std::string& w) { return deleteBlock(t, {"cam.x", "cam.x"}, 0, 64, w); }, "",
         "twice"},
        {"a text that does not compile", "[cam.x]\n0 1 hold\n0 2 hold\n",
         [](std::string& t, std::string& w) { return deleteBlock(t, X, 0, 64, w); }, "", "timeline:3:"},
    });
}

// Offsets go to tracks by position: cam.y gets -1, so its key on 80 goes from 1 to 0. As floats,
// 0.6 - 0.845684 is not exactly -0.245684, and rounding to six decimals keeps the stray digits out
// of the text. An offset of 0 must skip that rounding, or 0.10000001 would become 0.1.
TEST(TimelineBlocks, OffsetsChangeValuesInTheirLines)
{
    runCases({
        {"each track its own offset, comments in their columns", SMALL,
         [](std::string& t, std::string& w) { return offsetBlock(t, XY, 64, 80, {0.5f, -1.0f}, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n1:1    2.5  hold\n"
         "# the second shot\n80     3.5  smooth  # from the left\n2:1-1  4    hold\n\n[cam.y]\n0      0.5  hold\n"
         "80     0    linear\n"},
        {"a sum kept to a millionth", "[cam.x]\n0 0.6 hold\n",
         [](std::string& t, std::string& w) { return offsetBlock(t, X, 0, 0, {-0.845684f}, w); },
         "[cam.x]\n0 -0.245684 hold\n"},
        {"an offset of 0 leaves every digit", "[cam.x]\n0 0.10000001 hold\n",
         [](std::string& t, std::string& w) { return offsetBlock(t, X, 0, 0, {0.0f}, w); },
         "[cam.x]\n0 0.10000001 hold\n"},
        {"an offset for each track", SMALL,
         [](std::string& t, std::string& w) { return offsetBlock(t, XY, 64, 80, {0.5f}, w); }, "",
         "an offset for each track"},
    });
}

// Rows in a block count from its first row, so its keys on 0 and 16 pasted at 200 land on 200 and
// 216. A paste clears the target over the block's whole length: at 120 that is 120 to 136, which
// takes out the key on 127. New lines follow the row form of the key before them: plain 120 after
// 80, but 2:2 for row 144 after 2:1-1.
TEST(TimelineBlocks, CopiedBlocksPasteIntoTracksOfTheSameKind)
{
    KeyBlock block;
    std::string why;
    ASSERT_TRUE(copyBlock(SMALL, X, 64, 80, block, why)) << why;
    ASSERT_EQ(block.rows, 17);
    ASSERT_EQ(block.tracks.size(), 1u);
    ASSERT_EQ(block.tracks[0].keys.size(), 2u);
    EXPECT_EQ(block.tracks[0].keys[1].row, 16);
    EXPECT_EQ(block.tracks[0].keys[1].shape, SmoothStep);
    EXPECT_EQ(block.tracks[0].keys[1].comment, "# from the left");

    // The value 3 would also do as a colour scheme, so the refusal has to come from the kind of
    // track and not from the number.
    KeyBlock scene = {4, {{"scene", {{0, 3.0f, Hold, "", 0}}}}};
    runCases({
        {"into another track of the same kind, with the comment", SMALL,
         [&](std::string& t, std::string& w) { return pasteBlock(t, block, {"cam.y"}, 200, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n1:1    2    hold\n"
         "# the second shot\n80     3    smooth  # from the left\n2:1-1  4    hold\n\n[cam.y]\n0      0.5  hold\n"
         "80     1    linear\n200    2    hold\n216    3    smooth  # from the left\n"},
        {"over keys: those of its rows go", SMALL,
         [&](std::string& t, std::string& w) { return pasteBlock(t, block, {"cam.x"}, 120, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n1:1    2    hold\n"
         "# the second shot\n80     3    smooth  # from the left\n120    2    hold\n"
         "136    3    smooth  # from the left\n\n[cam.y]\n0      0.5  hold\n80     1    linear\n"},
        {"after a BAR:BEAT key: in its columns and its row form", SMALL,
         [&](std::string& t, std::string& w) { return pasteBlock(t, block, X, 144, w); },
         "# a small timeline\n[cam.x]\n# the first shot\n0      1    linear  # start\n1:1    2    hold\n"
         "# the second shot\n80     3    smooth  # from the left\n2:1-1  4    hold\n2:2    2    hold\n"
         "2:3    3    smooth  # from the left\n\n[cam.y]\n0      0.5  hold\n80     1    linear\n"},
        {"into a CRLF text: CRLF", "[cam.x]\r\n0 1 hold\r\n64 2 hold\r\n",
         [&](std::string& t, std::string& w) { return pasteBlock(t, {1, {{"cam.x", {{0, 5.0f, Hold, "", 0}}}}}, X, 100, w); },
         "[cam.x]\r\n0 1 hold\r\n64 2 hold\r\n100 5 hold\r\n"},
        {"a page into a colour scheme", SMALL,
         [&](std::string& t, std::string& w) { return pasteBlock(t, scene, {"rgbs"}, 0, w); }, "",
         "another kind of value"},
        {"more tracks than the block has", SMALL,
         [&](std::string& t, std::string& w) { return pasteBlock(t, block, XY, 0, w); }, "", "1 tracks and 2"},
    });
    // The section a text lacks is made, as setKey makes it.
    std::string text = "[cam.x]\n0 1 hold\n";
    ASSERT_TRUE(pasteBlock(text, block, {"cam.rz"}, 0, why)) << why;
    KeyBlock back;
    // Reading the keys back over the 17 pasted rows keeps this check free of how the made section
    // is laid out.
    ASSERT_TRUE(copyBlock(text, {"cam.rz"}, 0, 16, back, why)) << why;
    ASSERT_EQ(back.tracks[0].keys.size(), 2u);
    EXPECT_EQ(back.tracks[0].keys[1].comment, "# from the left");
    EXPECT_EQ(back.tracks[0].keys[1].value, 3.0f);
}

// One [camera] line keys all six camera tracks, and the key line in the repeat stands for rows 0,
// 32, 64 and 96 of cam.s. An edit can thus reach keys that have no line of their own.
const std::string CAMERA_TEXT = "[camera]\n"
                                "0     eye 0 1 4 at 0 1 0 linear\n"
                                "64    eye 1 1 4 at 0 1 0 hold  # the end\n"
                                "[cam.s]\n"
                                "repeat 0 until 128 every 32\n"
                                "0  1  hold\n"
                                "end\n";

// A shift from row 32 takes the camera line on 64 to 72. With cam.x alone it is refused, because
// the line also holds the keys of the other five tracks. The repeat's line cannot follow a change
// to some of its rows either, but it does not stand in the way of edits that leave cam.s out.
TEST(TimelineBlocks, ShorthandsMoveWholeOrAreRefused)
{
    const std::vector<std::string> six = {"cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz"};
    runCases({
        {"a camera line moves with all six camera tracks", CAMERA_TEXT,
         [&](std::string& t, std::string& w) { return shiftRows(t, six, 32, 8, w); },
         "[camera]\n0     eye 0 1 4 at 0 1 0 linear\n72    eye 1 1 4 at 0 1 0 hold  # the end\n[cam.s]\n"
         "repeat 0 until 128 every 32\n0  1  hold\nend\n"},
        {"a camera line deleted with all six", CAMERA_TEXT,
         [&](std::string& t, std::string& w) { return deleteBlock(t, six, 64, 64, w); },
         "[camera]\n0     eye 0 1 4 at 0 1 0 linear\n[cam.s]\nrepeat 0 until 128 every 32\n0  1  hold\nend\n"},
        {"a camera line with one of its tracks", CAMERA_TEXT,
         [&](std::string& t, std::string& w) { return shiftRows(t, X, 32, 8, w); }, "", "camera"},
        {"a repeat's keys", CAMERA_TEXT,
         [&](std::string& t, std::string& w) { return shiftRows(t, {"cam.s"}, 0, 8, w); }, "", "repeat"},
    });
}

// Two shots: cut at 64 (cam.x and cam.ry jump), a punch of cam.z at 40 in
// the first; cam.y runs over both on one linear segment.
const std::string SHOTS = "[cam.x]\n"
                          "0      1    linear  # eye (1, 2, 3)\n"
                          "63     2    hold\n"
                          "64     5    linear\n"
                          "[cam.y]\n"
                          "0      0    linear\n"
                          "128    1.28 hold\n"
                          "[cam.z]\n"
                          "0      1    hold\n"
                          "40     2    hold\n"
                          "63     2    hold\n"
                          "64     3    hold\n"
                          "[cam.ry]\n"
                          "0      10   hold\n"
                          "64     20   hold\n";

TEST(TimelineBlocks, ShotsRunBetweenCutsAndMoveWhole)
{
    struct ShotCase {
        int32_t row;
        ShotRows shot;
    };
    // Row 40 stays in the first shot although cam.z jumps there. A last row of -1 means that no
    // cut follows, so row 4000, far past the last key, still belongs to the second shot.
    for (const ShotCase& c : {ShotCase{0, {0, 63}}, ShotCase{40, {0, 63}}, ShotCase{63, {0, 63}},
                              ShotCase{64, {64, -1}}, ShotCase{4000, {64, -1}}}) {
        ShotRows shot = {};
        std::string why;
        ASSERT_TRUE(shotAt(SHOTS, c.row, shot, why)) << why;
        EXPECT_EQ(shot.first, c.shot.first) << c.row;
        EXPECT_EQ(shot.last, c.shot.last) << c.row;
    }
    // The order is x, y, z, rx, ry, rz: the fifth number takes cam.ry from 10 to 12. SHOTS has no
    // cam.rx or cam.rz, and an offset of 0 makes no section for them.
    const float up[6] = {0.5f, 0.25f, -1.0f, 0.0f, 2.0f, 0.0f};
    const float none[6] = {};
    // In the first case cam.y rises 0.01 a row across the cut. Its key on 0 becomes 0.25, a new
    // hold on 63 gets 0.63 + 0.25 = 0.88, and a new key on 64 gets the unmoved 0.64, so that the
    // second shot still runs to 1.28 as before. The comment on the eye is carried as it was,
    // though the values beside it change.
    runCases({
        {"the first shot: every key offset, the punch too; cam.y held to the shot", SHOTS,
         [&](std::string& t, std::string& w) { return moveShot(t, 10, up, w); },
         "[cam.x]\n0      1.5  linear  # eye (1, 2, 3)\n63     2.5  hold\n64     5    linear\n[cam.y]\n"
         "0      0.25 linear\n63     0.88 hold\n64     0.64 linear\n128    1.28 hold\n[cam.z]\n0      0    hold\n"
         "40     1    hold\n63     1    hold\n64     3    hold\n[cam.ry]\n0      12   hold\n64     20   hold\n"},
        {"the last shot runs to the end", SHOTS,
         [&](std::string& t, std::string& w) { return moveShot(t, 100, up, w); },
         "[cam.x]\n0      1    linear  # eye (1, 2, 3)\n63     2    hold\n64     5.5  linear\n[cam.y]\n"
         "0      0    linear\n64     0.89 linear\n128    1.53 hold\n[cam.z]\n0      1    hold\n40     2    hold\n"
         "63     2    hold\n64     2    hold\n[cam.ry]\n0      10   hold\n64     22   hold\n"},
        {"no change", SHOTS, [&](std::string& t, std::string& w) { return moveShot(t, 10, none, w); }, SHOTS},
        {"a shot of [camera] lines", CAMERA_TEXT, [&](std::string& t, std::string& w) { return moveShot(t, 10, up, w); },
         "", "[camera] line on line 2"},
        {"no camera at all", "[fade]\n0 1 hold\n",
         [&](std::string& t, std::string& w) { return moveShot(t, 10, up, w); }, "", "no camera track"},
    });
}

// Binary mode keeps the line ends as they are, which the byte for byte comparison needs. A file
// that cannot be opened gives an empty string and no error, so the caller has to check for that.
std::string showTimeline()
{
    std::ifstream in(TIMELINE_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The order matters: the test below matches the six offsets of moveShot to these names by index.
const std::vector<std::string> CAMERA = {"cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz"};

// Turns the text into tracks that trackValue can sample, in the order of CAMERA. A name without
// keys in the text still gets its Track, so the indexes stay aligned. The parse is checked with
// EXPECT because ASSERT needs a function that returns void.
std::vector<std::unique_ptr<Track>> compiledCamera(const std::string& text)
{
    std::vector<TrackText> tracks;
    std::string why;
    EXPECT_TRUE(parseTrackText(text, "timeline", tracks, why)) << why;
    std::vector<std::unique_ptr<Track>> camera;
    for (const std::string& name : CAMERA) {
        camera.push_back(std::make_unique<Track>());
        camera.back()->name = name;
        if (const std::vector<TrackKey>* keys = findTrackKeys(tracks, name))
            replaceTrackKeys(camera.back().get(), keys->data(), int32_t(keys->size()));
    }
    return camera;
}

// The show's own camera: the whole of it shifted a beat later and back
// again is the text it was, byte for byte ([camera] lines and BAR:BEAT rows
// included), and a shot moved moves the picture on its rows alone.
TEST(TimelineBlocks, TheShowsCameraShiftsAndItsShotsMoveWhole)
{
    const std::string timeline = showTimeline();
    ASSERT_FALSE(timeline.empty());
    std::string text = timeline;
    std::string why;
    ASSERT_TRUE(shiftRows(text, CAMERA, 0, 16, why)) << why;
    // Without this, a shiftRows that did nothing and returned true would pass the round trip.
    EXPECT_NE(text, timeline);
    // Removing rows 0 to 15 loses nothing here, because the shift before has just emptied them. In
    // the other order, keys on those rows would be dropped.
    ASSERT_TRUE(shiftRows(text, CAMERA, 0, -16, why)) << why;
    EXPECT_EQ(text, timeline);

    // The shot of bars 24-27 (the one re-flown in the issue that moved only
    // its cut's key): every row of it follows the change, none outside it.
    ShotRows shot = {};
    // Four bars of 64 rows: the shot should run from row 1536 to 1791.
    ASSERT_TRUE(shotAt(timeline, 24 * 64, shot, why)) << why;
    EXPECT_EQ(shot.first, 24 * 64);
    EXPECT_EQ(shot.last, 28 * 64 - 1);
    const float change[6] = {0.25f, -0.1f, 0.5f, 3.0f, -7.5f, 1.0f};
    text = timeline;
    ASSERT_TRUE(moveShot(text, 24 * 64 + 10, change, why)) << why;
    auto before = compiledCamera(timeline);
    auto after = compiledCamera(text);
    // Samples every quarter row, from 200 rows before the shot to 200 after, so that the values
    // between keys are compared too.
    for (size_t t = 0; t < CAMERA.size(); ++t)
        for (Row row = shot.first - 200; row < shot.last + 200; row += 0.25) {
            // The last row lasts until the next one begins: 1791.75 is still inside and 1792 is
            // not.
            bool inside = row >= shot.first && row < shot.last + 1;
            float expected = trackValue(before[t].get(), row) + (inside ? change[t] : 0.0f);
            // The moved values went through float sums and decimal text, so they are compared with
            // a tolerance.
            EXPECT_NEAR(trackValue(after[t].get(), row), expected, 1e-4) << CAMERA[t] << " at " << row;
        }
}

} // namespace
