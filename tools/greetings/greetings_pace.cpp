// greetings_pace: paces the greetings ("text") to the camera (see
// greetings_pacing.h) with the camera and logo tracks of a res/ folder or of
// a timeline text. It prints the [text] section, or with --write rewrites
// the [text] section of the timeline in place: the paced keys up to the
// --until row are replaced, later keys written by hand and every comment
// stay.
#include "greetings_pacing.h"
#include "output_files.h"
#include "outside_file.h"
#include "timeline_edit.h"
#include "track_names.h"
#include "track_text.h"
#include "tracks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* USAGE =
    "usage: greetings_pace RES_DIR [PACE]              print the [text] section paced to the tracks in RES_DIR\n"
    "       greetings_pace --timeline FILE [PACE]      the same with the tracks of the timeline text FILE\n"
    "       greetings_pace --timeline FILE --write [PACE]\n"
    "                                                  rewrite FILE's [text] section in place (keys after\n"
    "                                                  the --until row and every comment stay)\n"
    "       greetings_pace --help\n"
    "  PACE: [--slow STEPS] [--dwell ROWS] [--start ROW] [--until ROW VALUE]\n"
    "  defaults: --slow 6 steps a row, --dwell 6 rows a letter, --start 48, --until 4352 77600\n";

// The six camera tracks, then the logo's, in GreetingsTracks' order.
const char* const TRACK_NAMES[10] = {CAMERA_TRACK_NAMES[0], CAMERA_TRACK_NAMES[1], CAMERA_TRACK_NAMES[2],
                                     CAMERA_TRACK_NAMES[3], CAMERA_TRACK_NAMES[4], CAMERA_TRACK_NAMES[5],
                                     "logo.x", "logo.y", "logo.s", "fade"};
Track tracks[10];

int usageError(const std::string& message)
{
    std::fprintf(stderr, "greetings_pace: %s\n%s", message.c_str(), USAGE);
    return 2;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "greetings_pace: %s\n", message.c_str());
    return 1;
}

bool parseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

bool parseWhole(const char* text, int& value)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > (1L << 30))
        return false;
    value = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    GreetingsPace pace;
    std::string res, timelinePath;
    bool write = false;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--slow") == 0 && hasValue) {
            if (!parseNumber(argv[++i], pace.slow))
                return usageError(std::string("--slow wants a number, not \"") + argv[i] + "\"");
        } else if (std::strcmp(argv[i], "--dwell") == 0 && hasValue) {
            if (!parseNumber(argv[++i], pace.dwell))
                return usageError(std::string("--dwell wants a number, not \"") + argv[i] + "\"");
        } else if (std::strcmp(argv[i], "--start") == 0 && hasValue) {
            if (!parseWhole(argv[++i], pace.start))
                return usageError(std::string("--start wants a row, not \"") + argv[i] + "\"");
        } else if (std::strcmp(argv[i], "--until") == 0 && i + 2 < argc) {
            if (!parseWhole(argv[i + 1], pace.until) || !parseNumber(argv[i + 2], pace.target))
                return usageError(std::string("--until wants a row and a value, not \"") + argv[i + 1] + " " +
                                  argv[i + 2] + "\"");
            i += 2;
        } else if (std::strcmp(argv[i], "--timeline") == 0 && hasValue) {
            timelinePath = argv[++i];
        } else if (std::strcmp(argv[i], "--write") == 0) {
            write = true;
        } else if (argv[i][0] != '-' && res.empty()) {
            res = argv[i];
        } else {
            return usageError(std::string("unexpected argument \"") + argv[i] + "\"");
        }
    }
    if (res.empty() == timelinePath.empty())
        return usageError("give either RES_DIR or --timeline FILE");
    if (write && timelinePath.empty())
        return usageError("--write rewrites a timeline text: give --timeline FILE");
    std::string why;
    if (!checkPace(pace, why))
        return usageError(why);

    if (!timelinePath.empty()) {
        std::vector<TrackText> timeline;
        std::string error;
        if (!readTimelineFile(timelinePath, timeline, error))
            return fail(error);
        for (int i = 0; i < 10; ++i) {
            tracks[i].name = TRACK_NAMES[i];
            useTimelineKeys(timeline, {&tracks[i]});
        }
    } else {
        for (int i = 0; i < 10; ++i) {
            std::string path = trackFileName(res, SHOW_TRACK_BASE, TRACK_NAMES[i]);
            if (loadTrackFile(path.c_str(), &tracks[i]) != 0)
                return fail("cannot read \"" + path + "\"");
        }
    }
    GreetingsTracks shown;
    for (int i = 0; i < 6; ++i)
        shown.camera[i] = &tracks[i];
    for (int i = 0; i < 4; ++i)
        shown.logo[i] = &tracks[6 + i];
    PacedGreetings paced = paceGreetings(shown, pace);

    if (write) {
        TimelineHistory history;
        if (!openTimelineHistory(history, timelinePath, why))
            return fail(why);
        std::string text = history.text;
        if (!writePacedGreetings(text, paced, pace, why) || !writeTimeline(history, text, why))
            return fail(why);
        std::fprintf(stderr, "greetings_pace: [text] of \"%s\" %s\n", timelinePath.c_str(),
                     history.undos.empty() ? "was already paced so" : "rewritten");
    } else {
        std::fputs(formatPacedGreetings(paced).c_str(), stdout);
    }
    std::fprintf(stderr, "greetings_pace: %.2f steps a row, %.0f while a name reads (%d rows)\n", paced.fast,
                 pace.slow, paced.crawlRows);
    return 0;
}
