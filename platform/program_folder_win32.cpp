#include "program_folder.h"

#include <windows.h>

namespace {

std::string narrow(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return std::string();
    std::string out(size_t(length - 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), length, nullptr, nullptr);
    return out;
}

} // namespace

bool enterProgramFolder(std::string* folder)
{
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, program.data(), DWORD(program.size()));
        if (length == 0) {
            *folder = "";
            return false;
        }
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    size_t slash = program.find_last_of(L"\\/");
    std::wstring directory = slash == std::wstring::npos ? std::wstring(L".") : program.substr(0, slash);
    // "C:" alone would mean that drive's own working directory.
    if (directory.size() == 2 && directory[1] == L':')
        directory += L'\\';
    *folder = narrow(directory);
    return SetCurrentDirectoryW(directory.c_str()) != 0;
}

std::string workingFolderText()
{
    DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return ".";
    std::wstring path(length, L'\0');
    length = GetCurrentDirectoryW(length, path.data());
    path.resize(length);
    return narrow(path);
}
