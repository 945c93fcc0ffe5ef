#include "video_encoder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
constexpr int PIPE_BYTES = 1 << 20;

struct Encoder {
    // Fixed-size copies for the signal handler, which may not allocate.
    char temporaryPath[4096];
    char audioPath[4096];
    std::string outputPath;
    volatile pid_t pid;
    int pipe;
};

Encoder encoder = {{}, {}, {}, 0, -1};

std::string directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    if (encoder.audioPath[0] != '\0')
        unlink(encoder.audioPath);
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
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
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
        "-c:a", "aac", "-b:a", AUDIO_BITRATE,
        "-movflags", "+faststart", "-f", "mp4", temporaryPath,
    };
}

bool startVideoEncoder(const VideoSettings& settings)
{
    const std::string& out = settings.outputPath;
    struct stat info;
    if (stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "capture: cannot write \"%s\": it is a directory\n", out.c_str());
        return false;
    }
    std::string dir = directoryOf(out);
    std::string stem = dir + "/." + baseName(out) + "." + std::to_string(getpid());
    encoder.outputPath = out;
    if (!copyPath(encoder.temporaryPath, sizeof encoder.temporaryPath, stem + ".partial") ||
        !copyPath(encoder.audioPath, sizeof encoder.audioPath, stem + ".pcm")) {
        std::fprintf(stderr, "capture: the output path \"%s\" is too long\n", out.c_str());
        return false;
    }

    std::string ffmpeg = findOnPath("ffmpeg");
    if (ffmpeg.empty()) {
        encoder.temporaryPath[0] = encoder.audioPath[0] = '\0';
        std::fprintf(stderr, "capture: ffmpeg not found on the PATH (Debian: apt-get install ffmpeg)\n");
        return false;
    }

    // Writing the sound beside the output also proves that the directory
    // takes files, before any frame is drawn.
    int audio = open(encoder.audioPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (audio < 0) {
        std::fprintf(stderr, "capture: cannot write \"%s\": %s\n", out.c_str(), std::strerror(errno));
        encoder.temporaryPath[0] = encoder.audioPath[0] = '\0';
        return false;
    }
    bool written = writeAll(audio, reinterpret_cast<const uint8_t*>(settings.samples.data()),
                            settings.samples.size() * sizeof(int16_t));
    if (close(audio) != 0 || !written) {
        std::fprintf(stderr, "capture: cannot write \"%s\": %s\n", encoder.audioPath, std::strerror(errno));
        removeTemporaryFiles();
        return false;
    }

    std::vector<std::string> args = ffmpegArguments(settings, encoder.audioPath, encoder.temporaryPath);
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

    int fds[2];
    if (pipe(fds) != 0) {
        std::fprintf(stderr, "capture: cannot make a pipe: %s\n", std::strerror(errno));
        removeTemporaryFiles();
        return false;
    }
    // A larger pipe lets a whole slice of a frame go over at once.
    fcntl(fds[1], F_SETPIPE_SZ, PIPE_BYTES);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: Ctrl+C on the terminal reaches only us, and we end
    // ffmpeg before it could finish a half capture as if it were whole.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (failed != 0) {
        close(fds[1]);
        std::fprintf(stderr, "capture: cannot start %s: %s\n", ffmpeg.c_str(), std::strerror(failed));
        removeTemporaryFiles();
        return false;
    }
    encoder.pid = pid;
    encoder.pipe = fds[1];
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
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) {
        std::fprintf(stderr, "capture: ffmpeg failed (%s %d); nothing written to \"%s\"\n",
                     WIFEXITED(status) ? "exit code" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), encoder.outputPath.c_str());
    } else if (std::rename(encoder.temporaryPath, encoder.outputPath.c_str()) != 0) {
        std::fprintf(stderr, "capture: cannot write \"%s\": %s\n", encoder.outputPath.c_str(), std::strerror(errno));
        ok = false;
    } else {
        encoder.temporaryPath[0] = '\0';
    }
    removeTemporaryFiles();
    encoder.temporaryPath[0] = encoder.audioPath[0] = '\0';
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
