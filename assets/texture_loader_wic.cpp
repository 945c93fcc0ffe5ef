// Texture loading on Windows: the Windows Imaging Component through COM.
//
// A blob that the codec cannot open from memory is written to
// "temp_WinXPcompatibility.png" in the working directory and decoded from
// there; from then on every embedded image goes that way (older systems'
// codecs could read some files only from disk). Each image that takes that
// route prints "written N bytes." on standard output. Everything else is
// silent: an image that cannot be decoded leaves its id without an image, and
// so does a file that is not a regular file, is larger than
// MAX_IMAGE_FILE_BYTES, declares a size beyond the limits of
// file_image_limits.h or holds data that runs on past its last row
// (png_data_check.h).
#include "texture_loader.h"

#include "display.h"
#include "file_image_limits.h"
#include "outside_file.h"
#include "png_data_check.h"
#include "texture_upload.h"

#include <windows.h>
#include <wincodec.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const TEMP_FILE_NAME = "temp_WinXPcompatibility.png";

// Same limits as the Linux decoder: the buffer size below must fit in the
// codec's 32-bit byte count, and a declared size of gigapixels is a bomb.
constexpr UINT MAX_IMAGE_SIDE = 16384;
constexpr unsigned long long MAX_IMAGE_PIXELS = 64ull * 1024 * 1024;

struct WicLoader {
    bool comInitialised;
    bool useTempFileFallback; // set by the first fallback, never cleared
};

WicLoader wic;

template <typename T> void release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

IWICImagingFactory* createFactory()
{
    // The show itself never initialises COM; the codec needs it on this
    // thread, apartment-threaded, once.
    if (!wic.comInitialised) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        wic.comInitialised = true;
    }
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    return factory;
}

HRESULT initialiseConverter(IWICFormatConverter* converter, IWICBitmapFrameDecode* frame)
{
    return converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                 WICBitmapPaletteTypeMedianCut);
}

size_t readFromOutsideFile(void* context, unsigned char* buffer, size_t count)
{
    return readOutsideFile(static_cast<OutsideFile*>(context), buffer, count);
}

// Copies a converter's pixels into a fresh buffer: null when its size is
// unknown or beyond the limits, or the copy fails.
BYTE* copyConverterPixels(IWICFormatConverter* converter, UINT* width, UINT* height)
{
    if (FAILED(converter->GetSize(width, height)) || *width == 0 || *height == 0 || *width > MAX_IMAGE_SIDE
        || *height > MAX_IMAGE_SIDE || (unsigned long long)*width * *height > MAX_IMAGE_PIXELS)
        return nullptr;
    auto* pixels = static_cast<BYTE*>(malloc(size_t(*width) * *height * 4));
    if (pixels && FAILED(converter->CopyPixels(nullptr, *width * 4, *width * *height * 4, pixels))) {
        free(pixels);
        pixels = nullptr;
    }
    return pixels;
}

// Copies the converter's pixels, uploads, frees. A size the converter cannot
// give, a size beyond the limits or pixels it cannot copy leave the id
// without an image.
// Uploads the pixels as `id` and frees them.
void uploadPixels(TextureId id, UINT width, UINT height, BYTE* pixels, TextureWrap wrap)
{
    uploadTexture(id, int(width), int(height), pixels, wrap);
    // Levels that no filter samples (the minifying filter is linear), made
    // all the same wherever the driver offers the call.
    if (display.generateMipmap)
        display.generateMipmap(GL_TEXTURE_2D);
    free(pixels);
}

void uploadFromConverter(TextureId id, IWICFormatConverter* converter, TextureWrap wrap)
{
    UINT width = 0, height = 0;
    if (BYTE* pixels = copyConverterPixels(converter, &width, &height))
        uploadPixels(id, width, height, pixels, wrap);
}

void writeTempFile(const unsigned char* bytes, uint32_t length)
{
    HANDLE file = CreateFileA(TEMP_FILE_NAME, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes, length, &written, nullptr);
    printf("written %d bytes.\n", int(length));
    CloseHandle(file);
}

// Decode-ahead: worker threads decode the embedded images from memory into
// premultiplied BGRA buffers with a factory of their own (COM in the
// multithreaded apartment), while the main thread makes the window. Only
// an image decoded all the way (stream, decoder, frame, converter, size
// within the limits, pixels copied) is handed over; for any other the main
// thread goes the specified way itself, fallback included.
struct AheadImage {
    EmbeddedBlob blob;
    std::string path; // a page's file; empty for an embedded image
    bool used;        // part of the set decoded ahead
    bool claimed; // a thread is decoding it or has, under the lock
    bool done;    // under the lock
    bool taken;   // main thread only
    UINT width, height;
    BYTE* pixels; // null when it was not decoded all the way
};

// Static initialisers and no destructor: a worker may still run when the
// process ends early (no audio library), and nothing goes away under it.
struct WicAhead {
    SRWLOCK lock;
    CONDITION_VARIABLE imageDone;
    int workersRunning; // under the lock
    bool decodingAhead; // main thread only
    AheadImage images[LAST_TEXT_PAGE + 1];
};

WicAhead& ahead = *new WicAhead{SRWLOCK_INIT, CONDITION_VARIABLE_INIT, 0, false, {}};

// A page read, checked and decoded as loadTextureFromFile does; its pixels
// stay null for any page that would leave its id without an image.
void decodeAheadPage(IWICImagingFactory* factory, TextureId id, AheadImage& image)
{
    OutsideFile file;
    OutsideFileProblem problem;
    if (!factory || !openOutsideFile(image.path.c_str(), &file, &problem))
        return;
    std::string why;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    UINT width = 0, height = 0;
    if (file.size <= MAX_IMAGE_FILE_BYTES && pngDataEndsAtLastRow(PngByteSource{readFromOutsideFile, &file}, why)
        && seekOutsideFile(&file, 0)
        && SUCCEEDED(factory->CreateDecoderFromFileHandle(ULONG_PTR(file.handle), nullptr,
                                                          WICDecodeMetadataCacheOnLoad, &decoder))
        && SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&width, &height))
        && admitFileImage(id, width, height, why) && SUCCEEDED(factory->CreateFormatConverter(&converter))
        && SUCCEEDED(initialiseConverter(converter, frame)))
        image.pixels = copyConverterPixels(converter, &image.width, &image.height);
    release(converter);
    release(frame);
    release(decoder);
    closeOutsideFile(&file);
}

// Decodes `image` with `factory`; its pixels stay null when any step fails.
void decodeAheadImage(IWICImagingFactory* factory, AheadImage& image)
{
    if (!image.path.empty()) {
        decodeAheadPage(factory, TextureId(&image - ahead.images), image);
        return;
    }
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    UINT width = 0, height = 0;
    bool decoded = factory && SUCCEEDED(factory->CreateStream(&stream))
        && SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(image.blob.bytes), image.blob.length))
        && SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder))
        && SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter))
        && SUCCEEDED(initialiseConverter(converter, frame));
    BYTE* pixels = decoded ? copyConverterPixels(converter, &width, &height) : nullptr;
    release(converter);
    release(frame);
    release(decoder);
    release(stream);
    image.width = width;
    image.height = height;
    image.pixels = pixels;
}

// The next image no thread has claimed, claimed now; null when none is
// left. Under the lock.
AheadImage* claimNextImage()
{
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_TEXT_PAGE; ++id)
        if (ahead.images[id].used && !ahead.images[id].claimed) {
            ahead.images[id].claimed = true;
            return &ahead.images[id];
        }
    return nullptr;
}

DWORD WINAPI decodeAheadWorker(void*)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IWICImagingFactory* factory = nullptr;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(&factory));
    AcquireSRWLockExclusive(&ahead.lock);
    for (AheadImage* image; (image = claimNextImage());) {
        ReleaseSRWLockExclusive(&ahead.lock);
        decodeAheadImage(factory, *image);
        AcquireSRWLockExclusive(&ahead.lock);
        image->done = true;
        WakeAllConditionVariable(&ahead.imageDone);
    }
    ahead.workersRunning--;
    ReleaseSRWLockExclusive(&ahead.lock);
    release(factory);
    return 0;
}

int processorsForUs()
{
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return 1;
    int count = 0;
    for (; process; process &= process - 1)
        count++;
    return count > 0 ? count : 1;
}

// The pixels decoded ahead for exactly this blob, waiting for them if a
// worker is at it, decoding them here if none has started; false when there
// are none (not started, another blob, already taken, not decoded all the
// way: the caller then goes the specified way).
// `path` null for an embedded image, else the page's path.
bool takeDecodedAhead(TextureId id, const unsigned char* bytes, uint32_t length, const char* path,
                      AheadImage* taken)
{
    if (!ahead.decodingAhead || id < FIRST_EMBEDDED_TEXTURE || id > LAST_TEXT_PAGE)
        return false;
    AheadImage& image = ahead.images[id];
    if (!image.used || image.taken)
        return false;
    if (path ? image.path != path : (!image.path.empty() || image.blob.bytes != bytes || image.blob.length != length))
        return false;
    image.taken = true;
    AcquireSRWLockExclusive(&ahead.lock);
    if (!image.claimed) {
        // No worker has reached it: the specified way, here and now.
        image.claimed = true;
        image.done = true;
        ReleaseSRWLockExclusive(&ahead.lock);
        return false;
    }
    while (!image.done)
        SleepConditionVariableSRW(&ahead.imageDone, &ahead.lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&ahead.lock);
    *taken = image;
    image.pixels = nullptr;
    return taken->pixels != nullptr;
}

} // namespace

void startDecodingAhead(EmbeddedBlob (*blobOf)(TextureId), std::string (*pagePathOf)(int page))
{
    AcquireSRWLockExclusive(&ahead.lock);
    bool busy = ahead.workersRunning > 0;
    ReleaseSRWLockExclusive(&ahead.lock);
    if (busy)
        return;
    for (AheadImage& image : ahead.images) {
        free(image.pixels);
        image = AheadImage{};
    }
    for (TextureId id = FIRST_EMBEDDED_TEXTURE; id <= LAST_EMBEDDED_TEXTURE; ++id) {
        ahead.images[id].blob = blobOf(id);
        ahead.images[id].used = true;
    }
    for (int page = 1; pagePathOf && page <= TEXT_PAGE_COUNT; ++page) {
        ahead.images[TEXT_PAGE_OFFSET + page].path = pagePathOf(page);
        ahead.images[TEXT_PAGE_OFFSET + page].used = true;
    }
    // The lowest ids are claimed by nobody until a worker gets to them.
    for (int i = 0, workers = decodeAheadWorkers(processorsForUs()); i < workers; ++i) {
        AcquireSRWLockExclusive(&ahead.lock);
        ahead.workersRunning++;
        ReleaseSRWLockExclusive(&ahead.lock);
        HANDLE worker = CreateThread(nullptr, 0, decodeAheadWorker, nullptr, 0, nullptr);
        if (!worker) {
            AcquireSRWLockExclusive(&ahead.lock);
            ahead.workersRunning--;
            ReleaseSRWLockExclusive(&ahead.lock);
            break;
        }
        CloseHandle(worker);
    }
    AcquireSRWLockExclusive(&ahead.lock);
    ahead.decodingAhead = ahead.workersRunning > 0;
    ReleaseSRWLockExclusive(&ahead.lock);
}

void loadTextureFromMemory(TextureId id, const unsigned char* bytes, uint32_t length)
{
    // Once the temporary-file route is taken every image goes that way.
    AheadImage ready;
    if (!wic.useTempFileFallback && takeDecodedAhead(id, bytes, length, nullptr, &ready)) {
        uploadPixels(id, ready.width, ready.height, ready.pixels, TextureWrap::ClampToBorder);
        return;
    }
    IWICImagingFactory* factory = createFactory();
    if (!factory)
        return;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;

    bool decoded = SUCCEEDED(factory->CreateStream(&stream))
        && SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), length))
        && SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder))
        && SUCCEEDED(decoder->GetFrame(0, &frame))
        && SUCCEEDED(factory->CreateFormatConverter(&converter))
        && SUCCEEDED(initialiseConverter(converter, frame));

    if (!decoded || wic.useTempFileFallback) {
        wic.useTempFileFallback = true;
        writeTempFile(bytes, length);
        release(converter);
        release(frame);
        release(decoder);
        release(stream);
        release(factory);
        loadTextureFromFile(id, TEMP_FILE_NAME);
        return;
    }

    uploadFromConverter(id, converter, TextureWrap::ClampToBorder);
    release(converter);
    release(frame);
    release(decoder);
    release(stream);
    release(factory);
}

void loadTextureFromFile(TextureId id, const char* path)
{
    AheadImage ready;
    if (takeDecodedAhead(id, nullptr, 0, path, &ready)) {
        uploadPixels(id, ready.width, ready.height, ready.pixels, TextureWrap::Repeat);
        return;
    }
    // The file is opened by us, so that only a regular file of a sensible
    // size reaches the codec (a pipe or device could block or never end);
    // the codec then reads through that same handle.
    OutsideFile file;
    OutsideFileProblem problem;
    if (!openOutsideFile(path, &file, &problem))
        return;
    if (file.size > MAX_IMAGE_FILE_BYTES) {
        closeOutsideFile(&file);
        return;
    }
    // The codec would inflate the data to its end, however far past the
    // rows: the data is counted first, through the same handle, and the
    // codec then reads from the start.
    std::string why;
    if (!pngDataEndsAtLastRow(PngByteSource{readFromOutsideFile, &file}, why) ||
        !seekOutsideFile(&file, 0)) {
        closeOutsideFile(&file);
        return;
    }
    IWICImagingFactory* factory = createFactory();
    if (!factory) {
        closeOutsideFile(&file);
        return;
    }
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    if (SUCCEEDED(factory->CreateDecoderFromFileHandle(ULONG_PTR(file.handle), nullptr,
                                                       WICDecodeMetadataCacheOnLoad, &decoder))) {
        // A frame or converter that fails shows as a converter without a
        // size or without pixels, which the upload skips. The frame's size
        // is known before any pixel is decoded: a page beyond the limits
        // is dropped there.
        decoder->GetFrame(0, &frame);
        UINT width = 0, height = 0;
        bool admitted = frame && SUCCEEDED(frame->GetSize(&width, &height))
            && admitFileImage(id, width, height, why);
        factory->CreateFormatConverter(&converter);
        if (admitted && converter && SUCCEEDED(initialiseConverter(converter, frame)))
            uploadFromConverter(id, converter, TextureWrap::Repeat);
    }
    release(converter);
    release(frame);
    release(decoder);
    release(factory);
    closeOutsideFile(&file);
}
