// A stand-in for the audio library that records every call, with its
// arguments, in "calls.txt" in the working directory. Streams: handle 7 when
// the named file exists, else 0. The position it reports is the number in
// the environment variable FAKE_POSITION_BYTES (0 when unset).
//
// Built once whole and once per entry point without that entry point: the
// build renames it (BASS_Start becomes renamed_BASS_Start, say).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#define EXPORTED __declspec(dllexport)
#else
#define EXPORTED __attribute__((visibility("default")))
#endif

namespace {

constexpr uint32_t STREAM = 7;

template <typename... Args>
void record(const char* format, Args... args)
{
    std::FILE* log = std::fopen("calls.txt", "a");
    if (!log)
        return;
    std::fprintf(log, format, args...);
    std::fputc('\n', log);
    std::fclose(log);
}

const char* pointer(const void* p)
{
    return p ? "pointer" : "null";
}

} // namespace

extern "C" {

EXPORTED int BASS_Init(int device, uint32_t freq, uint32_t flags, void* win, const void* clsid)
{
    record("BASS_Init(%d, %u, %u, %s, %s)", device, freq, flags, pointer(win), pointer(clsid));
    return 1;
}

EXPORTED uint32_t BASS_StreamCreateFile(int mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags)
{
    const char* name = static_cast<const char*>(file);
    record("BASS_StreamCreateFile(%d, \"%s\", %llu, %llu, %u)", mem, name, (unsigned long long)offset,
           (unsigned long long)length, flags);
    std::FILE* f = std::fopen(name, "rb");
    if (!f)
        return 0;
    std::fclose(f);
    return STREAM;
}

EXPORTED int BASS_Start(void)
{
    record("BASS_Start()");
    return 1;
}

EXPORTED int BASS_ChannelPlay(uint32_t handle, int restart)
{
    record("BASS_ChannelPlay(%u, %d)", handle, restart);
    return handle == STREAM;
}

EXPORTED uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode)
{
    record("BASS_ChannelGetPosition(%u, %u)", handle, mode);
    const char* bytes = std::getenv("FAKE_POSITION_BYTES");
    return handle == STREAM ? std::strtoull(bytes ? bytes : "0", nullptr, 10) : ~uint64_t(0);
}

EXPORTED double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos)
{
    record("BASS_ChannelBytes2Seconds(%u, %llu)", handle, (unsigned long long)pos);
    return handle == STREAM ? double(pos) / 176400.0 : -1.0;
}

} // extern "C"
