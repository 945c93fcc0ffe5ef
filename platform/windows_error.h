// The system's own text for a Windows error code, for the one-line messages
// on stderr ("the specified module could not be found", not "error 126").
// Windows only.
#pragma once

#include <string>

// The text for `error` (a GetLastError or HRESULT code) in English where the
// system has it, else its own language; "Windows error N" when it has none.
// One line, no final full stop, first letter lower case.
std::string windowsErrorText(unsigned long error);
