// Start-up figures of texture loading on Linux: decoding and uploading the
// 72 embedded images sequentially and with decode-ahead (started once the
// context exists, as the show starts it), and the time from
// process start to the first presented frame, against the same start-up
// with every image decoded beforehand.
//
// Each run is a fresh child process, as a start-up is: cold memory, a new
// window and context. The set is the embedded one, or with --synthetic a
// synthetic set of the same sizes and colour types (noisy pictures, about
// 17 MB, as large as the set was planned, written as the content generators
// write theirs).
//
// usage: texture_bench [--quick | --runs N] [--synthetic]
//        (needs DISPLAY; 7 runs by default)
#include "bitmap_font.h"
#include "fixtures.h"
#include "png_decode.h"
#include "texture_loader.h"
#include "texture_upload.h"

#include "display.h"

#include <GL/gl.h>
#include <SDL.h>
#include <zlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>


namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// --- the synthetic set ----------------------------------------------------

struct ImageShape {
    int size;
    enum { RGB, RGBA, PALETTE } kind;
};

ImageShape shapeOf(TextureId id)
{
    struct Range {
        int first, last, size;
        decltype(ImageShape::kind) kind;
    };
    static const Range table[] = {
        {1, 5, 1024, ImageShape::RGB},   {6, 13, 512, ImageShape::RGB},    {14, 18, 128, ImageShape::RGB},
        {19, 19, 512, ImageShape::RGB},  {20, 37, 64, ImageShape::RGB},    {38, 38, 512, ImageShape::RGB},
        {39, 44, 128, ImageShape::RGB},  {45, 46, 64, ImageShape::RGB},    {47, 56, 128, ImageShape::RGB},
        {57, 63, 64, ImageShape::RGB},   {64, 64, 64, ImageShape::RGBA},   {65, 65, 1024, ImageShape::RGBA},
        {66, 66, 512, ImageShape::RGBA}, {67, 71, 1024, ImageShape::RGB},  {72, 72, 512, ImageShape::PALETTE},
    };
    for (const Range& r : table)
        if (id >= r.first && id <= r.last)
            return {r.size, r.kind};
    return {64, ImageShape::RGB};
}

uint32_t hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

void appendChunk(std::vector<unsigned char>* png, const char* type, const std::vector<unsigned char>& data)
{
    auto put32 = [png](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png->push_back((unsigned char)(v >> shift));
    };
    put32(uint32_t(data.size()));
    size_t typeAt = png->size();
    png->insert(png->end(), type, type + 4);
    png->insert(png->end(), data.begin(), data.end());
    put32(uint32_t(crc32(0, png->data() + typeAt, uInt(data.size() + 4))));
}

// A PNG as the content generators write them: 8-bit, every row with the Up
// filter, deflated at level 9.
std::vector<unsigned char> encodePng(int n, int colourType, int channels, const std::vector<unsigned char>& pixels,
                                     const std::vector<unsigned char>& palette)
{
    size_t stride = size_t(n) * channels;
    std::vector<unsigned char> rows((stride + 1) * n);
    for (int y = 0; y < n; ++y) {
        unsigned char* out = &rows[(stride + 1) * y];
        const unsigned char* row = &pixels[stride * y];
        out[0] = 2; // Up
        for (size_t i = 0; i < stride; ++i)
            out[1 + i] = (unsigned char)(row[i] - (y > 0 ? row[i - stride] : 0));
    }
    uLongf deflatedSize = compressBound(uLong(rows.size()));
    std::vector<unsigned char> deflated(deflatedSize);
    compress2(deflated.data(), &deflatedSize, rows.data(), uLong(rows.size()), 9);
    deflated.resize(deflatedSize);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header = {0, 0, (unsigned char)(n >> 8), (unsigned char)n, 0, 0,
                                         (unsigned char)(n >> 8), (unsigned char)n, 8, (unsigned char)colourType,
                                         0, 0, 0};
    appendChunk(&png, "IHDR", header);
    if (!palette.empty())
        appendChunk(&png, "PLTE", palette);
    appendChunk(&png, "IDAT", deflated);
    appendChunk(&png, "IEND", {});
    return png;
}

// Smooth shapes with fine noise, which compresses about as the painted
// surfaces of the set do.
std::vector<unsigned char> synthesise(TextureId id)
{
    ImageShape shape = shapeOf(id);
    int n = shape.size;
    if (shape.kind == ImageShape::PALETTE) {
        std::vector<unsigned char> pixels(size_t(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                pixels[size_t(y) * n + x] = (y > n / 2 - 8 && y < n / 2 + 8 && (hash(x / 6 + y * 7) & 3) == 0);
        return encodePng(n, 3, 1, pixels, {0, 0, 0, 255, 255, 255});
    }
    int channels = shape.kind == ImageShape::RGBA ? 4 : 3;
    std::vector<unsigned char> pixels(size_t(n) * n * channels);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            unsigned char* p = &pixels[(size_t(y) * n + x) * channels];
            uint32_t noise = hash(uint32_t(id) * 7919u + uint32_t(y) * 65537u + uint32_t(x));
            int base = (x * 255 / n + y * 97 / n + id * 40) & 255;
            for (int c = 0; c < 3; ++c)
                p[c] = (unsigned char)std::clamp(base / (c + 1) + int((noise >> (c * 8)) & 3) - 2, 0, 255);
            if (channels == 4)
                p[3] = (unsigned char)((x - n / 2) * (x - n / 2) + (y - n / 2) * (y - n / 2) < n * n / 9 ? 255 : 40);
        }
    return encodePng(n, channels == 4 ? 6 : 2, channels, pixels, {});
}

std::vector<std::vector<unsigned char>> benchSet; // empty: the embedded set

// The embedded blobs are used where they lie, in the program's read-only
// data, as the show uses them.
EmbeddedBlob benchBlob(TextureId id)
{
    if (benchSet.empty())
        return textureBlob(id);
    const std::vector<unsigned char>& png = benchSet[size_t(id)];
    return {png.data(), uint32_t(png.size())};
}

// --- one start-up, in a child process -------------------------------------

enum class Mode { DecodeOnly, Sequential, DecodeAhead, PreDecoded };

struct Figures {
    double context;  // window and context made
    double font;     // font built
    double loaded;   // all 72 images decoded and uploaded
    double frame;    // first frame presented
    double cpu;      // processor time of all threads, to the first frame
};

double cpuMilliseconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

Figures startUp(Mode mode)
{
    Figures f = {};
    std::vector<DecodedImage> decoded(LAST_EMBEDDED_TEXTURE + 1);
    if (mode == Mode::PreDecoded) {
        std::string why;
        for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id)
            decodePng(benchBlob(id).bytes, benchBlob(id).length, &decoded[size_t(id)], why);
    }
    Clock::time_point start = Clock::now();
    double cpuAtStart = cpuMilliseconds();
    if (mode == Mode::DecodeOnly) {
        std::string why;
        for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
            DecodedImage image;
            if (decodePng(benchBlob(id).bytes, benchBlob(id).length, &image, why))
                freeDecodedImage(&image);
        }
        f.loaded = msSince(start);
        return f;
    }
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("texture bench", 0, 0, 1920, 1080, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        fprintf(stderr, "texture_bench: no context: %s\n", SDL_GetError());
        _exit(1);
    }
    display.generateMipmap = reinterpret_cast<GenerateMipmapProc>(SDL_GL_GetProcAddress("glGenerateMipmap"));
    display.desktopWidth = 1920;
    display.desktopHeight = 1080;
    f.context = msSince(start);
    // As the show does: once the window and context exist.
    if (mode == Mode::DecodeAhead)
        startDecodingAhead(benchBlob);

    buildBitmapFont({FIXTURE_FONT.bytes, FIXTURE_FONT.length}, FIXTURE_FONT.family);
    f.font = msSince(start);

    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        if (mode == Mode::PreDecoded) {
            DecodedImage& image = decoded[size_t(id)];
            uploadTexture(id, image.width, image.height, image.pixels, TextureWrap::ClampToBorder);
            freeDecodedImage(&image);
        } else {
            loadTextureFromMemory(id, benchBlob(id).bytes, benchBlob(id).length);
        }
    }
    glFinish();
    f.loaded = msSince(start);

    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
    f.frame = msSince(start);
    f.cpu = cpuMilliseconds() - cpuAtStart;
    return f;
}

bool runChild(Mode mode, Figures* figures)
{
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Figures f = startUp(mode);
        ssize_t written = write(channel[1], &f, sizeof f);
        _exit(written == ssize_t(sizeof f) ? 0 : 1);
    }
    close(channel[1]);
    ssize_t got = read(channel[0], figures, sizeof *figures);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == ssize_t(sizeof *figures) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    bool synthetic = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--quick") == 0)
            runs = 1;
        else if (strcmp(argv[i], "--synthetic") == 0)
            synthetic = true;
        else if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
    }

    if (synthetic) {
        benchSet.resize(LAST_EMBEDDED_TEXTURE + 1);
        for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id)
            benchSet[size_t(id)] = synthesise(id);
    }
    size_t total = 0;
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id)
        total += benchBlob(id).length;
    printf("%s set: 72 PNGs, %.1f MB; median of %d fresh processes each\n\n", synthetic ? "synthetic" : "embedded",
           total / 1e6, runs);
    fflush(stdout); // the children must not print it again

    struct Row {
        Mode mode;
        const char* name;
        std::vector<double> context, font, loaded, frame, cpu;
    } rows[] = {
        {Mode::DecodeOnly, "decode only, one thread (no GL)", {}, {}, {}, {}, {}},
        {Mode::Sequential, "sequential: decode, upload, decode, ...", {}, {}, {}, {}, {}},
        {Mode::DecodeAhead, "decode-ahead on one worker thread", {}, {}, {}, {}, {}},
        {Mode::PreDecoded, "pixels already decoded (the floor)", {}, {}, {}, {}, {}},
    };
    for (int run = 0; run < runs; ++run)
        for (Row& row : rows) {
            Figures f;
            if (!runChild(row.mode, &f)) {
                fprintf(stderr, "texture_bench: a run failed\n");
                return 1;
            }
            row.context.push_back(f.context);
            row.font.push_back(f.font);
            row.loaded.push_back(f.loaded);
            row.frame.push_back(f.frame);
            row.cpu.push_back(f.cpu);
        }

    printf("| start-up | window and context | font | 72 images (decode + upload) | first frame from start | processor time |\n");
    printf("|---|---|---|---|---|---|\n");
    for (Row& row : rows) {
        if (row.mode == Mode::DecodeOnly) {
            printf("| %s | | | %.0f ms | | |\n", row.name, median(row.loaded));
            continue;
        }
        std::vector<double> loading;
        for (size_t i = 0; i < row.loaded.size(); ++i)
            loading.push_back(row.loaded[i] - row.font[i]);
        printf("| %s | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.0f ms |\n", row.name, median(row.context),
               median(row.font) - median(row.context), median(loading), median(row.frame), median(row.cpu));
    }
    // Runs of the four kinds alternate, so each run's ratio compares
    // neighbours in time; the median of those ratios is the figure.
    std::vector<double> sequential, ahead;
    for (int run = 0; run < runs; ++run) {
        sequential.push_back(rows[1].frame[size_t(run)] / rows[3].frame[size_t(run)]);
        ahead.push_back(rows[2].frame[size_t(run)] / rows[3].frame[size_t(run)]);
    }
    printf("\nto the first frame against pixels already decoded (median of the runs' ratios): "
           "sequential %+.0f%%, decode-ahead %+.0f%% (target: at most +20%%)\n",
           100 * (median(sequential) - 1), 100 * (median(ahead) - 1));
    return 0;
}
