#include "preflight_platform.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <string>

bool defaultOutputOpens(std::string& why)
{
    if (waveOutGetNumDevs() == 0) {
        why = "the system lists no audio output device";
        return false;
    }
    // The format the audio library plays (audiolib/output_waveout.cpp).
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 44100 * 4;
    HWAVEOUT device = nullptr;
    MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        why = "waveOutOpen failed with error " + std::to_string(result);
        return false;
    }
    waveOutClose(device);
    return true;
}

void holdConsoleBeforeExit()
{
    // A console of our own (Explorer made it for this process alone) closes
    // with the process; one shared with a shell stays.
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode))
        return;
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1)
        return;
    std::printf("\nPress Enter to close this window.\n");
    std::fflush(stdout);
    std::getchar();
}
