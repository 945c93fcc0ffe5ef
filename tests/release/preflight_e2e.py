#!/usr/bin/env python3
"""End-to-end tests of preflight: the real program run, as a user runs it, in
a package directory of its own (on $DISPLAY, with sound through
$PULSE_SERVER or Wine's waveOut), once complete and once for each way a
package can be broken; each broken one must be explained and exit non-zero.

    preflight_e2e.py [--wine WINE] PREFLIGHT LIBRARY LIBRARY_WITHOUT_START MUSIC PAGES

LIBRARY is our audio library (libbass.so or BASS.DLL), LIBRARY_WITHOUT_START
a stand-in for it that lacks BASS_Start, MUSIC the music file, PAGES the
directory holding textpage1.png ... textpage12.png.
"""
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import e2e  # noqa: E402

WINE = []
PREFLIGHT = LIBRARY = LIBRARY_WITHOUT_START = MUSIC = PAGES = None
TIMEOUT = 120  # seconds; under Wine a start costs several
MUSIC_FILE = "Vantrel - Duskwave.mp3"
TRACKS = ["glasses", "scene", "fade", "cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz",
          "cam.s", "rgbs", "logo.x", "logo.y", "logo.s", "text", "left", "z"]
HOLD, LINEAR = 0, 1
# The music lasts about 149 s, 4608 rows.
SCENE_ENDS = [(0, 0.0, LINEAR), (4000, 777.0, HOLD)]


def track_file(keys):
    """int32 count, then packed int32 row, float32 value, int8 shape per key."""
    return struct.pack("<i", len(keys)) + b"".join(struct.pack("<ifb", *key) for key in keys)


def make_package(directory, library=None, music=True, pages=range(1, 13), tracks=None):
    """A package directory: preflight, the audio library, the music, the
    pages and the tracks given; by default complete, with a "scene" that
    ends the show before the music does."""
    shutil.copy(PREFLIGHT, directory)
    library = LIBRARY if library is None else library
    if library:
        shutil.copy(library, os.path.join(directory, os.path.basename(LIBRARY)))
    if music:
        shutil.copy(MUSIC, os.path.join(directory, MUSIC_FILE))
    res = os.path.join(directory, "res")
    os.mkdir(res)
    for page in pages:
        shutil.copy(os.path.join(PAGES, f"textpage{page}.png"), res)
    if tracks is None:
        tracks = {name: [(0, 0.0, HOLD)] for name in TRACKS}
        tracks["scene"] = SCENE_ENDS
    for name, content in tracks.items():
        with open(os.path.join(res, f"sync_{name}.qavo"), "wb") as f:
            f.write(content if isinstance(content, bytes) else track_file(content))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def page_png(width, height, stream):
    """An RGBA PNG of the given size around a compressed stream as it is."""
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + png_chunk(b"IDAT", stream) + png_chunk(b"IEND", b""))


def expanding_page():
    """1024 x 512 pixels whose data runs on for 64 MiB past the last row."""
    z = zlib.compressobj(9)
    stream = z.compress(bytes(512 * (1 + 1024 * 4)))
    for _ in range(64):
        stream += z.compress(bytes(1 << 20))
    return page_png(1024, 512, stream + z.flush())


def oversized_page():
    """8192 x 8192 pixels declared in a few bytes."""
    return page_png(8192, 8192, zlib.compress(b"\0"))


def sparse(path, size, head=b""):
    """`head`, then a hole up to `size` bytes: no disk, but gigabytes to a
    reader that reads it whole."""
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)


def run_preflight(directory, cwd=None):
    """Preflight of the package in `directory`, started there or in `cwd`."""
    program = os.path.join(directory, os.path.basename(PREFLIGHT))
    for attempt in range(2):
        done = subprocess.run(WINE + [program], cwd=cwd or directory, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=TIMEOUT)
        # Under Wine a window is refused with "access denied" when the run
        # starts while Wine's desktop process of the run before is closing
        # (seen once in hundreds of runs); that is the emulator, not the
        # program, so such a run is tried once more.
        # Likewise, Wine itself sometimes faults at the exit of a program
        # that ends with an audio device still open, as preflight does (as
        # the show does); a run that printed its whole verdict and then died
        # by a signal is tried once more.
        faulted_at_exit = done.returncode < 0 and "\npreflight: " in done.stdout
        if not (WINE and ("cannot create the window (access denied)" in done.stderr or faulted_at_exit)):
            break
        time.sleep(2)
    return done.returncode, done.stdout, done.stderr


def all_tracks_but(name):
    tracks = {track: [(0, 0.0, HOLD)] for track in TRACKS if track != name}
    if name != "scene":
        tracks["scene"] = SCENE_ENDS
    return tracks


def tracks_with_scene(keys):
    tracks = all_tracks_but("scene")
    tracks["scene"] = keys
    return tracks


class PreflightTests(unittest.TestCase):
    def test_a_complete_package_will_run(self):
        with tempfile.TemporaryDirectory() as directory:
            make_package(directory)
            code, out, err = run_preflight(directory)
        self.assertEqual(code, 0, out + err)
        self.assertIn("preflight: the show will run.", out)
        for line in ["track files: 17 of 17", "text pages: 12 of 12", "with all 6 entry points",
                     "audio output: the default device opens", "music: decodes, 14", "scene: reaches 777 at row 4000",
                     "OpenGL version: ", "OpenGL vendor: ", "OpenGL renderer: ", "multisample pixel format: ",
                     "swap control: ", "desktop mode: 1920 x 1080", "picture: 1920 x 1080 at (0, 0), the whole screen",
                     "text pages decoded: 12 of 12"]:
            self.assertIn(line, out)

    def test_started_elsewhere_it_checks_the_package_beside_it(self):
        # As from a shortcut or a prompt in another folder: the show would
        # find its files beside the program, and so does preflight.
        with tempfile.TemporaryDirectory() as directory, tempfile.TemporaryDirectory() as elsewhere:
            make_package(directory)
            code, out, err = run_preflight(directory, cwd=elsewhere)
        self.assertEqual(code, 0, out + err)
        first = out.splitlines()[0]
        self.assertIn("with its files in", first)
        self.assertIn(os.path.basename(directory), first)
        self.assertIn("preflight: the show will run.", out)

    def test_each_broken_package_is_explained(self):
        cases = [
            # (what is broken, make_package arguments, words of the explanation)
            ("no audio library", dict(library=""),
             [f'the audio library "{os.path.basename(LIBRARY)}" is missing', "window would stay black"]),
            ("a library without an entry point", dict(library=LIBRARY_WITHOUT_START),
             ["lacks the entry point BASS_Start", "window would stay black"]),
            ("no music", dict(music=False),
             [f'the music "{MUSIC_FILE}" is missing', "silent", "never end"]),
            ("a page missing", dict(pages=[p for p in range(1, 13) if p != 7]),
             ['"res/textpage7.png" is missing', "empty page"]),
            ("a track missing", dict(tracks=all_tracks_but("cam.rz")),
             ['"res/sync_cam.rz.qavo" is missing', '"cam.rz" track would be empty']),
            ("the scene track missing", dict(tracks=all_tracks_but("scene")),
             ['"res/sync_scene.qavo" is missing', "never end by itself"]),
            ("a damaged track", dict(tracks=dict(all_tracks_but("fade"), fade=track_file([(0, 1.0, HOLD)])[:-3])),
             ['"res/sync_fade.qavo" is damaged']),
            ("a scene that never reaches 777", dict(tracks=tracks_with_scene([(0, 0.0, LINEAR), (4000, 776.0, HOLD)])),
             ['"scene" track never reaches 777', "not end by itself"]),
            ("a scene that ends after the music", dict(tracks=tracks_with_scene([(0, 0.0, LINEAR), (9000, 777.0, HOLD)])),
             ["reaches 777 only at row 9000.0, after the music ends at row 4608.0", "never end by itself"]),
        ]
        for what, arguments, words in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                make_package(directory, **arguments)
                code, out, err = run_preflight(directory)
                self.assertNotEqual(code, 0, out + err)
                problems = out[out.find("preflight: "):] if "problem" in out else ""
                self.assertIn("1 problem:", problems, out + err)
                for word in words:
                    self.assertIn(word, problems, out + err)

    def test_a_page_that_is_no_image_is_explained(self):
        with tempfile.TemporaryDirectory() as directory:
            make_package(directory)
            with open(os.path.join(directory, "res", "textpage3.png"), "wb") as f:
                f.write(b"not an image at all")
            code, out, err = run_preflight(directory)
        self.assertNotEqual(code, 0, out + err)
        self.assertIn('"res/textpage3.png" does not decode', out)
        self.assertIn("text pages decoded: 11 of 12", out)

    def test_files_that_are_not_what_they_seem_are_refused_in_one_line_each(self):
        GiB = 1 << 30
        library = os.path.basename(LIBRARY)

        def replace(relative, make):
            def change(directory):
                path = os.path.join(directory, relative)
                if os.path.lexists(path):
                    os.remove(path)
                make(path)
            return change

        def write(data):
            def make(path):
                with open(path, "wb") as f:
                    f.write(data)
            return make

        with open(MUSIC, "rb") as f:
            music = f.read()
        fifo = "is a pipe" if WINE else "is a FIFO"  # as each system names it
        cases = [  # what, how the package is changed, words of the one problem (None: no problem)
            ("a FIFO track", replace("res/sync_fade.qavo", os.mkfifo),
             f'"res/sync_fade.qavo" cannot be read ({fifo}): the "fade" track would be empty'),
            ("a FIFO page", replace("res/textpage3.png", os.mkfifo),
             f'"res/textpage3.png" cannot be read ({fifo}): the info panel would show an empty page'),
            ("a directory for a page", replace("res/textpage3.png", os.mkdir),
             '"res/textpage3.png" cannot be read (is a directory): the info panel would show an empty page'),
            ("a FIFO for the music", replace(MUSIC_FILE, os.mkfifo),
             f'the music "{MUSIC_FILE}" cannot be read ({fifo}): the show would be silent'),
            ("a page too large to load", replace("res/textpage3.png", write(oversized_page())),
             '"res/textpage3.png" is refused for its size (8192 x 8192 pixels; at most 4096 on a side)'),
            ("a page whose data runs on", replace("res/textpage3.png", write(expanding_page())),
             '"res/textpage3.png" is refused (its data runs on past its last row'),
            ("a page of 3 GiB", replace("res/textpage3.png", lambda p: sparse(p, 3 * GiB, b"\x89PNG")),
             f'"res/textpage3.png" is {3 * GiB} bytes, more than the 64 MiB a page may have'),
            ("a track of 2 GiB", replace("res/sync_fade.qavo", lambda p: sparse(p, 2 * GiB, track_file([]))),
             f'"res/sync_fade.qavo" is damaged ({2 * GiB} bytes'),
            ("the music followed by 5 GiB of nothing",
             replace(MUSIC_FILE, lambda p: sparse(p, 5 * GiB + len(music), music)), None),
        ]
        if not WINE:
            # Windows' loader is the system's; a FIFO of a Unix file system
            # is not a Windows file.
            cases.append(("a FIFO for the audio library", replace(library, os.mkfifo),
                          f'the audio library "{library}" is missing or cannot be loaded'))
        for what, change, words in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                make_package(directory)
                change(directory)
                code, out, err = run_preflight(directory)
                problems = out[out.find("\npreflight: "):]
                if words is None:
                    self.assertEqual(code, 0, out + err)
                    continue
                self.assertEqual(code, 1, out + err)
                self.assertIn("1 problem:", problems, out + err)
                self.assertIn(words, problems, out + err)
        # Nothing is read whole: the largest of these runs stays far below
        # the files' gigabytes (a run on a complete package takes some
        # hundreds of megabytes with the software renderer).
        peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        self.assertLess(peak_kib, 1024 * 1024, f"{peak_kib} KiB at the peak")


def main():
    global PREFLIGHT, LIBRARY, LIBRARY_WITHOUT_START, MUSIC, PAGES
    args = e2e.parse_command_line(sys.argv[1:], 5)
    WINE.extend(args.wine)
    PREFLIGHT, LIBRARY, LIBRARY_WITHOUT_START, MUSIC, PAGES = (os.path.abspath(a) for a in args.values)
    e2e.run_tests(args.rest)


if __name__ == "__main__":
    main()
