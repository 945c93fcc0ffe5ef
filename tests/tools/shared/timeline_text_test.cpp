// The timeline's shorthands: each expands into the keys an author would
// otherwise type, and today's show sections written with them compile to
// the same bytes.
#include "camera_rig.h"
#include "track_table.h"
#include "track_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// "ROW VALUE SHAPE" lines of one parsed track, for comparing with a table.
std::string keysOf(const std::vector<TrackText>& tracks, const std::string& name)
{
    // Appends the lines of each track that bears the name. A name not in the list gives an empty
    // string, just as a track without keys does, so an expected "" in the tables below covers
    // both.
    std::string out;
    for (const TrackText& track : tracks) {
        if (track.name != name)
            continue;
        // formatFloat keeps the values as an author would type them, 1.3 rather than the 1.300000
        // that std::to_string would print, so the tables can hold plain timeline text.
        for (const TrackKey& key : track.keys)
            out += std::to_string(key.row) + " " + formatFloat(key.value) + " " + shapeName(key.shape) + "\n";
    }
    return out;
}

std::string readFile(const std::string& path)
{
    // Binary mode hands carriage returns to the parser as they stand in the file. A file that
    // cannot be opened reads as an empty string without any error; the caller has to notice that
    // by what it parses.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Bars count from 0 and beats from 1, with 64 rows to a bar and 16 to a beat: 17:4+15 is 17*64 +
// 3*16 + 15 = 1151. The offset after + stays within one beat (0 to 15), and a minus offset may
// reach below row 0, as 0:1-8 does.
TEST(TimelineShorthand, RowsAsBarAndBeat)
{
    struct Case {
        const char* field;
        bool valid;
        int32_t row;
    };
    // 33554432:1 is refused because 33554432*64 is 2147483648, one more than an int32_t holds.
    // Leading zeros are accepted, while a sign on the bar or on the beat is not.
    const Case cases[] = {
        {"0", true, 0},           {"-5", true, -5},          {"1088", true, 1088},
        {"17:1", true, 1088},     {"17:2", true, 1104},      {"17:4", true, 1136},
        {"17:1+3", true, 1091},   {"17:4+15", true, 1151},   {"17:1-1", true, 1087},
        {"0:1", true, 0},         {"0:1-8", true, -8},       {"71:4", true, 4592},
        {"17:1+0", true, 1088},   {"017:01", true, 1088},
        {"17:0", false, 0},       {"17:5", false, 0},        {"17:1+16", false, 0},
        {"-1:1", false, 0},       {"17:", false, 0},         {":1", false, 0},
        {"17:1+", false, 0},      {"1:1:1", false, 0},       {"17:1+-3", false, 0},
        {"17:+1", false, 0},      {"33554432:1", false, 0},  {"17.5:1", false, 0},
        {"1.5", false, 0},        {"x", false, 0},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a parser that returns true without setting the row fails the
        // comparison below.
        int32_t row = -12345;
        EXPECT_EQ(parseRowField(c.field, row), c.valid) << c.field;
        if (c.valid) {
            EXPECT_EQ(row, c.row) << c.field;
        }
    }
}

// The tools' command lines and the preview's prompt take decimals besides
// the text's BAR:BEAT, and refuse what the text refuses.
TEST(TimelineShorthand, RowArguments)
{
    struct Case {
        const char* text;
        bool valid;
        double row;
    };
    // The upper limit is the 32-bit one even though the result is a double: 2147483647 passes and
    // 2147483648 does not. Decimals need digits on both sides of the point, and spaces, exponents,
    // hex and a leading plus are all refused.
    const Case cases[] = {
        {"1024", true, 1024.0},    {"1024.5", true, 1024.5},  {"-8", true, -8.0},
        {"0", true, 0.0},          {"36:1", true, 2304.0},    {"16:2+4", true, 1044.0},
        {"0:1-8", true, -8.0},     {"2147483647", true, 2147483647.0},
        {"", false, 0},            {"-", false, 0},           {"1.", false, 0},
        {".5", false, 0},          {"1e3", false, 0},         {"0x40", false, 0},
        {"inf", false, 0},         {"nan", false, 0},         {" 16:1", false, 0},
        {"16:1 ", false, 0},       {"16: 1", false, 0},       {"16:5", false, 0},
        {"16:1+16", false, 0},     {"-1:1", false, 0},        {"16:", false, 0},
        {"33554432:1", false, 0},  {"2147483648", false, 0},  {"+5", false, 0},
        {"12x", false, 0},         {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        double row = -12345.0;
        EXPECT_EQ(parseRowArgument(c.text, row), c.valid) << '"' << c.text << '"';
        if (c.valid) {
            // Exact comparison is sound here: whole 32-bit rows and halves such as 1024.5 have
            // exact doubles.
            EXPECT_EQ(row, c.row) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(row, -12345.0) << "untouched on failure: \"" << c.text << '"';
        }
    }
}

// Each case parses a small timeline and compares a single resulting track as text. A [pages]
// section feeds both "scene" and "z", so the same kind of input appears more than once with a
// different track picked out.
TEST(TimelineShorthand, ExpansionTable)
{
    struct Case {
        const char* what;
        const char* text;
        const char* track;
        const char* keys;
    };
    // The end of a repeat is exclusive. With "repeat 0 until 10 every 4" the passes start at 0, 4
    // and 8, and the last keeps its key at 8 but drops the one at 8+3 = 11. A page that follows a
    // page at 11:1 (row 704) gets slide keys at 704-8 = 696, 703, 704 and 704+10 = 714; a change
    // from or to a plain scene gets none.
    const Case cases[] = {
        {"bar:beat rows in plain keys", "[fade]\n15:4+8 0 linear\n16:1 1 hold\n", "fade",
         "1016 0 linear\n1024 1 hold\n"},
        {"a repeat, its last pattern cut at the end",
         "[cam.s]\n0 63 hold\nrepeat 16:1 until 17:1 every 32\n0 8 hold\n0:1+4 9 hold\n0:2 0 hold\n0:2+4 9 hold\nend\n"
         "17:1 18 hold\n",
         "cam.s",
         "0 63 hold\n1024 8 hold\n1028 9 hold\n1040 0 hold\n1044 9 hold\n1056 8 hold\n1060 9 hold\n1072 0 hold\n"
         "1076 9 hold\n1088 18 hold\n"},
        {"a repeat that stops before its pattern ends", "[rgbs]\nrepeat 0 until 10 every 4\n0 1 hold\n3 2 linear\nend\n",
         "rgbs", "0 1 hold\n3 2 linear\n4 1 hold\n7 2 linear\n8 1 hold\n"},
        {"an empty repeat", "[rgbs]\nrepeat 0 until 10 every 4\nend\n5 1 hold\n", "rgbs", "5 1 hold\n"},
        {"a page shown from no page: scene only", "[pages]\n0 scene 0\n8:1 page 1\n", "scene", "0 0 hold\n512 1 hold\n"},
        {"a page shown from no page: no slide", "[pages]\n0 scene 0\n8:1 page 1\n", "z", ""},
        {"a page over a page slides z", "[pages]\n8:1 page 1\n11:1 page 2\n15:1 scene 0\n", "z",
         "696 0 ease-in\n703 1.3 hold\n704 -1.3 smooth\n714 0 hold\n"},
        {"slides join the z section's own keys", "[z]\n0 0 hold\n2000 5 hold\n[pages]\n8:1 page 1\n11:1 page 2\n", "z",
         "0 0 hold\n696 0 ease-in\n703 1.3 hold\n704 -1.3 smooth\n714 0 hold\n2000 5 hold\n"},
        {"the exit card after a page: no slide", "[pages]\n64:1 page 12\n69:1 scene 555\n71:4 scene 777\n", "scene",
         "4096 12 hold\n4416 555 hold\n4592 777 hold\n"},
        {"CRLF and comments", "[pages]\r\n# intro\r\n0 scene 0 # none\r\n8:1 page 1\r\n", "scene", "0 0 hold\n512 1 hold\n"},
    };
    for (const Case& c : cases) {
        std::vector<TrackText> tracks;
        std::string error;
        // ASSERT leaves the whole test at the first text that does not parse, so the cases after
        // it are not run; the EXPECT below lets them go on.
        ASSERT_TRUE(parseTrackText(c.text, "t", tracks, error)) << c.what << ": " << error;
        EXPECT_EQ(keysOf(tracks, c.track), c.keys) << c.what;
    }
}

TEST(TimelineShorthand, CameraLineKeysTheSixTracks)
{
    struct Case {
        const char* line;
        Point3 eye, target;
        int32_t shape;
        double roll;
    };
    // The cases cover both spellings of a point (bare numbers, or parentheses with commas), the
    // optional roll, and an eye that coincides with its target, where there is no direction to
    // look in.
    const Case cases[] = {
        {"0 eye 0.35 0.28 2.3 at -0.3 0.2 1.25 smooth", {0.35, 0.28, 2.3}, {-0.3, 0.2, 1.25}, SmoothStep, 0.0},
        {"16:1 eye (0, 0.8, 1.9) at (0.1, 0.8, -0.3) linear # as the comments write it", {0, 0.8, 1.9},
         {0.1, 0.8, -0.3}, Linear, 0.0},
        {"2000 eye 1 2 3 at 1 2 3 hold", {1, 2, 3}, {1, 2, 3}, Hold, 0.0},
        {"128 eye 0.5 1.3 2.8 at -1.2 2.2 2.2 roll -12.5 linear", {0.5, 1.3, 2.8}, {-1.2, 2.2, 2.2}, Linear, -12.5},
    };
    for (const Case& c : cases) {
        std::vector<TrackText> tracks;
        std::string error;
        ASSERT_TRUE(parseTrackText(std::string("[camera]\n") + c.line + "\n", "t", tracks, error)) << error;
        // The expected pose comes from the same function with the same numbers, so this checks
        // that eye, target and roll reach the right tracks, not that the camera maths is right.
        CameraPose pose = cameraLookingAt(c.eye, c.target, c.roll);
        // The order must match CAMERA_TRACKS, because the loop below pairs the two by index.
        const float values[6] = {pose.shiftX, pose.shiftY, pose.shiftZ, pose.rx, pose.ry, pose.rz};
        // Has to stop the test on a mismatch: the loop below indexes tracks from 0 to 5.
        ASSERT_EQ(tracks.size(), 6u) << c.line;
        for (int i = 0; i < 6; ++i) {
            const std::vector<TrackKey>* keys = findTrackKeys(tracks, trackName(CAMERA_TRACKS[i]));
            ASSERT_TRUE(keys && keys->size() == 1) << c.line << " " << trackName(CAMERA_TRACKS[i]);
            // Compared without tolerance, so the parser must compute and round exactly as above. A
            // NaN would fail too, since it never equals itself.
            EXPECT_EQ((*keys)[0].value, values[i]) << c.line << " " << trackName(CAMERA_TRACKS[i]);
            EXPECT_EQ((*keys)[0].shape, c.shape) << c.line;
            // Taken by position rather than by name; that works because the camera section is the
            // only one in the text and yields just these six tracks.
            EXPECT_EQ(tracks[size_t(i)].places[0].source, KeySource::Camera);
            EXPECT_EQ(tracks[size_t(i)].places[0].line, 2);
        }
    }
}

// The whole message is compared, including the "t" passed as the text's name and the line number,
// so rewording an error in the parser means changing this table.
TEST(TimelineShorthand, ErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // An unclosed repeat, or one whose keys start too early, is reported at the repeat's own line,
    // not where the trouble shows. Keys that collide are reported at the later line and name the
    // earlier one, even when a shorthand made the key: page 2 at 11:1 (row 704) already keys "z"
    // at 703. In the 2e38 case each coordinate fits a float, but the eye's distance is about
    // 1.73*2e38 = 3.46e38, above the float limit of about 3.40e38.
    const Case cases[] = {
        {"[a]\nrepeat 0 until 64 every 16\n0 1 hold\n", "t:2: repeat without \"end\""},
        {"[a]\nrepeat 0 until 64 every 16\n0 1 hold\n[b]\n", "t:2: repeat without \"end\""},
        {"[a]\nend\n", "t:2: \"end\" without a repeat"},
        {"[a]\nrepeat 0 until 64 every 16\nrepeat 0 until 8 every 4\n", "t:3: a repeat cannot hold another"},
        {"[a]\nrepeat 0 until 64 every 16\n16 1 hold\nend\n", "t:3: row 16 in a repeat every 16 rows must be 0..15"},
        {"[a]\nrepeat 0 until 64 every 16\n4 1 hold\n2 1 hold\nend\n", "t:4: row 2 does not come after row 4"},
        {"[a]\nrepeat 64 until 64 every 16\n", "t:2: the repeat ends (64) before it starts (64)"},
        {"[a]\nrepeat 0 until 64 every 0\n", "t:2: every \"0\" is not a whole number of rows from 1"},
        {"[a]\nrepeat 0 to 64 every 16\n", "t:2: expected \"repeat FROM until TO every N\""},
        {"[a]\n32 1 hold\nrepeat 0 until 64 every 16\n0 1 hold\nend\n", "t:3: row 0 does not come after row 32"},
        {"[a]\nrepeat 0 until 2000000000 every 1\n0 1 hold\nend\n", "t:2: the repeat makes more than 1048576 keys"},
        {"[a]\nend x\n", "t:2: \"end\" stands alone on its line"},
        {"[a]\n17:5 1 hold\n", "t:2: row \"17:5\" is not a whole number in the 32-bit range nor BAR:BEAT"},
        {"[pages]\n0 page 0\n", "t:2: page \"0\" is not a whole number from 1"},
        {"[pages]\n0 page 1.5\n", "t:2: page \"1.5\" is not a whole number from 1"},
        {"[pages]\n0 turn 1\n", "t:2: expected \"ROW page N\" or \"ROW scene VALUE\""},
        {"[pages]\n64 page 1\n0 page 2\n", "t:3: row 0 does not come after row 64"},
        {"[scene]\n512 3 hold\n[pages]\n8:1 page 1\n", "t:4: row 512 of \"scene\" is keyed on line 2 too"},
        {"[pages]\n8:1 page 1\n11:1 page 2\n[z]\n703 0 hold\n", "t:5: row 703 of \"z\" is keyed on line 3 too"},
        {"[camera]\n0 eye 1 2 3 at 4 5 smooth\n", "t:2: expected \"ROW eye X Y Z at X Y Z [roll R] SHAPE\""},
        {"[camera]\n0 eye 1 2 3 to 4 5 6 smooth\n", "t:2: expected \"ROW eye X Y Z at X Y Z [roll R] SHAPE\""},
        {"[camera]\n0 eye 1 2 3 at 4 5 6 tilt 5 smooth\n", "t:2: expected \"ROW eye X Y Z at X Y Z [roll R] SHAPE\""},
        {"[camera]\n0 eye 1 2 3 at 4 5 6 roll nan smooth\n", "t:2: coordinate \"nan\" is not a finite number"},
        {"[camera]\n0 eye 1 2 x at 4 5 6 smooth\n", "t:2: coordinate \"x\" is not a finite number"},
        {"[camera]\n0 eye 1 2 inf at 4 5 6 smooth\n", "t:2: coordinate \"inf\" is not a finite number"},
        {"[camera]\n0 eye 1 2 3 at 4 5 6 wobble\n", "t:2: unknown shape \"wobble\" (hold, linear, smooth, ease-in, or -128..127)"},
        {"[camera]\n0 eye 1 2 3 at 4 5 6 hold\n[cam.ry]\n0 1 hold\n", "t:4: row 0 of \"cam.ry\" is keyed on line 2 too"},
        {"[camera]\n[camera]\n", "t:2: track \"camera\" appears twice"},
        // Finite coordinates whose pose is not: the eye's translation
        // overflows the float.
        {"[camera]\n0 eye 2e38 2e38 2e38 at 0 0 0 hold\n", "t:2: the camera's cam.z comes out as -inf, not a finite float"},
        {"[camera]\n0 eye 1 2 3 at 4 5 6 hold\n64 eye 0 0 1e300 at 0 0 0 hold\n",
         "t:3: the camera's cam.z comes out as -inf, not a finite float"},
    };
    for (const Case& c : cases) {
        std::vector<TrackText> tracks;
        std::string error;
        EXPECT_FALSE(parseTrackText(c.text, "t", tracks, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(TimelineText, AByteOrderMarkIsNoPartOfTheFirstLine)
{
    struct Case {
        const char* text;
        const char* error; // nullptr: the same keys as without the mark
    };
    // Where a digit follows the mark the literal is split in two, because a hex escape takes in
    // every hex digit after it: "\xBF0" would be read as one escape.
    const Case cases[] = {
        {"\xEF\xBB\xBF[left]\n0 1 hold\n", nullptr},
        {"\xEF\xBB\xBF" "0 1 hold\r\n", nullptr},
        {"\xEF\xBB\xBF# a comment first\n[left]\n0 1 hold\n", nullptr},
        // Only at the very start; the line numbers stay the file's.
        {"\xEF\xBB\xBF[left]\n\xEF\xBB\xBF" "0 1 hold\n", "t:2: row \"\xEF\xBB\xBF" "0\" is not a whole number in the 32-bit range nor BAR:BEAT"},
        {"\xEF\xBB\xBF[left]\nx 1 hold\n", "t:2: row \"x\" is not a whole number in the 32-bit range nor BAR:BEAT"},
    };
    for (const Case& c : cases) {
        std::vector<TrackText> tracks, without;
        std::string error;
        bool parsed = parseTrackText(c.text, "t", tracks, error);
        if (c.error != nullptr) {
            EXPECT_FALSE(parsed) << c.text;
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_TRUE(parsed) << c.text << ": " << error;
        // The mark is three bytes long, so substr(3) gives the same text without it, and that
        // parse serves as the expected result.
        ASSERT_TRUE(parseTrackText(std::string(c.text).substr(3), "t", without, error)) << error;
        ASSERT_EQ(tracks.size(), without.size());
        for (size_t t = 0; t < tracks.size(); ++t) {
            EXPECT_EQ(tracks[t].name, without[t].name);
            EXPECT_EQ(keysOf(tracks, tracks[t].name), keysOf(without, without[t].name)) << c.text;
            // Relies on each accepted case giving every track at least one key.
            EXPECT_EQ(tracks[t].places[0].line, without[t].places[0].line);
        }
    }
}

// Each text is parsed twice, first with the default options, which must accept it, then with
// showNamesOnly. A refusal can therefore only come from the option.
TEST(TimelineShorthand, ShowNamesOnlyWhenAsked)
{
    struct Case {
        const char* text;
        const char* error; // with the show's names only; nullptr: accepted
    };
    const Case cases[] = {
        {"[logo.s]\n0 1 hold\n", nullptr},
        {"[camera]\n0 eye 0 0 1 at 0 0 0 hold\n[pages]\n0 page 1\n", nullptr},
        {"[fade]\n0 1 hold\n\n[logo.sz]\n0 1 hold\n", "t:4: no track of the show is called \"logo.sz\""},
        {"0 1 hold\n", "t:1: keys before the first \"[name]\" line belong to no track"},
    };
    for (const Case& c : cases) {
        std::vector<TrackText> tracks;
        std::string error;
        EXPECT_TRUE(parseTrackText(c.text, "t", tracks, error)) << c.text << error;
        TrackTextOptions options;
        options.showNamesOnly = true;
        EXPECT_EQ(parseTrackText(c.text, "t", tracks, error, nullptr, options), c.error == nullptr) << c.text;
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(TimelineShorthand, TodaysSectionsCompileToTheSameBytes)
{
    std::vector<TrackText> plain, shorthand;
    std::string error;
    TrackTextOptions options;
    options.showNamesOnly = true;
    ASSERT_TRUE(parseTrackText(readFile(SHORTHAND_DIR "/plain.tracks"), "plain", plain, error, nullptr, options))
        << error;
    ASSERT_TRUE(parseTrackText(readFile(SHORTHAND_DIR "/shorthand.tracks"), "shorthand", shorthand, error, nullptr,
                               options))
        << error;
    // Also catches a file that could not be read: its empty text would not give three tracks, and
    // the comparison below would otherwise have nothing to check.
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(shorthand.size(), plain.size());
    // Tracks are matched by name, so the two files may list their sections in a different order.
    for (const TrackText& track : plain) {
        const std::vector<TrackKey>* keys = findTrackKeys(shorthand, track.name);
        ASSERT_TRUE(keys) << track.name;
        // Two empty tracks would encode alike and prove nothing.
        EXPECT_FALSE(track.keys.empty()) << track.name;
        // Comparing the encoded files leaves out what may rightly differ, such as the source lines
        // of the keys.
        EXPECT_EQ(encodeTrackFile(*keys), encodeTrackFile(track.keys)) << track.name;
    }
}
