// Texture loading on Linux: libpng through png_decode, the shared upload,
// and decode-ahead of the embedded set on one worker thread.
//
// No temporary file: libpng reads from memory, so the route through a file
// that the Windows build keeps for the system codec has no purpose here. An
// image that cannot be read or decoded leaves its id without an image and
// says so in one line on stderr.
#include "texture_loader.h"

#include "png_decode.h"
#include "texture_upload.h"

#include <pthread.h>

#include <cstdio>
#include <vector>

namespace {

struct AheadSlot {
    EmbeddedBlob blob;     // what the worker decodes
    bool decoded;          // set by the worker, under the lock
    bool taken;            // handed to a loader call (main thread only)
    bool ok;
    DecodedImage image;
    DecodeFailure failure;
};

// pthread objects with static initialisers: nothing here has a destructor,
// so the worker may still be running when the process ends (when start-up
// stops early) without touching destroyed state.
struct PngLoader {
    pthread_mutex_t lock;
    pthread_cond_t slotDecoded;
    bool workerRunning;          // under the lock
    bool decodingAhead;          // main thread only
    AheadSlot ahead[LAST_EMBEDDED_TEXTURE + 1];
};

PngLoader loader = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, false, false, {}};

void* decodeAheadWorker(void*)
{
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        AheadSlot& slot = loader.ahead[id];
        DecodedImage image = {};
        DecodeFailure failure = {};
        bool ok = decodePng(slot.blob.bytes, slot.blob.length, &image, &failure);
        pthread_mutex_lock(&loader.lock);
        slot.ok = ok;
        slot.image = image;
        slot.failure = failure;
        slot.decoded = true;
        pthread_cond_broadcast(&loader.slotDecoded);
        pthread_mutex_unlock(&loader.lock);
    }
    pthread_mutex_lock(&loader.lock);
    loader.workerRunning = false;
    pthread_mutex_unlock(&loader.lock);
    return nullptr;
}

// The image decoded ahead for exactly this blob, waiting for it if need be;
// false when there is none (not started, another blob, already taken).
bool takeDecodedAhead(TextureId id, const unsigned char* bytes, uint32_t length, bool* ok,
                      DecodedImage* image, DecodeFailure* failure)
{
    if (!loader.decodingAhead || id < FIRST_EMBEDDED_TEXTURE || id > LAST_EMBEDDED_TEXTURE)
        return false;
    AheadSlot& slot = loader.ahead[id];
    if (slot.taken || slot.blob.bytes != bytes || slot.blob.length != length)
        return false;
    pthread_mutex_lock(&loader.lock);
    while (!slot.decoded)
        pthread_cond_wait(&loader.slotDecoded, &loader.lock);
    pthread_mutex_unlock(&loader.lock);
    slot.taken = true;
    *ok = slot.ok;
    *image = slot.image;
    *failure = slot.failure;
    slot.image = DecodedImage{};
    return true;
}

bool readWholeFile(const char* path, std::vector<unsigned char>* bytes)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    unsigned char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + got);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

} // namespace

void startDecodingAhead(EmbeddedBlob (*blobOf)(TextureId id))
{
    pthread_mutex_lock(&loader.lock);
    bool busy = loader.workerRunning;
    pthread_mutex_unlock(&loader.lock);
    if (busy)
        return;
    // A set decoded before and never taken is dropped.
    for (AheadSlot& slot : loader.ahead)
        freeDecodedImage(&slot.image);
    loader.decodingAhead = false;
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id)
        loader.ahead[id] = AheadSlot{blobOf(id), false, false, false, {}, {}};

    loader.workerRunning = true;
    pthread_t worker;
    if (pthread_create(&worker, nullptr, decodeAheadWorker, nullptr) != 0) {
        // Not fatal: every image is then decoded when it is loaded.
        loader.workerRunning = false;
        fprintf(stderr, "assets: cannot start the decoding thread; decoding on load\n");
        return;
    }
    pthread_detach(worker);
    loader.decodingAhead = true;
}

void loadTextureFromMemory(TextureId id, const unsigned char* bytes, uint32_t length)
{
    bool ok;
    DecodedImage image = {};
    DecodeFailure failure = {};
    if (!takeDecodedAhead(id, bytes, length, &ok, &image, &failure))
        ok = decodePng(bytes, length, &image, &failure);
    if (!ok) {
        fprintf(stderr, "assets: cannot decode embedded image %d (%s)\n", id, failure.reason);
        return;
    }
    uploadTexture(id, image.width, image.height, image.pixels, TextureWrap::ClampToBorder);
    freeDecodedImage(&image);
}

void loadTextureFromFile(TextureId id, const char* path)
{
    std::vector<unsigned char> bytes;
    if (!readWholeFile(path, &bytes)) {
        fprintf(stderr, "assets: cannot open \"%s\"\n", path);
        return;
    }
    DecodedImage image = {};
    DecodeFailure failure = {};
    if (!decodePng(bytes.data(), bytes.size(), &image, &failure)) {
        fprintf(stderr, "assets: cannot decode \"%s\" (%s)\n", path, failure.reason);
        return;
    }
    uploadTexture(id, image.width, image.height, image.pixels, TextureWrap::Repeat);
    freeDecodedImage(&image);
}
