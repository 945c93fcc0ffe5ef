// capture: draws the show frame by frame, without playing its music, in an
// off-screen OpenGL context (no window, no X server), and writes the frames
// out: as a video with the music, as numbered PNGs, as stills at chosen rows
// or as a contact sheet of the whole show. Run in the show's working
// directory (bin/), where res/ and the music lie.
//
//     capture video OUT.mp4 [options]   H.264 + AAC in MP4, the music muxed in
//     capture frames DIR [options]      DIR/frame_<N>.png, N the frame number
//     capture stills DIR ROW... [--size WxH]   DIR/row_<ROW>.png per row
//                                              (BAR:BEAT named by its row)
//     capture sheet OUT.png [--size WxH]       one frame per bar, labelled
//
// Options: --size WxH (1920x1080), --fps N (60), --from ROW, --to ROW,
// --verbose. Frame n shows row n / fps × ROWS_PER_SECOND; a capture runs from
// its first frame to the first frame at which "scene" reaches END_SCENE, or
// to the end of the music.

#include "capture_command_line.h"
#include "capture_plan.h"
#include "contact_sheet.h"
#include "decoder.h"
#include "display.h"
#include "display_offscreen.h"
#include "frame_writer.h"
#include "paint.h"
#include "output_files.h"
#include "png_io.h"
#include "show.h"
#include "texture_loader.h"
#include "track_text.h"
#include "video_encoder.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Frames read back but not yet written: one being filled, one being written.
constexpr int FRAME_SLOTS = 2;

struct Progress {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown;
    int64_t total;
    int64_t done;
    bool terminal;
};

struct Capture {
    Options options;
    FrameSpan span;
    int64_t next;    // the next frame to draw
    int64_t pending; // the frame waiting in a pixel buffer, or -1
    GLuint pixelBuffers[2];
    FrameWriter writer;
    Progress progress;
    Pcm music;
    bool haveMusic;
};

Capture capture;

int usageError(const std::string& message)
{
    std::fprintf(stderr, "capture: %s (capture --help lists the commands)\n", message.c_str());
    return 2;
}

[[noreturn]] void die()
{
    abortVideoEncoder();
    // The writer thread must have ended before the process does: a thread
    // still joinable when the globals go ends the process with "terminate".
    stopFrameWriter(capture.writer);
    std::exit(1);
}

void onSignal(int)
{
    abortVideoEncoder();
    // The frames, stills and sheets written through output_files.h.
    removeOutputTemporaries();
    const char message[] = "\ncapture: interrupted; nothing written\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(130);
}

size_t frameBytes()
{
    return size_t(capture.options.width) * size_t(capture.options.height) * BYTES_PER_PIXEL;
}

// --- pictures -------------------------------------------------------------

// The back buffer as it is now, top row first, BGRA.
std::vector<uint8_t> readFrameNow(int width, int height)
{
    std::vector<uint8_t> bottomUp(size_t(width) * size_t(height) * BYTES_PER_PIXEL);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> top(bottomUp.size());
    flipRows(bottomUp.data(), top.data(), width, height);
    return top;
}

std::string frameFileName(int64_t frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06lld.png", (long long)frame);
    return capture.options.target + name;
}

// --- progress -------------------------------------------------------------

void showProgress(bool last)
{
    Progress& p = capture.progress;
    auto now = std::chrono::steady_clock::now();
    double sinceShown = std::chrono::duration<double>(now - p.lastShown).count();
    // In place on a terminal a few times a second; a plain line every few
    // seconds into a log.
    if (!last && sinceShown < (p.terminal ? 0.25 : 5.0))
        return;
    p.lastShown = now;
    double elapsed = std::chrono::duration<double>(now - p.start).count();
    double rate = elapsed > 0.0 ? double(p.done) / elapsed : 0.0;
    double left = rate > 0.0 ? double(p.total - p.done) / rate : 0.0;
    std::string speed;
    if (p.done > 0)
        speed = ", " + std::to_string(int(std::lround(rate * 10.0)) / 10) + "." +
                std::to_string(int(std::lround(rate * 10.0)) % 10) + " frames/s, " + minutesSeconds(left) + " left";
    std::fprintf(stderr, "%scapture: frame %lld of %lld%s%s", p.terminal ? "\r" : "", (long long)p.done,
                 (long long)p.total, speed.c_str(), p.terminal ? "   " : "\n");
    if (last && p.terminal)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

// --- the frame writer -----------------------------------------------------

bool writeFrame(const Frame& frame)
{
    if (capture.options.command == Command::Video) {
        if (writeVideoFrame(frame.pixels.data(), frame.pixels.size()))
            return true;
        std::fprintf(stderr, "capture: ffmpeg stopped taking frames; nothing written to \"%s\"\n",
                     capture.options.target.c_str());
        return false;
    }
    return writeBgraPng(frameFileName(frame.number), frame.pixels.data(), capture.options.width,
                        capture.options.height, PNG_LEVEL_FRAMES);
}

// Takes the frame waiting in its pixel buffer and hands it to the writer.
// False once the writer has failed.
bool handOver(int64_t number)
{
    Frame frame;
    if (!takeFreeFrame(capture.writer, frame))
        return false;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, capture.pixelBuffers[number & 1]);
    const auto* pixels = static_cast<const uint8_t*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
    if (pixels == nullptr) {
        std::fprintf(stderr, "capture: cannot read the frame back\n");
        return false;
    }
    flipRows(pixels, frame.pixels.data(), capture.options.width, capture.options.height);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    frame.number = number;
    queueFrame(capture.writer, std::move(frame));
    return true;
}

// --- video and frames -----------------------------------------------------

void finishSequence()
{
    if (!closeFrameWriter(capture.writer))
        die();
    showProgress(true);
    if (capture.options.command == Command::Video) {
        if (!finishVideoEncoder())
            std::exit(1);
        std::printf("%s\n", capture.options.target.c_str());
    } else {
        std::printf("%s (%lld frames)\n", capture.options.target.c_str(), (long long)capture.span.count());
    }
    std::fflush(stdout);
    std::exit(0);
}

void startSequence()
{
    startShowWithoutMusic();
    glGenBuffers(2, capture.pixelBuffers);
    for (GLuint buffer : capture.pixelBuffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(frameBytes()), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    startFrameWriter(capture.writer, FRAME_SLOTS, frameBytes(), writeFrame);
    capture.next = capture.span.first;
    capture.pending = -1;
    capture.progress.start = std::chrono::steady_clock::now();
    // The first line comes with the first frame.
    capture.progress.lastShown = capture.progress.start - std::chrono::hours(1);
}

// One frame: draw it and start reading it back into one pixel buffer, then
// hand the previous frame over from the other one, so that the read-back of
// one frame overlaps the drawing of the next.
void sequenceFrame()
{
    if (capture.next > capture.span.last) {
        if (capture.pending >= 0 && !handOver(capture.pending))
            die();
        capture.progress.done = capture.span.count();
        finishSequence();
    }
    int64_t n = capture.next++;
    drawFrame(frameRow(n, capture.options.fps));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, capture.pixelBuffers[n & 1]);
    glReadPixels(0, 0, capture.options.width, capture.options.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    presentFrame();
    if (capture.pending >= 0 && !handOver(capture.pending))
        die();
    capture.pending = n;
    capture.progress.done = n - capture.span.first;
    showProgress(false);
}

// --- stills ---------------------------------------------------------------

// Draws `row` the way a still is drawn: twice, so that the state a frame
// leaves to the next is that of the same row, whatever came before.
std::vector<uint8_t> drawStill(Row row)
{
    drawFrame(row);
    drawFrame(row);
    std::vector<uint8_t> picture = readFrameNow(capture.options.width, capture.options.height);
    presentFrame();
    return picture;
}

void stillsFrame()
{
    const Options& o = capture.options;
    for (size_t i = 0; i < o.rows.size(); ++i) {
        std::vector<uint8_t> picture = drawStill(o.rows[i]);
        std::string path = o.target + "/row_" + o.rowTexts[i] + ".png";
        if (!writeBgraPng(path, picture.data(), o.width, o.height, PNG_LEVEL_FRAMES))
            std::exit(1);
        std::printf("%s\n", path.c_str());
    }
    std::fflush(stdout);
    std::exit(0);
}

// --- the contact sheet ----------------------------------------------------

void sheetFrame()
{
    const Options& o = capture.options;
    double musicSeconds = double(capture.music.frames) / OUTPUT_RATE;
    std::vector<int> bars = sheetBars(musicSeconds);
    Sheet sheet = startSheet(int(bars.size()), o.width, o.height);

    EmbeddedBlob font = fontBlob();
    bool labelled = loadFontFromMemory(font.bytes, font.length);
    if (!labelled)
        std::fprintf(stderr, "capture: cannot read the embedded font; the sheet has no labels\n");

    for (size_t i = 0; i < bars.size(); ++i) {
        std::vector<uint8_t> still = drawStill(bars[i] * ROWS_PER_BAR);
        CellCorner corner = sheetCellCorner(sheet, int(i));
        placeCell(sheet, still.data(), o.width, o.height, corner.x, corner.y);
        if (labelled)
            drawLabel(sheet, barLabel(bars[i]), corner.x, corner.y + sheet.cellHeight);
    }

    std::string why;
    if (!writePng(o.target, sheet.picture, PNG_LEVEL_IMAGES, why)) {
        std::fprintf(stderr, "capture: %s\n", why.c_str());
        std::exit(1);
    }
    std::printf("%s (%zu bars)\n", o.target.c_str(), bars.size());
    std::fflush(stdout);
    std::exit(0);
}

void startStills()
{
    startShowWithoutMusic();
}

// --- running --------------------------------------------------------------

// Reads and decodes the music beside the program, as our audio library does.
bool loadMusic(Pcm* pcm)
{
    std::FILE* file = std::fopen(MUSIC_FILE_NAME, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "capture: cannot open \"%s\" (run capture in the show's directory, bin/)\n",
                     MUSIC_FILE_NAME);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return decodeMp3(bytes.data(), bytes.size(), MUSIC_FILE_NAME, pcm);
}

float sceneAt(Row row)
{
    return trackValue(showTracks[TrackId::Scene], row);
}

// The directory for frames or stills: made when it is missing (its parent
// must exist), refused when something else has the name.
bool prepareDirectory(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        std::fprintf(stderr, "capture: \"%s\" is not a directory\n", path.c_str());
        return false;
    }
    if (mkdir(path.c_str(), 0777) != 0) {
        std::fprintf(stderr, "capture: cannot make the directory \"%s\" (%s)\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// The sound that goes with the span: the music from the first frame's time,
// silence past its end.
std::vector<int16_t> soundFor(const FrameSpan& span, int fps)
{
    SampleSpan samples = planSamples(span, fps);
    std::vector<int16_t> sound(size_t(samples.count) * 2, 0);
    for (int64_t i = 0; i < samples.count; ++i) {
        int64_t from = samples.first + i;
        if (from < 0 || from >= capture.music.frames)
            continue;
        sound[size_t(i) * 2] = capture.music.samples[size_t(from) * 2];
        sound[size_t(i) * 2 + 1] = capture.music.samples[size_t(from) * 2 + 1];
    }
    return sound;
}

} // namespace

int main(int argc, char** argv)
{
    Options& o = capture.options;
    std::string why;
    switch (parseCommandLine(argc, argv, o, why)) {
    case CommandLine::Help:
        std::fputs(CAPTURE_USAGE, stdout);
        return 0;
    case CommandLine::Refused:
        return usageError(why);
    case CommandLine::Run:
        break;
    }

    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    // Whatever ends the process early (no context, a failed write) takes
    // ffmpeg and the temporary files with it.
    std::atexit(abortVideoEncoder);

    if ((o.command == Command::Frames || o.command == Command::Stills) && !prepareDirectory(o.target))
        return 1;
    if (o.command == Command::Video && findOnPath("ffmpeg").empty()) {
        std::fprintf(stderr, "capture: ffmpeg not found on the PATH (Debian: apt-get install ffmpeg)\n");
        return 1;
    }
    // The music sets the end; only frames up to a given --to can do without.
    capture.haveMusic = !(o.command == Command::Stills || (o.command == Command::Frames && o.toGiven));
    if (capture.haveMusic && !loadMusic(&capture.music))
        return 1;

    // The tracks are set up before any context: from the text, every show
    // track takes its keys (none where the text keys it not), as after a
    // compile into a fresh res/.
    loadShowTracks();
    if (!o.timeline.empty()) {
        std::vector<TrackText> timeline;
        std::string error;
        std::vector<std::string> warnings;
        if (!readTimelineFile(o.timeline, timeline, error, &warnings)) {
            std::fprintf(stderr, "capture: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "capture: %s\n", warning.c_str());
        useTimelineKeys(timeline, showTrackHandles());
    }

    setOffscreenSize(o.width, o.height);
    // Decoding the images overlaps making the context.
    startDecodingAhead(textureBlob);

    InitCallback init = startStills;
    FrameCallback frame = stillsFrame;
    if (o.command == Command::Sheet) {
        frame = sheetFrame;
    } else if (o.command == Command::Video || o.command == Command::Frames) {
        // The tracks are read: the span is known before any context exists.
        double musicSeconds = capture.haveMusic ? double(capture.music.frames) / OUTPUT_RATE
                                                : std::numeric_limits<double>::infinity();
        capture.span = planFrames(o.fps, o.from, o.to, musicSeconds, sceneAt);
        if (capture.span.count() <= 0) {
            std::fprintf(stderr, "capture: no frame lies between --from and --to\n");
            return 1;
        }
        capture.progress.total = capture.span.count();
        capture.progress.terminal = isatty(STDERR_FILENO) != 0;
        if (o.command == Command::Video) {
            VideoSettings settings{o.target, o.width, o.height, o.fps, soundFor(capture.span, o.fps), o.verbose};
            if (!startVideoEncoder(settings))
                return 1;
        }
        init = startSequence;
        frame = sequenceFrame;
    }
    runDisplay(init, frame);
}
