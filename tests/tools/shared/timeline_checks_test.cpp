// The values of a timeline the show cannot show: each named with the line
// the author wrote, and the show's own timeline free of them.
#include "texture_ids.h"
#include "timeline_checks.h"
#include "track_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Used for failure messages, so that a wrong count shows the whole list of problems.
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

} // namespace

TEST(TimelineChecks, ValuesTheShowCannotShowAreNamedWithTheirLine)
{
    struct Case {
        const char* what;
        const char* text;
        const char* problems; // each "LINE: start of what", one a line; empty: none
    };
    const Case cases[] = {
        // What the show can show passes.
        {"pages, no page, the exit card and the end",
         "[pages]\n0 scene 0\n8:1 page 1\n12:1 page 12\n16:1 scene 0\n69:1 scene 555\n71:4 scene 777\n", ""},
        {"every tint and scheme, held", "[cam.s]\n0 0 hold\n64 63 linear\n128 0 hold\n[rgbs]\n0 0 hold\n64 4 hold\n",
         ""},
        {"pages stepped through with a moving key", "[scene]\n0 1 linear\n64 12 hold\n", ""},
        {"a raw shape byte gives 0 on its segment, which shows", "[scene]\n0 12 7\n64 555 hold\n", ""},
        {"tracks of plain numbers take any value", "[fade]\n0 -3 hold\n[cam.rx]\n0 1e30 hold\n", ""},
        // Pages and scenes.
        {"a page without a page", "[pages]\n0 scene 0\n8:1 page 13\n",
         "3: page 13 at row 512 binds no image: the pages are 1..12"},
        {"a plain scene key between the pages and the card", "[scene]\n0 200 hold\n",
         "2: \"scene\" 200 at row 0 binds no image"},
        {"between the exit card and the end", "[pages]\n0 scene 600\n", "2: \"scene\" 600 at row 0 binds no image"},
        {"below 0", "[pages]\n0 scene -3\n", "2: \"scene\" -3 at row 0 is outside 0..777"},
        {"beyond the end", "[scene]\n0 778 hold\n", "2: \"scene\" 778 at row 0 is outside 0..777"},
        {"not whole", "[scene]\n0 2.5 hold\n", "2: \"scene\" 2.5 at row 0 is not a whole number"},
        {"moving from the last page to the exit card", "[scene]\n0 12 linear\n64 555 hold\n",
         "2: \"scene\" at row 0 moves from 12 to 555 (linear) until row 64, through values that bind no image"},
        {"moving from the card to the end", "[scene]\n0 555 smooth\n64 777 hold\n",
         "2: \"scene\" at row 0 moves from 555 to 777"},
        // Tints and schemes.
        {"tint bits beyond the six", "[cam.s]\n0 99 hold\n", "2: \"cam.s\" 99 at row 0 sets bits beyond the 6"},
        {"a negative tint", "[cam.s]\n0 -1 hold\n", "2: \"cam.s\" -1 at row 0 sets bits beyond the 6"},
        {"a scheme outside the five", "[rgbs]\n0 9 hold\n", "2: \"rgbs\" 9 at row 0 is outside 0..4"},
        {"a scheme between two", "[rgbs]\n0 1.5 hold\n", "2: \"rgbs\" 1.5 at row 0 is not a whole number"},
        {"a scheme moving to another", "[rgbs]\n0 1 ease-in\n64 3 hold\n",
         "2: \"rgbs\" at row 0 moves from 1 to 3 (ease-in) until row 64, through values that are no colour scheme"},
        {"a moving scheme that stays", "[rgbs]\n0 3 linear\n64 3 hold\n", ""},
        // Keys a repeat writes: its key line, once, with how many rows.
        {"a repeat's flash", "[cam.s]\nrepeat 0 until 128 every 32\n0 8 hold\n16 99 hold\nend\n",
         "4: \"cam.s\" 99 at row 16 (and 3 more rows) sets bits"},
        // Camera lines.
        {"eye on the target", "[camera]\n0 eye 1 2 3 at 1 2 3 smooth\n",
         "2: the camera's eye is on its target: it looks nowhere"},
        {"straight down without a roll", "[camera]\n0 eye 0 3 0 at 0 0 0 smooth\n",
         "2: the camera looks straight down without a roll"},
        {"straight up without a roll", "[camera]\n0 eye (0, 0, 1) at (0, 5, 1) hold\n",
         "2: the camera looks straight up without a roll"},
        {"straight down with a roll", "[camera]\n0 eye 0 3 0 at 0 0 0 roll 10 smooth\n", ""},
        {"steeply down, not straight", "[camera]\n0 eye 0 3 0 at 0.001 0 0 smooth\n", ""},
        {"several, in line order",
         "[cam.s]\n0 64 hold\n[camera]\n0 eye 0 0 0 at 0 0 0 hold\n[pages]\n0 page 20\n",
         "2: \"cam.s\" 64\n4: the camera's eye\n6: page 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TrackText> tracks;
        std::vector<std::string> problems;
        bool good = parseShowTimeline(c.text, "t.tracks", tracks, problems);
        // An empty string gives no lines, so i stays 0 and the count after the loop then demands
        // that there are no problems.
        std::istringstream expected(c.problems);
        std::string want;
        size_t i = 0;
        for (; std::getline(expected, want); ++i) {
            // Has to be fatal, as the next line reads problems[i].
            ASSERT_LT(i, problems.size()) << joined(problems);
            // rfind from position 0 can match only at the start, so this is a prefix test and the
            // table may leave off the end of a long message.
            EXPECT_EQ(problems[i].rfind("t.tracks:" + want, 0), 0u) << problems[i] << "\nwanted t.tracks:" << want;
        }
        // i is now the number of expected lines, so this catches problems that the table does not
        // name.
        EXPECT_EQ(i, problems.size()) << joined(problems);
        EXPECT_EQ(good, problems.empty());
        // A text with problems hands back no tracks at all, not the ones that were good.
        EXPECT_EQ(tracks.empty(), !good);
    }
}

TEST(TimelineChecks, OnlyTheShowsTracksAreLookedAt)
{
    // Another set's "cam.s" under --any-names is checked (it is the show's
    // name); a track the show does not read is not.
    TrackTextOptions anyNames;
    std::vector<TrackText> tracks;
    std::vector<std::string> problems;
    EXPECT_TRUE(parseShowTimeline("[tint]\n0 99 hold\n", "t", tracks, problems, nullptr, anyNames))
        << joined(problems);
    // The same 99 that passed under [tint] fails here, since it is over the 63 that six bits can
    // hold.
    EXPECT_FALSE(parseShowTimeline("[cam.s]\n0 99 hold\n", "t", tracks, problems, nullptr, anyNames));
    // Keys before any header belong to no show track.
    EXPECT_TRUE(parseShowTimeline("0 999 hold\n", "t", tracks, problems, nullptr, anyNames)) << joined(problems);
}

// This key is wrong twice: 99 is too large for a tint and wobble is no shape. Only the shape is
// reported, because a text that does not parse gets no check of its values.
TEST(TimelineChecks, AParseErrorIsTheOneProblem)
{
    std::vector<TrackText> tracks;
    std::vector<std::string> problems;
    EXPECT_FALSE(parseShowTimeline("[cam.s]\n0 99 wobble\n", "t", tracks, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "t:2: unknown shape \"wobble\" (hold, linear, smooth, ease-in, or -128..127)");
    EXPECT_EQ(firstProblem(problems), problems[0]);
    // The count leaves out the problem that is shown: 3 - 1 = 2.
    EXPECT_EQ(firstProblem({"a", "b", "c"}), "a (and 2 more)");
    EXPECT_EQ(firstProblem({}), "");
}

TEST(TimelineChecks, TheShowsTimelineShowsEverything)
{
    std::ifstream in(TIMELINE_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that cannot be opened reads as an empty string. Stopping here keeps a wrong path from
    // being checked as if it were a timeline.
    ASSERT_FALSE(text.str().empty());
    std::vector<TrackText> tracks;
    std::vector<std::string> problems;
    // The list goes into the message, so a failure names each line of the timeline to look at.
    EXPECT_TRUE(parseShowTimeline(text.str(), "duskwave.tracks", tracks, problems)) << joined(problems);
}
