// Texture loading on Linux: libpng through png_decode, the shared upload,
// and decode-ahead of the embedded set and the pages on worker threads.
//
// No temporary file: libpng reads from memory, so the route through a file
// that the Windows build keeps for the system codec has no purpose here. An
// image that cannot be read or decoded leaves its id without an image and
// says so in one line on stderr.
#include "texture_loader.h"

#include "file_image_limits.h"
#include "outside_file.h"
#include "png_data_check.h"
#include "png_decode.h"
#include "texture_upload.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One image to decode ahead: an embedded blob (ids 1 .. 72) or a page file
// (ids 73 .. 84, by its path).
struct AheadSlot {
    EmbeddedBlob blob;     // what is decoded, for an embedded image
    std::string path;      // what is read, checked and decoded, for a page
    bool used;             // part of the set being decoded ahead
    bool claimed;          // a thread is decoding it or has, under the lock
    bool decoded;          // set by the thread that decoded it, under the lock
    bool taken;            // handed to a loader call (main thread only)
    bool ok;
    DecodedImage image;
    std::string failure; // the whole line after "assets: " when it failed
    SpareBuffer buffer;  // where an embedded image is decoded, made on the main thread
};

// The memory the driver fills with the textures. Touching fresh memory the
// first time is dear on these machines (a fault and a cleared page each 4
// KiB), and the driver (llvmpipe) takes each texture's storage from malloc
// on the uploading thread. So every embedded image is decoded into a buffer
// the main thread allocated (the main heap), freed there as soon as it is
// uploaded, and the storage of the next texture is cut from it: the workers
// have touched it already. The lead buffer, as large as the largest image
// and touched by the first worker, is freed before the first upload, so
// that there is always room for the next texture where the last one was.
// Each buffer has SLACK bytes beyond its pixels for what the driver's
// storage needs beyond them (alignment and the block's header).
constexpr size_t SLACK = 4096;

enum class LeadState { None, Made, Touching, Touched, Freed };

struct LeadBuffer {
    unsigned char* bytes;
    size_t size;
    LeadState state; // under the lock
};

// pthread objects with static initialisers. The worker may still be running
// when the process ends (when start-up stops early), so the record is made
// once and never destroyed: nothing it touches goes away under it.
struct PngLoader {
    pthread_mutex_t lock;
    pthread_cond_t slotDecoded;
    int workersRunning;          // under the lock
    bool decodingAhead;          // main thread only
    AheadSlot ahead[LAST_TEXT_PAGE + 1];
    LeadBuffer lead;
    int slotsLeft;               // of the set, not taken yet (main thread only)
    bool heapHeld;               // malloc set by keepPixelMemoryInOneHeap (main thread only)
};

PngLoader& loader = *new PngLoader{PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, false, {}, {}, 0, false};

// Reads, checks and decodes a page file as loadTextureFromFile does; false
// with the whole line to print (after "assets: ") when it cannot.
bool decodePageFile(TextureId id, const char* path, DecodedImage* image, std::string& line,
                    SpareBuffer* spare = nullptr)
{
    std::vector<unsigned char> bytes;
    OutsideFileProblem problem;
    if (!readWholeOutsideFile(path, MAX_IMAGE_FILE_BYTES, &bytes, &problem)) {
        if (problem.missing)
            line = std::string("cannot open \"") + path + "\"";
        else
            line = std::string("cannot read \"") + path + "\" (" + problem.reason + ")";
        return false;
    }
    // The declared size decides before anything is decoded; a header that
    // cannot be read is left for the decoder to name.
    unsigned width, height;
    std::string why;
    if (readPngSize(bytes.data(), bytes.size(), &width, &height) && !admitFileImage(id, width, height, why)) {
        line = std::string("refused \"") + path + "\" (" + why + ")";
        return false;
    }
    // libpng would inflate the data to its end, however far past the rows.
    if (!pngDataEndsAtLastRow(bytes.data(), bytes.size(), why)) {
        line = std::string("refused \"") + path + "\" (" + why + ")";
        return false;
    }
    if (!decodePng(bytes.data(), bytes.size(), image, why, spare)) {
        line = std::string("cannot decode \"") + path + "\" (" + why + ")";
        return false;
    }
    return true;
}

// The bytes of pixels an embedded image declares in its header, for sizing
// its buffer; 0 when the header cannot be read or the decoder would refuse
// the size (the decoder then says why).
size_t pixelBytesDeclared(EmbeddedBlob blob)
{
    unsigned width, height;
    if (!readPngSize(blob.bytes, blob.length, &width, &height) || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE
        || (unsigned long long)width * height > MAX_IMAGE_PIXELS)
        return 0;
    return size_t(width) * height * 4;
}

// Blocks below this come from the heap (32 MiB, the most malloc takes on
// 64-bit); larger ones are mappings of their own, which no later allocation
// reuses.
constexpr int HEAP_BLOCK_LIMIT = 32 << 20;

// Blocks below HEAP_BLOCK_LIMIT come from the heap rather than each from a
// mapping of its own (malloc's default from 128 KiB up), and what is freed
// stays in the heap: a buffer freed after its upload is then where the
// driver's next allocation is cut from. One heap for every thread, so that
// the pages, whose sizes only the workers learn, are decoded into it too.
// Called before any other thread allocates; the limits hold until the last
// upload of the set (releaseHeapAfterLastUpload), the one heap for the rest
// of the process.
void keepPixelMemoryInOneHeap()
{
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, HEAP_BLOCK_LIMIT);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    loader.heapHeld = true;
}

// malloc's own starting values for both (glibc's documentation).
constexpr int MALLOC_DEFAULT_THRESHOLD = 128 * 1024;

// Once every image of the set has been handed over and uploaded, malloc goes
// back to mapping blocks from 128 KiB on their own and to giving back what
// is freed at the heap's top, so that a tool that runs on (the preview) does
// not keep what it frees later. The one heap for every thread stays (malloc
// fixes the number of heaps once).
void releaseHeapAfterLastUpload()
{
    if (!loader.heapHeld || loader.slotsLeft > 0)
        return;
    mallopt(M_MMAP_THRESHOLD, MALLOC_DEFAULT_THRESHOLD);
    mallopt(M_TRIM_THRESHOLD, MALLOC_DEFAULT_THRESHOLD);
    loader.heapHeld = false;
}

// Makes the lead buffer and one buffer per embedded image, in id order, so
// that each freed buffer joins the room left before the next one. Main
// thread, before the workers start.
void allocateAheadBuffers()
{
    size_t largest = 0;
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        size_t bytes = pixelBytesDeclared(loader.ahead[id].blob);
        largest = bytes > largest ? bytes : largest;
    }
    // Room for one texture's storage, kept in the heap (a larger texture's is
    // a mapping of its own anyway).
    loader.lead.size = largest + SLACK < size_t(HEAP_BLOCK_LIMIT) ? largest + SLACK : size_t(HEAP_BLOCK_LIMIT) - SLACK;
    loader.lead.bytes = largest > 0 ? static_cast<unsigned char*>(malloc(loader.lead.size)) : nullptr;
    loader.lead.state = loader.lead.bytes ? LeadState::Made : LeadState::None;
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        AheadSlot& slot = loader.ahead[id];
        size_t bytes = pixelBytesDeclared(slot.blob);
        // A buffer that cannot be made is no failure: the decoder then
        // allocates its own.
        if (bytes > 0)
            slot.buffer = SpareBuffer{static_cast<unsigned char*>(malloc(bytes + SLACK)), bytes + SLACK};
        if (!slot.buffer.bytes)
            slot.buffer = SpareBuffer{};
    }
}

// The first worker writes to every page of the lead buffer. Called and
// returns with the lock held; drops it while writing.
void touchLeadBuffer()
{
    LeadBuffer& lead = loader.lead;
    if (lead.state != LeadState::Made)
        return;
    lead.state = LeadState::Touching;
    pthread_mutex_unlock(&loader.lock);
    volatile unsigned char* bytes = lead.bytes;
    for (size_t at = 0; at < lead.size; at += 4096)
        bytes[at] = 0;
    pthread_mutex_lock(&loader.lock);
    lead.state = LeadState::Touched;
    pthread_cond_broadcast(&loader.slotDecoded);
}

// Frees the lead buffer before the first upload, waiting if a worker is
// writing to it; a buffer no worker has reached yet is freed untouched.
void freeLeadBuffer()
{
    LeadBuffer& lead = loader.lead;
    pthread_mutex_lock(&loader.lock);
    while (lead.state == LeadState::Touching)
        pthread_cond_wait(&loader.slotDecoded, &loader.lock);
    bool made = lead.state == LeadState::Made || lead.state == LeadState::Touched;
    if (made)
        lead.state = LeadState::Freed;
    pthread_mutex_unlock(&loader.lock);
    if (made)
        free(lead.bytes);
}

// Decodes a slot claimed by the calling thread. Called and returns with the
// lock held; drops it while decoding.
void decodeClaimedSlot(AheadSlot& slot)
{
    bool page = !slot.path.empty();
    SpareBuffer buffer = slot.buffer;
    slot.buffer = SpareBuffer{};
    pthread_mutex_unlock(&loader.lock);
    DecodedImage image = {};
    std::string failure;
    bool ok;
    if (page) {
        ok = decodePageFile(TextureId(&slot - loader.ahead), slot.path.c_str(), &image, failure);
    } else {
        ok = decodePng(slot.blob.bytes, slot.blob.length, &image, failure, &buffer);
        if (!ok)
            failure = "cannot decode embedded image " + std::to_string(&slot - loader.ahead) + " (" + failure + ")";
    }
    // Left over when the image did not fit it or could not be decoded.
    free(buffer.bytes);
    pthread_mutex_lock(&loader.lock);
    slot.ok = ok;
    slot.image = image;
    slot.failure.swap(failure);
    slot.decoded = true;
    pthread_cond_broadcast(&loader.slotDecoded);
}

// The next slot after `id` that no thread has claimed, claimed now for the
// caller; null when there is none. Under the lock.
AheadSlot* claimNextSlot(TextureId id)
{
    for (TextureId next = id + 1; next <= LAST_TEXT_PAGE; ++next)
        if (loader.ahead[next].used && !loader.ahead[next].claimed) {
            loader.ahead[next].claimed = true;
            return &loader.ahead[next];
        }
    return nullptr;
}

void* decodeAheadWorker(void*)
{
    pthread_mutex_lock(&loader.lock);
    touchLeadBuffer();
    for (AheadSlot* slot; (slot = claimNextSlot(FIRST_EMBEDDED_TEXTURE - 1));)
        decodeClaimedSlot(*slot);
    loader.workersRunning--;
    pthread_mutex_unlock(&loader.lock);
    return nullptr;
}

// The image decoded ahead for exactly this blob, waiting for it if need be;
// false when there is none (not started, another blob, already taken).
// `path` null for an embedded image, else the page's path.
bool takeDecodedAhead(TextureId id, const unsigned char* bytes, uint32_t length, const char* path, bool* ok,
                      DecodedImage* image, std::string& why)
{
    if (!loader.decodingAhead || id < FIRST_EMBEDDED_TEXTURE || id > LAST_TEXT_PAGE)
        return false;
    AheadSlot& slot = loader.ahead[id];
    if (!slot.used || slot.taken)
        return false;
    if (path ? slot.path != path : (!slot.path.empty() || slot.blob.bytes != bytes || slot.blob.length != length))
        return false;
    freeLeadBuffer();
    pthread_mutex_lock(&loader.lock);
    // Rather than wait idle (the worker may be getting little of a busy
    // machine), the main thread decodes images further on meanwhile.
    while (!slot.decoded) {
        if (!slot.claimed) {
            slot.claimed = true;
            decodeClaimedSlot(slot);
        } else if (AheadSlot* later = claimNextSlot(id)) {
            decodeClaimedSlot(*later);
        } else {
            pthread_cond_wait(&loader.slotDecoded, &loader.lock);
        }
    }
    pthread_mutex_unlock(&loader.lock);
    slot.taken = true;
    loader.slotsLeft--;
    *ok = slot.ok;
    *image = slot.image;
    why = slot.failure;
    slot.image = DecodedImage{};
    return true;
}

// Processors this process may run on (taskset, cgroups), at least 1.
int processorsForUs()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

} // namespace

void startDecodingAhead(EmbeddedBlob (*blobOf)(TextureId id), std::string (*pagePathOf)(int page))
{
    pthread_mutex_lock(&loader.lock);
    bool busy = loader.workersRunning > 0;
    pthread_mutex_unlock(&loader.lock);
    if (busy)
        return;
    // A set decoded before and never taken is dropped.
    for (AheadSlot& slot : loader.ahead) {
        freeDecodedImage(&slot.image);
        free(slot.buffer.bytes);
    }
    freeLeadBuffer();
    loader.decodingAhead = false;
    for (AheadSlot& slot : loader.ahead)
        slot = AheadSlot{};
    loader.lead = LeadBuffer{};
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        loader.ahead[id].blob = blobOf(id);
        loader.ahead[id].used = true;
    }
    for (int page = 1; pagePathOf && page <= TEXT_PAGE_COUNT; ++page) {
        loader.ahead[TEXT_PAGE_OFFSET + page].path = pagePathOf(page);
        loader.ahead[TEXT_PAGE_OFFSET + page].used = true;
    }
    loader.slotsLeft = 0;
    for (const AheadSlot& slot : loader.ahead)
        loader.slotsLeft += slot.used;
    keepPixelMemoryInOneHeap();
    allocateAheadBuffers();

    int workers = decodeAheadWorkers(processorsForUs());
    pthread_mutex_lock(&loader.lock);
    for (int i = 0; i < workers; ++i) {
        pthread_t worker;
        if (pthread_create(&worker, nullptr, decodeAheadWorker, nullptr) != 0)
            break;
        pthread_detach(worker);
        loader.workersRunning++;
    }
    bool started = loader.workersRunning > 0;
    pthread_mutex_unlock(&loader.lock);
    if (!started) {
        // Not fatal: every image is then decoded when it is loaded, into
        // memory of its own.
        fprintf(stderr, "assets: cannot start the decoding thread; decoding on load\n");
        freeLeadBuffer();
        for (AheadSlot& slot : loader.ahead) {
            free(slot.buffer.bytes);
            slot.buffer = SpareBuffer{};
        }
        return;
    }
    loader.decodingAhead = true;
}

void loadTextureFromMemory(TextureId id, const unsigned char* bytes, uint32_t length)
{
    bool ok;
    DecodedImage image = {};
    std::string why;
    bool decodedAhead = takeDecodedAhead(id, bytes, length, nullptr, &ok, &image, why);
    if (!decodedAhead) {
        ok = decodePng(bytes, length, &image, why);
        if (!ok)
            why = "cannot decode embedded image " + std::to_string(id) + " (" + why + ")";
    }
    if (ok)
        uploadTexture(id, image.width, image.height, image.pixels, TextureWrap::ClampToBorder);
    else
        fprintf(stderr, "assets: %s\n", why.c_str());
    freeDecodedImage(&image);
    if (decodedAhead)
        releaseHeapAfterLastUpload();
}

void loadTextureFromFile(TextureId id, const char* path)
{
    bool ok;
    DecodedImage image = {};
    std::string line;
    bool decodedAhead = takeDecodedAhead(id, nullptr, 0, path, &ok, &image, line);
    if (!decodedAhead)
        ok = decodePageFile(id, path, &image, line);
    if (ok)
        uploadTexture(id, image.width, image.height, image.pixels, TextureWrap::Repeat);
    else
        fprintf(stderr, "assets: %s\n", line.c_str());
    freeDecodedImage(&image);
    if (decodedAhead)
        releaseHeapAfterLastUpload();
}
