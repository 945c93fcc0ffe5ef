// trackc: compiles the text form of tracks into track files, prints track
// files as text and evaluates them at given rows.
#include "track_text.h"
#include "tracks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* USAGE =
    "usage: trackc compile TEXT OUT.qavo            one track\n"
    "       trackc compile TEXT DIR [--base NAME]   a file of [name] sections: DIR/NAME_name.qavo each\n"
    "                                               (NAME defaults to \"sync\")\n"
    "       trackc dump FILE.qavo                   print the keys as text\n"
    "       trackc eval FILE.qavo ROW...            print the value at each row\n";

bool readWholeFile(const char* path, std::string& text)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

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

int compile(int argc, char** argv)
{
    if (argc < 4)
        return fail(std::string("compile needs TEXT and OUT\n") + USAGE);
    std::string source = argv[2];
    std::string out = argv[3];
    std::string base = "sync";
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--base") == 0 && i + 1 < argc && isValidTrackName(argv[i + 1]))
            base = argv[++i];
        else
            return fail(std::string("unexpected argument \"") + argv[i] + "\"");
    }

    std::string text;
    if (!readWholeFile(source.c_str(), text))
        return fail("cannot read \"" + source + "\": " + std::strerror(errno));
    std::vector<TrackText> tracks;
    std::string error;
    if (!parseTrackText(text, source, tracks, error))
        return fail(error);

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
    for (const TrackText& track : tracks) {
        std::string path = out + "/" + base + "_" + track.name + ".qavo";
        if (!writeFileAtomically(path, encodeTrackFile(track.keys), error))
            return fail(error);
    }
    return 0;
}

bool loadForReading(const char* path, Track& track)
{
    if (loadTrackFile(path, &track) != 0) {
        std::fprintf(stderr, "trackc: cannot open \"%s\": %s\n", path, std::strerror(errno));
        return false;
    }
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
        char* end = nullptr;
        double row = std::strtod(argv[i], &end);
        if (end == argv[i] || *end != '\0')
            return fail(std::string("row \"") + argv[i] + "\" is not a number");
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
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "compile")
        return compile(argc, argv);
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
