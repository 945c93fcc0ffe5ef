/*
 * Cuts the folder out of the program's wide path and enters it in that form; the code page copy is
 * for messages only.
 */
#include "program_folder.h"

#include "windows_paths.h"

#include <windows.h>

bool enterProgramFolder(std::string* folder)
{
    std::wstring program = runningProgramPath();
    if (program.empty()) {
        *folder = "";
        return false;
    }
    size_t slash = program.find_last_of(L"\\/");
    std::wstring directory = slash == std::wstring::npos ? std::wstring(L".") : program.substr(0, slash);
    // "C:" alone would mean that drive's own working directory.
    if (directory.size() == 2 && directory[1] == L':')
        directory += L'\\';
    *folder = codePageText(directory);
    return SetCurrentDirectoryW(directory.c_str()) != 0;
}

std::string workingFolderText()
{
    DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return ".";
    std::wstring path(length, L'\0');
    length = GetCurrentDirectoryW(length, path.data());
    // The first call's length counts the terminating null, the second's does not: for "C:\" 4,
    // then 3, so this drops the null.
    path.resize(length);
    return codePageText(path);
}
