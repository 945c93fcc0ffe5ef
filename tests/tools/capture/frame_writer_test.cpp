#include "frame_writer.h"

#include "png_io.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>

namespace {

// What the writer was handed, in order: each frame's number, its first
// byte and its buffer.
struct Written {
    std::mutex mutex;
    std::vector<int64_t> numbers;
    std::vector<uint8_t> firstBytes;
    std::set<const uint8_t*> buffers;
};

WriteFrame recordInto(Written& written, int64_t failAt)
{
    return [&written, failAt](const Frame& frame) {
        std::lock_guard<std::mutex> lock(written.mutex);
        written.numbers.push_back(frame.number);
        written.firstBytes.push_back(frame.pixels[0]);
        written.buffers.insert(frame.pixels.data());
        return frame.number != failAt;
    };
}

// Takes, fills and queues frames 0 .. count - 1 until a take fails; the
// number of frames queued.
int64_t drawFrames(FrameWriter& writer, int64_t count)
{
    for (int64_t n = 0; n < count; ++n) {
        Frame frame;
        if (!takeFreeFrame(writer, frame))
            return n;
        frame.pixels[0] = uint8_t(n * 7);
        frame.number = n;
        queueFrame(writer, std::move(frame));
    }
    return count;
}

TEST(FrameWriter, WritesEveryFrameInOrderThroughItsFewBuffers)
{
    struct Case {
        int slots;
        int64_t frames;
    };
    const Case cases[] = {{1, 5}, {2, 1}, {2, 40}, {3, 40}};
    for (const Case& c : cases) {
        FrameWriter writer;
        Written written;
        startFrameWriter(writer, c.slots, 16, recordInto(written, -1));
        EXPECT_EQ(drawFrames(writer, c.frames), c.frames);
        EXPECT_TRUE(closeFrameWriter(writer));
        ASSERT_EQ(int64_t(written.numbers.size()), c.frames) << c.slots << " slots";
        for (int64_t n = 0; n < c.frames; ++n) {
            EXPECT_EQ(written.numbers[size_t(n)], n) << c.slots << " slots";
            EXPECT_EQ(written.firstBytes[size_t(n)], uint8_t(n * 7)) << c.slots << " slots, frame " << n;
        }
        // The buffers go round: no frame is a fresh allocation.
        EXPECT_LE(int(written.buffers.size()), c.slots);
    }
}

// While the writer is busy and every buffer is with it, drawing waits; it
// goes on as soon as a buffer comes back.
TEST(FrameWriter, DrawingWaitsWhileEveryBufferIsWithTheWriter)
{
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<int> writing{0};
    FrameWriter writer;
    startFrameWriter(writer, 2, 16, [&](const Frame&) {
        ++writing;
        open.wait();
        return true;
    });
    EXPECT_EQ(drawFrames(writer, 2), 2);

    auto third = std::async(std::launch::async, [&] {
        Frame frame;
        bool taken = takeFreeFrame(writer, frame);
        if (taken)
            queueFrame(writer, std::move(frame));
        return taken;
    });
    // Correct code never returns here, so the wait cannot fail it by being
    // short; a take that does not wait is seen at once.
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    gate.set_value();
    ASSERT_EQ(third.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(third.get());
    EXPECT_TRUE(closeFrameWriter(writer));
    EXPECT_EQ(writing.load(), 3);
}

// The first failed write ends the writer: nothing after it is written, the
// drawing side is told at its next take and at the close.
TEST(FrameWriter, AFailedWriteStopsEverythingAfterIt)
{
    struct Case {
        int slots;
        int64_t failAt;
    };
    const Case cases[] = {{2, 0}, {2, 3}, {1, 5}, {3, 19}};
    for (const Case& c : cases) {
        FrameWriter writer;
        Written written;
        startFrameWriter(writer, c.slots, 16, recordInto(written, c.failAt));
        int64_t queued = drawFrames(writer, 20);
        EXPECT_GT(queued, c.failAt) << "fails at " << c.failAt;
        EXPECT_FALSE(closeFrameWriter(writer)) << "fails at " << c.failAt;
        std::vector<int64_t> expected;
        for (int64_t n = 0; n <= c.failAt; ++n)
            expected.push_back(n);
        EXPECT_EQ(written.numbers, expected) << "fails at " << c.failAt;

        Frame untouched{{9}, 42};
        EXPECT_FALSE(takeFreeFrame(writer, untouched));
        EXPECT_EQ(untouched.number, 42);
        EXPECT_EQ(untouched.pixels, std::vector<uint8_t>{9});
        // Once ended, stopping again is harmless.
        stopFrameWriter(writer);
    }
}

TEST(FrameWriter, StoppingAWriterThatNeverStartedDoesNothing)
{
    FrameWriter writer;
    stopFrameWriter(writer);
    EXPECT_FALSE(writer.thread.joinable());
}

TEST(FrameWriter, FramesFlipToTopRowFirstAndWriteAsRgb)
{
    // Three rows of two pixels, bottom row first as OpenGL reads them; each
    // pixel's bytes are B, G, R, A.
    const int width = 2, height = 3;
    std::vector<uint8_t> bottomUp(size_t(width * height * BYTES_PER_PIXEL));
    for (size_t i = 0; i < bottomUp.size(); ++i)
        bottomUp[i] = uint8_t(i);
    std::vector<uint8_t> top(bottomUp.size());
    flipRows(bottomUp.data(), top.data(), width, height);
    const size_t stride = size_t(width) * BYTES_PER_PIXEL;
    for (int y = 0; y < height; ++y)
        EXPECT_TRUE(std::equal(top.begin() + long(size_t(y) * stride), top.begin() + long(size_t(y + 1) * stride),
                               bottomUp.begin() + long(size_t(height - 1 - y) * stride)))
            << "row " << y;

    TempDir dir;
    ASSERT_TRUE(writeBgraPng("frame.png", top.data(), width, height, PNG_LEVEL_FRAMES));
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(readPngRgba("frame.png", w, h, rgba));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    for (size_t i = 0; i < size_t(width * height); ++i) {
        EXPECT_EQ(rgba[i * 4 + 0], top[i * 4 + 2]) << "pixel " << i;
        EXPECT_EQ(rgba[i * 4 + 1], top[i * 4 + 1]) << "pixel " << i;
        EXPECT_EQ(rgba[i * 4 + 2], top[i * 4 + 0]) << "pixel " << i;
        EXPECT_EQ(rgba[i * 4 + 3], 255) << "the back buffer's alpha is not kept";
    }
    // A write that cannot be made says so and leaves nothing.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeBgraPng("missing/frame.png", top.data(), width, height, PNG_LEVEL_FRAMES));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("capture: ", 0), 0u) << said;
    EXPECT_FALSE(std::filesystem::exists("missing"));
}

} // namespace
