/*
 * Passes frame buffers between the drawing side and one writer thread through two queues, free and
 * ready, guarded by one mutex and one condition variable. Start comes first, then take, fill and
 * queue for each frame; close or stop joins the thread. The pixel helpers at the end touch none of
 * that state.
 */
#include "frame_writer.h"

#include "png_io.h"

#include <cstdio>
#include <cstring>

namespace {

void writerLoop(FrameWriter* writer)
{
    FrameWriter& w = *writer;
    for (;;) {
        Frame frame;
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            // Closing alone does not end the loop: frames still in ready are written first, and an
            // empty queue after this wait means closed.
            w.changed.wait(lock, [&] { return !w.ready.empty() || w.closed; });
            if (w.ready.empty())
                return;
            frame = std::move(w.ready.front());
            w.ready.pop_front();
        }
        // Runs outside the lock, so the drawing side can take and queue buffers during a slow
        // write.
        bool ok = w.write(frame);
        std::lock_guard<std::mutex> lock(w.mutex);
        w.free.push_back(std::move(frame));
        if (!ok)
            w.failed = true;
        w.changed.notify_all();
        if (!ok)
            return;
    }
}

} // namespace

void startFrameWriter(FrameWriter& writer, int slots, size_t frameBytes, WriteFrame write)
{
    for (int i = 0; i < slots; ++i)
        writer.free.push_back({std::vector<uint8_t>(frameBytes), 0});
    writer.write = std::move(write);
    // Started last, because the lines above fill free and write without the lock.
    writer.thread = std::thread(writerLoop, &writer);
}

bool takeFreeFrame(FrameWriter& writer, Frame& frame)
{
    std::unique_lock<std::mutex> lock(writer.mutex);
    writer.changed.wait(lock, [&] { return !writer.free.empty() || writer.failed; });
    // Tested before free is used, so a failure wins even when buffers are available.
    if (writer.failed)
        return false;
    frame = std::move(writer.free.front());
    writer.free.pop_front();
    return true;
}

void queueFrame(FrameWriter& writer, Frame&& frame)
{
    std::lock_guard<std::mutex> lock(writer.mutex);
    writer.ready.push_back(std::move(frame));
    writer.changed.notify_all();
}

bool closeFrameWriter(FrameWriter& writer)
{
    {
        std::lock_guard<std::mutex> lock(writer.mutex);
        writer.closed = true;
        writer.changed.notify_all();
    }
    writer.thread.join();
    // Needs no lock, since the writer thread has ended by now.
    return !writer.failed;
}

void stopFrameWriter(FrameWriter& writer)
{
    if (writer.thread.joinable())
        closeFrameWriter(writer);
}

void flipRows(const uint8_t* bottomUp, uint8_t* top, int width, int height)
{
    size_t stride = size_t(width) * BYTES_PER_PIXEL;
    // With height 3, row 0 comes from row 2; memcpy requires that the two pictures do not overlap.
    for (int y = 0; y < height; ++y)
        std::memcpy(top + size_t(y) * stride, bottomUp + size_t(height - 1 - y) * stride, stride);
}

bool writeBgraPng(const std::string& path, const uint8_t* bgra, int width, int height, int compressionLevel)
{
    PngPicture picture{width, height, PngKind::RGB, std::vector<uint8_t>(size_t(width) * size_t(height) * 3), {}, {}};
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        // BGRA bytes 10, 20, 30, 255 become RGB 30, 20, 10.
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
