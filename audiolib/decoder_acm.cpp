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

namespace {

// Source bytes handed over per conversion call: a few dozen frames.
constexpr DWORD SOURCE_BLOCK = 16384;

} // namespace

bool decodeAudioFrames(const uint8_t* data, const Mp3Info& info, std::vector<int16_t>* samples,
                       const char** why)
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

    HACMSTREAM stream = nullptr;
    if (acmStreamOpen(&stream, nullptr, &source.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME)
        != MMSYSERR_NOERROR) {
        *why = "the system has no MP3 decoder (acmStreamOpen failed)";
        return false;
    }
    DWORD outputBytes = 0;
    if (acmStreamSize(stream, SOURCE_BLOCK, &outputBytes, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR
        || outputBytes == 0) {
        acmStreamClose(stream, 0);
        *why = "acmStreamSize failed";
        return false;
    }
    std::vector<BYTE> input(SOURCE_BLOCK);
    std::vector<BYTE> output(outputBytes);
    ACMSTREAMHEADER header = {};
    header.cbStruct = sizeof header;
    header.pbSrc = input.data();
    header.cbSrcLength = SOURCE_BLOCK;
    header.pbDst = output.data();
    header.cbDstLength = outputBytes;
    if (acmStreamPrepareHeader(stream, &header, 0) != MMSYSERR_NOERROR) {
        acmStreamClose(stream, 0);
        *why = "acmStreamPrepareHeader failed";
        return false;
    }

    const uint8_t* next = data + info.audioStart;
    const uint8_t* end = data + info.audioEnd;
    DWORD held = 0; // bytes in `input` not yet taken by the decoder
    bool ok = true;
    while (true) {
        DWORD take = DWORD(end - next) < SOURCE_BLOCK - held ? DWORD(end - next) : SOURCE_BLOCK - held;
        std::memcpy(input.data() + held, next, take);
        next += take;
        held += take;
        bool last = next == end;
        header.cbSrcLength = held;
        header.cbSrcLengthUsed = 0;
        header.cbDstLengthUsed = 0;
        // Whole frames while input remains; at the end, whatever the decoder still holds.
        DWORD flags = last ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
        if (acmStreamConvert(stream, &header, flags) != MMSYSERR_NOERROR) {
            *why = "acmStreamConvert failed";
            ok = false;
            break;
        }
        const int16_t* decoded = reinterpret_cast<const int16_t*>(output.data());
        samples->insert(samples->end(), decoded, decoded + header.cbDstLengthUsed / 2);
        DWORD used = header.cbSrcLengthUsed <= held ? header.cbSrcLengthUsed : held;
        std::memmove(input.data(), input.data() + used, held - used);
        held -= used;
        if (last && header.cbDstLengthUsed == 0 && used == 0)
            break;
        // A full buffer that the decoder will not take would never drain.
        if (!last && used == 0 && header.cbDstLengthUsed == 0 && held == SOURCE_BLOCK) {
            *why = "the decoder stopped taking input";
            ok = false;
            break;
        }
    }
    header.cbSrcLength = SOURCE_BLOCK; // as prepared, which unpreparing requires
    acmStreamUnprepareHeader(stream, &header, 0);
    acmStreamClose(stream, 0);
    return ok;
}
