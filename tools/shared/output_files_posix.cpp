// Output files on POSIX systems: lstat and realpath to find the file to
// replace, mkstemp beside it, rename over it.
#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

struct PlannedFile {
    std::string target;    // the regular file replaced, or created
    std::string temporary; // empty until made
    mode_t mode;
};

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

const char* kindOf(mode_t mode)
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

mode_t newFileMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The file that writing `path` replaces: `path` itself, or what its links
// lead to. Refuses what is not a regular file.
bool resolveTarget(const std::string& path, PlannedFile& planned, std::string& error)
{
    struct stat link;
    if (lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            error = "cannot write " + quoted(path) + ": " + std::strerror(errno);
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
            error = "cannot write " + quoted(path) + ": it is a symbolic link to a missing file; "
                    "trackc writes through a link only to a file that exists";
            return false;
        }
        planned.target = real;
        std::free(real);
    }
    struct stat info;
    if (stat(planned.target.c_str(), &info) != 0) {
        error = "cannot write " + quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "cannot write " + quoted(path) + ": it is " + kindOf(info.st_mode) +
                "; trackc writes only regular files";
        return false;
    }
    planned.mode = info.st_mode & 07777;
    return true;
}

bool writeTemporary(PlannedFile& planned, const std::vector<unsigned char>& bytes, std::string& error)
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
        error = "cannot write " + quoted(planned.target) + ": " + std::strerror(errno);
        return false;
    }
    planned.temporary = buffer.data();
    bool ok = fchmod(fd, planned.mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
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
        error = "cannot write " + quoted(planned.target) + ": " + std::strerror(saved ? saved : errno);
        return false;
    }
    return true;
}

void removeTemporaries(const std::vector<PlannedFile>& planned, size_t from)
{
    for (size_t i = from; i < planned.size(); ++i)
        if (!planned[i].temporary.empty())
            unlink(planned[i].temporary.c_str());
}

} // namespace

bool writeFilesAllOrNone(const std::vector<OutputFile>& files, std::string& error)
{
    std::vector<PlannedFile> planned(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!resolveTarget(files[i].path, planned[i], error))
            return false;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!writeTemporary(planned[i], files[i].bytes, error)) {
            removeTemporaries(planned, 0);
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (rename(planned[i].temporary.c_str(), planned[i].target.c_str()) != 0) {
            error = "cannot replace " + quoted(planned[i].target) + ": " + std::strerror(errno);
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
