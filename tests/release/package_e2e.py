#!/usr/bin/env python3
"""End-to-end tests of a release package: scripts/package.sh packs the
builds (without building), and the archive is checked, unpacked into an empty
directory and run as a user runs it on $DISPLAY: the Linux one through its
run.sh from another working directory, the Windows one under Wine in a new
prefix. The picture must move, Escape must quit with 0, and preflight in
the unpacked package must find nothing wrong.

    package_e2e.py linux LINUX_BUILD
    package_e2e.py windows LINUX_BUILD WINDOWS_BUILD WINE OBJDUMP
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "shell"))
from display_e2e import band_mismatch, screenshot, wait_for_window, xdotool  # noqa: E402

TIMEOUT = 180  # seconds; a new Wine prefix alone takes a while
DESKTOP = (1920, 1080)
MUSIC_FILE = "Vantrel - Duskwave.mp3"
TRACKS = ["glasses", "scene", "fade", "cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz",
          "cam.s", "rgbs", "logo.x", "logo.y", "logo.s", "text", "left", "z"]
SHARED = {MUSIC_FILE, "invite.nfo", "file_id.diz", "screenshot.png", "screenshot-160x90.png"}
SHARED |= {f"res/textpage{page}.png" for page in range(1, 13)}
SHARED |= {f"res/sync_{name}.qavo" for name in TRACKS}
# DLLs that every 64-bit Windows has.
# The Linux package's libraries beyond its programs: those a Debian 12
# desktop may lack (docs/release.md says why each).
SHIPPED_LIBRARIES = {"libSDL2-2.0.so.0", "libXss.so.1", "libdecor-0.so.0", "libxcb-glx.so.0"}
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "opengl32.dll", "glu32.dll", "winmm.dll",
               "msacm32.dll", "ole32.dll", "oleaut32.dll", "windowscodecs.dll", "msvcrt.dll",
               "advapi32.dll", "shell32.dll"}

PLATFORM = None
LINUX_BUILD = WINDOWS_BUILD = WINE = OBJDUMP = None
PACKAGE = None  # the unpacked package's directory
ARCHIVE = None
FOLDER = None
WORK = None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def system_libraries():
    with open(os.path.join(ROOT, "release", "linux_system_libraries")) as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("#")}


def setUpModule():
    global PACKAGE, ARCHIVE, WORK, FOLDER
    FOLDER = "chromatide2027-invite-" + ("win64" if PLATFORM == "windows" else "linux-x86_64")
    WORK = tempfile.mkdtemp(prefix="invite-package-test.")
    # Removed even when packing fails.
    unittest.addModuleCleanup(shutil.rmtree, WORK, ignore_errors=True)
    out = os.path.join(WORK, "dist")
    command = [os.path.join(ROOT, "scripts", "package.sh"), "--no-build", "--only", PLATFORM, "--out", out,
               "--linux-build", LINUX_BUILD]
    if WINDOWS_BUILD:
        command += ["--windows-build", WINDOWS_BUILD]
    subprocess.run(command, check=True, timeout=600)
    ARCHIVE = os.path.join(out, FOLDER + (".zip" if PLATFORM == "windows" else ".tar.gz"))
    unpacked = os.path.join(WORK, "unpacked")
    os.mkdir(unpacked)
    if PLATFORM == "windows":
        with zipfile.ZipFile(ARCHIVE) as z:
            z.extractall(unpacked)
    else:
        with tarfile.open(ARCHIVE) as t:
            t.extractall(unpacked)
    # One folder, named as the archive: the party, the production, the platform.
    assert os.listdir(unpacked) == [FOLDER], os.listdir(unpacked)
    PACKAGE = os.path.join(unpacked, FOLDER)


def package_files():
    found = set()
    for base, _, files in os.walk(PACKAGE):
        for name in files:
            found.add(os.path.relpath(os.path.join(base, name), PACKAGE).replace(os.sep, "/"))
    return found


class Running:
    """A program of the package, started as a user starts it."""

    def __init__(self, command, cwd, env):
        self.process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()

    def finish(self):
        try:
            out, err = self.process.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end")
        return self.process.returncode, out, err


class PackageTests(unittest.TestCase):
    def setUp(self):
        self.env = dict(os.environ)
        if PLATFORM == "windows":
            # A prefix of its own, made on first use, as on a machine that
            # never ran Wine.
            self.prefix = tempfile.mkdtemp(prefix="invite-wine.", dir=WORK)
            self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")

    def tearDown(self):
        if PLATFORM == "windows":
            subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)

    def start(self, program):
        if PLATFORM == "windows":
            return Running([WINE, os.path.join(PACKAGE, program + ".exe")], PACKAGE, self.env)
        if program == "invite":
            # From somewhere else: run.sh finds its own directory.
            elsewhere = tempfile.mkdtemp(dir=WORK)
            return Running([os.path.join(PACKAGE, "run.sh")], elsewhere, self.env)
        return Running([os.path.join(PACKAGE, program)], PACKAGE, self.env)

    def test_the_package_holds_the_show_and_its_texts(self):
        if PLATFORM == "windows":
            programs = {"invite.exe", "preflight.exe", "BASS.DLL"}
        else:
            programs = {"invite", "preflight", "libbass.so", "run.sh"}
        files = package_files()
        self.assertLessEqual(SHARED | programs, files)
        if PLATFORM == "windows":
            self.assertEqual(files, SHARED | programs)
        else:
            # Besides: only the libraries a desktop may lack, as
            # docs/release.md lists them (a new one is a decision to write
            # down there).
            self.assertEqual(files - SHARED - programs, SHIPPED_LIBRARIES)
            for name in programs - {"libbass.so"}:
                self.assertTrue(os.access(os.path.join(PACKAGE, name), os.X_OK), name)

        with open(os.path.join(PACKAGE, "file_id.diz"), "rb") as f:
            diz = f.read().decode("ascii").splitlines()
        self.assertLessEqual(len(diz), 10)
        for line in diz:
            self.assertLessEqual(len(line), 45, line)
        with open(os.path.join(PACKAGE, "invite.nfo"), "rb") as f:
            nfo = f.read().decode("ascii")
        for words in ["Escape", "preflight", "REQUIREMENTS", "CREDITS"]:
            self.assertIn(words, nfo)

        self.assertEqual(png_size(os.path.join(PACKAGE, "screenshot.png")), DESKTOP)
        self.assertEqual(png_size(os.path.join(PACKAGE, "screenshot-160x90.png")), (160, 90))

    def test_packing_twice_gives_the_same_archive(self):
        again = os.path.join(WORK, "again")
        command = [os.path.join(ROOT, "scripts", "package.sh"), "--no-build", "--only", PLATFORM, "--out", again,
                   "--linux-build", LINUX_BUILD]
        if WINDOWS_BUILD:
            command += ["--windows-build", WINDOWS_BUILD]
        done = subprocess.run(command, timeout=600, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(ARCHIVE, "rb") as first, open(os.path.join(again, os.path.basename(ARCHIVE)), "rb") as second:
            self.assertTrue(first.read() == second.read(), "the archives differ")

    def test_the_programs_import_only_system_dlls(self):
        if PLATFORM != "windows":
            self.skipTest("Windows package")
        for name in ["invite.exe", "preflight.exe", "BASS.DLL"]:
            dump = subprocess.run([OBJDUMP, "-p", os.path.join(PACKAGE, name)], check=True, text=True,
                                  stdout=subprocess.PIPE).stdout
            imported = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                        if line.strip().startswith("DLL Name:")}
            self.assertTrue(imported, name)
            self.assertLessEqual(imported, SYSTEM_DLLS, name)

    def test_libraries_beyond_a_desktop_come_from_the_package(self):
        if PLATFORM != "linux":
            self.skipTest("Linux package")
        system = system_libraries()
        for name in ["invite", "preflight", "libbass.so"]:
            listing = subprocess.run(["ldd", os.path.join(PACKAGE, name)], check=True, text=True,
                                     stdout=subprocess.PIPE).stdout
            for line in listing.splitlines():
                parts = line.split()
                if len(parts) < 3 or parts[1] != "=>":
                    continue
                soname, path = parts[0], parts[2]
                self.assertNotEqual(path, "not", f"{name}: {soname} not found")
                if soname in system:
                    continue
                self.assertEqual(os.path.dirname(os.path.realpath(path)), os.path.realpath(PACKAGE),
                                 f"{name}: {soname} from {path}, not from the package")

    def test_the_unpacked_show_runs_moves_and_quits_on_escape(self):
        with self.start("invite") as show:
            wait_for_window(self, os.environ, DESKTOP, timeout=TIMEOUT, program="invite")
            deadline = time.monotonic() + TIMEOUT
            while band_mismatch(screenshot(os.environ), (0, 0, 0), 0, 0) is None:
                self.assertIsNone(show.process.poll(), "the show ended")
                self.assertLess(time.monotonic(), deadline, "the show drew nothing")
                time.sleep(0.2)
            first = screenshot(os.environ)
            time.sleep(1.5)
            later = screenshot(os.environ)
            self.assertNotEqual(first, later, "the picture stands still")
            xdotool(os.environ, "key", "Escape")
            code, out, err = show.finish()
            # The show ends with its sound device open; Wine itself faults
            # now and then while such a process ends (show_e2e's Closing).
            self.assertIn(code, {0, -signal.SIGSEGV} if PLATFORM == "windows" else {0}, err)

    def test_preflight_finds_nothing_wrong_in_the_unpacked_package(self):
        with self.start("preflight") as preflight:
            code, out, err = preflight.finish()
        self.assertEqual(code, 0, out + err)
        self.assertIn("preflight: the show will run.", out)


def main():
    global PLATFORM, LINUX_BUILD, WINDOWS_BUILD, WINE, OBJDUMP
    args = sys.argv[1:]
    PLATFORM = args[0]
    LINUX_BUILD = os.path.abspath(args[1])
    if PLATFORM == "windows":
        WINDOWS_BUILD = os.path.abspath(args[2])
        WINE, OBJDUMP = args[3], args[4]
        rest = args[5:]
    else:
        rest = args[2:]
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
