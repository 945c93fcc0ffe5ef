// The output device, one backend per platform: output_sdl.cpp (SDL2 audio)
// and output_waveout.cpp (waveOut). The backend plays 44,100 Hz 16-bit
// stereo and, from its own thread, calls fillOutput for every buffer.
#pragma once

#include <string>

// Opens the default output device and starts it at once. False, with `why`
// set, when there is no device; then fillOutput is never called.
bool openOutput(std::string& why);

// Stops the device and closes it, after the backend's last call of
// fillOutput has returned. Called at most once, only on a device that
// openOutput opened and that was never reported lost (a lost device may hang
// in any call), and never with the mixer's lock held.
void closeOutput();
