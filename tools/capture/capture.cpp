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
#include "capture_plan.h"
#include "decoder.h"
#include "display.h"
#include "display_offscreen.h"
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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* USAGE =
    "usage: capture video OUT.mp4 [--size WxH] [--fps N] [--from ROW] [--to ROW] [--verbose]\n"
    "       capture frames DIR [--size WxH] [--fps N] [--from ROW] [--to ROW]\n"
    "       capture stills DIR ROW... [--size WxH]\n"
    "       capture sheet OUT.png [--size WxH]\n"
    "       capture --help\n"
    "  every command: [--timeline FILE] takes the tracks from the timeline text FILE\n"
    "  (compiled in memory) instead of res/\n"
    "  a ROW is rows (1024, 1024.5) or the timeline's BAR:BEAT (16:1, 16:2+4); a still of\n"
    "  BAR:BEAT is named by its row (row_1024.png)\n";

enum class Command { Video, Frames, Stills, Sheet };

constexpr int DEFAULT_WIDTH = 1920;
constexpr int DEFAULT_HEIGHT = 1080;
constexpr int DEFAULT_FPS = 60;
constexpr int MAX_FPS = 240;
constexpr int SHEET_BARS = SONG_BARS;
constexpr int BYTES_PER_PIXEL = 4; // BGRA as read back
// Frames read back but not yet written: one being filled, one being written.
constexpr int FRAME_SLOTS = 2;

struct Options {
    Command command;
    std::string target; // OUT.mp4, DIR or OUT.png
    std::vector<std::string> rowTexts;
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

// A frame read back, top row first, BGRA, on its way to the writer thread.
struct Slot {
    std::vector<uint8_t> pixels;
    int64_t frame;
};

// The writer thread takes frames from `ready` and gives the buffers back to
// `free`, so that writing (into ffmpeg's pipe or PNG files) overlaps drawing.
struct FrameQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Slot> ready;
    std::deque<Slot> free;
    bool closed = false;
    bool failed = false;
    std::thread writer;
};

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
    FrameQueue queue;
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

void stopWriter();

[[noreturn]] void die()
{
    abortVideoEncoder();
    // The writer thread must have ended before the process does: a thread
    // still joinable when the globals go ends the process with "terminate".
    stopWriter();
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

// Copies a bottom-up picture as read by OpenGL into `top` top row first.
void flipRows(const uint8_t* bottomUp, uint8_t* top, int width, int height)
{
    size_t stride = size_t(width) * BYTES_PER_PIXEL;
    for (int y = 0; y < height; ++y)
        std::memcpy(top + size_t(y) * stride, bottomUp + size_t(height - 1 - y) * stride, stride);
}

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

// Writes a BGRA picture (top row first) as an RGB PNG at `compressionLevel`:
// the back buffer's alpha is whatever blending left there, not transparency.
bool writeBgraPng(const std::string& path, const uint8_t* bgra, int width, int height, int compressionLevel)
{
    PngPicture picture{width, height, PngKind::RGB, std::vector<uint8_t>(size_t(width) * size_t(height) * 3), {}, {}};
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        picture.pixels[i * 3 + 0] = bgra[i * 4 + 2];
        picture.pixels[i * 3 + 1] = bgra[i * 4 + 1];
        picture.pixels[i * 3 + 2] = bgra[i * 4 + 0];
    }
    std::string why;
    if (writePng(path, picture, compressionLevel, why))
        return true;
    std::fprintf(stderr, "capture: %s\n", why.c_str());
    return false;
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

// --- the writer thread ----------------------------------------------------

bool writeSlot(const Slot& slot)
{
    if (capture.options.command == Command::Video) {
        if (writeVideoFrame(slot.pixels.data(), slot.pixels.size()))
            return true;
        std::fprintf(stderr, "capture: ffmpeg stopped taking frames; nothing written to \"%s\"\n",
                     capture.options.target.c_str());
        return false;
    }
    return writeBgraPng(frameFileName(slot.frame), slot.pixels.data(), capture.options.width, capture.options.height,
                        PNG_LEVEL_FRAMES);
}

void writerLoop()
{
    FrameQueue& q = capture.queue;
    for (;;) {
        Slot slot;
        {
            std::unique_lock<std::mutex> lock(q.mutex);
            q.changed.wait(lock, [&] { return !q.ready.empty() || q.closed; });
            if (q.ready.empty())
                return;
            slot = std::move(q.ready.front());
            q.ready.pop_front();
        }
        bool ok = writeSlot(slot);
        std::lock_guard<std::mutex> lock(q.mutex);
        q.free.push_back(std::move(slot));
        if (!ok)
            q.failed = true;
        q.changed.notify_all();
        if (!ok)
            return;
    }
}

// Takes the frame waiting in its pixel buffer and hands it to the writer.
// False once the writer has failed.
bool handOver(int64_t frame)
{
    FrameQueue& q = capture.queue;
    Slot slot;
    {
        std::unique_lock<std::mutex> lock(q.mutex);
        q.changed.wait(lock, [&] { return !q.free.empty() || q.failed; });
        if (q.failed)
            return false;
        slot = std::move(q.free.front());
        q.free.pop_front();
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, capture.pixelBuffers[frame & 1]);
    const auto* pixels = static_cast<const uint8_t*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
    if (pixels == nullptr) {
        std::fprintf(stderr, "capture: cannot read the frame back\n");
        return false;
    }
    flipRows(pixels, slot.pixels.data(), capture.options.width, capture.options.height);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    slot.frame = frame;
    std::lock_guard<std::mutex> lock(q.mutex);
    q.ready.push_back(std::move(slot));
    q.changed.notify_all();
    return true;
}

// Waits until everything handed over is written; false when anything failed.
bool closeQueue()
{
    FrameQueue& q = capture.queue;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.closed = true;
        q.changed.notify_all();
    }
    q.writer.join();
    return !q.failed;
}

// Ends the writer thread, if there is one, once it has written or failed.
void stopWriter()
{
    if (capture.queue.writer.joinable())
        closeQueue();
}

// --- video and frames -----------------------------------------------------

void finishSequence()
{
    if (!closeQueue())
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
    for (int i = 0; i < FRAME_SLOTS; ++i)
        capture.queue.free.push_back({std::vector<uint8_t>(frameBytes()), 0});
    capture.queue.writer = std::thread(writerLoop);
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

constexpr int SHEET_COLUMNS = 8;
constexpr int CELL_WIDTH = 320;
constexpr int SHEET_MARGIN = 8;
constexpr int LABEL_HEIGHT = 22;
constexpr int LABEL_BASELINE = 15;          // from the top of the label's strip
constexpr float LABEL_CAP_PIXELS = 10.0f;   // the font at 13 pixels to the em
constexpr float LABEL_TRACKING = 1.0f;      // unhinted advances run tight at this size
constexpr float LABEL_INDENT = 2.0f;
constexpr float LABEL_DOT_SIDE = 2.0f;
constexpr float LABEL_DOT_ROOM = 8.0f;      // on either side of a dot
constexpr uint32_t SHEET_BACKGROUND = 0x202020;
constexpr uint32_t LABEL_GREY = 0xE0E0E0;

struct Sheet {
    PngPicture picture; // RGB
    int cellHeight;
};

// A cell keeps the frame's shape at CELL_WIDTH pixels wide.
int sheetCellHeight(int width, int height)
{
    return std::max(1, int(static_cast<long long>(CELL_WIDTH) * height / width));
}

// The pixels of a sheet of all SHEET_BARS bars for frames of width × height.
long long sheetPixels(int width, int height)
{
    long long rows = (SHEET_BARS + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
    long long sheetWidth = SHEET_MARGIN + SHEET_COLUMNS * (CELL_WIDTH + SHEET_MARGIN);
    return sheetWidth * (SHEET_MARGIN + rows * (sheetCellHeight(width, height) + LABEL_HEIGHT + SHEET_MARGIN));
}

// Scales `picture` (BGRA) down to the cell at (x0, y0) by averaging the
// pixels each cell pixel covers.
void placeCell(Sheet& sheet, const std::vector<uint8_t>& picture, int width, int height, int x0, int y0)
{
    for (int y = 0; y < sheet.cellHeight; ++y) {
        int sy0 = y * height / sheet.cellHeight;
        int sy1 = std::max(sy0 + 1, (y + 1) * height / sheet.cellHeight);
        for (int x = 0; x < CELL_WIDTH; ++x) {
            int sx0 = x * width / CELL_WIDTH;
            int sx1 = std::max(sx0 + 1, (x + 1) * width / CELL_WIDTH);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += picture[(size_t(sy) * size_t(width) + size_t(sx)) * 4 + size_t(c)];
            unsigned count = unsigned((sy1 - sy0) * (sx1 - sx0));
            uint8_t* to = &sheet.picture.pixels[(size_t(y0 + y) * size_t(sheet.picture.width) + size_t(x0 + x)) * 3];
            for (int c = 0; c < 3; ++c)
                to[2 - c] = uint8_t((sum[c] + count / 2) / count);
        }
    }
}

// A cell's label on its strip, top left at (x0, y0): the parts set in the
// show's own font with a dot between them on the sheet's ground. The
// font has no middle dot: each dot is a small square at half the digits'
// height.
void drawLabel(Sheet& sheet, const std::vector<std::string>& parts, int x0, int y0)
{
    Canvas strip(CELL_WIDTH, LABEL_HEIGHT, hex(SHEET_BACKGROUND));
    Rgb grey = hex(LABEL_GREY);
    float x = LABEL_INDENT;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            float dotTop = LABEL_BASELINE - LABEL_CAP_PIXELS / 2 - LABEL_DOT_SIDE / 2;
            forRect(strip, x + LABEL_DOT_ROOM, dotTop, x + LABEL_DOT_ROOM + LABEL_DOT_SIDE, dotTop + LABEL_DOT_SIDE,
                    [&](int px, int py, float, float) { strip.blend(px, py, grey, 1.0f); });
            x += 2 * LABEL_DOT_ROOM + LABEL_DOT_SIDE;
        }
        Mask text = textMask(parts[i], LABEL_CAP_PIXELS, LABEL_TRACKING);
        stampMask(strip, text, x, float(LABEL_BASELINE - text.baseline), grey);
        x += float(text.width);
    }
    std::vector<uint8_t> rgb = toRgb8(strip);
    size_t stride = size_t(CELL_WIDTH) * 3;
    for (int y = 0; y < LABEL_HEIGHT; ++y)
        std::memcpy(&sheet.picture.pixels[(size_t(y0 + y) * size_t(sheet.picture.width) + size_t(x0)) * 3],
                    &rgb[size_t(y) * stride], stride);
}

void sheetFrame()
{
    const Options& o = capture.options;
    double musicSeconds = double(capture.music.frames) / OUTPUT_RATE;
    std::vector<int> bars;
    for (int b = 0; b < SHEET_BARS && double(b * ROWS_PER_BAR) / ROWS_PER_SECOND < musicSeconds; ++b)
        bars.push_back(b);

    Sheet sheet;
    sheet.cellHeight = sheetCellHeight(o.width, o.height);
    int rows = (int(bars.size()) + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
    PngPicture& picture = sheet.picture;
    picture.width = SHEET_MARGIN + SHEET_COLUMNS * (CELL_WIDTH + SHEET_MARGIN);
    picture.height = SHEET_MARGIN + rows * (sheet.cellHeight + LABEL_HEIGHT + SHEET_MARGIN);
    picture.kind = PngKind::RGB;
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height) * 3, uint8_t(SHEET_BACKGROUND & 0xFF));

    EmbeddedBlob font = fontBlob();
    bool labelled = loadFontFromMemory(font.bytes, font.length);
    if (!labelled)
        std::fprintf(stderr, "capture: cannot read the embedded font; the sheet has no labels\n");

    for (size_t i = 0; i < bars.size(); ++i) {
        int bar = bars[i];
        Row row = bar * ROWS_PER_BAR;
        std::vector<uint8_t> still = drawStill(row);
        int x0 = SHEET_MARGIN + int(i % SHEET_COLUMNS) * (CELL_WIDTH + SHEET_MARGIN);
        int y0 = SHEET_MARGIN + int(i / SHEET_COLUMNS) * (sheet.cellHeight + LABEL_HEIGHT + SHEET_MARGIN);
        placeCell(sheet, still, o.width, o.height, x0, y0);
        if (labelled)
            drawLabel(sheet,
                      {"bar " + std::to_string(bar), "row " + std::to_string(bar * ROWS_PER_BAR),
                       minutesSeconds(row / ROWS_PER_SECOND)},
                      x0, y0 + sheet.cellHeight);
    }

    std::string why;
    if (!writePng(o.target, picture, PNG_LEVEL_IMAGES, why)) {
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

// --- the command line -----------------------------------------------------

// The name part of a still's file: the row as given, or for BAR:BEAT the
// row it names (no ':' in a file name, which Windows refuses).
std::string stillName(const std::string& given, Row row)
{
    if (given.find(':') == std::string::npos)
        return given;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", row);
    return text;
}

// Parses everything after the command's first argument. Returns 0 when fine,
// else the exit code after the message.
int parseOptions(int argc, char** argv, int start, Options* o)
{
    bool sizeOnly = o->command == Command::Stills || o->command == Command::Sheet;
    for (int i = start; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--size") {
            if (!parseSize(value, &o->width, &o->height))
                return usageError("--size wants WxH, two whole numbers from 1 to 16384 with at most 7680 x 4320 "
                                  "pixels in all, not \"" + std::string(value ? value : "") + "\"");
            ++i;
        } else if (arg == "--fps" && !sizeOnly) {
            if (!parseInt(value, 1, MAX_FPS, &o->fps))
                return usageError("--fps wants a whole number from 1 to " + std::to_string(MAX_FPS) + ", not \"" +
                                  std::string(value ? value : "") + "\"");
            ++i;
        } else if ((arg == "--from" || arg == "--to") && !sizeOnly) {
            Row row = 0.0;
            if (!parseRow(value, &row))
                return usageError(arg + " wants a row from 0 to 1000000 (rows or BAR:BEAT), not \"" +
                                  std::string(value ? value : "") + "\"");
            (arg == "--from" ? o->from : o->to) = row;
            o->toGiven = o->toGiven || arg == "--to";
            ++i;
        } else if (arg == "--timeline") {
            if (!value)
                return usageError("--timeline wants a file");
            o->timeline = value;
            ++i;
        } else if (arg == "--verbose" && o->command == Command::Video) {
            o->verbose = true;
        } else if (o->command == Command::Stills && arg.rfind("--", 0) != 0) {
            Row row = 0.0;
            if (!parseRow(argv[i], &row))
                return usageError("row \"" + arg + "\" is not a row from 0 to 1000000 (rows or BAR:BEAT)");
            o->rows.push_back(row);
            o->rowTexts.push_back(stillName(arg, row));
        } else {
            return usageError("unknown option \"" + arg + "\"");
        }
    }
    if (o->command == Command::Stills && o->rows.empty())
        return usageError("stills wants at least one row");
    if (!(o->from < o->to))
        return usageError("--from must lie before --to");
    // Cells keep the frame's shape, so a tall narrow frame makes a sheet
    // far larger than any still.
    if (o->command == Command::Sheet && sheetPixels(o->width, o->height) > MAX_CAPTURE_PIXELS)
        return usageError("a sheet of frames " + std::to_string(o->width) + "x" + std::to_string(o->height) +
                          " would pass " + std::to_string(MAX_CAPTURE_PIXELS) +
                          " pixels; --size may be at most about four times as tall as it is wide");
    if (o->command == Command::Video && (o->width % 2 != 0 || o->height % 2 != 0))
        return usageError("a video's --size must be even in both directions (H.264 in yuv420p)");
    return 0;
}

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
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc < 3)
        return usageError("expected a command and its target");
    Options& o = capture.options;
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
        return usageError("unknown command \"" + command + "\"");
    o.target = argv[2];
    if (int code = parseOptions(argc, argv, 3, &o))
        return code;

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
