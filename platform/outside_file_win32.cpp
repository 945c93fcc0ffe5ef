// Outside files on Windows: CreateFileA, then GetFileType and the file's
// attributes, so that only a file on a disk is read (never a pipe, a console
// or another device, which may not end or may block).
#include "outside_file.h"
#include "windows_error.h"

#include <windows.h>


// Opens a path, refuses what is not a plain disk file, and keeps the HANDLE as an integer in an
// OutsideFile for the read, seek and close functions. Reads and seeks move the one position the
// system holds for that handle. A refused open closes its handle before returning, so only a
// successful one needs closing. Stamps use a short-lived handle of their own and leave any
// OutsideFile alone.
bool openOutsideFile(const char* path, OutsideFile* file, OutsideFileProblem* problem)
{
    *problem = OutsideFileProblem{};
    *file = OutsideFile{-1, 0};
    // Backup semantics let a directory open, so that it can be named as one.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A missing directory on the way to the file counts as a missing file too.
        problem->missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        problem->reason = windowsErrorText(error);
        return false;
    }
    DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info = {};
    const char* refusal = nullptr;
    // The type comes first: the attributes are asked for only once the handle is known to be a
    // disk file's.
    if (type == FILE_TYPE_PIPE)
        refusal = "is a pipe";
    else if (type != FILE_TYPE_DISK)
        refusal = "is a device";
    else if (!GetFileInformationByHandle(handle, &info))
        refusal = "is not a regular file";
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        refusal = "is a directory";
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        refusal = "is a device";
    if (refusal) {
        problem->reason = refusal;
        CloseHandle(handle);
        return false;
    }
    file->handle = reinterpret_cast<intptr_t>(handle);
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
    file->size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    return true;
}

size_t readOutsideFile(OutsideFile* file, void* buffer, size_t count)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB; 2.5 GiB is read as 1,
        // 1 and 0.5.
        DWORD chunk = count - done > 0x40000000 ? 0x40000000 : DWORD(count - done);
        DWORD got = 0;
        // Success with no bytes is the end of the file; without that test the loop would never
        // finish.
        if (!ReadFile(reinterpret_cast<HANDLE>(file->handle), bytes + done, chunk, &got, nullptr) || got == 0)
            break;
        done += got;
    }
    return done;
}

bool seekOutsideFile(OutsideFile* file, uint64_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(offset);
    return SetFilePointerEx(reinterpret_cast<HANDLE>(file->handle), to, nullptr, FILE_BEGIN) != 0;
}

void closeOutsideFile(OutsideFile* file)
{
    if (file->handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(file->handle));
    // INVALID_HANDLE_VALUE is -1 as well, so a second close does nothing.
    file->handle = -1;
}

OutsideFileStamp stampOutsideFile(const char* path)
{
    OutsideFileStamp stamp = {};
    // Opened for no access at all: never in an editor's way.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Any failure to open, not only a missing file, gives the stamp with exists false.
    if (handle == INVALID_HANDLE_VALUE)
        return stamp;
    BY_HANDLE_FILE_INFORMATION info = {};
    // Fields are set only together, so a failed query also reads as a file that does not exist.
    if (GetFileInformationByHandle(handle, &info)) {
        stamp.exists = true;
        stamp.size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
        stamp.identity = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
        stamp.written = int64_t(uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime);
        stamp.changed = int64_t(uint64_t(info.ftCreationTime.dwHighDateTime) << 32 | info.ftCreationTime.dwLowDateTime);
    }
    CloseHandle(handle);
    return stamp;
}
