// Texture loading on Linux: libpng through png_decode, the shared upload,
// and decode-ahead of the embedded set on one worker thread.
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
};

// Pixel buffers of images already uploaded, handed back to the worker:
// touching fresh memory the first time costs about as much as decoding into
// it on these machines, so the worker decodes into these where they fit.
constexpr int MAX_SPARES = 4;

// pthread objects with static initialisers. The worker may still be running
// when the process ends (when start-up stops early), so the record is made
// once and never destroyed: nothing it touches goes away under it.
struct PngLoader {
    pthread_mutex_t lock;
    pthread_cond_t slotDecoded;
    int workersRunning;          // under the lock
    bool decodingAhead;          // main thread only
    AheadSlot ahead[LAST_TEXT_PAGE + 1];
    SpareBuffer spares[MAX_SPARES]; // under the lock
};

PngLoader& loader = *new PngLoader{PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0, false, {}, {}};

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

// The smallest spare that holds `size` bytes, out of the pool; an empty
// buffer when none does. Under the lock.
SpareBuffer takeSpare(size_t size)
{
    int best = -1;
    for (int i = 0; i < MAX_SPARES; ++i) {
        const SpareBuffer& s = loader.spares[i];
        if (s.bytes && s.size >= size && (best < 0 || s.size < loader.spares[best].size))
            best = i;
    }
    SpareBuffer taken = {};
    if (best >= 0) {
        taken = loader.spares[best];
        loader.spares[best] = SpareBuffer{};
    }
    return taken;
}

// Puts a buffer in the pool, in place of the smallest one when it is full;
// frees what is left out, and everything once the worker is done. Under the
// lock.
void keepSpare(SpareBuffer spare)
{
    if (!spare.bytes)
        return;
    if (loader.workersRunning == 0) {
        free(spare.bytes);
        return;
    }
    SpareBuffer* smallest = &loader.spares[0];
    for (SpareBuffer& s : loader.spares)
        if (!s.bytes || s.size < smallest->size)
            smallest = &s;
    if (smallest->bytes && smallest->size >= spare.size) {
        free(spare.bytes);
        return;
    }
    free(smallest->bytes);
    *smallest = spare;
}

// Sizes are read from the header alone, for picking a spare; 0 when it is
// not there (the decoder then says why).
size_t pixelBytesDeclared(EmbeddedBlob blob)
{
    if (blob.length < 24)
        return 0;
    const unsigned char* p = blob.bytes + 16;
    size_t width = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
    size_t height = size_t(p[4]) << 24 | size_t(p[5]) << 16 | size_t(p[6]) << 8 | p[7];
    return width * height * 4;
}

// Decodes a slot claimed by the calling thread. Called and returns with the
// lock held; drops it while decoding.
void decodeClaimedSlot(AheadSlot& slot)
{
    bool page = !slot.path.empty();
    SpareBuffer spare = page ? SpareBuffer{} : takeSpare(pixelBytesDeclared(slot.blob));
    pthread_mutex_unlock(&loader.lock);
    DecodedImage image = {};
    std::string failure;
    bool ok;
    if (page) {
        ok = decodePageFile(TextureId(&slot - loader.ahead), slot.path.c_str(), &image, failure);
    } else {
        ok = decodePng(slot.blob.bytes, slot.blob.length, &image, failure, &spare);
        if (!ok)
            failure = "cannot decode embedded image " + std::to_string(&slot - loader.ahead) + " (" + failure + ")";
    }
    pthread_mutex_lock(&loader.lock);
    keepSpare(spare);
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
    for (AheadSlot* slot; (slot = claimNextSlot(FIRST_EMBEDDED_TEXTURE - 1));)
        decodeClaimedSlot(*slot);
    if (--loader.workersRunning == 0) {
        for (SpareBuffer& s : loader.spares) {
            free(s.bytes);
            s = SpareBuffer{};
        }
    }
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
    for (AheadSlot& slot : loader.ahead)
        freeDecodedImage(&slot.image);
    loader.decodingAhead = false;
    for (AheadSlot& slot : loader.ahead)
        slot = AheadSlot{};
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        loader.ahead[id].blob = blobOf(id);
        loader.ahead[id].used = true;
    }
    for (int page = 1; pagePathOf && page <= TEXT_PAGE_COUNT; ++page) {
        loader.ahead[TEXT_PAGE_OFFSET + page].path = pagePathOf(page);
        loader.ahead[TEXT_PAGE_OFFSET + page].used = true;
    }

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
        // Not fatal: every image is then decoded when it is loaded.
        fprintf(stderr, "assets: cannot start the decoding thread; decoding on load\n");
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
    if (!ok) {
        fprintf(stderr, "assets: %s\n", why.c_str());
        return;
    }
    uploadTexture(id, image.width, image.height, image.pixels, TextureWrap::ClampToBorder);
    if (decodedAhead) {
        pthread_mutex_lock(&loader.lock);
        keepSpare({image.pixels, image.capacity});
        pthread_mutex_unlock(&loader.lock);
    } else {
        freeDecodedImage(&image);
    }
}

void loadTextureFromFile(TextureId id, const char* path)
{
    bool ok;
    DecodedImage image = {};
    std::string line;
    if (!takeDecodedAhead(id, nullptr, 0, path, &ok, &image, line))
        ok = decodePageFile(id, path, &image, line);
    if (!ok) {
        fprintf(stderr, "assets: %s\n", line.c_str());
        return;
    }
    uploadTexture(id, image.width, image.height, image.pixels, TextureWrap::Repeat);
    freeDecodedImage(&image);
}
