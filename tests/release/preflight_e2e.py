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
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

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


def run_preflight(directory):
    program = os.path.join(directory, os.path.basename(PREFLIGHT))
    for attempt in range(2):
        done = subprocess.run(WINE + [program], cwd=directory, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=TIMEOUT)
        # Under Wine a window is refused with "access denied" when the run
        # starts while Wine's desktop process of the run before is closing
        # (seen once in hundreds of runs); that is the emulator, not the
        # program, so such a run is tried once more.
        if not (WINE and "cannot create the window (access denied)" in done.stderr):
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


def main():
    global PREFLIGHT, LIBRARY, LIBRARY_WITHOUT_START, MUSIC, PAGES
    args = sys.argv[1:]
    if args[:1] == ["--wine"]:
        WINE.append(args[1])
        args = args[2:]
    PREFLIGHT, LIBRARY, LIBRARY_WITHOUT_START, MUSIC, PAGES = (os.path.abspath(a) for a in args[:5])
    unittest.main(argv=[sys.argv[0], "-v", *args[5:]])


if __name__ == "__main__":
    main()
