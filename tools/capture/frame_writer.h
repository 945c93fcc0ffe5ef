// The capture's frame writer: frames read back from the context go to a
// thread of their own that writes them (into ffmpeg's pipe or PNG files),
// so that writing overlaps drawing. No OpenGL; capture.cpp fills the frames.
//
// A fixed number of frame buffers goes round: the drawing side takes a free
// one (waiting while all are with the writer: that is the back-pressure that
// keeps a slow disk or encoder from piling frames up in memory), fills it
// and queues it; the writer writes the queued frames in the order they were
// queued and hands each buffer back. The first write that fails stops the
// writer: frames queued after it are not written, and the drawing side
// learns of it from the next take or from the close.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A frame read back, top row first, BGRA, and its number in the capture.
struct Frame {
    std::vector<uint8_t> pixels;
    int64_t number;
};

// Writes one frame; false, after its one line on stderr, when it failed.
// Called on the writer thread only.
using WriteFrame = std::function<bool(const Frame&)>;

struct FrameWriter {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Frame> ready; // queued, not yet written
    std::deque<Frame> free;  // buffers to fill
    bool closed = false;
    bool failed = false;
    WriteFrame write;
    std::thread thread;
};

// Makes `slots` buffers of `frameBytes` bytes and starts the writer thread.
// A writer is started once.
void startFrameWriter(FrameWriter& writer, int slots, size_t frameBytes, WriteFrame write);

// Waits until a buffer is free and moves it into `frame`. False, with
// `frame` untouched, once a write has failed.
bool takeFreeFrame(FrameWriter& writer, Frame& frame);

// Queues a filled frame (taken with takeFreeFrame) for writing.
void queueFrame(FrameWriter& writer, Frame&& frame);

// Waits until everything queued is written (or a write failed) and ends the
// thread. False when any write failed.
bool closeFrameWriter(FrameWriter& writer);

// Ends the writer thread, if one runs, once it has written or failed: a
// thread still joinable when the process ends ends it with "terminate".
void stopFrameWriter(FrameWriter& writer);

// BGRA as read back: four bytes a pixel.
constexpr int BYTES_PER_PIXEL = 4;

// Copies a bottom-up picture as read by OpenGL into `top`, top row first.
void flipRows(const uint8_t* bottomUp, uint8_t* top, int width, int height);

// Writes a BGRA picture (top row first) as an RGB PNG at `compressionLevel`
// through the outputs' rule (output_files.h): the back buffer's alpha is
// whatever blending left there, not transparency. False after one line on
// stderr ("capture: ...").
bool writeBgraPng(const std::string& path, const uint8_t* bgra, int width, int height, int compressionLevel);
