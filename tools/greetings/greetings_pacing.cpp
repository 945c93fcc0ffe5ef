#include "greetings_pacing.h"

#include "timeline_edit.h"
#include "track_names.h"
#include "track_text.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* TEXT_TRACK = "text";

struct Walk {
    double slow, fast, dwell;
    int start;
};

// One pace per row from row 0 to `end`; returns where the head gets to.
double walk(const Walk& pace, int end, const GreetingsTracks& shown, const GreetingNames& names,
            std::vector<double>* speeds)
{
    std::vector<int> crawled(names.lengths.size(), 0);
    double text = 0.0;
    for (int row = 0; row < end; ++row) {
        if (row < pace.start) {
            if (speeds)
                speeds->push_back(0.0);
            continue;
        }
        GreetingsReading reading = readGreetingsAt(shown, row, text, names);
        bool crawl = reading.reads() && reading.name >= 0 &&
                     crawled[size_t(reading.name)] < pace.dwell * names.lengths[size_t(reading.name)];
        if (crawl)
            ++crawled[size_t(reading.name)];
        double speed = crawl ? pace.slow : pace.fast;
        if (speeds)
            speeds->push_back(speed);
        text += speed;
    }
    return text;
}

// `value` as the timeline writes it, to `decimals` places.
float rounded(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::strtof(text, nullptr);
}

} // namespace

bool checkPace(const GreetingsPace& pace, std::string& why)
{
    if (!(pace.slow > 0) || !(pace.dwell >= 0) || pace.until <= 0 || pace.start < 0 || pace.start >= pace.until) {
        why = "the pace wants --slow above 0, --dwell from 0 and 0 <= --start < the row of --until";
        return false;
    }
    if (!(pace.target > pace.slow * pace.until)) {
        why = "the target is below what the slow pace alone reaches";
        return false;
    }
    return true;
}

PacedGreetings paceGreetings(const GreetingsTracks& tracks, const GreetingsPace& pace)
{
    GreetingNames names = splitGreetingNames();
    Walk tried{pace.slow, 0.0, pace.dwell, pace.start};
    // The faster pace by bisection: the head's end value grows with it.
    auto reaches = [&](double fast) {
        tried.fast = fast;
        return walk(tried, pace.until, tracks, names, nullptr) >= pace.target;
    };
    double low = pace.slow, high = pace.target / (pace.until - pace.start);
    while (!reaches(high))
        high *= 2.0;
    for (int i = 0; i < 40; ++i) {
        double middle = (low + high) / 2.0;
        if (reaches(middle))
            high = middle;
        else
            low = middle;
    }
    PacedGreetings paced;
    paced.fast = high;
    tried.fast = high;
    std::vector<double> speeds;
    walk(tried, pace.until, tracks, names, &speeds);

    // A key wherever the pace changes; the last lands on the target.
    paced.keys.push_back({0, 0.0f, Linear});
    double text = 0.0;
    for (int row = 1; row < pace.until; ++row) {
        text += speeds[size_t(row - 1)];
        if (speeds[size_t(row)] != speeds[size_t(row - 1)])
            paced.keys.push_back({row, rounded(text, 1), Linear});
    }
    paced.keys.push_back({pace.until, rounded(pace.target, 0), Linear});
    for (double s : speeds)
        paced.crawlRows += s == pace.slow;
    return paced;
}

std::string formatPacedGreetings(const PacedGreetings& paced)
{
    std::string out = "[text]\n";
    char line[64];
    for (size_t k = 0; k < paced.keys.size(); ++k) {
        const TrackKey& key = paced.keys[k];
        // The first key and the target as whole numbers, the rest to a tenth.
        bool whole = k == 0 || k + 1 == paced.keys.size();
        std::snprintf(line, sizeof line, "%-6d%-8.*f%s\n", key.row, whole ? 0 : 1, double(key.value),
                       shapeName(key.shape).c_str());
        out += line;
    }
    return out;
}

bool writePacedGreetings(std::string& text, const PacedGreetings& paced, const GreetingsPace& pace,
                         std::string& why)
{
    std::string edited = text;
    std::vector<TimelineKey> old;
    if (!timelineKeys(edited, TEXT_TRACK, old, why))
        return false;
    // Old paced keys on rows the new pacing has no key on go first, so that
    // the new keys never meet one out of order.
    for (const TimelineKey& key : old) {
        if (key.row > pace.until)
            continue;
        bool kept = false;
        for (const TrackKey& k : paced.keys)
            kept = kept || k.row == key.row;
        if (!kept && !deleteKey(edited, TEXT_TRACK, key.row, why))
            return false;
    }
    for (const TrackKey& key : paced.keys) {
        if (!setKey(edited, TEXT_TRACK, key.row, key.value, KeyShape(key.shape), why))
            return false;
    }
    text = std::move(edited);
    return true;
}

bool repaceGreetings(std::string& text, const GreetingsPace& pace, std::string& why)
{
    if (!checkPace(pace, why))
        return false;
    std::vector<TrackText> compiled;
    std::string error;
    if (!parseTrackText(text, "timeline", compiled, error)) {
        why = "the timeline does not compile: " + error;
        return false;
    }
    const char* const names[10] = {CAMERA_TRACK_NAMES[0], CAMERA_TRACK_NAMES[1], CAMERA_TRACK_NAMES[2],
                                   CAMERA_TRACK_NAMES[3], CAMERA_TRACK_NAMES[4], CAMERA_TRACK_NAMES[5],
                                   "logo.x", "logo.y", "logo.s", "fade"};
    Track tracks[10];
    GreetingsTracks shown;
    for (int i = 0; i < 10; ++i) {
        tracks[i].name = names[i];
        useTimelineKeys(compiled, {&tracks[i]});
        (i < 6 ? shown.camera[i] : shown.logo[i - 6]) = &tracks[i];
    }
    return writePacedGreetings(text, paceGreetings(shown, pace), pace, why);
}
