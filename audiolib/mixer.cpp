#include "mixer.h"

#include "decoder.h"
#include "output.h"
#include "play_clock.h"
#include "stream_decoder.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Frames the decoder thread decodes at a time: 93 ms.
constexpr int64_t DECODE_CHUNK = 4096;
// Without a device, frames are handed over this far ahead of the clock
// (46 ms, as a device's buffer), every SILENT_TICK: a thread woken late on a
// busy machine still finds frames handed before the clock reaches them.
constexpr int64_t SILENT_LEAD = 2048;
constexpr auto SILENT_TICK = std::chrono::milliseconds(4);
constexpr int MAX_ANCHORS = 64;

// From output frame `output` on, the stream's frame `frame` is heard, and
// the frames after it follow one for one (moving) or the stream holds at
// `frame` (stalled, paused or ended).
struct Anchor {
    int64_t output;
    int64_t frame;
    bool moving;
};

struct Stream {
    StreamDecoder* decoder; // the decoder thread's, once added
    int64_t length;         // frames, exact once lengthExact
    bool lengthExact;

    // Decoded frames [ringStart, ringEnd), frame f at (f % RING_FRAMES).
    int16_t* ring;
    int64_t ringStart;
    int64_t ringEnd;
    bool decodedAll;       // the decoder has nothing after ringEnd
    bool repositionWanted; // the decoder must move to ringEnd first
    uint64_t generation;   // changes whenever decoding ahead is thrown away

    bool playing;
    int64_t readFrame; // the next frame handed to the device

    // Where handed frames are heard: anchors in output order, the position
    // before the first one, and a floor that keeps the position from going
    // back between seeks.
    Anchor anchors[MAX_ANCHORS];
    int anchorCount;
    int64_t heldFrame;
    int64_t handedEnd; // one past the last frame handed to the device
    int64_t lastPosition;
};

// Nothing here has a destructor: the output and decoder threads run until
// the process is gone, and must never find their state torn down.
struct Mixer {
    std::mutex lock;
    std::condition_variable* decoderWake; // never freed, see above
    bool started;
    bool stopped; // stopMixer ran: nothing is handed over any more
    bool silent;
    PlayClock clock;
    int64_t handedFrames; // output frames handed to the device so far
    int streamCount;
    Stream streams[MAX_STREAMS];
};

Mixer M;

// Handles are 1-based indices into the table, so 0 means "no stream".
Stream* findStream(uint32_t handle)
{
    if (handle == 0 || handle > uint32_t(M.streamCount))
        return nullptr;
    return &M.streams[handle - 1];
}

int16_t clampSample(int32_t value)
{
    return int16_t(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

bool needsDecoding(const Stream& stream)
{
    return stream.repositionWanted
        || (!stream.decodedAll && stream.ringEnd + DECODE_CHUNK - stream.readFrame <= DECODE_AHEAD_FRAMES);
}

void pushAnchor(Stream& stream, Anchor anchor)
{
    if (stream.anchorCount == MAX_ANCHORS) {
        // Only when the device holds more changes than this: the oldest go.
        std::memmove(stream.anchors, stream.anchors + 1, sizeof(Anchor) * (MAX_ANCHORS - 1));
        --stream.anchorCount;
    }
    stream.anchors[stream.anchorCount++] = anchor;
}

// The stream's frames [readFrame, readFrame + count) went to output frames
// [first, first + count); after them, up to first + frames, it handed
// nothing (stalled or ended).
void noteHanded(Stream& stream, int64_t first, int64_t count, int64_t frames)
{
    const Anchor* last = stream.anchorCount ? &stream.anchors[stream.anchorCount - 1] : nullptr;
    if (count > 0) {
        bool continues = last && last->moving && last->frame + (first - last->output) == stream.readFrame;
        if (!continues)
            pushAnchor(stream, {first, stream.readFrame, true});
        stream.handedEnd = stream.readFrame + count;
    }
    last = stream.anchorCount ? &stream.anchors[stream.anchorCount - 1] : nullptr;
    int64_t stopAt = stream.readFrame + count;
    if (count < frames && (!last || last->moving || last->frame != stopAt))
        pushAnchor(stream, {first + count, stopAt, false});
}

// Forgets what the device was handed: from now the position is `frame`
// until the device plays what is handed next.
void holdAt(Stream& stream, int64_t frame)
{
    stream.anchorCount = 0;
    stream.heldFrame = frame;
    stream.handedEnd = frame;
    stream.lastPosition = frame;
}

// The next frame handed will be `frame`: from the ring when it holds it,
// else the decoder moves there.
void readFrom(Stream& stream, int64_t frame)
{
    stream.readFrame = frame;
    if (frame >= stream.ringStart && frame <= stream.ringEnd)
        return;
    stream.ringStart = stream.ringEnd = frame;
    stream.decodedAll = false;
    stream.repositionWanted = true;
    ++stream.generation;
    M.decoderWake->notify_one();
}

int64_t positionOf(Stream& stream, int64_t heard)
{
    int applies = -1;
    for (int i = 0; i < stream.anchorCount && stream.anchors[i].output <= heard; ++i)
        applies = i;
    int64_t position = stream.heldFrame;
    if (applies >= 0) {
        const Anchor& anchor = stream.anchors[applies];
        position = anchor.frame + (anchor.moving ? heard - anchor.output : 0);
        // Anchors behind the one that applies are never needed again.
        std::memmove(stream.anchors, stream.anchors + applies, sizeof(Anchor) * size_t(stream.anchorCount - applies));
        stream.anchorCount -= applies;
        stream.heldFrame = stream.anchors[0].frame;
    }
    if (position > stream.handedEnd)
        position = stream.handedEnd;
    if (position < stream.lastPosition)
        position = stream.lastPosition;
    stream.lastPosition = position;
    return position;
}

// Mixes the playing streams into `out` and moves them on. The caller holds
// the lock; M.handedFrames is the output frame of out[0].
void mix(int16_t* out, int frames)
{
    std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
    int64_t first = M.handedFrames;
    M.handedFrames += frames;
    bool mixing = false; // a second stream is added with clipping, a lone one copied as it is
    bool wake = false;
    for (int i = 0; i < M.streamCount; ++i) {
        Stream& stream = M.streams[i];
        if (!stream.playing)
            continue;
        int64_t available = stream.repositionWanted ? 0 : stream.ringEnd - stream.readFrame;
        int64_t count = available < frames ? available : frames;
        for (int64_t done = 0; done < count;) {
            // Up to the end of the ring's storage, then from its start.
            int64_t at = (stream.readFrame + done) % RING_FRAMES;
            int64_t run = RING_FRAMES - at < count - done ? RING_FRAMES - at : count - done;
            const int16_t* in = stream.ring + at * 2;
            int16_t* to = out + done * 2;
            if (!mixing) {
                std::memcpy(to, in, size_t(run) * 2 * sizeof(int16_t));
            } else {
                for (int64_t k = 0; k < run * 2; ++k)
                    to[k] = clampSample(int32_t(to[k]) + in[k]);
            }
            done += run;
        }
        if (count > 0)
            mixing = true;
        noteHanded(stream, first, count, frames);
        stream.readFrame += count;
        wake = wake || needsDecoding(stream);
    }
    if (wake)
        M.decoderWake->notify_one();
}

// The decoder thread: tops up the ring of every stream that has room, one
// chunk at a time, the decoding itself outside the lock.
void decodeAhead()
{
    static int16_t chunk[DECODE_CHUNK * 2];
    std::unique_lock<std::mutex> hold(M.lock);
    while (true) {
        Stream* stream = nullptr;
        for (int i = 0; i < M.streamCount && !stream; ++i) {
            if (needsDecoding(M.streams[i]))
                stream = &M.streams[i];
        }
        if (!stream) {
            M.decoderWake->wait(hold);
            continue;
        }
        uint64_t generation = stream->generation;
        bool reposition = stream->repositionWanted;
        int64_t from = stream->ringEnd;
        stream->repositionWanted = false;
        StreamDecoder* decoder = stream->decoder;
        hold.unlock();
        if (reposition)
            seekStream(decoder, from);
        int64_t got = readStream(decoder, chunk, DECODE_CHUNK);
        bool exact = false;
        int64_t length = streamLength(decoder, &exact);
        hold.lock();
        stream->length = length;
        stream->lengthExact = exact;
        if (stream->generation != generation)
            continue; // sought meanwhile: this chunk is of no use
        for (int64_t k = 0; k < got; ++k) {
            int64_t at = (from + k) % RING_FRAMES;
            stream->ring[at * 2] = chunk[k * 2];
            stream->ring[at * 2 + 1] = chunk[k * 2 + 1];
        }
        stream->ringEnd = from + got;
        if (stream->ringEnd - stream->ringStart > RING_FRAMES)
            stream->ringStart = stream->ringEnd - RING_FRAMES;
        if (got < DECODE_CHUNK)
            stream->decodedAll = true;
        // Sought back meanwhile to frames just overwritten: decode them again.
        if (stream->readFrame < stream->ringStart)
            readFrom(*stream, stream->readFrame);
    }
}

// The output without a device: frames are handed over as the system clock
// reaches them, so everything moves as with a device, in real time.
void playSilently()
{
    static int16_t scratch[4096 * 2];
    while (true) {
        std::this_thread::sleep_for(SILENT_TICK);
        std::lock_guard<std::mutex> hold(M.lock);
        if (M.stopped)
            return;
        int64_t now = clockFrames(&M.clock, monotonicNanoseconds());
        // Woken late (a busy machine): the time missed was silence, as on a
        // device that ran dry, so the streams stall rather than skip.
        if (M.handedFrames < now)
            M.handedFrames = now;
        int64_t due = now + SILENT_LEAD;
        while (M.handedFrames < due) {
            int64_t frames = due - M.handedFrames < 4096 ? due - M.handedFrames : 4096;
            mix(scratch, int(frames));
        }
    }
}

} // namespace

bool startMixer(bool outputDevice)
{
    {
        std::lock_guard<std::mutex> hold(M.lock);
        if (M.started)
            return false;
        M.started = true;
        M.decoderWake = new std::condition_variable;
    }
    std::thread(decodeAhead).detach();
    // The device may call fillOutput as soon as it opens, so the lock is not
    // held across opening it.
    std::string why = "no device wanted";
    bool device = outputDevice && openOutput(why);
    if (!device) {
        if (outputDevice)
            std::fprintf(stderr, "audiolib: no audio output device (%s); playing silently in real time\n", why.c_str());
        std::lock_guard<std::mutex> hold(M.lock);
        M.silent = true;
        clockRunFree(&M.clock, monotonicNanoseconds());
        std::thread(playSilently).detach();
    }
    return true;
}

bool stopMixer()
{
    bool device = false;
    {
        std::lock_guard<std::mutex> hold(M.lock);
        if (!M.started || M.stopped)
            return false;
        M.stopped = true;
        device = !M.silent;
        clockStop(&M.clock, monotonicNanoseconds());
    }
    // The device's thread takes the lock in fillOutput: it is not held here.
    if (device)
        closeOutput();
    return true;
}

void outputLost(const char* why)
{
    std::lock_guard<std::mutex> hold(M.lock);
    if (M.silent || M.stopped)
        return;
    std::fprintf(stderr, "audiolib: the audio output device was lost (%s); playing silently in real time\n", why);
    M.silent = true;
    clockContinueFree(&M.clock, monotonicNanoseconds());
    std::thread(playSilently).detach();
}

uint32_t addStream(StreamDecoder* decoder)
{
    // The first chunk is decoded here, so a stream played at once starts at
    // once, however late the decoder thread gets to run on a busy machine.
    int16_t* ring = new int16_t[RING_FRAMES * 2];
    int64_t first = readStream(decoder, ring, DECODE_CHUNK);
    std::lock_guard<std::mutex> hold(M.lock);
    if (!M.started || M.streamCount == MAX_STREAMS) {
        closeStream(decoder);
        delete[] ring;
        return 0;
    }
    Stream& stream = M.streams[M.streamCount];
    stream = {};
    stream.decoder = decoder;
    stream.ring = ring;
    stream.ringEnd = first;
    stream.decodedAll = first < DECODE_CHUNK;
    stream.length = streamLength(decoder, &stream.lengthExact);
    ++M.streamCount;
    M.decoderWake->notify_one();
    return uint32_t(M.streamCount);
}

bool playStream(uint32_t handle, bool restart)
{
    std::lock_guard<std::mutex> hold(M.lock);
    Stream* stream = findStream(handle);
    if (!stream)
        return false;
    if (restart) {
        holdAt(*stream, 0);
        readFrom(*stream, 0);
    }
    stream->playing = true;
    return true;
}

bool pauseStream(uint32_t handle)
{
    std::lock_guard<std::mutex> hold(M.lock);
    Stream* stream = findStream(handle);
    if (!stream)
        return false;
    if (!stream->playing)
        return true;
    int64_t position = positionOf(*stream, clockFrames(&M.clock, monotonicNanoseconds()));
    stream->playing = false;
    // What was handed but not heard is handed again on resuming.
    holdAt(*stream, position);
    readFrom(*stream, position);
    return true;
}

bool moveStream(uint32_t handle, int64_t frame)
{
    std::lock_guard<std::mutex> hold(M.lock);
    Stream* stream = findStream(handle);
    if (!stream)
        return false;
    if (frame < 0)
        frame = 0;
    if (frame > stream->length)
        frame = stream->length;
    holdAt(*stream, frame);
    readFrom(*stream, frame);
    return true;
}

int64_t streamPosition(uint32_t handle)
{
    std::lock_guard<std::mutex> hold(M.lock);
    Stream* stream = findStream(handle);
    if (!stream)
        return -1;
    return positionOf(*stream, clockFrames(&M.clock, monotonicNanoseconds()));
}

int64_t streamFrames(uint32_t handle, bool* exact)
{
    std::lock_guard<std::mutex> hold(M.lock);
    Stream* stream = findStream(handle);
    if (!stream)
        return -1;
    *exact = stream->lengthExact;
    return stream->length;
}

bool isStream(uint32_t handle)
{
    std::lock_guard<std::mutex> hold(M.lock);
    return findStream(handle) != nullptr;
}

bool mixerStarted()
{
    std::lock_guard<std::mutex> hold(M.lock);
    return M.started;
}

bool playsSilently()
{
    std::lock_guard<std::mutex> hold(M.lock);
    return M.silent;
}

int64_t heldFrames()
{
    std::lock_guard<std::mutex> hold(M.lock);
    int64_t frames = 0;
    for (int i = 0; i < M.streamCount; ++i)
        frames += M.streams[i].ringEnd - M.streams[i].ringStart;
    return frames;
}

void fillOutput(int16_t* out, int frames, int64_t queuedFrames)
{
    int64_t now = monotonicNanoseconds();
    std::lock_guard<std::mutex> hold(M.lock);
    if (M.silent) {
        // A device that was given up for lost: its calls move nothing.
        std::memset(out, 0, size_t(frames) * 2 * sizeof(int16_t));
        return;
    }
    int64_t first = M.handedFrames;
    if (queuedFrames >= 0)
        clockReport(&M.clock, now, first - queuedFrames, first + frames);
    else
        clockHandOver(&M.clock, first + frames);
    mix(out, frames);
}
