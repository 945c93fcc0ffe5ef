// The preview's writer against an editor that saves all the time: no save
// of the author may ever be lost.
//
//     timeline_race [--seconds S] [--dir DIR]
//
// A child process plays the editor: it saves the timeline again and again,
// by turns writing a new file and renaming it over the timeline, and in
// place (truncate, a pause, then the text), each save carrying its number
// in a comment. The parent plays the preview: it edits a key and writes
// through writeTimeline as fast as it can, taking the editor's text
// (rereadTimeline) whenever the file changed. Before each save the editor
// looks at the file: it must hold the number of its last save (the file as
// saved, or the preview's edit of it), or that save must be kept beside the
// file (looked for again at the end: a save that lands in a file the writer
// displaced is kept only when the writer looks at that file again). A save
// replaced by an edit made from an older text is a lost save.
//
// Prints the figures; exits 1 when a save was lost. The suite runs it for a
// second; by hand, for as long as you like.
#include "timeline_edit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string textOfSave(long number)
{
    std::string text = "# save " + std::to_string(number) + "\n[fade]\n0 1 hold\n";
    // Some body, so that a write takes a moment.
    for (int i = 1; i < 200; ++i)
        text += std::to_string(i * 8) + " " + std::to_string(i % 7) + " linear # line " + std::to_string(i) + "\n";
    return text;
}

// The number in "# save N" at the start of a text; -1 when there is none.
long saveNumberOf(const std::string& text)
{
    if (text.compare(0, 7, "# save ") != 0)
        return -1;
    return std::strtol(text.c_str() + 7, nullptr, 10);
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

// A save kept beside the timeline holding `number`.
bool keptBeside(const fs::path& timeline, long number)
{
    for (const auto& entry : fs::directory_iterator(timeline.parent_path())) {
        std::string name = entry.path().filename().string();
        if (name.rfind(timeline.filename().string() + ".saved-", 0) == 0 && saveNumberOf(readAll(entry.path())) == number)
            return true;
    }
    return false;
}

// What the editor reports: its saves, and up to MAX_SUSPECTS saves it did
// not find before its next one (kept beside the file only a moment later,
// when the writer looks at the file it displaced again; decided at the end).
constexpr int MAX_SUSPECTS = 1000;

struct EditorFigures {
    long saves = 0;
    long suspects = 0;
    long suspect[MAX_SUSPECTS];
    long foundInstead[MAX_SUSPECTS];
};

// The editor: saves until `until`, checking before each save that the last
// one is still there. Writes its figures to `report`.
void runEditor(const fs::path& timeline, std::chrono::steady_clock::time_point until, int report)
{
    EditorFigures figures;
    long last = 0;
    std::string temporary = timeline.string() + ".editor-new";
    while (std::chrono::steady_clock::now() < until) {
        // While the writer puts a save back, the file holds its edit for a
        // moment: a loss is what stays (only the editor changes the number).
        long found = saveNumberOf(readAll(timeline));
        for (int look = 0; look < 200 && found != last; ++look) {
            usleep(1000);
            found = saveNumberOf(readAll(timeline));
        }
        if (found != last && !keptBeside(timeline, last) && figures.suspects < MAX_SUSPECTS) {
            figures.suspect[figures.suspects] = last;
            figures.foundInstead[figures.suspects++] = found;
        }
        long number = last + 1;
        std::string text = textOfSave(number);
        if (number % 2 == 0) {
            int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            bool ok = fd >= 0 && writeAll(fd, text);
            if (fd >= 0)
                close(fd);
            if (!ok || rename(temporary.c_str(), timeline.c_str()) != 0)
                _exit(3);
        } else {
            int fd = open(timeline.c_str(), O_WRONLY | O_TRUNC);
            if (fd < 0)
                _exit(3);
            // The gap in which a reader sees an empty file.
            usleep(200);
            bool ok = writeAll(fd, text);
            close(fd);
            if (!ok)
                _exit(3);
        }
        last = number;
        figures.saves++;
        // Saves at all sorts of moments against the writer's.
        usleep(useconds_t(number * 7919 % 1500));
    }
    ssize_t ignored = write(report, &figures, sizeof figures);
    (void)ignored;
    _exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 1.0;
    fs::path dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else {
            std::fprintf(stderr, "usage: timeline_race [--seconds S] [--dir DIR]\n");
            return 2;
        }
    }
    bool ownDir = dir.empty();
    if (ownDir) {
        char pattern[] = "/tmp/timeline_race.XXXXXX";
        if (!mkdtemp(pattern))
            return 2;
        dir = pattern;
    }
    fs::path timeline = dir / "show.tracks";
    {
        std::ofstream(timeline, std::ios::binary) << textOfSave(0);
    }

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 2;
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    pid_t editor = fork();
    if (editor == 0) {
        close(pipeEnds[0]);
        runEditor(timeline, until, pipeEnds[1]);
    }
    close(pipeEnds[1]);

    long written = 0, refused = 0, kept = 0, notTaken = 0, tries = 0;
    TimelineHistory history;
    std::string why;
    bool open = openTimelineHistory(history, timeline.string(), why);
    while (std::chrono::steady_clock::now() < until) {
        if (!open) {
            open = openTimelineHistory(history, timeline.string(), why);
            continue;
        }
        if (!timelineUnchanged(history, why)) {
            if (!rereadTimeline(history, why))
                notTaken++;
            continue;
        }
        std::string text = history.text;
        if (!setKey(text, "fade", 4000 + int(tries % 50), float(tries % 11), Linear, why))
            continue;
        tries++;
        if (writeTimeline(history, text, why))
            written++;
        else if (why.find("saved by another program") != std::string::npos)
            kept++;
        else
            refused++;
    }

    EditorFigures figures;
    size_t got = 0;
    while (got < sizeof figures) {
        ssize_t n = read(pipeEnds[0], reinterpret_cast<char*>(&figures) + got, sizeof figures - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    bool reported = got == sizeof figures;
    int status = 0;
    waitpid(editor, &status, 0);
    bool editorFine = reported && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The files the last writes displaced, looked at again.
    if (!settleTimeline(history, Settle::AllWhenDue, why))
        kept++;
    long lost = 0;
    for (long i = 0; reported && i < figures.suspects; ++i) {
        if (keptBeside(timeline, figures.suspect[i]))
            continue;
        lost++;
        std::fprintf(stderr, "timeline_race: save %ld lost (the file held save %ld)\n", figures.suspect[i],
                     figures.foundInstead[i]);
    }
    std::printf("timeline_race: %.1f s: %ld saves (by rename and in place), %ld edits tried: %ld written, "
                "%ld refused as changed, %ld met a save while replacing (kept), %ld texts not taken "
                "(empty or half saved); %ld saves lost\n",
                seconds, figures.saves, tries, written, refused, kept, notTaken, lost);
    if (ownDir)
        fs::remove_all(dir);
    if (!editorFine) {
        std::fprintf(stderr, "timeline_race: the editor failed\n");
        return 1;
    }
    return lost == 0 && figures.suspects < MAX_SUSPECTS ? 0 : 1;
}
