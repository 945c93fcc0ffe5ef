#!/usr/bin/env python3
"""The packing scripts meet what a hostile or careless tree holds: their
arguments, files in bin/ that are not regular files, and an archive path that
is not a regular file. Nothing is built: the cases end before any packing.

    packing_test.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
PACKAGE = os.path.join(ROOT, "scripts", "package.sh")
ARCHIVE = os.path.join(ROOT, "scripts", "archive.py")
TIMEOUT = 60


class Tree(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.path = self.dir.name

    def file(self, *parts):
        return os.path.join(self.path, *parts)


class PackageArguments(Tree):
    def test_bad_arguments_give_one_line_and_pack_nothing(self):
        out = self.file("dist")
        cases = [  # arguments, words of the one line
            (["--only", "mac"], '--only wants linux or windows, not "mac"'),
            (["--only"], "--only wants a value; usage: "),
            (["--out"], "--out wants a value; usage: "),
            (["--row"], "--row wants a value; usage: "),
            (["--bogus"], 'unknown argument "--bogus"; usage: '),
        ]
        for arguments, words in cases:
            with self.subTest(arguments=arguments):
                done = subprocess.run([PACKAGE, "--no-build", "--out", out, *arguments], capture_output=True,
                                      text=True, timeout=TIMEOUT)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertIn("package: " + words, done.stderr)
                self.assertNotIn("unbound", done.stderr)
                self.assertFalse(os.path.exists(out))

    def test_a_build_holding_what_is_not_a_regular_file_is_refused_at_once(self):
        cases = [  # what, path inside bin/, how to make it, its kind
            ("FIFO in res", "res/textpage3.png", os.mkfifo, "a FIFO"),
            ("device link in res", "res/sync_fade.qavo", lambda p: os.symlink("/dev/zero", p), "a device"),
            ("directory for the library", "libbass.so", os.mkdir, "a directory"),
            ("FIFO for the music", "Vantrel - Duskwave.mp3", os.mkfifo, "a FIFO"),
        ]
        for what, inside, make, kind in cases:
            with self.subTest(what):
                build = tempfile.mkdtemp(dir=self.path)
                bin_dir = os.path.join(build, "bin")
                os.makedirs(os.path.join(bin_dir, "res"))
                for name in ("Vantrel - Duskwave.mp3", "invite", "preflight", "libbass.so", "res/sync_scene.qavo"):
                    with open(os.path.join(bin_dir, name), "wb") as f:
                        f.write(b"x")
                target = os.path.join(bin_dir, inside)
                if os.path.lexists(target):
                    os.remove(target)
                make(target)
                done = subprocess.run([PACKAGE, "--no-build", "--only", "linux", "--linux-build", build,
                                       "--out", os.path.join(build, "dist")],
                                      capture_output=True, text=True, timeout=TIMEOUT)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertIn(f'package: "{target}" is {kind}; only regular files are packed', done.stderr)


class ArchiveFiles(Tree):
    def setUp(self):
        super().setUp()
        self.tree = self.file("invite")
        os.mkdir(self.tree)
        with open(os.path.join(self.tree, "readme.txt"), "w") as f:
            f.write("hello")

    def pack(self, archive, kind="zip"):
        return subprocess.run([sys.executable, ARCHIVE, kind, self.tree, archive, "1700000000"],
                              capture_output=True, text=True, timeout=TIMEOUT)

    def test_archives_that_are_not_regular_files_are_never_replaced(self):
        elsewhere = self.file("elsewhere")
        os.mkdir(elsewhere)
        real = os.path.join(elsewhere, "real.zip")
        cases = [  # kind, how to make it, words (None: written through the link)
            ("directory", os.mkdir, "it is a directory; only a regular file is written"),
            ("FIFO", os.mkfifo, "it is a FIFO; only a regular file is written"),
            ("link to a device", lambda p: os.symlink("/dev/null", p), "it is a device; only a regular file"),
            ("dangling link", lambda p: os.symlink(os.path.join(elsewhere, "none"), p),
             "it is a symbolic link to a missing file"),
            ("link loop", lambda p: os.symlink(p, p), "it is a symbolic link that leads round in a loop"),
            ("link to a file", lambda p: os.symlink(real, p), None),
        ]
        for kind, make, words in cases:
            with self.subTest(kind):
                with open(real, "wb") as f:
                    f.write(b"old")
                os.chmod(real, 0o640)
                archive = self.file("dist.zip")
                make(archive)
                done = self.pack(archive)
                if words is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertTrue(os.path.islink(archive))
                    with open(real, "rb") as f:
                        self.assertEqual(f.read(2), b"PK")
                    self.assertEqual(os.stat(real).st_mode & 0o777, 0o640)
                else:
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                    self.assertIn(f'archive: cannot write "{archive}": {words}', done.stderr)
                    self.assertNotIn("Traceback", done.stderr)
                    with open(real, "rb") as f:
                        self.assertEqual(f.read(), b"old")
                self.assertEqual(sorted(os.listdir(elsewhere)), ["real.zip"])
                self.assertEqual(sorted(os.listdir(self.path)), sorted(["dist.zip", "elsewhere", "invite"]))
                if os.path.isdir(archive) and not os.path.islink(archive):
                    os.rmdir(archive)
                else:
                    os.remove(archive)

    def test_a_tree_holding_what_is_not_a_regular_file_is_refused(self):
        for kind, make, words in [("FIFO", os.mkfifo, "a FIFO"),
                                  ("link to a device", lambda p: os.symlink("/dev/zero", p), "a symbolic link")]:
            with self.subTest(kind):
                odd = os.path.join(self.tree, "odd")
                make(odd)
                for form in ("zip", "tar"):
                    archive = self.file("out." + form)
                    done = self.pack(archive, form)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertIn(f'archive: cannot pack "{odd}": it is {words}; only regular files are packed',
                                  done.stderr)
                    self.assertFalse(os.path.exists(archive))
                os.remove(odd)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
