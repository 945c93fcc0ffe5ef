/*
 * Fetches the program's path into a growing buffer and converts wide text in two passes, measuring
 * first, then filling.
 */
#include "windows_paths.h"

#include <windows.h>

std::wstring runningProgramPath()
{
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, program.data(), DWORD(program.size()));
        if (length == 0)
            return std::wstring();
        // A full buffer may mean a cut path: ask again with more room.
        if (length < program.size()) {
            program.resize(length);
            return program;
        }
        program.resize(program.size() * 2);
    }
}

std::string codePageText(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The length counts the terminating null, so 1 means empty text and 0 a failed conversion;
    // both give an empty string.
    if (length <= 1)
        return std::string();
    std::string out(size_t(length - 1), '\0');
    // Writes the null too, onto the string's own terminator.
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), length, nullptr, nullptr);
    return out;
}
