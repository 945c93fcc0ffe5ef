// The platform steps of writing outputs on Windows: the target's attributes
// and type, a new file of a unique name beside it (CREATE_NEW), MoveFileExA
// over it. Links (reparse points) are refused, as are directories, devices,
// read-only files and files with other hard links. Under Wine a link of the
// host's file system is no reparse point: the file is opened, and the path
// the system gives for the open file (GetFinalPathNameByHandleA, where the
// link's end) is the one replaced. The console's Ctrl+C, Ctrl+Break and
// close remove the temporary files.
#include "output_files_platform.h"

#include "windows_error.h"

#include <windows.h>

namespace {

std::string lastError()
{
    return windowsErrorText(GetLastError());
}

// The path of the open file as the system names it, without "\\?\".
std::string finalPathOf(HANDLE file)
{
    char buffer[MAX_PATH * 4];
    DWORD length = GetFinalPathNameByHandleA(file, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof buffer)
        return std::string();
    std::string path(buffer, length);
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) {
        // "\\?\UNC\server\share" is "\\server\share"; built in place, as
        // GCC 12 warns wrongly about overlap in "\\" + string.
        path.erase(0, 6);
        path[0] = '\\';
        return path;
    }
    if (path.compare(0, 4, "\\\\?\\") == 0)
        return path.substr(4);
    return path;
}

// The same file named twice, up to case and the form of the separators.
bool samePath(const std::string& a, const std::string& b)
{
    char fullA[MAX_PATH * 4], fullB[MAX_PATH * 4];
    DWORD lengthA = GetFullPathNameA(a.c_str(), sizeof fullA, fullA, nullptr);
    DWORD lengthB = GetFullPathNameA(b.c_str(), sizeof fullB, fullB, nullptr);
    return lengthA > 0 && lengthA < sizeof fullA && lengthB > 0 && lengthB < sizeof fullB &&
           lstrcmpiA(fullA, fullB) == 0;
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
    std::string links;
    if (!refusal) {
        HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION info = {};
            if (GetFileType(file) != FILE_TYPE_DISK) {
                refusal = "a device";
            } else if (GetFileInformationByHandle(file, &info)) {
                if (info.nNumberOfLinks > 1)
                    links = std::to_string(info.nNumberOfLinks);
                attributes = info.dwFileAttributes;
                std::string final = finalPathOf(file);
                if (!final.empty() && !samePath(final, path))
                    planned.target = final;
            }
            CloseHandle(file);
        }
    }
    if (refusal) {
        why = std::string("it is ") + refusal + "; only a regular file is written";
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        why = "it is read-only";
        return false;
    }
    if (!links.empty()) {
        why = "it has " + links + " hard links; a new file in its place would no longer be the others";
        return false;
    }
    planned.mode = attributes & ~DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NORMAL);
    return true;
}

bool writeOutputTemporary(PlannedOutput& planned, const unsigned char* bytes, size_t size, std::string& why)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string name;
    for (unsigned n = 0; n < 1000 && file == INVALID_HANDLE_VALUE; ++n) {
        name = temporaryNameFor(planned.target, n);
        // Listed before it exists: a Ctrl+C between the two removes a file
        // that is not there, never leaves one.
        noteTemporary(name);
        file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            forgetTemporary(name);
            if (error != ERROR_FILE_EXISTS) {
                why = windowsErrorText(error);
                return false;
            }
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
    // A hidden temporary file takes the target's attributes once written.
    SetFileAttributesA(planned.temporary.c_str(), planned.mode ? DWORD(planned.mode) : FILE_ATTRIBUTE_NORMAL);
    return ok;
}

bool renameOutputTemporary(const PlannedOutput& planned, std::string& why)
{
    if (!MoveFileExA(planned.temporary.c_str(), planned.target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = lastError();
        return false;
    }
    forgetTemporary(planned.temporary);
    return true;
}

int swapOutputTemporary(const PlannedOutput&, std::string&)
{
    // No swap in one step: output_files.cpp moves the file aside instead.
    return 0;
}

bool renameWithoutReplacing(const std::string& from, const std::string& to, std::string& why)
{
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        why = lastError();
        return false;
    }
    return true;
}

void removeOutputTemporary(const PlannedOutput& planned)
{
    if (planned.temporary.empty())
        return;
    DeleteFileA(planned.temporary.c_str());
    forgetTemporary(planned.temporary);
}

void removeFileNow(const char* path)
{
    DeleteFileA(path);
}

unsigned long currentProcessId()
{
    return GetCurrentProcessId();
}

bool processHasEnded(unsigned long id)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id));
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

std::vector<std::string> regularFilesIn(const std::string& directory)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

std::string directoryOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return slash == 0 || (slash == 2 && path[1] == ':') ? path.substr(0, slash + 1) : path.substr(0, slash);
}

std::string lastPartOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

BOOL WINAPI removeTemporariesOnCtrl(DWORD)
{
    removeOutputTemporaries();
    // The next handler (the system's: the process ends) runs too.
    return FALSE;
}

} // namespace

void catchSignalsForOutputs()
{
    SetConsoleCtrlHandler(removeTemporariesOnCtrl, TRUE);
}
