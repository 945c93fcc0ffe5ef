// The platform steps of writing outputs on Windows: the target's attributes
// and type, a new file of a unique name beside it (CREATE_NEW), MoveFileExA
// over it. Links (reparse points) are refused, as are directories and
// devices.
#include "output_files_platform.h"

#include "windows_error.h"

#include <windows.h>

namespace {

std::string lastError()
{
    return windowsErrorText(GetLastError());
}

} // namespace

bool findOutputTarget(PlannedOutput& planned, std::string& why)
{
    const std::string& path = planned.path;
    planned.target = path;
    planned.mode = 0;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return true;
        why = windowsErrorText(code);
        return false;
    }
    const char* refusal = nullptr;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        refusal = "a directory";
    else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        refusal = "a link";
    else if (attributes & FILE_ATTRIBUTE_DEVICE)
        refusal = "a device";
    if (!refusal) {
        HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (GetFileType(file) != FILE_TYPE_DISK)
                refusal = "a device";
            CloseHandle(file);
        }
    }
    if (refusal) {
        why = std::string("it is ") + refusal + "; only a regular file is written";
        return false;
    }
    return true;
}

bool writeOutputTemporary(PlannedOutput& planned, const unsigned char* bytes, size_t size, std::string& why)
{
    const std::string& target = planned.target;
    size_t slash = target.find_last_of("/\\");
    // Built step by step: GCC 12 warns wrongly about overlap in "." + string.
    std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    prefix += '.';
    prefix += slash == std::string::npos ? target : target.substr(slash + 1);
    prefix += '.';
    prefix += std::to_string(GetCurrentProcessId());
    prefix += '.';
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string name;
    for (unsigned n = 0; n < 1000 && file == INVALID_HANDLE_VALUE; ++n) {
        name = prefix + std::to_string(n);
        file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            why = lastError();
            return false;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        why = "no free temporary name";
        return false;
    }
    planned.temporary = name;
    DWORD written = 0;
    bool ok = size == 0 || (WriteFile(file, bytes, DWORD(size), &written, nullptr) && written == size);
    ok = ok && FlushFileBuffers(file);
    if (!ok)
        why = lastError();
    CloseHandle(file);
    // A hidden temporary file becomes a plain one once it is the target.
    SetFileAttributesA(planned.temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ok;
}

bool renameOutputTemporary(const PlannedOutput& planned, std::string& why)
{
    if (!MoveFileExA(planned.temporary.c_str(), planned.target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = lastError();
        return false;
    }
    return true;
}

void removeOutputTemporary(const PlannedOutput& planned)
{
    if (!planned.temporary.empty())
        DeleteFileA(planned.temporary.c_str());
}
