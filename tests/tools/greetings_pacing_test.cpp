// Re-pacing the greetings inside a timeline text, as the preview does on a
// reload or a key: [text] gets the keys the pacing gives for the text's own
// camera and logo tracks, and nothing else of the text changes.
#include "greetings_pacing.h"
#include "timeline_edit.h"
#include "track_names.h"
#include "track_text.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(GreetingsPacing, RepacingRewritesOnlyTheTextKeys)
{
    const std::string timeline = readFile(TIMELINE_FILE);
    GreetingsPace pace;
    pace.slow = 5.0; // not the timeline's pace, so the keys change

    std::string text = timeline;
    std::string why;
    ASSERT_TRUE(repaceGreetings(text, pace, why)) << why;
    EXPECT_EQ(otherLines(text), otherLines(timeline));

    // The keys are the pacing's for the timeline's own tracks, then the
    // hand-written ones after --until.
    std::vector<TrackText> tracks;
    ASSERT_TRUE(parseTrackText(timeline, "t", tracks, why)) << why;
    Track shown[10];
    const char* names[10] = {"cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz", "logo.x", "logo.y", "logo.s",
                             "fade"};
    GreetingsTracks greetings;
    for (int i = 0; i < 10; ++i) {
        shown[i].name = names[i];
        useTimelineKeys(tracks, {&shown[i]});
        (i < 6 ? greetings.camera[i] : greetings.logo[i - 6]) = &shown[i];
    }
    std::vector<TrackKey> expected = paceGreetings(greetings, pace).keys;
    for (const TrackKey& key : *findTrackKeys(tracks, "text")) {
        if (key.row > pace.until)
            expected.push_back(key);
    }
    std::vector<TimelineKey> keys;
    ASSERT_TRUE(timelineKeys(text, "text", keys, why)) << why;
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        EXPECT_EQ(keys[k].row, expected[k].row) << k;
        EXPECT_EQ(keys[k].value, expected[k].value) << k;
        EXPECT_EQ(keys[k].shape, expected[k].shape) << k;
    }

    // Once paced, pacing again changes nothing.
    std::string again = text;
    ASSERT_TRUE(repaceGreetings(again, pace, why)) << why;
    EXPECT_EQ(again, text);
}

TEST(GreetingsPacing, RefusesWhatCannotBePaced)
{
    struct Case {
        const char* what;
        std::string text;
        GreetingsPace pace;
        const char* why;
    };
    GreetingsPace slowTooHigh;
    slowTooHigh.slow = 100.0;
    GreetingsPace startLate;
    startLate.start = 5000;
    const Case cases[] = {
        {"a text that does not compile", "[text]\n0 0\n", GreetingsPace{},
         "the timeline does not compile: timeline:2: expected \"ROW VALUE SHAPE\", found 2 fields"},
        {"a target the slow pace passes", "[text]\n", slowTooHigh, "the target is below what the slow pace alone reaches"},
        {"a start after the end", "[text]\n", startLate,
         "the pace wants --slow above 0, --dwell from 0 and 0 <= --start < the row of --until"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string why;
        EXPECT_FALSE(repaceGreetings(text, c.pace, why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
}
