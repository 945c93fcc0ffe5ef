// greetings_pace: places the greetings ("text") for the camera (see
// greetings_pacing.h) with the camera, logo, panel and scene tracks of a
// res/ folder or of a timeline text. It prints the [text] section, or with
// --write rewrites the [text] section of the timeline in place: the keys
// before the --until row are replaced, later keys written by hand and every
// comment stay. On stderr: the rows each part read and the rows with piles,
// and for each part short of a second or of its letters a line saying why;
// then the exit is 3.
#include "broken_pipe.h"
#include "greetings_pacing.h"
#include "output_files.h"
#include "outside_file.h"
#include "timeline_edit.h"
#include "track_table.h"
#include "track_text.h"
#include "tracks.h"

#include <cmath>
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
    "  --until ROW  plan the text from row 0 to ROW - 1 (default 4600); ROW or BAR:BEAT (72:1)\n"
    "  --why PART   also print, every 8 rows of that part's time, the most rows it could read from\n"
    "               there and what stops it; PART is an index or the part's text, or the start of\n"
    "               it (\"Polite Thunder\", \"polite\"); GREETINGS_WHY=PART in the environment does the same\n"
    "  On stderr: the rows each part reads, the rows where letters pile, and a line \"short: ...\" for\n"
    "  each part that reads for fewer than 46 rows or not all its letters, with why.\n"
    "  Exit: 0, 3 when a part falls short (the plan is printed or written all the same), 2 for the\n"
    "  command line, 1 for anything else.\n";

Track tracks[SHOW_TRACK_COUNT];

// Exit status 2 marks a wrong command line or environment value and repeats the usage; fail's
// status 1 marks files that could not be read, edited or written.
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

// --until: a whole row, or the timeline's BAR:BEAT.
bool parseUntil(const char* text, int& until)
{
    double row = 0.0;
    if (!parseRowArgument(text, row) || row != std::floor(row) || row < 0.0 || row > double(1 << 30))
        return false;
    until = int(row);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    ignoreBrokenPipe();
    // Ctrl+C, SIGTERM and SIGHUP remove a temporary file being written.
    catchSignalsForOutputs();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    GreetingsPace pace;
    std::string why;
    if (const char* part = std::getenv("GREETINGS_WHY")) {
        if (!findGreetingPart(part, pace.explain, why))
            return usageError("GREETINGS_WHY: " + why);
    }
    std::string res, timelinePath;
    bool write = false;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--until") == 0 && hasValue) {
            if (!parseUntil(argv[++i], pace.until))
                return usageError(std::string("--until wants a whole row (ROW or BAR:BEAT), not \"") + argv[i] + "\"");
        } else if (std::strcmp(argv[i], "--why") == 0 && hasValue) {
            if (!findGreetingPart(argv[++i], pace.explain, why))
                return usageError("--why: " + why);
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
    if (!checkPace(pace, why))
        return usageError(why);

    // With --write the plan is made from the very text that is written into
    // (read once: a save between two reads would otherwise be paced from
    // the old text and written over the new one).
    TimelineHistory history;
    if (write && !openTimelineHistory(history, timelinePath, why))
        return fail(why);
    if (!timelinePath.empty()) {
        std::vector<TrackText> timeline;
        std::string error;
        TrackTextOptions options;
        options.showNamesOnly = true;
        bool read = write ? parseTrackText(history.text, timelinePath, timeline, error, nullptr, options)
                          : readTimelineFile(timelinePath, timeline, error);
        if (!read)
            return fail(error);
        for (TrackId id : GREETINGS_READS) {
            tracks[int(id)].name = trackName(id);
            useTimelineKeys(timeline, {&tracks[int(id)]});
        }
    } else {
        for (TrackId id : GREETINGS_READS) {
            std::string path = trackFileName(res, SHOW_TRACK_BASE, trackName(id));
            if (loadTrackFile(path.c_str(), &tracks[int(id)]) != 0)
                return fail("cannot read \"" + path + "\"");
        }
    }
    PacedGreetings paced = paceGreetings(pacingTracks(tracks), pace);
    std::fputs(paced.report.c_str(), stderr);

    if (write) {
        std::string text = history.text;
        if (!writePacedGreetings(text, paced, pace, why) || !writeTimeline(history, text, why))
            return fail(why);
        // An editor that found the file just as it was replaced may write
        // into the old one a moment later: that save is kept, not dropped.
        if (!settleTimeline(history, Settle::AllWhenDue, why))
            return fail(why);
        std::fprintf(stderr, "greetings_pace: [text] of \"%s\" %s\n", timelinePath.c_str(),
                     history.undos.empty() ? "was already paced so" : "rewritten");
    } else {
        std::fputs(formatPacedGreetings(paced).c_str(), stdout);
    }
    std::fputs(formatPacingFigures(paced).c_str(), stderr);
    // A part lost is never silent: the plan is printed (or written) all
    // the same, and the exit says it.
    return paced.shortfalls.empty() ? 0 : 3;
}
