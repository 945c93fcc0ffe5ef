// The audio frames decoded by the system's MP3 decoder through the Audio
// Compression Manager. The decoder sees only audio frames (never the info
// frame, which it would play as a frame of silence) and is asked for PCM at
// the file's own rate and channel count, the one conversion it offers.
#include "decoder.h"

#include "mp3_info.h"

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstring>
#include <vector>

namespace {

// Source bytes handed over per conversion call: a few dozen frames.
constexpr DWORD SOURCE_BLOCK = 16384;

struct AcmStream {
    HACMSTREAM stream;
    ACMSTREAMHEADER header;
    BYTE input[SOURCE_BLOCK];
    std::vector<BYTE> output;
    DWORD held; // bytes in `input` not yet taken by the decoder
};

bool openAcm(AcmStream* acm, const Mp3Info& info, std::string& why)
{
    MPEGLAYER3WAVEFORMAT source = {};
    source.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    source.wfx.nChannels = WORD(info.channels);
    source.wfx.nSamplesPerSec = DWORD(info.sampleRate);
    source.wfx.nAvgBytesPerSec = DWORD(info.bitrate / 8);
    source.wfx.nBlockAlign = 1;
    source.wfx.wBitsPerSample = 0;
    source.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    source.wID = MPEGLAYER3_ID_MPEG;
    source.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
    source.nBlockSize = WORD(info.frameBytes);
    source.nFramesPerBlock = 1;
    source.nCodecDelay = 0;

    WAVEFORMATEX pcm = {};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = WORD(info.channels);
    pcm.nSamplesPerSec = DWORD(info.sampleRate);
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = WORD(2 * info.channels);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;

    acm->stream = nullptr;
    acm->held = 0;
    if (acmStreamOpen(&acm->stream, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME)
        != MMSYSERR_NOERROR) {
        why = "the system has no MP3 decoder for this format (acmStreamOpen failed)";
        return false;
    }
    DWORD outputBytes = 0;
    if (acmStreamSize(acm->stream, SOURCE_BLOCK, &outputBytes, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR
        || outputBytes == 0) {
        acmStreamClose(acm->stream, 0);
        why = "acmStreamSize failed";
        return false;
    }
    acm->output.resize(outputBytes);
    acm->header = {};
    acm->header.cbStruct = sizeof acm->header;
    acm->header.pbSrc = acm->input;
    acm->header.cbSrcLength = SOURCE_BLOCK;
    acm->header.pbDst = acm->output.data();
    acm->header.cbDstLength = outputBytes;
    if (acmStreamPrepareHeader(acm->stream, &acm->header, 0) != MMSYSERR_NOERROR) {
        acmStreamClose(acm->stream, 0);
        why = "acmStreamPrepareHeader failed";
        return false;
    }
    return true;
}

void closeAcm(AcmStream* acm)
{
    acm->header.cbSrcLength = SOURCE_BLOCK; // as prepared, which unpreparing requires
    acmStreamUnprepareHeader(acm->stream, &acm->header, 0);
    acmStreamClose(acm->stream, 0);
}

} // namespace

struct FrameDecoder {
    Mp3Info info;
    AcmStream acm;
};

FrameDecoder* openFrameDecoder(const Mp3Info& info, std::string& why)
{
    FrameDecoder* decoder = new FrameDecoder{};
    decoder->info = info;
    if (!openAcm(&decoder->acm, info, why)) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

bool decodeFrameBytes(FrameDecoder* decoder, const uint8_t* bytes, size_t size, bool last,
                      std::vector<int16_t>* samples, std::string& why)
{
    AcmStream& acm = decoder->acm;
    const uint8_t* next = bytes;
    const uint8_t* end = bytes + size;
    while (true) {
        DWORD take = DWORD(end - next) < SOURCE_BLOCK - acm.held ? DWORD(end - next) : SOURCE_BLOCK - acm.held;
        std::memcpy(acm.input + acm.held, next, take);
        next += take;
        acm.held += take;
        bool flush = last && next == end;
        acm.header.cbSrcLength = acm.held;
        acm.header.cbSrcLengthUsed = 0;
        acm.header.cbDstLengthUsed = 0;
        // Whole frames while input remains; at the end, whatever the decoder still holds.
        DWORD flags = flush ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
        if (acmStreamConvert(acm.stream, &acm.header, flags) != MMSYSERR_NOERROR) {
            why = "acmStreamConvert failed";
            return false;
        }
        const int16_t* decoded = reinterpret_cast<const int16_t*>(acm.output.data());
        samples->insert(samples->end(), decoded, decoded + acm.header.cbDstLengthUsed / 2);
        DWORD used = acm.header.cbSrcLengthUsed <= acm.held ? acm.header.cbSrcLengthUsed : acm.held;
        std::memmove(acm.input, acm.input + used, acm.held - used);
        acm.held -= used;
        bool stuck = used == 0 && acm.header.cbDstLengthUsed == 0;
        if (stuck && flush)
            return true;
        if (stuck && next == end)
            return true; // the rest waits for more input
        // A full buffer that the decoder will not take would never drain.
        if (stuck && acm.held == SOURCE_BLOCK) {
            why = "the decoder stopped taking input";
            return false;
        }
    }
}

bool resetFrameDecoder(FrameDecoder* decoder, std::string& why)
{
    closeAcm(&decoder->acm);
    return openAcm(&decoder->acm, decoder->info, why);
}

void closeFrameDecoder(FrameDecoder* decoder)
{
    closeAcm(&decoder->acm);
    delete decoder;
}

