// The platform steps of writing outputs on POSIX systems: lstat and realpath
// to find the file replaced, a new file of a unique name beside it
// (O_EXCL), rename over it, renameat2's exchange for the guarded write;
// SIGINT, SIGTERM and SIGHUP remove the temporary files.
#include "output_files_platform.h"

#include "file_kind_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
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
    // The mode bits themselves: root may write a 0444 file, but an author
    // who made it read-only meant it.
    if ((info.st_mode & 0222) == 0 || access(planned.target.c_str(), W_OK) != 0) {
        why = "it is read-only";
        return false;
    }
    if (info.st_nlink > 1) {
        why = "it has " + std::to_string(info.st_nlink) +
              " hard links; a new file in its place would no longer be the others";
        return false;
    }
    // A new file is ours; a file of another user or group keeps its owner
    // only when we may give it (root, or a group of ours).
    bool otherUser = info.st_uid != geteuid() && geteuid() != 0;
    if (otherUser) {
        why = "it belongs to another user, whose ownership a new file in its place would not keep";
        return false;
    }
    planned.mode = info.st_mode & 07777;
    planned.owner = info.st_uid;
    planned.group = info.st_gid;
    planned.keepsOwner = true;
    return true;
}

bool writeOutputTemporary(PlannedOutput& planned, const unsigned char* bytes, size_t size, std::string& why)
{
    // A hidden name beside the target, so that the rename stays within one
    // file system and a listing does not show it while it is written; the
    // process id in it tells the next run whether its writer is gone.
    int fd = -1;
    std::string name;
    for (unsigned n = 0; n < 1000 && fd < 0; ++n) {
        name = temporaryNameFor(planned.target, n);
        // Listed before it exists: a signal between the two removes a file
        // that is not there, never leaves one.
        noteTemporary(name);
        fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            int error = errno;
            forgetTemporary(name);
            if (error != EEXIST) {
                why = std::strerror(error);
                return false;
            }
        }
    }
    if (fd < 0) {
        why = "no free temporary name";
        return false;
    }
    planned.temporary = name;
    bool ok = fchmod(fd, mode_t(planned.mode)) == 0;
    // Root replacing another user's file gives the new one that owner.
    if (ok && planned.keepsOwner && (planned.owner != geteuid() || planned.group != getegid()) &&
        fchown(fd, uid_t(planned.owner), gid_t(planned.group)) != 0) {
        struct stat made;
        // A group we may not give: refused rather than changed.
        ok = fstat(fd, &made) == 0 && made.st_uid == planned.owner && made.st_gid == planned.group;
        if (!ok)
            errno = EPERM;
    }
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
    forgetTemporary(planned.temporary);
    return true;
}

int swapOutputTemporary(const PlannedOutput& planned, std::string& why)
{
#ifdef RENAME_EXCHANGE
    if (renameat2(AT_FDCWD, planned.temporary.c_str(), AT_FDCWD, planned.target.c_str(), RENAME_EXCHANGE) == 0)
        return 1;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
        return 0;
    why = std::strerror(errno);
    return -1;
#else
    (void)planned;
    (void)why;
    return 0;
#endif
}

bool renameWithoutReplacing(const std::string& from, const std::string& to, std::string& why)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        why = std::strerror(errno);
        return false;
    }
#endif
    // A second name made only where there is none, then the first removed.
    if (link(from.c_str(), to.c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    unlink(from.c_str());
    return true;
}

void removeOutputTemporary(const PlannedOutput& planned)
{
    if (planned.temporary.empty())
        return;
    unlink(planned.temporary.c_str());
    forgetTemporary(planned.temporary);
}

void removeFileNow(const char* path)
{
    unlink(path);
}

unsigned long currentProcessId()
{
    return static_cast<unsigned long>(getpid());
}

bool processHasEnded(unsigned long id)
{
    return id == 0 || id > static_cast<unsigned long>(INT_MAX) || (kill(pid_t(id), 0) != 0 && errno == ESRCH);
}

std::vector<std::string> regularFilesIn(const std::string& directory)
{
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        struct stat info;
        if (name != "." && name != ".." && lstat((directory + "/" + name).c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
            names.push_back(name);
    }
    closedir(listing);
    return names;
}

std::string directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastPartOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

void removeTemporariesAndEnd(int signal)
{
    removeOutputTemporaries();
    // Ended as the signal would have ended it: the caller sees the signal.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

void catchSignalsForOutputs()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now = {};
        if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = removeTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}
