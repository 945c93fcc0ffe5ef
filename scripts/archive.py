#!/usr/bin/env python3
"""Packs a directory into a zip or a gzipped tar whose bytes depend only on
the files: names in sorted order, every entry dated STAMP (seconds since
1970), owner root, modes 755 for programs and directories, 644 otherwise.
The archive holds one folder named after DIR.

    archive.py zip|tar DIR ARCHIVE STAMP
"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def entries(directory):
    """(path inside the archive, path on disk, is directory), sorted."""
    top = os.path.basename(os.path.normpath(directory))
    found = [(top, directory, True)]
    for base, dirs, files in os.walk(directory):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(base, name)
            inside = os.path.join(top, os.path.relpath(path, directory)).replace(os.sep, "/")
            found.append((inside, path, os.path.isdir(path)))
    return sorted(found)


def mode(path, is_dir):
    return 0o755 if is_dir or os.access(path, os.X_OK) else 0o644


def write_zip(directory, archive, stamp):
    # Zip stores local time without a zone, from 1980 on.
    date = time.gmtime(max(stamp, 315532800))[:6]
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


def write_tar(directory, archive, stamp):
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
    with open(archive, "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=stamp) as g:
            g.write(buffer.getvalue())


def main():
    kind, directory, archive, stamp = sys.argv[1:5]
    (write_zip if kind == "zip" else write_tar)(directory, archive, int(stamp))


if __name__ == "__main__":
    main()
