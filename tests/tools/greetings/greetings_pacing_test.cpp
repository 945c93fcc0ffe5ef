// Re-pacing the greetings inside a timeline text, as the preview does on a
// reload or a key: [text] gets the keys the planner gives for the text's own
// camera, logo, panel and scene tracks, and nothing else of the text
// changes; the keys as data and as printed.
#include "greetings_pacing.h"
#include "timeline_edit.h"
#include "track_table.h"
#include "track_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of `text` outside the [text] section's keys.
std::string otherLines(const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::vector<std::string> words;
        for (std::string w; fields >> w;)
            words.push_back(w);
        if (!words.empty() && words[0][0] == '[')
            inside = words[0] == "[text]";
        if (!(inside && words.size() == 3))
            out += line + "\n";
    }
    return out;
}

// The planner's tracks from a timeline text.
struct TimelineTracks {
    Track tracks[SHOW_TRACK_COUNT];
    GreetingsTracks shown;
    explicit TimelineTracks(const std::vector<TrackText>& compiled)
    {
        for (int i = 0; i < SHOW_TRACK_COUNT; ++i) {
            tracks[i].name = SHOW_TRACKS[i].name;
            useTimelineKeys(compiled, {&tracks[i]});
        }
        shown = pacingTracks(tracks);
    }
};

} // namespace

TEST(GreetingsPacing, RepacingRewritesOnlyTheTextKeys)
{
    // Planned up to the first name's time, so that the keys from there on
    // stand for the hand-written ones; a stray key that the planner would not
    // set must go.
    GreetingsPace pace;
    pace.until = 1300;
    std::string timeline = readFile(TIMELINE_FILE);
    std::string why;
    ASSERT_TRUE(setKey(timeline, "text", 300, 123.0f, Linear, why)) << why;

    std::string text = timeline;
    ASSERT_TRUE(repaceGreetings(text, pace, why)) << why;
    EXPECT_EQ(otherLines(text), otherLines(timeline));

    // The keys are the planner's for the timeline's own tracks, then the
    // ones from the --until row on.
    std::vector<TrackText> tracks;
    ASSERT_TRUE(parseTrackText(timeline, "t", tracks, why)) << why;
    TimelineTracks shown(tracks);
    std::vector<TrackKey> expected = paceGreetings(shown.shown, pace).keys;
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.back().row, pace.until - 1);
    size_t hand = 0;
    for (const TrackKey& key : *findTrackKeys(tracks, "text")) {
        if (key.row >= pace.until) {
            expected.push_back(key);
            ++hand;
        }
    }
    EXPECT_GT(hand, 0u);
    std::vector<TimelineKey> keys;
    ASSERT_TRUE(timelineKeys(text, "text", keys, why)) << why;
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        EXPECT_EQ(keys[k].row, expected[k].row) << k;
        EXPECT_EQ(keys[k].value, expected[k].value) << k;
        EXPECT_EQ(keys[k].shape, expected[k].shape) << k;
    }
    EXPECT_NE(text, timeline);

    // Once paced, pacing again changes nothing.
    std::string again = text;
    ASSERT_TRUE(repaceGreetings(again, pace, why)) << why;
    EXPECT_EQ(again, text);
}

// The committed timeline is planned as the planner plans it now: a shot
// changed without re-planning the text fails here.
TEST(GreetingsPacing, TheTimelineIsPlannedAsThePlannerPlansIt)
{
    const std::string timeline = readFile(TIMELINE_FILE);
    std::string text = timeline, why;
    std::vector<std::string> shortfalls = {"not set"};
    ASSERT_TRUE(repaceGreetings(text, GreetingsPace{}, why, &shortfalls)) << why;
    EXPECT_EQ(text, timeline);
    // Every part reads its second and all its letters.
    EXPECT_TRUE(shortfalls.empty()) << shortfalls.front();
}

// A part that falls short is said, with its rows and why. The timeline's
// own tracks up to the end of the first name's time (part 3, "Quarry Owls",
// rows 1280-1407), changed where each case says.
TEST(GreetingsPacing, ShortPartsAreNamedWithWhy)
{
    const std::string timeline = readFile(TIMELINE_FILE);
    std::vector<TrackText> compiled;
    std::string why;
    ASSERT_TRUE(parseTrackText(timeline, "t", compiled, why)) << why;
    GreetingsPace pace;
    pace.until = 1408;

    struct Change {
        const char* track;
        std::vector<TrackKey> keys; // replace the track's keys; empty: keep them
    };
    // The track as the timeline has it before `row`, held at `value` from
    // `row` on (a cut, for the camera).
    auto heldFrom = [&](const char* name, int row, float value) {
        Track original;
        original.name = name;
        useTimelineKeys(compiled, {&original});
        std::vector<TrackKey> keys;
        for (int32_t k = 0; k < original.keyCount; ++k)
            if (original.keys[k].row < row - 1)
                keys.push_back(original.keys[k]);
        keys.push_back({row - 1, trackValue(&original, row - 1), Hold});
        keys.push_back({row, value, Hold});
        return Change{name, keys};
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::vector<std::string> expected; // in the one shortfall of part 3
    };
    // The camera goes 60 units behind the set: nothing reads from there.
    const Case cases[] = {
        {"as it is", {}, {}},
        {"the camera away from the path for the name's time",
         {heldFrom("cam.z", 1280, 60.0f)},
         {"part 3 \"Quarry Owls\" reads for 0 rows of 46 in one go and 0 of its 10 letters in rows 1280-1407",
          ": no shot reads it on 128 rows (1280-1407)"}},
        {"the logo over the whole picture",
         {heldFrom("fade", 1280, 1.0f), heldFrom("logo.s", 1280, 40.0f)},
         {"part 3 \"Quarry Owls\" reads for 0 rows", ": the logo hides it on 128 rows (1280-1407)"}},
        {"a cut away 20 rows into the name's time",
         {heldFrom("cam.z", 1300, 60.0f)},
         {"part 3 \"Quarry Owls\" reads for ", "the cut at row 1300 ends its reading",
          "no shot reads it on 108 rows (1300-1407)"}},
    };
    for (const Case& c : cases) {
        TimelineTracks shown(compiled);
        for (const Change& change : c.changes) {
            Track* track = nullptr;
            for (Track& t : shown.tracks)
                if (t.name == change.track)
                    track = &t;
            ASSERT_NE(track, nullptr) << change.track;
            replaceTrackKeys(track, change.keys.data(), int32_t(change.keys.size()));
        }
        PacedGreetings paced = paceGreetings(shown.shown, pace);
        std::vector<std::string> part3;
        for (const std::string& line : paced.shortfalls)
            if (line.rfind("part 3 ", 0) == 0)
                part3.push_back(line);
        if (c.expected.empty()) {
            EXPECT_TRUE(part3.empty()) << c.what << ": " << part3.front();
            continue;
        }
        ASSERT_EQ(part3.size(), 1u) << c.what;
        for (const std::string& said : c.expected)
            EXPECT_NE(part3[0].find(said), std::string::npos) << c.what << ": \"" << said << "\" not in " << part3[0];
        // Printed on stderr as greetings_pace gives it.
        EXPECT_NE(formatPacingFigures(paced).find("greetings_pace: short: " + part3[0] + "\n"), std::string::npos)
            << c.what;
    }
}

TEST(GreetingsPacing, PartsByIndexOrText)
{
    struct Case {
        const char* given;
        int part; // -1: refused
        const char* why;
    };
    const Case cases[] = {
        {"0", 0, ""},
        {"10", 10, ""},
        {"Polite Thunder", 10, ""},
        {"polite thunder", 10, ""},
        {"Polite", 10, ""},
        {"ferrogull", 11, ""},
        {"25", -1, "the part to explain is one from 0 to 24"},
        {"Nobody", -1, "no part of the greetings is \"Nobody\""},
        {"M", -1, "\"M\" starts 3 parts"},
        {"", -1, "no part of the greetings is \"\""},
        {"-1", -1, "no part of the greetings is \"-1\""},
        {"99999999999", -1, "no part"},
    };
    for (const Case& c : cases) {
        int part = -7;
        std::string why;
        EXPECT_EQ(findGreetingPart(c.given, part, why), c.part >= 0) << c.given;
        if (c.part >= 0) {
            EXPECT_EQ(part, c.part) << c.given;
        } else {
            EXPECT_EQ(part, -7) << c.given;
            EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.given << ": " << why;
        }
    }
}

TEST(GreetingsPacing, KeysMarkEveryChangeOfPace)
{
    const std::string timeline = readFile(TIMELINE_FILE);
    std::vector<TrackText> tracks;
    std::string why;
    ASSERT_TRUE(parseTrackText(timeline, "t", tracks, why)) << why;
    TimelineTracks shown(tracks);
    GreetingsPace pace;
    pace.until = 1300;
    PacedGreetings paced = paceGreetings(shown.shown, pace);

    ASSERT_GE(paced.keys.size(), 2u);
    EXPECT_EQ(paced.keys.front().row, 0);
    EXPECT_EQ(paced.keys.back().row, pace.until - 1);
    EXPECT_EQ(paced.keys.back().shape, Hold);
    for (size_t k = 0; k + 1 < paced.keys.size(); ++k) {
        const TrackKey& key = paced.keys[k];
        const TrackKey& next = paced.keys[k + 1];
        ASSERT_LT(key.row, next.row) << k;
        // Values to a tenth, as the timeline writes them.
        EXPECT_FLOAT_EQ(key.value * 10.0f, std::round(key.value * 10.0f)) << k;
        // A jump holds to the row before it; a crawl goes forwards at 6
        // steps a row at most.
        if (key.shape == Hold) {
            EXPECT_EQ(next.row, key.row + 1) << k;
        } else {
            ASSERT_EQ(key.shape, Linear) << k;
            double step = (next.value - key.value) / (next.row - key.row);
            EXPECT_GE(step, 0.0) << k;
            EXPECT_LE(step, 6.0 + 1e-3) << k;
        }
    }
    // The opening and the greeting line are due before row 1300 and read.
    ASSERT_GE(paced.rowsRead.size(), 4u);
    EXPECT_GT(paced.rowsRead[0], 0);
    EXPECT_GT(paced.rowsRead[1], 0);
    EXPECT_EQ(paced.lastHead, double(paced.keys.back().value));
    EXPECT_TRUE(paced.report.empty());

    // Explaining a part leaves the plan as it is and reports its chances,
    // a line every 8 rows of its time (rows 512 to 767 for part 1, until
    // the second part is due with its own shot).
    pace.explain = 1;
    PacedGreetings explained = paceGreetings(shown.shown, pace);
    EXPECT_EQ(formatPacedGreetings(explained), formatPacedGreetings(paced));
    EXPECT_EQ(std::count(explained.report.begin(), explained.report.end(), '\n'), (768 - 512 + 7) / 8);
    EXPECT_EQ(explained.report.rfind("row 512: reads ", 0), 0u) << explained.report;
}

TEST(GreetingsPacing, PrintsKeysAndFigures)
{
    PacedGreetings paced;
    paced.keys = {{0, 0.0f, Linear}, {123, 0.0f, Hold}, {124, 3869.0f, Linear}, {4599, 77040.5f, Hold}};
    paced.rowsRead.assign(splitGreetingNames().lengths.size(), 0);
    paced.rowsRead[1] = 140;
    paced.longestRead.assign(paced.rowsRead.size(), 0);
    paced.longestRead[1] = 90;
    paced.lettersRead.assign(paced.rowsRead.size(), 0);
    paced.lettersRead[1] = 30;
    paced.pileRows = 3;
    paced.lastHead = 77040.0;
    EXPECT_EQ(formatPacedGreetings(paced), "[text]\n"
                                           "0     0.0      linear\n"
                                           "123   0.0      hold\n"
                                           "124   3869.0   linear\n"
                                           "4599  77040.5  hold\n");
    std::string figures = formatPacingFigures(paced);
    EXPECT_NE(figures.find("\ngreetings_pace: part  1 \""), std::string::npos) << figures;
    EXPECT_NE(figures.find("\" reads for 140 rows, 90 in one go, 30 of its 32 letters\n"), std::string::npos) << figures;
    EXPECT_EQ(std::count(figures.begin(), figures.end(), '\n'), long(paced.rowsRead.size()) + 1);
    const std::string last = "greetings_pace: piles on 3 rows; the head at 77040 at the last row\n";
    EXPECT_EQ(figures.substr(figures.size() - last.size()), last);
}

TEST(GreetingsPacing, RefusesWhatCannotBePaced)
{
    struct Case {
        const char* what;
        std::string text;
        GreetingsPace pace;
        const char* why;
    };
    GreetingsPace tooShort;
    tooShort.until = 64;
    GreetingsPace tooLong;
    tooLong.until = MAX_PACED_ROWS + 1;
    GreetingsPace noSuchPart;
    noSuchPart.explain = int(splitGreetingNames().lengths.size());
    const Track none[SHOW_TRACK_COUNT];
    const std::string parts = "the part to explain is one from 0 to " + std::to_string(noSuchPart.explain - 1);
    const Case cases[] = {
        {"a text that does not compile", "[text]\n0 0\n", GreetingsPace{},
         "the timeline does not compile: timeline:2: expected \"ROW VALUE SHAPE\", found 2 fields"},
        {"too few rows", "[text]\n", tooShort, "--until wants a row from 65 to 100000"},
        {"too many rows", "[text]\n", tooLong, "--until wants a row from 65 to 100000"},
        {"no such part to explain", "[text]\n", noSuchPart, parts.c_str()},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string why;
        EXPECT_FALSE(repaceGreetings(text, c.pace, why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        // The planner alone plans nothing for a pace it refuses.
        std::string refused;
        if (!checkPace(c.pace, refused)) {
            EXPECT_EQ(refused, c.why) << c.what;
            EXPECT_TRUE(paceGreetings(pacingTracks(none), c.pace).keys.empty()) << c.what;
        }
    }
}
