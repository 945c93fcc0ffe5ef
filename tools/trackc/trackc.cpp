// trackc: compiles the text form of tracks into track files, prints track
// files as text and evaluates them at given rows.
#include "broken_pipe.h"
#include "output_files.h"
#include "outside_file.h"
#include "timeline_checks.h"
#include "track_table.h"
#include "track_text.h"
#include "tracks.h"

#include <algorithm>
#include <cmath>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* USAGE =
    "usage: trackc compile TEXT OUT.qavo            one track\n"
    "       trackc compile TEXT DIR [--base NAME] [--any-names] [--prune]\n"
    "                                               a file of [name] sections: DIR/NAME_name.qavo each\n"
    "                                               (NAME defaults to \"sync\", the show's set, whose\n"
    "                                               sections must be the show's tracks unless\n"
    "                                               --any-names); the files of show tracks the text\n"
    "                                               does not key stay as they are and are named;\n"
    "                                               --prune removes them from DIR instead\n"
    "                                               (the show's set is checked as trackc check does)\n"
    "       trackc check TEXT                       report every value of the show's timeline TEXT the\n"
    "                                               show cannot show, as FILE:LINE: what; exit 1 if any\n"
    "       trackc dump FILE.qavo                   print the keys as text\n"
    "       trackc eval FILE.qavo ROW...            print the value at each row (1024, 1024.5, 16:1, 16:2+4)\n"
    "       trackc --help                           this text\n";


bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "trackc: %s\n", message.c_str());
    return 1;
}

// A file of a show track that the text does not key.
struct UnkeyedFile {
    const char* name; // the track's
    std::string path;
};

// The files DIR/<base>_<name>.qavo of the show's tracks that the text does
// not key and that are there.
std::vector<UnkeyedFile> unkeyedTrackFiles(const std::string& dir, const std::string& base,
                                           const std::vector<TrackText>& tracks)
{
    std::vector<UnkeyedFile> files;
    for (const TrackRow& shown : SHOW_TRACKS) {
        const char* name = shown.name;
        if (findTrackKeys(tracks, name))
            continue;
        std::string path = trackFileName(dir, base, name);
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored)))
            files.push_back({name, path});
    }
    return files;
}

// Without --prune: a text that keys some tracks (an author's "[fade]" alone)
// leaves the others' files as they were, and one line names them, since
// the show goes on reading their old keys.
void reportUnkeyedTracks(const std::string& dir, const std::vector<UnkeyedFile>& files)
{
    if (files.empty())
        return;
    std::string names;
    for (const UnkeyedFile& file : files)
        names += std::string(names.empty() ? "" : ", ") + "\"" + file.name + "\"";
    std::fprintf(stderr, "trackc: kept %zu %s in \"%s\" that the text does not key (%s); the show reads their old "
                 "keys (--prune removes them)\n", files.size(), files.size() == 1 ? "track file" : "track files",
                 dir.c_str(), names.c_str());
}

// With --prune: removes them, so that the show reads no keys for those
// tracks, as the preview of the same text does. Only regular files go; a
// link (and what it leads to) stays, with a word.
void pruneUnkeyedTracks(const std::vector<UnkeyedFile>& files)
{
    for (const auto& [name, path] : files) {
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
            std::fprintf(stderr, "trackc: kept \"%s\" (not a regular file) although the text keys no \"%s\"\n",
                         path.c_str(), name);
            continue;
        }
        if (std::remove(path.c_str()) != 0)
            std::fprintf(stderr, "trackc: cannot remove \"%s\": %s\n", path.c_str(), std::strerror(errno));
        else
            std::fprintf(stderr, "trackc: removed \"%s\": the text keys no \"%s\"\n", path.c_str(), name);
    }
}

// Each line on stderr as trackc's.
void sayEach(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::fprintf(stderr, "trackc: %s\n", line.c_str());
}

bool readText(const std::string& source, std::string& text, std::string& why)
{
    std::vector<unsigned char> bytes;
    OutsideFileProblem problem;
    if (!readWholeOutsideFile(source.c_str(), MAX_TRACK_TEXT_BYTES, &bytes, &problem)) {
        why = "cannot read \"" + source + "\": " + problem.reason;
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

int compile(int argc, char** argv)
{
    if (argc < 4)
        return fail(std::string("compile needs TEXT and OUT\n") + USAGE);
    std::string source = argv[2];
    std::string out = argv[3];
    std::string base = SHOW_TRACK_BASE;
    bool anyNames = false;
    bool prune = false;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--base") == 0 && i + 1 < argc && isValidTrackName(argv[i + 1]))
            base = argv[++i];
        else if (std::strcmp(argv[i], "--any-names") == 0)
            anyNames = true;
        else if (std::strcmp(argv[i], "--prune") == 0)
            prune = true;
        else
            return fail(std::string("unexpected argument \"") + argv[i] + "\"");
    }

    std::string text, error;
    if (!readText(source, text, error))
        return fail(error);
    std::vector<TrackText> tracks;
    std::vector<std::string> warnings;
    // The show's set takes only the names the show reads: a misspelt
    // section would otherwise compile to a file nothing reads. Its values
    // are checked too: the show would draw a broken picture for them.
    bool showSet = base == SHOW_TRACK_BASE && isDirectory(out);
    TrackTextOptions options;
    options.showNamesOnly = showSet && !anyNames;
    if (showSet) {
        std::vector<std::string> problems;
        bool good = parseShowTimeline(text, source, tracks, problems, &warnings, options);
        sayEach(warnings);
        if (!good) {
            sayEach(problems);
            return 1;
        }
    } else {
        if (!parseTrackText(text, source, tracks, error, &warnings, options))
            return fail(error);
        sayEach(warnings);
    }

    bool sectioned = !tracks.empty() && !tracks.front().name.empty();
    if (!sectioned) {
        if (isDirectory(out))
            return fail("\"" + out + "\" is a directory, but \"" + source + "\" names no tracks");
        std::vector<TrackKey> keys = tracks.empty() ? std::vector<TrackKey>{} : tracks.front().keys;
        if (!writeFileAtomically(out, encodeTrackFile(keys), error))
            return fail(error);
        return 0;
    }

    if (!isDirectory(out))
        return fail("\"" + source + "\" holds named tracks, so \"" + out + "\" must be a directory");
    // All the tracks of one text, or none of them: a show never gets some
    // new tracks beside old ones.
    std::vector<OutputFile> outputs;
    for (const TrackText& track : tracks)
        outputs.push_back({out + "/" + base + "_" + track.name + ".qavo", encodeTrackFile(track.keys)});
    if (!writeFilesAllOrNone(outputs, error))
        return fail(error);
    std::vector<UnkeyedFile> unkeyed = unkeyedTrackFiles(out, base, tracks);
    if (prune)
        pruneUnkeyedTracks(unkeyed);
    else
        reportUnkeyedTracks(out, unkeyed);
    return 0;
}

int check(int argc, char** argv)
{
    if (argc != 3)
        return fail(std::string("check needs one TEXT\n") + USAGE);
    std::string text, why;
    if (!readText(argv[2], text, why))
        return fail(why);
    std::vector<TrackText> tracks;
    std::vector<std::string> problems, warnings;
    bool good = parseShowTimeline(text, argv[2], tracks, problems, &warnings);
    sayEach(warnings);
    sayEach(problems);
    return good ? 0 : 1;
}

std::string keys(int64_t count)
{
    return std::to_string(count) + (count == 1 ? " key" : " keys");
}

// Reads a track file as the show would, and says on stderr what the show
// would silently make of a damaged one.
bool loadForReading(const char* path, Track& track)
{
    TrackFileReport report;
    if (readTrackFile(path, &track, &report) != 0) {
        std::fprintf(stderr, "trackc: cannot read \"%s\": %s\n", path, report.reason.c_str());
        return false;
    }
    std::string name = std::string("\"") + path + "\"";
    auto say = [&](const std::string& what) { std::fprintf(stderr, "trackc: %s %s\n", name.c_str(), what.c_str()); };
    if (report.announced < 0 && report.inFile > 0)
        say("has a negative key count (" + std::to_string(report.announced) + "): its " + keys(report.inFile) +
            " are dropped");
    else if (report.announced < report.inFile)
        say("announces " + keys(report.announced) + " but holds " + std::to_string(report.inFile) + "; " +
            keys(report.inFile - report.announced) + " beyond the count dropped");
    else if (report.announced > report.inFile)
        say("announces " + keys(report.announced) + " but holds " + std::to_string(report.inFile) +
            " in full; " + keys(report.announced - report.inFile) + " missing");
    if (report.read < std::min<int64_t>(report.announced, report.inFile))
        say("holds more keys than a track keeps (" + std::to_string(MAX_TRACK_KEYS) + "): " +
            keys(std::min<int64_t>(report.announced, report.inFile) - report.read) + " dropped");
    if (report.sorted)
        say("has rows out of order or repeated: sorted, " + std::to_string(report.kept) + " of " +
            keys(report.read) + " kept");
    int notFinite = 0;
    int32_t firstRow = 0;
    for (int32_t k = 0; k < track.keyCount; ++k) {
        if (!std::isfinite(track.keys[k].value) && notFinite++ == 0)
            firstRow = track.keys[k].row;
    }
    if (notFinite > 0)
        say("has " + std::to_string(notFinite) + (notFinite == 1 ? " value" : " values") +
            " that are not finite (the first at row " + std::to_string(firstRow) +
            "); trackc compile refuses such values");
    return true;
}

int dump(int argc, char** argv)
{
    if (argc != 3)
        return fail(std::string("dump needs one FILE\n") + USAGE);
    Track track;
    if (!loadForReading(argv[2], track))
        return 1;
    std::fputs(formatTrackText(track).c_str(), stdout);
    return 0;
}

int eval(int argc, char** argv)
{
    if (argc < 4)
        return fail(std::string("eval needs FILE and at least one ROW\n") + USAGE);
    std::vector<double> rows;
    for (int i = 3; i < argc; ++i) {
        double row = 0.0;
        if (!parseRowArgument(argv[i], row))
            return fail(std::string("row \"") + argv[i] + "\" is not a row (ROW, ROW.FRACTION or BAR:BEAT)");
        rows.push_back(row);
    }
    Track track;
    if (!loadForReading(argv[2], track))
        return 1;
    for (double row : rows)
        std::printf("%.9g\n", double(trackValue(&track, row)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ignoreBrokenPipe();
    // Ctrl+C, SIGTERM and SIGHUP remove a temporary file being written.
    catchSignalsForOutputs();
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "compile")
        return compile(argc, argv);
    if (command == "check")
        return check(argc, argv);
    if (command == "dump")
        return dump(argc, argv);
    if (command == "eval")
        return eval(argc, argv);
    if (command == "help" || command == "--help" || command == "-h") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    return fail(command.empty() ? std::string("no command\n") + USAGE
                                : "unknown command \"" + command + "\"\n" + USAGE);
}
