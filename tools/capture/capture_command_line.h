// The capture's command line: the four commands, their targets and options,
// read into one record and checked before anything is drawn. No OpenGL, no
// files touched; capture.cpp acts on the result.
//
//     capture video OUT.mp4 [--size WxH] [--fps N] [--from ROW] [--to ROW] [--verbose]
//     capture frames DIR [--size WxH] [--fps N] [--from ROW] [--to ROW]
//     capture stills DIR ROW... [--size WxH]
//     capture sheet OUT.png [--size WxH]
//     every command: [--timeline FILE]
#pragma once

#include "row_grid.h"

#include <limits>
#include <string>
#include <vector>

enum class Command { Video, Frames, Stills, Sheet };

constexpr int DEFAULT_WIDTH = 1920;
constexpr int DEFAULT_HEIGHT = 1080;
constexpr int DEFAULT_FPS = 60;
constexpr int MAX_FPS = 240;

struct Options {
    Command command;
    std::string target; // OUT.mp4, DIR or OUT.png
    std::vector<std::string> rowTexts; // each still's name part (stillName)
    std::vector<Row> rows;
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    int fps = DEFAULT_FPS;
    Row from = 0.0;
    Row to = std::numeric_limits<double>::infinity();
    bool toGiven = false;
    bool verbose = false;
    std::string timeline; // the tracks' text; empty: res/
};

// What --help prints.
extern const char* const CAPTURE_USAGE;

enum class CommandLine {
    Run,     // `options` holds what to do
    Help,    // print CAPTURE_USAGE, exit 0
    Refused, // `why` says what is wrong; exit 2
};

// Reads argv[1..argc-1]. On Refused, `why` is one sentence without the
// program's name; `options` may be half filled.
CommandLine parseCommandLine(int argc, const char* const* argv, Options& options, std::string& why);

// The name part of a still's file: the row as given, or for BAR:BEAT the
// row it names (no ':' in a file name, which Windows refuses).
std::string stillName(const std::string& given, Row row);
