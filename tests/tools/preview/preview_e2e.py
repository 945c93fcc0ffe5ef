#!/usr/bin/env python3
"""End-to-end tests of the live preview: the real program in its own window
on $DISPLAY, in a fresh directory holding a copy of it and a timeline text,
driven by xdotool, its picture read back with ImageMagick's import. Unless a
case asks for the music, there is no audio library in the directory and the
preview runs on its own clock.

    preview_e2e.py [--wine WINE] [--capture CAPTURE --show SHOW_DIR --timeline TEXT]
                   PREVIEW AUDIO_LIBRARY MUSIC TESTCASE...

  TimelineEdits  saves picked up on screen, a broken save kept out (and off
                 the picture with the display off), the red line fading
  EscapeQuits    the window opens and Escape ends it with 0
  Closing        every other way of closing it ends it, with the music
                 playing (through $PULSE_SERVER, or Wine's waveOut on it)
  NoDisplay      without a display it says so in one line and exits 1
  SeekLandsOnTheRow  with the music through $PULSE_SERVER (or Wine's
                 waveOut on it): after a seek the music's clock is at the row
                 sought, plus what it played since, within a row
  KeysFromTheWindow  a key set and changed with key presses goes into the
                 timeline file and onto the screen; undo takes it back out;
                 a typed value is one write, one undo step, and a value out
                 of the track's range or without a picture is refused
  DragAKeyInTheCurve  a key dragged in the curve view moves in row and value
                 in one write; one undo takes it back
  FlyAndStoreTheCamera  fly from the track camera, store the shot: the text
                 has its [camera] line and the track camera shows the shot
  StoreARolledShot  a rolled shot stored without moving keeps its roll, and
                 Z held rolls it further
  ARepeatsKeyEdited  a step on a key of a repeat offers a choice: E writes
                 it into the pattern, B breaks the repeat into plain keys;
                 each one write and one undo step
  BlocksFromTheWindow  a block selected with keys, copied and pasted later is
                 one write with its comment; one undo takes it back; a block
                 dragged in the tracker view holds the rows dragged over; a shot
                 flown and moved whole offsets every key of it, the picture
                 is the flown one
  SeeksFromTheStripAndThePrompt  a click on the strip, a typed bar:beat and
                 a bookmark seek; Escape closes the prompt first
  SeekToACutShowsTheCut  paused, key 3 seeks to the drop at row 1024: the
                 window shows what `capture stills` draws at 1024, not 1023
                 (needs --capture, --show: the show's bin/ with res/, and
                 --timeline: the show's timeline text)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shell"))
from display_e2e import ask_window_to_close, probe_window, screenshot, viewable_window, xdotool  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import e2e  # noqa: E402

WINE = []
PROGRAM = AUDIO_LIBRARY = MUSIC = None
CAPTURE = SHOW_DIR = SHOW_TIMELINE = None
TIMEOUT = 90  # seconds; generous, the machine is shared
SIZE = (640, 480)

# Everything at 0 but the panel's horizontal place: a change of "left" moves
# the panel across the picture.
TIMELINE = """# a timeline for the test
[left]
0 {left} hold
[scene]
0 1 hold
"""


class Preview:
    """The program running in a directory of its own; stdout lines are
    collected as they come."""

    def __init__(self, *args, music=False, show=False, text=None):
        self.dir = tempfile.TemporaryDirectory()
        self.work = self.dir.name
        program = os.path.join(self.work, os.path.basename(PROGRAM))
        shutil.copy(PROGRAM, program)
        if music:
            shutil.copy(AUDIO_LIBRARY, self.work)
            shutil.copy(MUSIC, self.work)
        self.timeline = os.path.join(self.work, "show.tracks")
        if show:
            # The show's own text pages and timeline.
            os.symlink(os.path.join(SHOW_DIR, "res"), os.path.join(self.work, "res"))
            with open(SHOW_TIMELINE) as f:
                self.save(f.read())
        else:
            self.save(TIMELINE.format(left=0) if text is None else text)
        size = f"{SIZE[0]}x{SIZE[1]}"
        self.process = subprocess.Popen(WINE + [program, "--size", size, "--timeline", "show.tracks", *args],
                                        cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines, self.errors = [], []
        self.changed = threading.Condition()
        self.readers = [threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True),
                        threading.Thread(target=self._read, args=(self.process.stderr, self.errors), daemon=True)]
        for reader in self.readers:
            reader.start()

    def _read(self, stream, into):
        for line in stream:
            with self.changed:
                into.append(line.rstrip("\n"))
                self.changed.notify_all()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for reader in self.readers:
            reader.join(5)
        self.process.stdout.close()
        self.process.stderr.close()
        self.dir.cleanup()

    def save(self, text):
        with open(self.timeline + ".new", "w") as f:
            f.write(text)
        os.replace(self.timeline + ".new", self.timeline)

    def wait_for(self, pattern, stream="stdout", timeout=TIMEOUT):
        """The first line of the stream matching `pattern`, waiting for it."""
        lines = self.lines if stream == "stdout" else self.errors
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for line in lines:
                    if re.search(pattern, line):
                        return line
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise AssertionError(f"no line like {pattern!r} on {stream}; stdout {self.lines}, "
                                         f"stderr {self.errors}, exit {self.process.poll()}")
                self.changed.wait(0.2)

    def window(self):
        """(width, height, x, y) of the preview's window, waiting for it."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            window = probe_window(os.environ, "preview")
            if window is not None:
                return window
            if time.monotonic() > deadline:
                raise AssertionError("the preview's window did not appear")
            time.sleep(0.2)

    def keys(self, *names):
        """Key presses to the window (the pointer on it gives it the keys)."""
        width, height, x, y = self.window()
        xdotool(os.environ, "mousemove", str(x + width // 2), str(y + height // 2))
        xdotool(os.environ, "key", "--delay", "100", *names)

    def read_timeline(self):
        with open(self.timeline) as f:
            return f.read()

    def finish(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the preview did not exit")


def window_shot(window):
    """The window's pixels, as a list of rows of RGB bytes."""
    width, height, x, y = window
    _, _, rows = screenshot(os.environ)
    return [row[3 * x:3 * (x + width)] for row in rows[y:y + height]]


def wait_for_shot(test, window, accept, what, timeout=TIMEOUT):
    """Polls the window's picture until `accept(shot)` holds (frames take a
    while to reach the X server); returns that picture."""
    deadline = time.monotonic() + timeout
    while True:
        shot = window_shot(window)
        if accept(shot):
            return shot
        if time.monotonic() > deadline:
            test.fail(f"the window never showed {what}")
        time.sleep(0.2)


def reddish_pixels(rows):
    return sum(1 for row in rows for i in range(0, len(row), 3)
               if row[i] > 150 and row[i + 1] < 140 and row[i + 2] < 140)


class TimelineEdits(unittest.TestCase):
    def test_saves_are_picked_up_and_a_broken_save_keeps_the_last_good_tracks(self):
        with Preview("--from", "1000") as preview:
            preview.wait_for(r"^ready ")
            self.assertIn("reloaded 1", preview.lines)
            window = preview.window()
            self.assertEqual(window[:2], SIZE)
            # Paused and without the display, the picture changes only with
            # the tracks.
            preview.keys("space", "h")
            time.sleep(1.0)
            before = wait_for_shot(self, window, lambda shot: any(any(row) for row in shot), "a picture")
            time.sleep(0.5)
            self.assertEqual(window_shot(window), before, "the paused picture changes by itself")

            preview.save(TIMELINE.format(left=2.5))
            preview.wait_for(r"^reloaded 2$")
            moved = wait_for_shot(self, window, lambda shot: shot != before, "the moved panel")

            # Broken on line 3: stderr names the file and the line, and with
            # the display off nothing of the preview's own is on the picture,
            # so a grab of the window is the show's alone.
            preview.save(TIMELINE.format(left="zero"))
            line = preview.wait_for(r"show\.tracks:3: ", stream="stderr")
            self.assertTrue(line.startswith("preview: "), line)
            time.sleep(1.0)
            self.assertEqual(window_shot(window), moved, "something drawn over the picture with the display off")

            # With the display on, the next failure is red in the bottom line
            # and fades a few seconds later.
            preview.keys("h")
            preview.save(TIMELINE.format(left="one"))
            preview.wait_for(r'show\.tracks:3: value "one"', stream="stderr")
            error_rows = 32  # the error line at the bottom and then some
            wait_for_shot(self, window, lambda shot: reddish_pixels(shot[-error_rows:]) > 20, "the error line")
            wait_for_shot(self, window, lambda shot: reddish_pixels(shot[-error_rows:]) == 0, "the error line faded")
            preview.keys("h")
            wait_for_shot(self, window, lambda shot: shot == moved, "the picture alone with the display off")

            # Mended: back to the first picture, the error gone.
            preview.save(TIMELINE.format(left=0))
            preview.wait_for(r"^reloaded 3$")
            wait_for_shot(self, window, lambda shot: shot == before, "the first picture again")

            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


class SavesOfTheSameSizeWithinASecond(unittest.TestCase):
    """File times are coarse (whole seconds through Wine's C library): saves
    that keep the size and land within the same second, by rename and in
    place, are each seen, and a key pressed after them is written."""

    def test_each_save_is_reloaded(self):
        with Preview("--from", "1000", "--paused") as preview:
            preview.wait_for(r"^ready ")
            self.assertIn("reloaded 1", preview.lines)
            stamp = os.stat(preview.timeline).st_mtime_ns
            for n, left in enumerate([1, 2, 3, 4], start=2):
                text = TIMELINE.format(left=left)
                if n % 2:
                    with open(preview.timeline, "w") as f:  # in place
                        f.write(text)
                else:
                    preview.save(text)
                # The same time as the first, as a coarse clock gives it.
                os.utime(preview.timeline, ns=(stamp, stamp))
                preview.wait_for(rf"^reloaded {n}$")
            # The history took the last save: an edit from the window goes
            # on top of it rather than being refused as a change on disk.
            preview.keys("shift+Tab", "shift+Tab", "Return")
            preview.wait_for(r"^edit set left 1000 4 hold$")
            self.assertEqual(preview.read_timeline(), "# a timeline for the test\n[left]\n0 4 hold\n1000 4 hold\n"
                             "[scene]\n0 1 hold\n")
            self.assertNotIn("changed on disk", "\n".join(preview.errors))
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


class TimelinesKeptAsTheyAre(unittest.TestCase):
    """A read-only timeline is refused in one line and left as it is; a
    timeline that is a symbolic link is written through it, the link kept."""

    def test_a_read_only_timeline_is_refused(self):
        with Preview("--from", "1000", "--paused") as preview:
            preview.wait_for(r"^ready ")
            os.chmod(preview.timeline, 0o444)
            preview.keys("shift+Tab", "shift+Tab", "Return")
            line = preview.wait_for(r"^refused ")
            # (The timeline is named by its whole path: the preview makes it
            # absolute before it looks for its files.)
            self.assertRegex(line, r'cannot write "(.*[/\\])?show\.tracks": it is read-only')
            self.assertEqual(preview.read_timeline(), TIMELINE.format(left=0))
            self.assertEqual(os.stat(preview.timeline).st_mode & 0o777, 0o444)
            self.assertEqual([n for n in os.listdir(preview.work) if n.startswith(".")], [])
            os.chmod(preview.timeline, 0o644)
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)

    def test_a_linked_timeline_is_written_through(self):
        with Preview("--from", "1000", "--paused") as preview:
            preview.wait_for(r"^ready ")
            sources = os.path.join(preview.work, "sources")
            os.mkdir(sources)
            real = os.path.join(sources, "show.tracks")
            with open(real, "w") as f:
                f.write(TIMELINE.format(left=1))
            os.symlink(real, preview.timeline + ".link")
            os.replace(preview.timeline + ".link", preview.timeline)
            preview.wait_for(r"^reloaded 2$")
            preview.keys("shift+Tab", "shift+Tab", "Return")
            preview.wait_for(r"^edit set left 1000 1 hold$")
            self.assertTrue(os.path.islink(preview.timeline))
            with open(real) as f:
                self.assertIn("\n1000 1 hold\n", f.read())
            # The file the write displaced is looked at again a second
            # later, then goes.
            deadline = time.monotonic() + TIMEOUT
            while os.listdir(sources) != ["show.tracks"] and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(os.listdir(sources), ["show.tracks"])
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


class EscapeQuits(unittest.TestCase):
    def test_escape_quits_with_0(self):
        with Preview() as preview:
            preview.wait_for(r"^ready ")
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


class Closing(unittest.TestCase):
    def test_every_way_of_closing_ends_the_preview(self):
        # The preview closes its sound device on the way out, so that under
        # Wine it ends cleanly too; how fast is close_bench.py's to measure.
        cases = [
            ("Alt+F4", lambda preview, window: preview.keys("alt+F4"), {0}),
            ("the window manager's close", lambda preview, window: ask_window_to_close(os.environ, window), {0}),
            # Under Wine the X window goes, the Windows window stays: the
            # preview notices and ends, though Wine may fault on the way out.
            ("the window destroyed from outside",
             lambda preview, window: xdotool(os.environ, "windowclose", str(window)), None if WINE else {0}),
            ("SIGTERM", lambda preview, window: preview.process.send_signal(signal.SIGTERM), {-signal.SIGTERM}),
            # On Linux the signal ends the process; under Wine the preview
            # hears it and ends as when closed.
            ("Ctrl+C", lambda preview, window: preview.process.send_signal(signal.SIGINT),
             {0} if WINE else {-signal.SIGINT}),
        ]
        for name, close, codes in cases:
            with self.subTest(name):
                with Preview(music=True) as preview:
                    preview.wait_for(r"^ready ")
                    preview.window()
                    close(preview, viewable_window(os.environ, "preview")[0])
                    code = preview.finish()
                    if codes is not None:
                        self.assertIn(code, codes, preview.errors)
                    self.assertIsNone(probe_window(os.environ, "preview"))


class NoDisplay(unittest.TestCase):
    def test_without_a_display_one_line_and_exit_1(self):
        # SDL would fall back to its off-screen driver and play the music to
        # a picture nobody sees.
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        unused = next(n for n in range(99, 999) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        for name, env in (("no DISPLAY", base), ("a DISPLAY that does not exist", dict(base, DISPLAY=f":{unused}"))):
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as work:
                    shutil.copy(AUDIO_LIBRARY, work)
                    shutil.copy(MUSIC, work)
                    done = subprocess.run([PROGRAM], cwd=work, env=env, capture_output=True, text=True,
                                          timeout=TIMEOUT)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stdout, "")
                # Libraries tried on the way may print too (libwayland
                # without XDG_RUNTIME_DIR); ours is the one "display:" line.
                ours = [line for line in done.stderr.splitlines() if line.startswith("display: ")]
                self.assertEqual(len(ours), 1, done.stderr)


ROWS_PER_SECOND = 30.933332


class SeekLandsOnTheRow(unittest.TestCase):
    def seek(self, preview, key, count):
        """Presses `key`; returns (target, row, milliseconds) of the seek it
        made, the `count`-th one of the run."""
        preview.keys(key)
        line = preview.wait_for(r"^seek ", timeout=TIMEOUT)
        lines = [l for l in preview.lines if l.startswith("seek ")]
        deadline = time.monotonic() + TIMEOUT
        while len(lines) < count and time.monotonic() < deadline:
            time.sleep(0.1)
            lines = [l for l in preview.lines if l.startswith("seek ")]
        self.assertEqual(len(lines), count, preview.lines)
        _, target, _, row, _, after = lines[-1].split()
        return float(target), float(row), float(after)

    def test_the_music_is_at_the_row_sought(self):
        with Preview("--from", "512", music=True) as preview:
            preview.wait_for(r"^ready ")
            if any("cannot seek" in line for line in preview.errors):
                self.skipTest("this audio library cannot seek")
            # Playing: the row sought, never more than what has played since
            # the seek ahead of it, and within a row of it inside 50 ms.
            for key, target_wanted, count in (("3", 1024.0, 1), ("Home", 0.0, 2), ("2", 512.0, 3)):
                target, row, after = self.seek(preview, key, count)
                self.assertEqual(target, target_wanted)
                self.assertGreaterEqual(row, target - 1.0)
                self.assertLessEqual(row, target + after / 1000.0 * ROWS_PER_SECOND + 1.0)
                if after <= 50.0:
                    self.assertAlmostEqual(row, target, delta=1.0)
            # Paused: exactly the row sought, however long it takes.
            preview.keys("space")
            time.sleep(0.5)
            target, row, _ = self.seek(preview, "7", 4)
            self.assertEqual(target, 4096.0)
            self.assertAlmostEqual(row, target, delta=1.0)
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


class KeysFromTheWindow(unittest.TestCase):
    def test_a_key_set_and_changed_from_the_window_is_in_the_file_and_on_screen(self):
        with Preview("--from", "1000", "--paused") as preview:
            preview.wait_for(r"^ready ")
            window = preview.window()
            preview.keys("h")
            time.sleep(1.0)
            before = wait_for_shot(self, window, lambda shot: any(any(row) for row in shot), "a picture")

            # The cursor from "glasses" back round to "left"; a key with its
            # value there (0), then a coarse step up (half a unit).
            preview.keys("shift+Tab", "shift+Tab", "Return")
            preview.wait_for(r"^edit set left 1000 0 hold$")
            self.assertEqual(preview.read_timeline(), "# a timeline for the test\n[left]\n0 0 hold\n1000 0 hold\n"
                             "[scene]\n0 1 hold\n")
            preview.keys("shift+equal")
            preview.wait_for(r"^edit set left 1000 0.5 hold$")
            self.assertIn("\n1000 0.5 hold\n", preview.read_timeline())
            preview.wait_for(r"^shown ")
            moved = wait_for_shot(self, window, lambda shot: shot != before, "the moved panel")
            self.assertEqual(reddish_pixels(moved[-32:]), 0, "an error line")

            # Undone twice: the file as it was, and the first picture again.
            preview.keys("ctrl+z", "ctrl+z")
            deadline = time.monotonic() + TIMEOUT
            while len([l for l in preview.lines if l == "edit undo"]) < 2 and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(preview.read_timeline(), TIMELINE.format(left=0))
            # (Nothing of the preview's own is drawn with the display off.)
            wait_for_shot(self, window, lambda shot: shot[32:-32] == before[32:-32], "the first picture again")
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)

    def test_a_typed_value_is_one_write_and_one_undo_and_out_of_range_is_refused(self):
        with Preview("--from", "1000", "--paused") as preview:
            preview.wait_for(r"^ready ")
            # "left" (two tracks back from "glasses"): K, a value, Enter.
            preview.keys("shift+Tab", "shift+Tab", "k", "minus", "1", "period", "2", "5", "Return")
            preview.wait_for(r"^edit set left 1000 -1.25 hold$")
            self.assertEqual(preview.read_timeline(), "# a timeline for the test\n[left]\n0 0 hold\n"
                             "1000 -1.25 hold\n[scene]\n0 1 hold\n")
            preview.wait_for(r"^shown ")
            preview.keys("ctrl+z")
            preview.wait_for(r"^edit undo$")
            self.assertEqual(preview.read_timeline(), TIMELINE.format(left=0))

            # "scene" (three tracks on): beyond its range the prompt refuses
            # and stays; a page the show does not have is refused with its
            # line; Escape closes the prompt, and nothing was written.
            preview.keys("Tab", "Tab", "Tab", "k", "9", "9", "9", "Return")
            preview.wait_for(r'^refused "scene" takes whole numbers 0 to 777, not 999$')
            preview.keys("BackSpace", "BackSpace", "BackSpace", "1", "3", "Return")
            preview.wait_for(r'^refused .*show\.tracks:\d+: "scene" 13 at row 1000 binds no image')
            preview.keys("Escape")
            time.sleep(1.0)
            self.assertIsNone(preview.process.poll(), "Escape closes the prompt first")
            self.assertEqual(preview.read_timeline(), TIMELINE.format(left=0))
            self.assertEqual([l for l in preview.lines if l.startswith("edit ")], ["edit set left 1000 -1.25 hold",
                                                                                   "edit undo"])
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


# A key's mark in the curve view: CURVE_KEY_PIXELS square, in its colour.
CURVE_KEY = (77, 255, 102)
CURVE_KEY_PIXELS = 7


def find_mark(shot, colour=CURVE_KEY, size=CURVE_KEY_PIXELS):
    """The middle (x, y from the top left) of each square block of `colour`
    in the picture, or [] where there is none."""
    def near(row, x):
        return all(abs(row[3 * x + i] - colour[i]) <= 3 for i in range(3))
    found = []
    for y in range(len(shot) - size + 1):
        row = shot[y]
        for x in range(len(row) // 3 - size + 1):
            if near(row, x) and (x == 0 or not near(row, x - 1)) and (y == 0 or not near(shot[y - 1], x)):
                if all(near(shot[y + dy], x + dx) for dy in range(size) for dx in range(size)):
                    found.append((x + size // 2, y + size // 2))
    return found


class DragAKeyInTheCurve(unittest.TestCase):
    def test_a_key_dragged_in_row_and_value_is_one_write_and_one_undo(self):
        with Preview("--from", "1000", "--paused") as preview:
            preview.wait_for(r"^ready ")
            window = preview.window()
            width, height, wx, wy = window
            # A key for "left" on row 1000 (value 0), then the curve view,
            # which brings the display back on: the track's values are all
            # 0, so the view spans -0.5 to 0.5 and the mark is in its middle.
            preview.keys("h", "shift+Tab", "shift+Tab", "Return")
            preview.wait_for(r"^edit set left 1000 0 hold$")
            keyed = preview.read_timeline()
            preview.keys("c")
            shot = wait_for_shot(self, window, lambda shot: len(find_mark(shot)) == 1, "the key's mark")
            x, y = find_mark(shot)[0]

            # Dragged two rows down (16 pixels a row) and a quarter of the
            # view's width to the right: later and higher, written on release.
            xdotool(os.environ, "mousemove", str(wx + x), str(wy + y))
            xdotool(os.environ, "mousedown", "1")
            for step in range(1, 5):
                xdotool(os.environ, "mousemove", str(wx + x + 14 * step), str(wy + y + 8 * step))
            xdotool(os.environ, "mouseup", "1")
            line = preview.wait_for(r"^edit move left 1000 to 1002 ")
            value = float(line.split()[6])
            self.assertGreater(value, 0.15, line)
            self.assertLess(value, 0.35, line)
            self.assertTrue(line.endswith(" hold"), line)
            self.assertEqual(preview.read_timeline(),
                             keyed.replace("\n1000 0 hold\n", f"\n1002 {line.split()[6]} hold\n"))
            self.assertEqual(len([l for l in preview.lines if l.startswith("edit ")]), 2, preview.lines)
            preview.wait_for(r"^shown ")
            # Its mark follows it: 32 pixels lower, to the right.
            moved = wait_for_shot(self, window,
                                  lambda shot: len(find_mark(shot)) == 1 and find_mark(shot)[0] != (x, y),
                                  "the mark moved")
            mx, my = find_mark(moved)[0]
            self.assertEqual(my - y, 32)
            self.assertGreater(mx - x, 20)

            # One undo step takes the move back whole.
            preview.keys("ctrl+z")
            preview.wait_for(r"^edit undo$")
            self.assertEqual(preview.read_timeline(), keyed)
            wait_for_shot(self, window, lambda shot: find_mark(shot) == [(x, y)], "the mark back in its place")
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


class FlyAndStoreTheCamera(unittest.TestCase):
    def test_a_stored_shot_is_the_camera_flown(self):
        with Preview("--from", "1000", "--paused") as preview:
            preview.wait_for(r"^ready ")
            window = preview.window()
            preview.keys("h")
            time.sleep(1.0)
            still = wait_for_shot(self, window, lambda shot: any(any(row) for row in shot), "a picture")
            # Fly back a little and turn: the picture moves.
            preview.keys("f")
            xdotool(os.environ, "keydown", "s")
            time.sleep(0.4)
            xdotool(os.environ, "keyup", "s")
            width, height, x, y = window
            xdotool(os.environ, "mousedown", "1")
            xdotool(os.environ, "mousemove_relative", "--", "30", "10")
            xdotool(os.environ, "mouseup", "1")
            time.sleep(1.0)
            flown = wait_for_shot(self, window, lambda shot: shot[32:-32] != still[32:-32], "the flown camera")
            preview.keys("Return")
            # A shot where the camera has no keys is smooth.
            preview.wait_for(r"^edit camera 1000 eye ")
            self.assertRegex(preview.read_timeline(), r"\[camera\]\n1000 eye \S+ \S+ \S+ at \S+ \S+ \S+ smooth\n")
            preview.wait_for(r"^shown ")
            time.sleep(0.5)
            flown = window_shot(window)
            # Back on the track camera, which now holds the stored shot: the
            # same picture (the top line says what the last edit did).
            preview.keys("f")
            time.sleep(1.0)
            tracks = window_shot(window)
            self.assertLess(mean_difference(tracks[32:-32], flown[32:-32]), 0.5)
            self.assertGreater(mean_difference(tracks[32:-32], still[32:-32]), 1.0)
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


# Two rolled shots around row 1000, "left" keyed by a repeat from 1000.
ROLLED = """[camera]
0    eye 0.3 1.2 3.5 at 0 0.8 0 roll 10 linear
2000 eye -0.3 1.0 3.0 at 0 0.8 0 roll 10 linear
[scene]
0 1 hold
"""
REPEATED = """[left]
0 0 hold
repeat 1000 until 1064 every 32   # twice
0 0 hold
end
[scene]
0 1 hold
"""


def track_keys(text):
    """{track: [(row, value, shape), ...]} of a text of plain keys."""
    tracks, name = {}, None
    for line in text.splitlines():
        line = line.split("#")[0].strip()
        if line.startswith("["):
            name = line.strip("[]")
            tracks[name] = []
        elif line:
            row, value, shape = line.split()
            tracks[name].append((int(row), float(value), shape))
    return tracks


BLOCK_TIMELINE = """# a timeline for the test
[left]
0     0     hold
1000  0.2   linear  # in
1004  0.4   hold
[scene]
0 1 hold
"""


class StoreARolledShot(unittest.TestCase):
    def test_a_rolled_shot_keeps_its_roll_and_z_rolls_it(self):
        with Preview("--from", "1000", "--paused", text=ROLLED) as preview:
            preview.wait_for(r"^ready ")
            preview.window()
            # Stored without moving: the roll of the shots around it.
            preview.keys("f", "Return")
            line = preview.wait_for(r"^edit camera 1000 eye ")
            self.assertRegex(line, r" roll 10(\.0*\d*)? linear$")
            self.assertRegex(preview.read_timeline(), r"\n1000 eye \S+ \S+ \S+ at \S+ \S+ \S+ roll \S+ linear\n")
            # Z held rolls the camera on (30 degrees a second); stored again
            # on the same row, the line holds the new roll.
            xdotool(os.environ, "keydown", "z")
            time.sleep(0.5)
            xdotool(os.environ, "keyup", "z")
            preview.keys("Return")
            deadline = time.monotonic() + TIMEOUT
            while len([l for l in preview.lines if l.startswith("edit camera 1000 ")]) < 2:
                self.assertLess(time.monotonic(), deadline, f"no second store; stdout {preview.lines}")
                time.sleep(0.1)
            roll = float(re.search(r"\n1000 eye .* roll (\S+) linear\n", preview.read_timeline()).group(1))
            self.assertGreater(roll, 12.0)
            self.assertLess(roll, 60.0)
            preview.keys("Escape", "Escape")
            self.assertEqual(preview.finish(), 0)


class ARepeatsKeyEdited(unittest.TestCase):
    def test_into_the_pattern_or_broken_each_one_write_and_one_undo(self):
        with Preview("--from", "1000", "--paused", text=REPEATED) as preview:
            preview.wait_for(r"^ready ")
            preview.window()
            # The cursor on "left"; a coarse step of the repeat's key asks.
            preview.keys("shift+Tab", "shift+Tab", "shift+equal")
            preview.wait_for(r"^choose left 1000 is the key on line 4 of the repeat on line 3 \(2 repetitions")
            self.assertEqual(preview.read_timeline(), REPEATED)
            preview.keys("e")
            preview.wait_for(r"^edit set left 1000 0.5 hold in the repeat's pattern")
            self.assertEqual(preview.read_timeline(), REPEATED.replace("32   # twice\n0 0 hold", "32   # twice\n0 0.5 hold"))
            preview.keys("ctrl+z")
            preview.wait_for(r"^edit undo$")
            self.assertEqual(preview.read_timeline(), REPEATED)
            # Broken: the repetition at 1000 becomes a plain key, the one
            # after stays a repeat.
            preview.keys("shift+equal")
            deadline = time.monotonic() + TIMEOUT
            while len([l for l in preview.lines if l.startswith("choose ")]) < 2:
                self.assertLess(time.monotonic(), deadline, f"no second choice; stdout {preview.lines}")
                time.sleep(0.1)
            preview.keys("b")
            preview.wait_for(r"^edit set left 1000 0.5 hold as plain keys")
            self.assertEqual(preview.read_timeline(), "[left]\n0 0 hold\n1000 0.5 hold\n"
                             "repeat 1032 until 1064 every 32   # twice\n0 0 hold\nend\n[scene]\n0 1 hold\n")
            preview.keys("ctrl+z")
            deadline = time.monotonic() + TIMEOUT
            while len([l for l in preview.lines if l == "edit undo"]) < 2:
                self.assertLess(time.monotonic(), deadline, f"no second undo; stdout {preview.lines}")
                time.sleep(0.1)
            self.assertEqual(preview.read_timeline(), REPEATED)


# One shot up to the cut at 1024 (cam.x, cam.z and cam.ry jump there) and
# the next; cam.y and cam.rx have one key each.
SHOT_TIMELINE = """# a timeline for the test
[left]
0 0 hold
[scene]
0 1 hold
[cam.x]
960   0.5   linear  # the first shot
1023  0.6   hold
1024  -1    hold    # the next
[cam.y]
960   -1.5  hold
[cam.z]
960   -2    linear
1023  -2.5  hold
1024  -1    hold
[cam.rx]
960   10    hold
[cam.ry]
960   -30   linear
1023  -20   hold
1024  40    hold
"""


class BlocksFromTheWindow(unittest.TestCase):
    def test_a_block_copied_and_pasted_is_one_write_and_one_undo(self):
        with Preview("--from", "1000", "--paused", text=BLOCK_TIMELINE) as preview:
            preview.wait_for(r"^ready ")
            # "left" (two tracks back from "glasses"); B, four rows down, B:
            # rows 1000-1004; copied, then a beat on and pasted there.
            preview.keys("shift+Tab", "shift+Tab", "b")
            preview.wait_for(r"^block from row 1000 of left")
            preview.keys("shift+Down", "shift+Down", "shift+Down", "shift+Down")
            preview.wait_for(r"^seek 1004\.000 ")
            preview.keys("b", "ctrl+c")
            preview.wait_for(r"^block copied rows 1000-1004 of left \(2 keys\)$")
            preview.keys("Right", "ctrl+v")
            preview.wait_for(r"^edit paste rows 1020-1024 of left$")
            self.assertEqual(preview.read_timeline(), BLOCK_TIMELINE.replace(
                "1004  0.4   hold\n", "1004  0.4   hold\n1020  0.2   linear  # in\n1024  0.4   hold\n"))
            preview.wait_for(r"^shown ")
            # Cut out of the text again in one write; one undo brings it back,
            # a second the text as it was.
            preview.keys("Delete")
            preview.wait_for(r"^edit delete rows 1020-1024 of left$")
            self.assertEqual(preview.read_timeline(), BLOCK_TIMELINE)
            preview.keys("ctrl+z")
            preview.wait_for(r"^edit undo$")
            self.assertIn("1020  0.2   linear  # in\n", preview.read_timeline())
            preview.keys("ctrl+z")
            deadline = time.monotonic() + TIMEOUT
            while len([l for l in preview.lines if l == "edit undo"]) < 2 and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(preview.read_timeline(), BLOCK_TIMELINE)
            self.assertEqual(len([l for l in preview.lines if l.startswith("edit ")]), 4, preview.lines)

            # A block dragged in the tracker view: pressed in its last column
            # half way down, dragged three rows (16 pixels each) lower.
            preview.keys("t")
            time.sleep(1.0)
            width, height, wx, wy = preview.window()
            x, y = wx + width - 30, wy + height // 2
            xdotool(os.environ, "mousemove", str(x), str(y))
            xdotool(os.environ, "mousedown", "1")
            for step in range(1, 4):
                xdotool(os.environ, "mousemove", str(x), str(y + 16 * step))
            xdotool(os.environ, "mouseup", "1")
            preview.keys("ctrl+c")
            deadline = time.monotonic() + TIMEOUT
            while len([l for l in preview.lines if l.startswith("block copied")]) < 2:
                self.assertLess(time.monotonic(), deadline, preview.lines)
                time.sleep(0.1)
            dragged = [l for l in preview.lines if l.startswith("block copied")][1]
            first, last = (int(r) for r in re.match(r"block copied rows (\d+)-(\d+) of [a-z.]+ \(", dragged).groups())
            self.assertEqual(last - first, 3, dragged)

            # Escape clears the block first, then quits.
            preview.keys("Escape")
            preview.wait_for(r"^block cleared$")
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)

    def test_a_shot_flown_and_moved_moves_every_key_of_it(self):
        with Preview("--from", "1000", "--paused", text=SHOT_TIMELINE) as preview:
            preview.wait_for(r"^ready ")
            window = preview.window()
            preview.keys("h")
            time.sleep(1.0)
            still = wait_for_shot(self, window, lambda shot: any(any(row) for row in shot), "a picture")
            preview.keys("f")
            xdotool(os.environ, "keydown", "s")
            time.sleep(0.4)
            xdotool(os.environ, "keyup", "s")
            xdotool(os.environ, "mousedown", "1")
            xdotool(os.environ, "mousemove_relative", "--", "30", "10")
            xdotool(os.environ, "mouseup", "1")
            time.sleep(1.0)
            wait_for_shot(self, window, lambda shot: shot[32:-32] != still[32:-32], "the flown camera")
            preview.keys("ctrl+Return")
            line = preview.wait_for(r"^edit move shot at 1000 by ")
            change = [float(v) for v in line.split()[6:]]
            self.assertEqual(len(change), 6, line)
            preview.wait_for(r"^shown ")
            time.sleep(0.5)
            flown = window_shot(window)

            # Every key of the first shot moved by its track's change, the
            # next shot's keys as they were, the comments kept.
            before, after = track_keys(SHOT_TIMELINE), track_keys(preview.read_timeline())
            for i, name in enumerate(["cam.x", "cam.y", "cam.z", "cam.rx", "cam.ry", "cam.rz"]):
                if change[i] == 0.0:
                    self.assertEqual(after.get(name), before.get(name), name)
                    continue
                self.assertEqual([k[0] for k in after[name]], [k[0] for k in before[name]], name)
                for (row, old, shape), (_, new, new_shape) in zip(before[name], after[name]):
                    self.assertEqual(new_shape, shape, name)
                    self.assertAlmostEqual(new, old + (change[i] if row < 1024 else 0.0), places=4,
                                           msg=f"{name} at {row}")
            self.assertIn(" # the first shot\n", preview.read_timeline())
            self.assertIn("  # the next\n", preview.read_timeline())
            self.assertNotEqual(change[2], 0.0, "the camera flew back")

            # Back on the track camera: at the row flown, the flown picture.
            preview.keys("f")
            time.sleep(1.0)
            tracks = window_shot(window)
            self.assertLess(mean_difference(tracks[32:-32], flown[32:-32]), 0.5)
            self.assertGreater(mean_difference(tracks[32:-32], still[32:-32]), 1.0)
            # One undo: the text as it was.
            preview.keys("ctrl+z")
            preview.wait_for(r"^edit undo$")
            self.assertEqual(preview.read_timeline(), SHOT_TIMELINE)
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


class SeeksFromTheStripAndThePrompt(unittest.TestCase):
    def seeks(self, preview):
        return [line for line in preview.lines if line.startswith("seek ")]

    def wait_for_seek(self, preview, count):
        deadline = time.monotonic() + TIMEOUT
        while len(self.seeks(preview)) < count and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(len(self.seeks(preview)), count, preview.lines)
        return float(self.seeks(preview)[-1].split()[1])

    def test_a_click_on_the_strip_and_a_typed_bar_beat_seek(self):
        with Preview("--from", "100", "--paused") as preview:
            preview.wait_for(r"^ready ")
            width, height, x, y = preview.window()
            # The strip runs along the bottom over the whole song (4608
            # rows without the music); its middle is row 2304.
            preview.keys("s")
            time.sleep(0.5)
            strip_y = y + height - 26 - 20
            xdotool(os.environ, "mousemove", str(x + width // 2), str(strip_y))
            xdotool(os.environ, "click", "1")
            self.assertAlmostEqual(self.wait_for_seek(preview, 1), 2304.0, delta=4608 / width + 1)
            preview.keys("g", "1", "6", "semicolon", "2", "Return")
            self.assertEqual(self.wait_for_seek(preview, 2), 1040.0)
            # A bookmark there, away, and back to it.
            preview.keys("m", "Home")
            self.assertEqual(self.wait_for_seek(preview, 3), 0.0)
            preview.keys("period")
            self.assertEqual(self.wait_for_seek(preview, 4), 1040.0)
            # Escape closes the prompt without quitting; the next one quits.
            preview.keys("g", "Escape")
            time.sleep(1.0)
            self.assertIsNone(preview.process.poll())
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


def mean_difference(a, b):
    """Mean absolute difference of two pictures of the same size (lists of
    rows of RGB bytes), 0 .. 255."""
    total = sum(abs(x - y) for row_a, row_b in zip(a, b) for x, y in zip(row_a, row_b))
    return total / (len(a) * len(a[0]))


def png_rows(path):
    """A PNG's pixels as rows of RGB bytes, through ImageMagick."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    fields = ppm.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    data = fields[4]
    return [data[y * 3 * width:(y + 1) * 3 * width] for y in range(height)]


class SeekToACutShowsTheCut(unittest.TestCase):
    def test_the_drop_is_shown_at_its_row(self):
        if not CAPTURE:
            self.skipTest("no capture tool given")
        # With the music: its seek is where a cut was missed.
        with Preview("--from", "900", "--paused", music=True, show=True) as preview:
            preview.wait_for(r"^ready ")
            if any("cannot seek" in line for line in preview.errors):
                self.skipTest("this audio library cannot seek")
            window = preview.window()
            preview.keys("h", "3")
            line = preview.wait_for(r"^seek ")
            self.assertEqual(line.split()[1:4], ["1024.000", "row", "1024.000"])
            time.sleep(1.0)
            shot = wait_for_shot(self, window, lambda shot: any(any(row) for row in shot), "a picture")
            stills = os.path.join(preview.work, "stills")
            subprocess.run([CAPTURE, "stills", stills, "1023", "1024", "--size", f"{SIZE[0]}x{SIZE[1]}"],
                           cwd=SHOW_DIR, check=True, capture_output=True, timeout=TIMEOUT)
            at_cut = png_rows(os.path.join(stills, "row_1024.png"))
            before_cut = png_rows(os.path.join(stills, "row_1023.png"))
            self.assertEqual((len(at_cut[0]) // 3, len(at_cut)), SIZE)
            to_cut, to_before = mean_difference(shot, at_cut), mean_difference(shot, before_cut)
            # The cut itself is a big change; the preview is the still at
            # 1024 but for edges (capture draws with multisampling).
            self.assertGreater(mean_difference(at_cut, before_cut), 10.0)
            self.assertLess(to_cut, 2.0, f"{to_cut} from the still at 1024, {to_before} from 1023")
            preview.keys("Escape")
            self.assertEqual(preview.finish(), 0)


def main():
    global PROGRAM, AUDIO_LIBRARY, MUSIC, CAPTURE, SHOW_DIR, SHOW_TIMELINE
    args = e2e.parse_command_line(sys.argv[1:], 3, options=("--capture", "--show", "--timeline"))
    WINE.extend(args.wine)
    if "--capture" in args.named:
        CAPTURE = os.path.abspath(args.named["--capture"])
    if "--show" in args.named:
        SHOW_DIR = os.path.abspath(args.named["--show"])
    if "--timeline" in args.named:
        SHOW_TIMELINE = os.path.abspath(args.named["--timeline"])
    PROGRAM, AUDIO_LIBRARY, MUSIC = (os.path.abspath(arg) for arg in args.values)
    e2e.run_tests(args.rest)


if __name__ == "__main__":
    main()
