#!/usr/bin/env python3
"""Packs a directory into a zip or a gzipped tar whose bytes depend only on
the files: names in sorted order, every entry dated STAMP (seconds since
1970), owner root, modes 755 for programs and directories, 644 otherwise.
The archive holds one folder named after DIR.

Only regular files and directories are packed: anything else in DIR (a FIFO,
a device, a link) is refused in one line, never opened. The archive is
written as every output of ours is: never over what is not a regular file
(a link to one is written through), to a temporary file beside it first.

    archive.py zip|tar DIR ARCHIVE STAMP
"""
import gzip
import io
import os
import stat
import sys
import tarfile
import tempfile
import time
import zipfile


class Refusal(Exception):
    pass


def kind_of(mode):
    if stat.S_ISDIR(mode):
        return "a directory"
    if stat.S_ISFIFO(mode):
        return "a FIFO"
    if stat.S_ISCHR(mode) or stat.S_ISBLK(mode):
        return "a device"
    if stat.S_ISSOCK(mode):
        return "a socket"
    if stat.S_ISLNK(mode):
        return "a symbolic link"
    return "not a regular file"


def entries(directory):
    """(path inside the archive, path on disk, is directory), sorted."""
    top = os.path.basename(os.path.normpath(directory))
    found = [(top, directory, True)]
    for base, dirs, files in os.walk(directory):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(base, name)
            mode = os.lstat(path).st_mode
            if not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)):
                raise Refusal(f'cannot pack "{path}": it is {kind_of(mode)}; only regular files are packed')
            inside = os.path.join(top, os.path.relpath(path, directory)).replace(os.sep, "/")
            found.append((inside, path, stat.S_ISDIR(mode)))
    return sorted(found)


def mode(path, is_dir):
    return 0o755 if is_dir or os.access(path, os.X_OK) else 0o644


def write_zip(directory, stamp):
    # Zip stores local time without a zone, from 1980 on.
    date = time.gmtime(max(stamp, 315532800))[:6]
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for inside, path, is_dir in entries(directory):
            info = zipfile.ZipInfo(inside + ("/" if is_dir else ""), date)
            info.create_system = 3  # Unix, so that the modes below count
            info.external_attr = ((0o040000 if is_dir else 0o100000) | mode(path, is_dir)) << 16
            if is_dir:
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    z.writestr(info, f.read(), compresslevel=9)
    return archive.getvalue()


def write_tar(directory, stamp):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as t:
        for inside, path, is_dir in entries(directory):
            info = tarfile.TarInfo(inside)
            info.mtime = stamp
            info.mode = mode(path, is_dir)
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if is_dir:
                info.type = tarfile.DIRTYPE
                t.addfile(info)
            else:
                info.size = os.path.getsize(path)
                with open(path, "rb") as f:
                    t.addfile(info, f)
    archive = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=archive, compresslevel=9, mtime=stamp) as g:
        g.write(buffer.getvalue())
    return archive.getvalue()


def write_output(path, data):
    """Writes `data` to `path` through a temporary file beside the regular
    file it replaces (the path, or where its links lead)."""
    try:
        mode = os.lstat(path).st_mode
    except FileNotFoundError:
        target, keep_mode = path, None
    else:
        target = path
        if stat.S_ISLNK(mode):
            try:
                target = os.path.realpath(path, strict=True)
            except FileNotFoundError:
                raise Refusal(f'cannot write "{path}": it is a symbolic link to a missing file')
            except OSError:
                raise Refusal(f'cannot write "{path}": it is a symbolic link that leads round in a loop')
            mode = os.stat(target).st_mode
        if not stat.S_ISREG(mode):
            raise Refusal(f'cannot write "{path}": it is {kind_of(mode)}; only a regular file is written')
        keep_mode = stat.S_IMODE(mode)
    directory, name = os.path.split(target)
    fd, temporary = tempfile.mkstemp(prefix="." + name + ".", dir=directory or ".")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        if keep_mode is not None:
            os.chmod(temporary, keep_mode)
        else:
            umask = os.umask(0)
            os.umask(umask)
            os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    kind, directory, archive, stamp = sys.argv[1:5]
    try:
        data = (write_zip if kind == "zip" else write_tar)(directory, int(stamp))
        write_output(archive, data)
    except Refusal as refusal:
        print(f"archive: {refusal}", file=sys.stderr)
        sys.exit(1)
    except OSError as error:
        print(f'archive: cannot write "{archive}": {error.strerror}', file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
