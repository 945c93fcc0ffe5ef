// Outside files on POSIX systems: open(O_NONBLOCK) then fstat, so that a FIFO
// never blocks the open and only a regular file is ever read.
#include "outside_file.h"

#include "file_kind_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Opens a path, checks the type on the open descriptor and passes that descriptor on in an
// OutsideFile, whose position reads and seeks share. A successful open needs a later close; a
// refused one has already closed its descriptor. Stamps work from the path alone and open nothing.
const char* fileKindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

bool openOutsideFile(const char* path, OutsideFile* file, OutsideFileProblem* problem)
{
    *problem = OutsideFileProblem{};
    *file = OutsideFile{-1, 0};
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Only ENOENT counts as missing; a denied path, say, is a problem with a reason.
        problem->missing = errno == ENOENT;
        problem->reason = std::strerror(errno);
        return false;
    }
    struct stat info;
    // Asked of the descriptor, not the path: the file checked stays the one read, even if the path
    // is renamed meanwhile.
    if (fstat(fd, &info) != 0) {
        problem->reason = std::strerror(errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        problem->reason = std::string("is ") + fileKindOf(info.st_mode);
        close(fd);
        return false;
    }
    // Reads of a regular file never block; the flag is dropped all the same
    // so that the reads below need not expect EAGAIN.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file->handle = fd;
    file->size = uint64_t(info.st_size);
    return true;
}

size_t readOutsideFile(OutsideFile* file, void* buffer, size_t count)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t got = read(int(file->handle), bytes + done, count - done);
        // An interrupted read is retried; end of file and any other error both end the loop, seen
        // by the caller only as a short count.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

bool seekOutsideFile(OutsideFile* file, uint64_t offset)
{
    return lseek(int(file->handle), off_t(offset), SEEK_SET) == off_t(offset);
}

void closeOutsideFile(OutsideFile* file)
{
    if (file->handle >= 0)
        close(int(file->handle));
    file->handle = -1;
}

OutsideFileStamp stampOutsideFile(const char* path)
{
    OutsideFileStamp stamp = {};
    struct stat info;
    // stat follows links, so the stamp is the target's; any failure leaves exists false.
    if (stat(path, &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = uint64_t(info.st_size);
    // Inode numbers are unique only within one device, so the device number is mixed into the high
    // bits.
    stamp.identity = uint64_t(info.st_ino) ^ (uint64_t(info.st_dev) << 40);
    stamp.written = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}
