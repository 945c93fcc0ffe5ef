#include "windows_error.h"

#include <windows.h>

#include <cstdio>

WindowsErrorText windowsErrorText(unsigned long error)
{
    WindowsErrorText result = {};
    char* text = result.text;
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageA(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text,
                                  sizeof result.text, nullptr);
    if (length == 0)
        length = FormatMessageA(flags, nullptr, error, 0, text, sizeof result.text, nullptr);
    // Messages end in ".\r\n"; ours are parts of a line.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'
                          || text[length - 1] == ' '))
        text[--length] = '\0';
    if (length == 0)
        std::snprintf(text, sizeof result.text, "Windows error %lu", error);
    else if (text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = char(text[0] - 'A' + 'a');
    return result;
}
