// preflight: tells, before a party, whether the show will run on this
// machine from this directory. Run it where the show runs (the package's
// directory): it reads the same files the show reads, relative to the
// working directory, and binds the audio library beside the program.
//
// It prints what it finds: every file the show reads, the audio library and
// its entry points, the output device, the music's length, when "scene"
// reaches the end, and then, in the show's own full-screen window for a
// moment, the OpenGL driver, multisampling, swap control, the desktop mode
// and the band of the screen the show draws in. Exit code 0 when the show
// will run; 1, after a plain explanation of each problem, when something
// would give a black, silent or endless show.
//
// It uses the show's modules (track names and loading, the music binding,
// the shell, the texture loader), so it checks what the show would do.
#include "asset_set.h"
#include "audio_library.h"
#include "broken_pipe.h"
#include "display.h"
#include "file_image_limits.h"
#include "mp3_info.h"
#include "music.h"
#include "outside_file.h"
#include "png_data_check.h"
#include "picture_words.h"
#include "preflight_platform.h"
#include "show.h"
#include "show_files.h"
#include "program_folder.h"
#include "texture_loader.h"
#include "tracks.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// glGetIntegerv names from OpenGL 1.3, which the system's gl.h may lack.
constexpr GLenum SAMPLE_BUFFERS = 0x80A8;
constexpr GLenum SAMPLES = 0x80A9;

// The audio library's byte positions: 4 bytes a frame at 44,100 Hz.
constexpr double BYTES_PER_SECOND = 44100.0 * 4.0;

// The optional entry point that gives a stream's length in bytes.
using ChannelGetLengthFunction = uint64_t (*)(uint32_t handle, uint32_t mode);
using ChannelBytes2SecondsFunction = double (*)(uint32_t handle, uint64_t pos);

struct Preflight {
    std::vector<std::string> problems; // plain explanations, one per fault
    bool musicFilePresent;             // the music file opens and reads
    bool sceneFilePresent;             // the "scene" track's file opens and reads
    bool libraryUsable;                // loads, with all six entry points
    double musicSeconds;               // the music's length; negative when unknown
    bool graphicsChecked;              // the display part ran
    bool pageFileUsable[TEXT_PAGE_COUNT + 1]; // by page number: a regular file the loader would decode
};

Preflight preflight;

void problem(const std::string& explanation)
{
    preflight.problems.push_back(explanation);
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Every file is opened as the show opens it (platform/outside_file.h):
// without blocking, and only a regular file is read. Nothing is read whole:
// a track's size says whether its keys are whole, a page is read through a
// small buffer, the music's header from its first bytes, so that a file of
// gigabytes costs no more memory than a small one.

// What is wrong with a file that did not open, as the rest of a sentence
// after its name.
std::string whyNotOpened(const OutsideFileProblem& problem)
{
    if (problem.missing)
        return "is missing";
    return std::string("cannot be read (") + problem.reason + ")";
}

size_t readFromOutsideFile(void* context, unsigned char* buffer, size_t count)
{
    return readOutsideFile(static_cast<OutsideFile*>(context), buffer, count);
}

uint32_t bigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What the show loses when a track stays 0 for want of its file.
std::string withoutTrack(TrackId id)
{
    if (id == TrackId::Scene)
        return "no text pages, no exit card, and the show would never end by itself";
    return "its quantity would stay 0 all through the show";
}

void checkTrackFiles()
{
    int good = 0;
    for (const TrackRow& shown : SHOW_TRACKS) {
        const char* name = shown.name;
        std::string path = trackFilePath(SHOW_TRACK_BASE, name);
        OutsideFile file;
        OutsideFileProblem why;
        if (!openOutsideFile(path.c_str(), &file, &why)) {
            problem(quoted(path) + " " + whyNotOpened(why) + ": the " + quoted(name) + " track would be empty; " +
                    withoutTrack(shown.id) + ".");
            continue;
        }
        // int32 key count, then 9 bytes a key; the loader keeps what is
        // whole, so a file of another size has lost keys or gained junk.
        unsigned char count[4] = {};
        size_t got = readOutsideFile(&file, count, sizeof count);
        uint64_t size = file.size;
        closeOutsideFile(&file);
        if (shown.id == TrackId::Scene)
            preflight.sceneFilePresent = true;
        int32_t announced = -1;
        if (got == 4)
            announced = int32_t(uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 |
                                uint32_t(count[3]) << 24);
        if (announced < 0 || size != 4 + 9 * uint64_t(announced)) {
            problem(quoted(path) + " is damaged (" + std::to_string(size) +
                    " bytes, not a key count and whole keys): the " + quoted(name) +
                    " track would lose keys.");
            continue;
        }
        good++;
    }
    std::printf("track files: %d of %d present and readable\n", good, SHOW_TRACK_COUNT);
}

// Why the loader would refuse the page before decoding it (see
// file_image_limits.h and png_data_check.h), as the rest of a sentence after
// its name; empty when it would decode it. A file that is no PNG at all is
// left for the decoder, as in the show.
std::string pageRefusal(int page, OutsideFile* file)
{
    if (file->size > MAX_IMAGE_FILE_BYTES)
        return "is " + std::to_string(file->size) + " bytes, more than the " +
               std::to_string(MAX_IMAGE_FILE_BYTES >> 20) + " MiB a page may have";
    unsigned char header[24] = {};
    size_t got = readOutsideFile(file, header, sizeof header);
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got < sizeof header || std::memcmp(header, SIGNATURE, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0)
        return "";
    std::string why;
    if (!admitFileImage(FIRST_TEXT_PAGE - 1 + page, bigEndian32(header + 16), bigEndian32(header + 20), why))
        return "is refused for its size (" + why + ")";
    if (!seekOutsideFile(file, 0))
        return "cannot be read";
    if (!pngDataEndsAtLastRow(PngByteSource{readFromOutsideFile, file}, why))
        return "is refused (" + why + ")";
    return "";
}

void checkPageFiles()
{
    int good = 0;
    for (int page = 1; page <= TEXT_PAGE_COUNT; ++page) {
        std::string path = textPagePath(page);
        OutsideFile file;
        OutsideFileProblem why;
        std::string refusal;
        if (!openOutsideFile(path.c_str(), &file, &why)) {
            refusal = whyNotOpened(why);
        } else {
            refusal = file.size == 0 ? "is empty" : pageRefusal(page, &file);
            closeOutsideFile(&file);
        }
        if (!refusal.empty()) {
            problem(quoted(path) + " " + refusal + ": the info panel would show an empty page there.");
            continue;
        }
        preflight.pageFileUsable[page] = true;
        good++;
    }
    std::printf("text pages: %d of %d present and readable\n", good, TEXT_PAGE_COUNT);
}

// How much of the music is searched for its first frames, as the audio
// library does.
constexpr size_t LAYOUT_WINDOW = 256 * 1024;

// The music's length from its own header, for when no library can say: its
// first and last bytes and a window where the audio begins.
double lengthFromHeader(OutsideFile* file)
{
    unsigned char head[10] = {};
    size_t headBytes = readOutsideFile(file, head, sizeof head);
    uint64_t end = file->size;
    unsigned char tail[128];
    if (file->size >= 128 && seekOutsideFile(file, file->size - 128) && readOutsideFile(file, tail, 128) == 128)
        end = mp3AudioEnd(tail, size_t(file->size));
    uint64_t start = id3v2TagBytes(head, headBytes);
    if (start >= end || !seekOutsideFile(file, start))
        return -1.0;
    std::vector<unsigned char> window(size_t(end - start < LAYOUT_WINDOW ? end - start : LAYOUT_WINDOW));
    window.resize(readOutsideFile(file, window.data(), window.size()));
    Mp3Info info;
    if (!findMp3Layout(window.data(), size_t(start), window.size(), size_t(end), &info))
        return -1.0;
    int64_t frames = info.frameCount > 0 ? info.frameCount
                                         : int64_t(info.audioEnd - info.audioStart) / info.frameBytes;
    return double(gaplessTrim(info, frames * info.samplesPerFrame).keep) / info.sampleRate;
}

void checkMusicFile()
{
    OutsideFile file;
    OutsideFileProblem why;
    if (!openOutsideFile(MUSIC_FILE_NAME, &file, &why)) {
        std::printf("music file: %s\n", why.missing ? "missing" : why.reason.c_str());
        problem(std::string("the music ") + quoted(MUSIC_FILE_NAME) + " " + whyNotOpened(why) + ": the show "
                "would be silent, stand still at its first picture and never end by itself.");
        return;
    }
    std::printf("music file: %s, %llu bytes\n", quoted(MUSIC_FILE_NAME).c_str(), (unsigned long long)file.size);
    preflight.musicFilePresent = true;
    preflight.musicSeconds = lengthFromHeader(&file);
    closeOutsideFile(&file);
}

void checkAudioLibrary()
{
    void* library = loadAudioLibrary();
    if (!library) {
        std::printf("audio library: %s cannot be loaded\n", AUDIO_LIBRARY_FILE);
        problem(std::string("the audio library ") + quoted(AUDIO_LIBRARY_FILE) + " is missing or cannot be "
                "loaded: without it the show has no clock, and its window would stay black (Escape quits).");
        return;
    }
    std::string missing;
    for (const char* name : AUDIO_ENTRY_POINTS) {
        if (!findAudioExport(library, name))
            missing += std::string(missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty()) {
        std::printf("audio library: %s loads, without %s\n", AUDIO_LIBRARY_FILE, missing.c_str());
        problem(quoted(AUDIO_LIBRARY_FILE) + " lacks the entry point " + missing + ": the show would treat it "
                "as no library at all, and its window would stay black (Escape quits).");
        return;
    }
    std::printf("audio library: %s loads, with all %d entry points\n", AUDIO_LIBRARY_FILE, AUDIO_ENTRY_POINT_COUNT);
    preflight.libraryUsable = true;
}

void checkOutputDevice()
{
    std::string why;
    if (defaultOutputOpens(why)) {
        std::printf("audio output: the default device opens\n");
        return;
    }
    std::printf("audio output: no device opens (%s)\n", why.c_str());
    problem("no audio output device opens (" + why + "): the show would run silently.");
}

// Opens the music the way the show does and reads its length from the
// library where it can say.
void checkMusicDecodes()
{
    if (!openMusic() || MusicStream == 0) {
        std::printf("music: does not decode\n");
        problem(quoted(MUSIC_FILE_NAME) + " does not decode through the audio library: the show would be "
                "silent, stand still at its first picture and never end by itself.");
        return;
    }
    void* library = loadAudioLibrary();
    auto getLength = reinterpret_cast<ChannelGetLengthFunction>(findAudioExport(library, "BASS_ChannelGetLength"));
    auto toSeconds =
        reinterpret_cast<ChannelBytes2SecondsFunction>(findAudioExport(library, "BASS_ChannelBytes2Seconds"));
    if (getLength) {
        uint64_t bytes = getLength(MusicStream, 0);
        if (bytes != uint64_t(-1))
            preflight.musicSeconds = toSeconds(MusicStream, bytes);
    }
    if (preflight.musicSeconds < 0.0)
        std::printf("music: decodes; its length is unknown\n");
    else
        std::printf("music: decodes, %.2f s (%d:%05.2f), the show's clock stops at row %.1f\n",
                    preflight.musicSeconds, int(preflight.musicSeconds) / 60,
                    std::fmod(preflight.musicSeconds, 60.0), preflight.musicSeconds * ROWS_PER_SECOND);
}

// The first row from 0 on at which `track` is at least `threshold`, or -1
// when it never is. Between two keys a track moves monotonically from one
// key's value to the next one's (or holds), so the crossing lies in the first
// span whose end reaches the threshold, and is found there by bisection.
Row firstRowReaching(const Track* track, float threshold)
{
    Row from = 0.0;
    if (trackValue(track, from) >= threshold)
        return from;
    for (int32_t i = 0; i < track->keyCount; ++i) {
        Row to = track->keys[i].row;
        if (to <= from)
            continue;
        if (trackValue(track, to) >= threshold) {
            Row below = from;
            Row above = to;
            for (int step = 0; step < 60; ++step) {
                Row middle = (below + above) / 2.0;
                (trackValue(track, middle) >= threshold ? above : below) = middle;
            }
            return above;
        }
        from = to;
    }
    return -1.0;
}

std::string oneDecimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

void checkTheEnd()
{
    loadShowTracks();
    const Track* scene = showTracks[TrackId::Scene];
    if (!scene)
        return;
    Row end = firstRowReaching(scene, END_SCENE);
    const std::string endValue = std::to_string(int(END_SCENE));
    if (end < 0.0) {
        std::printf("scene: never reaches %.0f\n", double(END_SCENE));
        problem("the \"scene\" track never reaches " + endValue +
                ": the show would not end by itself (Escape quits).");
        return;
    }
    double seconds = end / ROWS_PER_SECOND;
    std::printf("scene: reaches %.0f at row %.1f (%.2f s)\n", double(END_SCENE), end, seconds);
    if (end == 0.0) {
        problem("the \"scene\" track is at " + endValue + " from row 0: the show would end at its first frame.");
        return;
    }
    if (!preflight.musicFilePresent)
        return; // explained with the music file
    if (preflight.musicSeconds < 0.0) {
        problem("the music's length is unknown, so whether the show reaches its end before the music stops "
                "cannot be told.");
        return;
    }
    // The show's clock is the music's position, which stops at its end.
    Row musicEnd = preflight.musicSeconds * ROWS_PER_SECOND;
    if (end > musicEnd)
        problem("the \"scene\" track reaches " + endValue + " only at row " + oneDecimal(end) +
                ", after the music ends at row " + oneDecimal(musicEnd) +
                ": the show's clock stops with the music, so the show would never end by itself "
                "(Escape quits).");
}

bool versionAtLeast(const char* version, int major, int minor)
{
    int haveMajor = 0;
    int haveMinor = 0;
    if (!version || std::sscanf(version, "%d.%d", &haveMajor, &haveMinor) != 2)
        return false;
    return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

const char* glText(GLenum name)
{
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "(none)";
}

void checkGraphics()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::printf("OpenGL version: %s\n", glText(GL_VERSION));
    std::printf("OpenGL vendor: %s\n", glText(GL_VENDOR));
    std::printf("OpenGL renderer: %s\n", glText(GL_RENDERER));
    if (!versionAtLeast(version, 1, 3))
        problem(std::string("the OpenGL driver offers version ") + glText(GL_VERSION) +
                ": the show draws with OpenGL 1.3 and would draw wrongly or not at all (update the graphics "
                "driver).");

    GLint sampleBuffers = 0;
    GLint samples = 0;
    glGetIntegerv(SAMPLE_BUFFERS, &sampleBuffers);
    glGetIntegerv(SAMPLES, &samples);
    if (sampleBuffers > 0)
        std::printf("multisample pixel format: offered, %d samples\n", samples);
    else
        std::printf("multisample pixel format: not offered; the show draws without smoothing edges\n");
    std::printf("swap control: %s\n",
                swapControlOffered() ? "offered; V switches vertical sync" : "not offered; V does nothing");

    std::printf("desktop mode: %d x %d, %d bits per pixel\n", display.desktopWidth, display.desktopHeight,
                display.desktopBitsPerPixel);
    // The shell's own arithmetic, read back from the driver.
    setViewport(0, 0);
    GLint band[4] = {};
    glGetIntegerv(GL_VIEWPORT, band);
    int viewport[4] = {band[0], band[1], band[2], band[3]};
    std::printf("picture: %s\n", describePicture(display.desktopWidth, display.desktopHeight, viewport).c_str());

    // Each page through the show's own loader, into the texture it gets;
    // a page refused with the files was explained there already.
    int decoded = 0;
    for (int page = 1; page <= TEXT_PAGE_COUNT; ++page) {
        if (!preflight.pageFileUsable[page])
            continue;
        TextureId id = FIRST_TEXT_PAGE - 1 + page;
        loadTextureFromFile(id, textPagePath(page).c_str());
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, GLuint(id));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        if (width > 0)
            decoded++;
        else
            problem(quoted(textPagePath(page)) + " does not decode as a PNG image: the info panel would show "
                    "an empty page there.");
    }
    std::printf("text pages decoded: %d of %d\n", decoded, TEXT_PAGE_COUNT);
}

[[noreturn]] void finish()
{
    std::printf("\n");
    if (preflight.problems.empty()) {
        std::printf("preflight: the show will run.\n");
    } else {
        std::printf("preflight: %zu problem%s:\n", preflight.problems.size(),
                    preflight.problems.size() == 1 ? "" : "s");
        for (const std::string& explanation : preflight.problems)
            std::printf("  - %s\n", explanation.c_str());
    }
    std::fflush(stdout);
    holdConsoleBeforeExit();
    // As the show ends: at once, with the audio library's and the driver's
    // threads still running, rather than tearing anything down under them.
    std::_Exit(preflight.problems.empty() ? 0 : 1);
}

// The init callback: the window and context are the show's own.
void checkGraphicsAndFinish()
{
    preflight.graphicsChecked = true;
    checkGraphics();
    finish();
}

// Where the shell gives up on the window it ends the process itself.
void reportNoWindow()
{
    if (preflight.graphicsChecked)
        return;
    // The shell's own line says what was asked and what the driver offers.
    const char* why = displayFailure();
    std::printf("\npreflight: no full-screen window with an OpenGL context could be made: the show would not "
                "start.%s%s\n", *why ? "\n  " : "", why);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    ignoreBrokenPipe();
    const char* usage = "usage: preflight     (in the show's directory; no arguments)\n"
                        "       preflight --help\n"
                        "checks the files, the audio library and device, the music and the graphics the show\n"
                        "would use here; exit code 0 when the show will run, 1 after explaining each problem\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "preflight: unexpected argument \"%s\"\n%s", argv[1], usage);
        return 2;
    }
    preflight.musicSeconds = -1.0;
    // The folder the show would read its files from, by the show's own rule.
    findShowFolder();
    std::printf("preflight: checking the show as it would start here, with its files in \"%s\"\n",
                workingFolderText().c_str());
    checkTrackFiles();
    checkPageFiles();
    checkMusicFile();
    checkAudioLibrary();
    if (preflight.libraryUsable) {
        checkOutputDevice();
        if (preflight.musicFilePresent)
            checkMusicDecodes();
    }
    // Without its file the end has been explained already.
    if (preflight.sceneFilePresent)
        checkTheEnd();
    std::fflush(stdout);

    std::atexit(reportNoWindow);
    runDisplay(checkGraphicsAndFinish, nullptr);
}
