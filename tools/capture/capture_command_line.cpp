#include "capture_command_line.h"

#include "capture_plan.h"
#include "contact_sheet.h"

#include <cstdio>
#include <cstring>

const char* const CAPTURE_USAGE =
    "usage: capture video OUT.mp4 [--size WxH] [--fps N] [--from ROW] [--to ROW] [--verbose]\n"
    "       capture frames DIR [--size WxH] [--fps N] [--from ROW] [--to ROW]\n"
    "       capture stills DIR ROW... [--size WxH]\n"
    "       capture sheet OUT.png [--size WxH]\n"
    "       capture --help\n"
    "  every command: [--timeline FILE] takes the tracks from the timeline text FILE\n"
    "  (compiled in memory) instead of res/\n"
    "  a ROW is rows (1024, 1024.5) or the timeline's BAR:BEAT (16:1, 16:2+4); a still of\n"
    "  BAR:BEAT is named by its row (row_1024.png)\n";

namespace {

CommandLine refuse(std::string& why, const std::string& message)
{
    why = message;
    return CommandLine::Refused;
}

// Everything after the command's first argument.
CommandLine parseOptions(int argc, const char* const* argv, int start, Options* o, std::string& why)
{
    bool sizeOnly = o->command == Command::Stills || o->command == Command::Sheet;
    for (int i = start; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--size") {
            if (!parseSize(value, &o->width, &o->height))
                return refuse(why, "--size wants WxH, two whole numbers from 1 to 16384 with at most 7680 x 4320 "
                                   "pixels in all, not \"" + std::string(value ? value : "") + "\"");
            ++i;
        } else if (arg == "--fps" && !sizeOnly) {
            if (!parseInt(value, 1, MAX_FPS, &o->fps))
                return refuse(why, "--fps wants a whole number from 1 to " + std::to_string(MAX_FPS) + ", not \"" +
                                   std::string(value ? value : "") + "\"");
            ++i;
        } else if ((arg == "--from" || arg == "--to") && !sizeOnly) {
            Row row = 0.0;
            if (!parseRow(value, &row))
                return refuse(why, arg + " wants a row from 0 to 1000000 (rows or BAR:BEAT), not \"" +
                                   std::string(value ? value : "") + "\"");
            (arg == "--from" ? o->from : o->to) = row;
            o->toGiven = o->toGiven || arg == "--to";
            ++i;
        } else if (arg == "--timeline") {
            if (!value)
                return refuse(why, "--timeline wants a file");
            o->timeline = value;
            ++i;
        } else if (arg == "--verbose" && o->command == Command::Video) {
            o->verbose = true;
        } else if (o->command == Command::Stills && arg.rfind("--", 0) != 0) {
            Row row = 0.0;
            if (!parseRow(argv[i], &row))
                return refuse(why, "row \"" + arg + "\" is not a row from 0 to 1000000 (rows or BAR:BEAT)");
            o->rows.push_back(row);
            o->rowTexts.push_back(stillName(arg, row));
        } else {
            return refuse(why, "unknown option \"" + arg + "\"");
        }
    }
    if (o->command == Command::Stills && o->rows.empty())
        return refuse(why, "stills wants at least one row");
    if (!(o->from < o->to))
        return refuse(why, "--from must lie before --to");
    // Cells keep the frame's shape, so a tall narrow frame makes a sheet
    // far larger than any still.
    if (o->command == Command::Sheet && sheetPixels(o->width, o->height) > MAX_CAPTURE_PIXELS)
        return refuse(why, "a sheet of frames " + std::to_string(o->width) + "x" + std::to_string(o->height) +
                               " would pass " + std::to_string(MAX_CAPTURE_PIXELS) +
                               " pixels; --size may be at most about four times as tall as it is wide");
    if (o->command == Command::Video && (o->width % 2 != 0 || o->height % 2 != 0))
        return refuse(why, "a video's --size must be even in both directions (H.264 in yuv420p)");
    return CommandLine::Run;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, Options& o, std::string& why)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return CommandLine::Help;
    if (argc < 3)
        return refuse(why, "expected a command and its target");
    std::string command = argv[1];
    if (command == "video")
        o.command = Command::Video;
    else if (command == "frames")
        o.command = Command::Frames;
    else if (command == "stills")
        o.command = Command::Stills;
    else if (command == "sheet")
        o.command = Command::Sheet;
    else
        return refuse(why, "unknown command \"" + command + "\"");
    o.target = argv[2];
    return parseOptions(argc, argv, 3, &o, why);
}

std::string stillName(const std::string& given, Row row)
{
    if (given.find(':') == std::string::npos)
        return given;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", row);
    return text;
}
