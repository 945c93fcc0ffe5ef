#include "timeline_checks.h"

#include "texture_ids.h"
#include "track_table.h"

#include <algorithm>
#include <cmath>

namespace {

// One key (or camera line) the show cannot show; the row is apart from the
// text so that the keys one line writes make one message.
struct Problem {
    int line;
    int32_t row;
    bool keyed;       // a key's problem: "at row R" goes into the message
    std::string head; // before the row: "\"cam.s\" 99"
    std::string what; // after it
};

std::string quoted(const char* name)
{
    return std::string("\"") + name + "\"";
}

std::string number(double value)
{
    return formatFloat(float(value));
}

bool whole(float value)
{
    return value == std::nearbyint(value);
}

// The highest value that still binds a page: the show rounds "scene" to
// the nearest page, halves to even, so 12.5 is page 12.
constexpr double LAST_PAGE_VALUE = TEXT_PAGE_COUNT + 0.5;

// A "scene" value that binds an image, or none because it is below the
// first page.
bool sceneShows(float value)
{
    return value < PAGE_SCENE || value <= float(TEXT_PAGE_COUNT) || value == EXIT_CARD_SCENE ||
           value == END_SCENE;
}

// The problem of one key's value, empty when there is none.
std::string valueProblem(const TrackRow& track, float value)
{
    const ValueSteps& steps = track.steps;
    std::string range = number(steps.minimum) + ".." + number(steps.maximum);
    if (!whole(value))
        return "is not a whole number (" + range + ": " + track.drives + ")";
    if (steps.kind == ValueKind::BitMask && (value < steps.minimum || value > steps.maximum))
        return "sets bits beyond the " + std::to_string(steps.bits) + " the show reads (" + range + ": " +
               track.drives + ")";
    if (value < steps.minimum || value > steps.maximum)
        return "is outside " + range + " (" + track.drives + ")";
    if (track.id == TrackId::Scene && !sceneShows(value))
        return "binds no image: the pages are 1.." + std::to_string(TEXT_PAGE_COUNT) + ", " +
               number(EXIT_CARD_SCENE) + " shows the exit card and " + number(END_SCENE) + " ends the show";
    return "";
}

// The problem of the segment from `key` to `next`, empty when there is
// none: a whole-number track passing through values it cannot show. Only
// the three shapes that move do; other shape bytes give 0 on their segment.
std::string segmentProblem(const TrackRow& track, const TrackKey& key, const TrackKey& next)
{
    bool moving = key.shape == Linear || key.shape == SmoothStep || key.shape == EaseIn;
    if (!moving || key.value == next.value)
        return "";
    std::string moves = "moves from " + formatFloat(key.value) + " to " + formatFloat(next.value) + " (" +
                        shapeName(key.shape) + ") until row " + std::to_string(next.row) + ", ";
    double low = std::min(key.value, next.value), high = std::max(key.value, next.value);
    if (track.id == TrackId::Scene && high > LAST_PAGE_VALUE && low < double(END_SCENE))
        return moves + "through values that bind no image; hold it";
    if (track.id == TrackId::Rgbs)
        return moves + "through values that are no colour scheme; hold it";
    return "";
}

void checkTrack(const TrackText& text, std::vector<Problem>& problems)
{
    int index = showTrackIndex(text.name);
    if (index < 0)
        return;
    const TrackRow& track = SHOW_TRACKS[index];
    if (track.steps.kind == ValueKind::Continuous)
        return;
    for (size_t k = 0; k < text.keys.size(); ++k) {
        const TrackKey& key = text.keys[k];
        // A [pages] line names a page, not the value.
        bool page = text.places[k].source == KeySource::Page && track.id == TrackId::Scene &&
                    key.value >= PAGE_SCENE && key.value < EXIT_CARD_SCENE;
        std::string head = (page ? std::string("page") : quoted(track.name)) + " " + formatFloat(key.value);
        std::string what = valueProblem(track, key.value);
        if (what.empty() && k + 1 < text.keys.size()) {
            what = segmentProblem(track, key, text.keys[k + 1]);
            head = quoted(track.name);
        }
        if (!what.empty())
            problems.push_back(Problem{text.places[k].line, key.row, true, head, what});
    }
}

void checkShot(const CameraLine& shot, std::vector<Problem>& problems)
{
    double dx = shot.target.x - shot.eye.x, dy = shot.target.y - shot.eye.y, dz = shot.target.z - shot.eye.z;
    double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    double across = std::sqrt(dx * dx + dz * dz);
    if (length < CAMERA_EYE_ON_TARGET)
        problems.push_back(Problem{shot.line, shot.row, false, "", "the camera's eye is on its target: it looks nowhere"});
    else if (across < CAMERA_STRAIGHT_UP * length && shot.roll == 0.0)
        problems.push_back(Problem{shot.line, shot.row, false, "",
                                   std::string("the camera looks straight ") + (dy > 0 ? "up" : "down") +
                                       " without a roll, so nothing says which way is up on the picture; add "
                                       "\"roll R\" before the shape"});
}

} // namespace

std::vector<std::string> showProblems(const std::vector<TrackText>& tracks, const std::vector<CameraLine>& shots,
                                      const std::string& source)
{
    std::vector<Problem> problems;
    for (const TrackText& track : tracks)
        checkTrack(track, problems);
    for (const CameraLine& shot : shots)
        checkShot(shot, problems);
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });

    std::vector<std::string> lines;
    for (size_t i = 0; i < problems.size();) {
        // The keys one line writes with one problem (a repeat's): one message.
        size_t same = i + 1;
        while (same < problems.size() && problems[same].line == problems[i].line &&
               problems[same].head == problems[i].head && problems[same].what == problems[i].what)
            ++same;
        const Problem& p = problems[i];
        std::string at = p.keyed ? p.head + " at row " + std::to_string(p.row) : "";
        if (same - i > 1)
            at += " (and " + std::to_string(same - i - 1) + " more " + (same - i > 2 ? "rows)" : "row)");
        lines.push_back(source + ":" + std::to_string(p.line) + ": " + (at.empty() ? "" : at + " ") + p.what);
        i = same;
    }
    return lines;
}

bool parseShowTimeline(const std::string& text, const std::string& source, std::vector<TrackText>& tracks,
                       std::vector<std::string>& problems, std::vector<std::string>* warnings,
                       const TrackTextOptions& options)
{
    problems.clear();
    std::vector<TrackText> parsed;
    std::vector<CameraLine> shots;
    std::string why;
    if (!parseTrackText(text, source, parsed, why, warnings, options, &shots)) {
        problems.push_back(why);
        return false;
    }
    problems = showProblems(parsed, shots, source);
    if (!problems.empty())
        return false;
    tracks = std::move(parsed);
    return true;
}

std::string firstProblem(const std::vector<std::string>& problems)
{
    if (problems.empty())
        return "";
    if (problems.size() == 1)
        return problems.front();
    return problems.front() + " (and " + std::to_string(problems.size() - 1) + " more)";
}
