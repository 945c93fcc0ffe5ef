// greetings_pace: places the greetings ("text") for the camera (see
// greetings_pacing.h) with the camera, logo, panel and scene tracks of a
// res/ folder or of a timeline text. It prints the [text] section, or with
// --write rewrites the [text] section of the timeline in place: the keys
// before the --until row are replaced, later keys written by hand and every
// comment stay. On stderr: the rows each part read and the rows with piles.
#include "broken_pipe.h"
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
    "usage: greetings_pace RES_DIR [--until ROW] [--why PART]\n"
    "                                        print the [text] section planned for the tracks in RES_DIR\n"
    "       greetings_pace --timeline FILE [--until ROW] [--why PART]\n"
    "                                        the same with the tracks of the timeline text FILE\n"
    "       greetings_pace --timeline FILE --write [--until ROW] [--why PART]\n"
    "                                        rewrite FILE's [text] section in place (keys from the\n"
    "                                        --until row on and every comment stay)\n"
    "       greetings_pace --help\n"
    "  --until ROW  plan the text from row 0 to ROW - 1 (default 4600)\n"
    "  --why PART   also print, every 8 rows of that part's time, the most rows it could read from\n"
    "               there (GREETINGS_WHY=PART in the environment does the same)\n"
    "  On stderr: the rows each part reads and the rows where letters pile.\n";

Track tracks[PACING_TRACK_COUNT];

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
    ignoreBrokenPipe();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    GreetingsPace pace;
    if (const char* why = std::getenv("GREETINGS_WHY")) {
        if (!parseWhole(why, pace.explain))
            return usageError(std::string("GREETINGS_WHY wants a part, not \"") + why + "\"");
    }
    std::string res, timelinePath;
    bool write = false;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--until") == 0 && hasValue) {
            if (!parseWhole(argv[++i], pace.until))
                return usageError(std::string("--until wants a row, not \"") + argv[i] + "\"");
        } else if (std::strcmp(argv[i], "--why") == 0 && hasValue) {
            if (!parseWhole(argv[++i], pace.explain))
                return usageError(std::string("--why wants a part, not \"") + argv[i] + "\"");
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
        for (int i = 0; i < PACING_TRACK_COUNT; ++i) {
            tracks[i].name = PACING_TRACK_NAMES[i];
            useTimelineKeys(timeline, {&tracks[i]});
        }
    } else {
        for (int i = 0; i < PACING_TRACK_COUNT; ++i) {
            std::string path = trackFileName(res, SHOW_TRACK_BASE, PACING_TRACK_NAMES[i]);
            if (loadTrackFile(path.c_str(), &tracks[i]) != 0)
                return fail("cannot read \"" + path + "\"");
        }
    }
    PacedGreetings paced = paceGreetings(pacingTracks(tracks), pace);
    std::fputs(paced.report.c_str(), stderr);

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
    std::fputs(formatPacingFigures(paced).c_str(), stderr);
    return 0;
}
