#!/usr/bin/env python3
"""The show, preflight and capture on a driver that offers OpenGL 1.3 only:
Mesa's version override (MESA_GL_VERSION_OVERRIDE=1.3), also with the
extensions a newer driver adds hidden (MESA_EXTENSION_OVERRIDE). Each
program must run there and draw exactly what it draws on the full driver.

    old_driver_e2e.py SHOW PREFLIGHT CAPTURE RUNTIME_DIR

RUNTIME_DIR holds the show's files (res/, the music, the audio library), as
the build leaves them beside the programs. Needs DISPLAY and an audio server
for the show and preflight; capture runs off screen.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from display_e2e import band_mismatch, screenshot, xdotool  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import e2e  # noqa: E402

SHOW = PREFLIGHT = CAPTURE = RUNTIME = None
TIMEOUT = 120  # seconds; generous, the machine is shared
HOLD = 0

OLD_DRIVERS = [
    ("OpenGL 1.3", {"MESA_GL_VERSION_OVERRIDE": "1.3"}),
    ("OpenGL 1.3 without later extensions",
     {"MESA_GL_VERSION_OVERRIDE": "1.3",
      "MESA_EXTENSION_OVERRIDE": "-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object "
                                 "-GL_ARB_texture_non_power_of_two -GL_ARB_vertex_buffer_object "
                                 "-GL_ARB_texture_border_clamp"}),
]


def environment(extra):
    env = dict(os.environ)
    for name in ("MESA_GL_VERSION_OVERRIDE", "MESA_EXTENSION_OVERRIDE"):
        env.pop(name, None)
    env.update(extra)
    return env


def held_tracks(res, row):
    """Every track of `res` as one held key: its value at the last key at or
    before `row`, so that every frame of the show is the same picture, with
    the set, the panel and its page, the logo and the scroll text in it."""
    held = {}
    for name in os.listdir(res):
        if not (name.startswith("sync_") and name.endswith(".qavo")):
            continue
        with open(os.path.join(res, name), "rb") as f:
            data = f.read()
        (count,) = struct.unpack_from("<i", data)
        value = 0.0
        for i in range(count):
            key_row, key_value, _ = struct.unpack_from("<ifb", data, 4 + 9 * i)
            if key_row <= row:
                value = key_value
        held[name] = struct.pack("<i", 1) + struct.pack("<ifb", 0, value, HOLD)
    return held


class OldDriver(unittest.TestCase):
    def test_preflight_finds_the_version_and_passes(self):
        for what, extra in OLD_DRIVERS:
            with self.subTest(what):
                done = subprocess.run([PREFLIGHT], cwd=RUNTIME, env=environment(extra), stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT)
                self.assertIn("OpenGL version: 1.3 ", done.stdout)
                self.assertIn("preflight: the show will run.", done.stdout)
                self.assertEqual(done.returncode, 0, done.stdout)

    def test_preflight_names_a_version_below_1_3(self):
        done = subprocess.run([PREFLIGHT], cwd=RUNTIME, env=environment({"MESA_GL_VERSION_OVERRIDE": "1.2"}),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT)
        self.assertIn("OpenGL version: 1.2 ", done.stdout)
        self.assertIn("the OpenGL driver offers version 1.2", done.stdout)
        self.assertEqual(done.returncode, 1, done.stdout)

    def test_capture_draws_the_same_stills(self):
        rows = ["0", "1200", "2600", "4400"]
        stills = {}
        for what, extra in [("full driver", {})] + OLD_DRIVERS:
            with tempfile.TemporaryDirectory() as out:
                done = subprocess.run([CAPTURE, "stills", out, *rows, "--size", "480x270"], cwd=RUNTIME,
                                      env=environment(extra), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      text=True, timeout=TIMEOUT)
                self.assertEqual(done.returncode, 0, f"{what}: {done.stdout}")
                pictures = sorted(name for name in os.listdir(out) if name.endswith(".png"))
                self.assertEqual(len(pictures), len(rows), pictures)
                stills[what] = []
                for name in pictures:
                    with open(os.path.join(out, name), "rb") as f:
                        stills[what].append(f.read())
        for what, _ in OLD_DRIVERS:
            self.assertEqual(stills[what], stills["full driver"], f"{what}: the stills differ")

    def show_picture(self, extra):
        """The show's screen, once it draws, with every track held."""
        with tempfile.TemporaryDirectory() as work:
            for name in (os.path.basename(SHOW), "libbass.so", "Vantrel - Duskwave.mp3"):
                shutil.copy(os.path.join(RUNTIME if name != os.path.basename(SHOW) else os.path.dirname(SHOW),
                                         name), work)
            os.mkdir(os.path.join(work, "res"))
            for name in os.listdir(os.path.join(RUNTIME, "res")):
                if name.startswith("textpage"):
                    shutil.copy(os.path.join(RUNTIME, "res", name), os.path.join(work, "res"))
            for name, data in held_tracks(os.path.join(RUNTIME, "res"), 2600).items():
                with open(os.path.join(work, "res", name), "wb") as f:
                    f.write(data)
            show = subprocess.Popen([os.path.join(work, os.path.basename(SHOW))], cwd=work, env=environment(extra),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            try:
                deadline = time.monotonic() + TIMEOUT
                while band_mismatch(screenshot(os.environ), (0, 0, 0), 0, 0) is None:
                    if show.poll() is not None:
                        self.fail(f"the show ended: {show.stderr.read()}")
                    self.assertLess(time.monotonic(), deadline, "the show drew nothing")
                    time.sleep(0.2)
                # Past the first swap, which may still be on its way to the
                # screen: from then on every frame is the same picture.
                time.sleep(0.5)
                picture = screenshot(os.environ)
                xdotool(os.environ, "key", "Escape")
                _, stderr = show.communicate(timeout=TIMEOUT)
                self.assertEqual(show.returncode, 0, stderr)
                return picture
            finally:
                if show.poll() is None:
                    show.kill()
                    show.communicate()

    def test_the_show_draws_the_same_frame(self):
        full = self.show_picture({})
        for what, extra in OLD_DRIVERS:
            with self.subTest(what):
                self.assertTrue(full == self.show_picture(extra), f"{what}: the show's frame differs")


if __name__ == "__main__":
    line = e2e.parse_command_line(sys.argv[1:], 4)
    SHOW, PREFLIGHT, CAPTURE, RUNTIME = (os.path.abspath(value) for value in line.values)
    e2e.run_tests(line.rest)
