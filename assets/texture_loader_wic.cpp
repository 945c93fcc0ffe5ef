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

// Copies the converter's pixels into a fresh buffer, uploads, frees. A size
// the converter cannot give, a size beyond the limits or pixels it cannot
// copy leave the id without an image.
void uploadFromConverter(TextureId id, IWICFormatConverter* converter, TextureWrap wrap)
{
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0)
        return;
    if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE
        || (unsigned long long)width * height > MAX_IMAGE_PIXELS)
        return;
    UINT stride = width * 4;
    UINT size = stride * height;
    auto* buffer = static_cast<BYTE*>(malloc(size));
    if (!buffer)
        return;
    if (SUCCEEDED(converter->CopyPixels(nullptr, stride, size, buffer))) {
        uploadTexture(id, int(width), int(height), buffer, wrap);
        // Levels that no filter samples (the minifying filter is linear),
        // made all the same wherever the driver offers the call.
        if (display.generateMipmap)
            display.generateMipmap(GL_TEXTURE_2D);
    }
    free(buffer);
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

} // namespace

void startDecodingAhead(EmbeddedBlob (*)(TextureId), std::string (*)(int))
{
}

int decodeAheadWorkers(int)
{
    return 0;
}

void loadTextureFromMemory(TextureId id, const unsigned char* bytes, uint32_t length)
{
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
