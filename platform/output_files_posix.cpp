// The platform steps of writing outputs on POSIX systems: lstat and realpath
// to find the file replaced, mkstemp beside it, rename over it.
#include "output_files_platform.h"

#include "file_kind_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

mode_t newFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool findOutputTarget(PlannedOutput& planned, std::string& why)
{
    const std::string& path = planned.path;
    struct stat link;
    if (lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            why = std::strerror(errno);
            return false;
        }
        planned.target = path;
        planned.mode = newFileMode();
        return true;
    }
    planned.target = path;
    if (S_ISLNK(link.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (!real) {
            if (errno == ENOENT)
                why = "it is a symbolic link to a missing file; a link is written through only to a file "
                         "that exists";
            else if (errno == ELOOP)
                why = "it is a symbolic link that leads round in a loop";
            else
                why = std::string("it is a symbolic link that cannot be followed (") + std::strerror(errno) + ")";
            return false;
        }
        planned.target = real;
        std::free(real);
    }
    struct stat info;
    if (stat(planned.target.c_str(), &info) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = std::string("it is ") + fileKindOf(info.st_mode) + "; only a regular file is written";
        return false;
    }
    planned.mode = info.st_mode & 07777;
    return true;
}

bool writeOutputTemporary(PlannedOutput& planned, const unsigned char* bytes, size_t size, std::string& why)
{
    // A hidden name beside the target, so that the rename stays within one
    // file system and a listing does not show it while it is written.
    const std::string& target = planned.target;
    size_t slash = target.rfind('/');
    std::string pattern = slash == std::string::npos
        ? "." + target + ".XXXXXX"
        : target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    planned.temporary = buffer.data();
    bool ok = fchmod(fd, mode_t(planned.mode)) == 0;
    size_t done = 0;
    while (ok && done < size) {
        ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        ok = wrote > 0;
        if (ok)
            done += size_t(wrote);
    }
    ok = ok && fsync(fd) == 0;
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        why = std::strerror(saved ? saved : errno);
        return false;
    }
    return true;
}

bool renameOutputTemporary(const PlannedOutput& planned, std::string& why)
{
    // A temporary file written by another program (the capture's encoder)
    // has that program's permissions: it takes the output's.
    if (chmod(planned.temporary.c_str(), mode_t(planned.mode)) != 0 ||
        rename(planned.temporary.c_str(), planned.target.c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

void removeOutputTemporary(const PlannedOutput& planned)
{
    if (!planned.temporary.empty())
        unlink(planned.temporary.c_str());
}
