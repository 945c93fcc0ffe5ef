// The video encoder of the capture tool: Debian's ffmpeg as a child process,
// fed raw BGRA frames (top row first) on its standard input and the sound,
// 16-bit stereo samples at 44,100 Hz, on a second pipe by a thread of its own
// (ffmpeg reads its inputs in its own order). Writes H.264 (yuv420p, BT.709
// in the video range, tagged so) and AAC at 48 kHz (resampled by SoX's
// resampler in ffmpeg) in MP4 to a temporary file beside
// the output and renames it at the end, so that a failed or interrupted
// capture never leaves a half-written output.
// The output follows the tools' rule (output_files.h): a link is written
// through, anything else that is not a regular file is refused before ffmpeg
// starts. ffmpeg dies with us, even when we are killed by SIGKILL, and the
// next capture of the same output removes the temporary file such a death
// leaves.
//
// One encoder per process. Errors print one line on stderr beginning with
// "capture:" and return false; abortVideoEncoder is safe in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VideoSettings {
    std::string outputPath; // the .mp4 to make
    int width;              // pixels, both even
    int height;
    int fps;
    std::vector<int16_t> samples; // interleaved stereo, exactly the video's length
    bool verbose;                 // print ffmpeg's command line
};

// The ffmpeg command line for `settings`, reading raw frames from stdin and
// the sound from `audioPath` (a file, or "pipe:N"), writing `temporaryPath`.
std::vector<std::string> ffmpegArguments(const VideoSettings& settings, const std::string& audioPath,
                                         const std::string& temporaryPath);

// Checks that the output can be written and that ffmpeg is on the PATH,
// starts ffmpeg and the thread that writes it the sound. False with one line
// on stderr otherwise.
bool startVideoEncoder(const VideoSettings& settings);

// Hands one frame (width × height × 4 bytes) to ffmpeg; blocks while ffmpeg
// is busy. False when ffmpeg has gone.
bool writeVideoFrame(const uint8_t* bgra, size_t size);

// Ends the input, waits for ffmpeg and the sound's writer and renames the
// file into place. False (and nothing at the output path) when ffmpeg failed
// or did not take the whole sound.
bool finishVideoEncoder();

// Ends ffmpeg at once and removes the temporary file. Async-signal-safe.
void abortVideoEncoder();

// The file system helper both the encoder and the other commands use: the
// PATH entry where `program` lies as an executable file, or "" for none.
std::string findOnPath(const char* program);
