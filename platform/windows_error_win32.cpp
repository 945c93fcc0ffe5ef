#include "windows_error.h"

#include <windows.h>

std::string windowsErrorText(unsigned long error)
{
    char text[512];
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageA(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text,
                                  sizeof text, nullptr);
    if (length == 0)
        length = FormatMessageA(flags, nullptr, error, 0, text, sizeof text, nullptr);
    // Messages end in ".\r\n"; ours are parts of a line.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.'
                          || text[length - 1] == ' '))
        --length;
    if (length == 0)
        return "Windows error " + std::to_string(error);
    std::string line(text, length);
    if (line[0] >= 'A' && line[0] <= 'Z' && !(line.size() > 1 && line[1] >= 'A' && line[1] <= 'Z'))
        line[0] = char(line[0] - 'A' + 'a');
    return line;
}
