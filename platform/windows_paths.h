// Windows only: the running program's path and wide text in the system's
// code page. Used where a file beside the program is looked for (the audio
// library, the program's folder) and where such a path goes into a message.
#pragma once

#include <string>

// The running program's full path as the system gives it (any length, any
// letters); empty when the system does not say.
std::wstring runningProgramPath();

// `text` in the system's code page, for messages on stderr.
std::string codePageText(const std::wstring& text);
