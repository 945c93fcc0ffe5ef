// A stand-in for the show that drives the display shell from the command
// line, for the end-to-end tests and the frame-rate benchmark. Every line it
// prints is "key value" on stdout, flushed at once.
//
//   display_probe band R G B         clears to black, fills the viewport with
//                                    the colour each frame
//   display_probe slow-init SECONDS  as band 255 255 255, after an init
//                                    callback that takes SECONDS
//   display_probe null               both callbacks null
//   display_probe bench SECONDS      empty frames (clear, present) at swap
//                                    interval 0; prints the frame rate, exits 0
#include "display.h"
#include "probe_platform.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Probe {
    unsigned char colour[3];
    double initSeconds;
    double benchSeconds;
    bool framesSeen;
    int lastInterval;
    long benchFrames;
    Clock::time_point benchStart;
};

Probe probe;

[[gnu::format(printf, 1, 2)]] void say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

void printSetup()
{
    say("desktop %d %d %d\n", display.desktopWidth, display.desktopHeight, display.desktopBitsPerPixel);
    int viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    say("viewport %d %d %d %d\n", viewport[0], viewport[1], viewport[2], viewport[3]);
    int samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    say("samples %d\n", samples);
    say("mipmap %d\n", display.generateMipmap != nullptr);
    probe.lastInterval = readSwapInterval();
    say("interval %d\n", probe.lastInterval);
    printBackendSetup();
    std::fflush(stdout);
}

void initBand()
{
    printSetup();
    if (probe.initSeconds > 0) {
        say("init-start\n");
        std::this_thread::sleep_for(std::chrono::duration<double>(probe.initSeconds));
        say("init-done\n");
    }
}

void drawBand()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With identity matrices the square from (-1, -1) to (1, 1) covers
    // exactly the viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(probe.colour[0], probe.colour[1], probe.colour[2]);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    presentFrame();

    if (!probe.framesSeen) {
        probe.framesSeen = true;
        say("frame\n");
    }
    int interval = readSwapInterval();
    if (interval != probe.lastInterval) {
        probe.lastInterval = interval;
        say("interval %d\n", interval);
    }
}

void initBench()
{
    printSetup();
    if (readSwapInterval() != 0) {
        toggleSwapInterval();
    }
    say("interval %d\n", readSwapInterval());
}

void benchFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    presentFrame();
    // The first frames pay for allocating the buffers; count from the 20th.
    ++probe.benchFrames;
    if (probe.benchFrames == 20) {
        probe.benchStart = Clock::now();
        return;
    }
    if (probe.benchFrames < 20) {
        return;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - probe.benchStart).count();
    if (seconds >= probe.benchSeconds) {
        long frames = probe.benchFrames - 20;
        say("frames %ld seconds %.3f fps %.1f\n", frames, seconds, frames / seconds);
        std::exit(0);
    }
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: display_probe band R G B | slow-init SECONDS | null | bench SECONDS\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage();
    }
    const char* mode = argv[1];
    if (std::strcmp(mode, "band") == 0 && argc == 5) {
        for (int i = 0; i < 3; ++i) {
            probe.colour[i] = static_cast<unsigned char>(std::atoi(argv[2 + i]));
        }
        runDisplay(initBand, drawBand);
    }
    if (std::strcmp(mode, "slow-init") == 0 && argc == 3) {
        probe.colour[0] = probe.colour[1] = probe.colour[2] = 255;
        probe.initSeconds = std::atof(argv[2]);
        runDisplay(initBand, drawBand);
    }
    if (std::strcmp(mode, "null") == 0 && argc == 2) {
        runDisplay(nullptr, nullptr);
    }
    if (std::strcmp(mode, "bench") == 0 && argc == 3) {
        probe.benchSeconds = std::atof(argv[2]);
        runDisplay(initBench, benchFrame);
    }
    usage();
}
