// Output files on Windows: a new file of a unique name beside the target
// (CREATE_NEW), MoveFileExA over it. Links (reparse points) are refused, as
// are directories and devices.
#include "output_files.h"

#include "windows_error.h"

#include <windows.h>

namespace {

struct PlannedFile {
    std::string target;
    std::string temporary; // empty until made
};

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::string lastError()
{
    return windowsErrorText(GetLastError()).text;
}

bool checkTarget(const std::string& path, std::string& error)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return true;
        error = "cannot write " + quoted(path) + ": " + windowsErrorText(code).text;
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
        error = "cannot write " + quoted(path) + ": it is " + refusal + "; trackc writes only regular files";
        return false;
    }
    return true;
}

bool writeTemporary(PlannedFile& planned, const std::vector<unsigned char>& bytes, std::string& error)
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
    for (unsigned n = 0; n < 1000 && file == INVALID_HANDLE_VALUE; ++n) {
        planned.temporary = prefix + std::to_string(n);
        file = CreateFileA(planned.temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            error = "cannot write " + quoted(target) + ": " + lastError();
            planned.temporary.clear();
            return false;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot write " + quoted(target) + ": no free temporary name";
        planned.temporary.clear();
        return false;
    }
    DWORD written = 0;
    bool ok = bytes.empty() || (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr)
                                && written == bytes.size());
    ok = ok && FlushFileBuffers(file);
    if (!ok)
        error = "cannot write " + quoted(target) + ": " + lastError();
    CloseHandle(file);
    // A hidden temporary file becomes a plain one once it is the target.
    SetFileAttributesA(planned.temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ok;
}

void removeTemporaries(const std::vector<PlannedFile>& planned, size_t from)
{
    for (size_t i = from; i < planned.size(); ++i)
        if (!planned[i].temporary.empty())
            DeleteFileA(planned[i].temporary.c_str());
}

} // namespace

bool writeFilesAllOrNone(const std::vector<OutputFile>& files, std::string& error)
{
    std::vector<PlannedFile> planned(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!checkTarget(files[i].path, error))
            return false;
        planned[i].target = files[i].path;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!writeTemporary(planned[i], files[i].bytes, error)) {
            removeTemporaries(planned, 0);
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!MoveFileExA(planned[i].temporary.c_str(), planned[i].target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = "cannot replace " + quoted(planned[i].target) + ": " + lastError();
            if (i > 0)
                error += " (" + std::to_string(i) + " of " + std::to_string(files.size()) +
                         " files were already replaced)";
            removeTemporaries(planned, i);
            return false;
        }
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    return writeFilesAllOrNone({OutputFile{path, bytes}}, error);
}
