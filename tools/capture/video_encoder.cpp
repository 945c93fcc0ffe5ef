#include "video_encoder.h"

#include "output_files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Quality-based: x264's constant rate factor, with a preset fast enough to
// keep up with the software renderer on the other core. x264 has no lower
// bound on the rate of its own, and a still picture costs next to nothing:
// a VBV of twice the floor with filler data keeps the stream at or above
// 6 Mbit/s at 1080p60 (scaled by pixels a second for other sizes), while
// the constant rate factor decides how the bits are spent within it.
constexpr const char* X264_CRF = "17";
constexpr double FLOOR_KBITS_1080P60 = 6000.0;
constexpr double VBV_OVER_FLOOR = 2.0;
constexpr double PIXELS_A_SECOND_1080P60 = 1920.0 * 1080.0 * 60.0;
constexpr double LEAST_VBV_KBITS = 100.0;
constexpr const char* X264_PRESET = "superfast";
constexpr const char* AUDIO_BITRATE = "192k";
// The music is decoded at 44,100 Hz; party and video sites ask for 48 kHz.
// SoX's resampler at its "very high" precision (28 bits) keeps aliasing and
// ripple far below what 16-bit samples carry, and its delay is taken out,
// so the sound stays on the picture's time.
constexpr const char* AUDIO_RATE = "48000";
constexpr const char* AUDIO_RESAMPLER = "aresample=48000:resampler=soxr:precision=28";
constexpr int PIPE_BYTES = 1 << 20;
// ffmpeg's standard input carries the frames, this descriptor the sound.
constexpr int SOUND_FD = 3;

struct Encoder {
    // A fixed-size copy for the signal handler, which may not allocate.
    char temporaryPath[4096];
    PlannedOutput output;
    volatile pid_t pid;
    int pipe;
};

Encoder encoder = {{}, {}, 0, -1};

// The sound's writer (below). Made with new and never destroyed: a thread
// still running when the process ends by exit() must not be a joinable
// global. Its result is read after it is joined.
std::thread* soundWriter;
bool soundWritten;

std::string directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A capture ended by SIGKILL (which nothing can catch) leaves its temporary
// file beside OUT; the next capture into the same directory removes it
// (removeOutputLeftovers, as every write through output_files.h does).

// Starts `program` with `argv`, its standard input the read end `frames`
// and descriptor SOUND_FD the read end `sound`, in a process group of its own
// (Ctrl+C on the terminal reaches only us, and we end ffmpeg before it could
// finish a half capture as if it were whole), and ended by the system when
// we die, even by SIGKILL. Both ends are close-on-exec. Returns the process
// id, or -1 with errno set.
pid_t startChild(const char* program, char* const* argv, int frames, int sound)
{
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: only async-signal-safe calls until exec.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127); // the parent died before the line above
    // Copied above SOUND_FD first, so that placing one cannot overwrite the
    // other (either may be 0 or SOUND_FD when standard input was closed);
    // the copies are not close-on-exec, the places they are put in neither.
    int framesCopy = fcntl(frames, F_DUPFD, SOUND_FD + 1);
    int soundCopy = fcntl(sound, F_DUPFD, SOUND_FD + 1);
    dup2(framesCopy, STDIN_FILENO);
    dup2(soundCopy, SOUND_FD);
    close(framesCopy);
    close(soundCopy);
    signal(SIGPIPE, SIG_DFL);
    execve(program, argv, environ);
    _exit(127);
}

bool writeAll(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool copyPath(char* to, size_t capacity, const std::string& from)
{
    if (from.size() + 1 > capacity)
        return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

void removeTemporaryFiles()
{
    if (encoder.temporaryPath[0] != '\0')
        unlink(encoder.temporaryPath);
}

// The sound's own writer: ffmpeg reads its two inputs in the order it
// chooses, and a writer of both could block on the one it does not want yet
// while it waits for the other. This thread blocks only on the sound; when
// ffmpeg has taken it all (or is gone) it closes its end and ends. A sound
// that ffmpeg did not take whole fails the capture.
void writeSound(int fd, std::vector<int16_t> samples)
{
    soundWritten = writeAll(fd, reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * sizeof(int16_t));
    close(fd);
}

} // namespace

std::string findOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= entries.size()) {
        size_t end = entries.find(':', start);
        if (end == std::string::npos)
            end = entries.size();
        std::string dir = entries.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

std::vector<std::string> ffmpegArguments(const VideoSettings& s, const std::string& audioPath,
                                         const std::string& temporaryPath)
{
    std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    std::string fps = std::to_string(s.fps);
    double pixelsASecond = double(s.width) * s.height * s.fps;
    auto vbv = int(std::max(LEAST_VBV_KBITS, VBV_OVER_FLOOR * FLOOR_KBITS_1080P60 * pixelsASecond / PIXELS_A_SECOND_1080P60));
    return {
        // -xerror: ffmpeg 5 reports a failed write of the end of the file (a full
        // disk) and still exits with 0 unless told to stop at errors.
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-xerror", "-nostdin", "-y",
        // The frames, as read back: BGRA, top row first after our flip.
        "-f", "rawvideo", "-pix_fmt", "bgra", "-video_size", size, "-framerate", fps, "-i", "pipe:0",
        // The music as our audio library plays it.
        "-f", "s16le", "-sample_rate", "44100", "-channels", "2", "-i", audioPath,
        "-map", "0:v", "-map", "1:a",
        // RGB to YCbCr with the BT.709 matrix into the video range, and the
        // stream says so: players take untagged HD video for BT.709, and
        // ffmpeg's own conversion would use the BT.601 matrix.
        "-vf", "scale=out_color_matrix=bt709:out_range=tv",
        "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv",
        "-c:v", "libx264", "-preset", X264_PRESET, "-crf", X264_CRF, "-pix_fmt", "yuv420p",
        "-maxrate", std::to_string(vbv) + "k", "-bufsize", std::to_string(2 * vbv) + "k", "-x264-params", "filler=1",
        "-af", AUDIO_RESAMPLER, "-c:a", "aac", "-ar", AUDIO_RATE, "-b:a", AUDIO_BITRATE,
        "-movflags", "+faststart", "-f", "mp4", temporaryPath,
    };
}

bool startVideoEncoder(const VideoSettings& settings)
{
    const std::string& out = settings.outputPath;
    std::string error;
    if (!planOutput(out, encoder.output, error)) {
        std::fprintf(stderr, "capture: %s\n", error.c_str());
        return false;
    }
    // Beside the file replaced, so that the rename stays on its file system.
    std::string dir = directoryOf(encoder.output.target);
    removeOutputLeftovers(dir);
    if (!copyPath(encoder.temporaryPath, sizeof encoder.temporaryPath, temporaryNameFor(encoder.output.target, 0))) {
        std::fprintf(stderr, "capture: the output path \"%s\" is too long\n", out.c_str());
        return false;
    }

    std::string ffmpeg = findOnPath("ffmpeg");
    if (ffmpeg.empty()) {
        encoder.temporaryPath[0] = '\0';
        std::fprintf(stderr, "capture: ffmpeg not found on the PATH (Debian: apt-get install ffmpeg)\n");
        return false;
    }

    // Making the temporary file here (ffmpeg writes over it) proves that the
    // directory takes files, before any frame is drawn.
    int partial = open(encoder.temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (partial < 0) {
        std::fprintf(stderr, "capture: cannot write \"%s\": %s\n", out.c_str(), std::strerror(errno));
        encoder.temporaryPath[0] = '\0';
        return false;
    }
    close(partial);

    std::vector<std::string> args =
        ffmpegArguments(settings, "pipe:" + std::to_string(SOUND_FD), encoder.temporaryPath);
    if (settings.verbose) {
        std::string line;
        for (const std::string& a : args)
            line += (line.empty() ? "" : " ") + (a.find(' ') == std::string::npos ? a : "'" + a + "'");
        std::fprintf(stderr, "capture: %s\n", line.c_str());
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec from the start: ffmpeg must hold no write end, or it
    // would never see either input end.
    int frames[2];
    int sound[2];
    if (pipe2(frames, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "capture: cannot make a pipe: %s\n", std::strerror(errno));
        removeTemporaryFiles();
        return false;
    }
    if (pipe2(sound, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "capture: cannot make a pipe: %s\n", std::strerror(errno));
        close(frames[0]);
        close(frames[1]);
        removeTemporaryFiles();
        return false;
    }
    // A larger pipe lets a whole slice of a frame go over at once.
    fcntl(frames[1], F_SETPIPE_SZ, PIPE_BYTES);

    pid_t pid = startChild(ffmpeg.c_str(), argv.data(), frames[0], sound[0]);
    int failed = errno;
    close(frames[0]);
    close(sound[0]);
    if (pid < 0) {
        close(frames[1]);
        close(sound[1]);
        std::fprintf(stderr, "capture: cannot start %s: %s\n", ffmpeg.c_str(), std::strerror(failed));
        removeTemporaryFiles();
        return false;
    }
    encoder.pid = pid;
    encoder.pipe = frames[1];
    // It owns its copy of the sound and its end of the pipe, and ends by
    // itself once ffmpeg has read the sound or gone.
    soundWriter = new std::thread(writeSound, sound[1], settings.samples);
    return true;
}

bool writeVideoFrame(const uint8_t* bgra, size_t size)
{
    return writeAll(encoder.pipe, bgra, size);
}

bool finishVideoEncoder()
{
    close(encoder.pipe);
    encoder.pipe = -1;
    int status = 0;
    while (waitpid(encoder.pid, &status, 0) < 0 && errno == EINTR) {
    }
    encoder.pid = 0;
    // ffmpeg is gone: the writer has ended or its next write fails at once.
    soundWriter->join();
    delete soundWriter;
    soundWriter = nullptr;
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ok && !soundWritten) {
        std::fprintf(stderr, "capture: ffmpeg did not take the whole sound; nothing written to \"%s\"\n",
                     encoder.output.path.c_str());
        ok = false;
    } else if (!ok) {
        std::fprintf(stderr, "capture: ffmpeg failed (%s %d); nothing written to \"%s\"\n",
                     WIFEXITED(status) ? "exit code" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), encoder.output.path.c_str());
    } else {
        encoder.output.temporary = encoder.temporaryPath;
        std::string error;
        ok = placeOutput(encoder.output, error);
        if (!ok)
            std::fprintf(stderr, "capture: %s\n", error.c_str());
        encoder.temporaryPath[0] = '\0';
    }
    removeTemporaryFiles();
    encoder.temporaryPath[0] = '\0';
    return ok;
}

void abortVideoEncoder()
{
    pid_t pid = encoder.pid;
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        encoder.pid = 0;
    }
    removeTemporaryFiles();
}
