#!/usr/bin/env python3
"""End-to-end tests of the show: the real program, run as a user runs it, in
a fresh directory holding a copy of it, the music and (per case) the audio
library and res/, in a full-screen window on $DISPLAY, with the music
playing through $PULSE_SERVER (or Wine's waveOut on it).

    show_e2e.py [--wine WINE] PROGRAM AUDIO_LIBRARY MUSIC

PROGRAM is the show (invite or invite.exe), AUDIO_LIBRARY our libbass.so
or BASS.DLL, MUSIC the music file.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from display_e2e import (ask_window_to_close, band_mismatch, screenshot, viewable_window,  # noqa: E402
                         wait_for_window, xdotool)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import e2e  # noqa: E402

WINE = []
PROGRAM = AUDIO_LIBRARY = MUSIC = None
TIMEOUT = 60  # seconds; generous, the machine is shared
NOTICE_SECONDS = 15  # how long the show shows that files are missing before it ends
DESKTOP = (1920, 1080)
HOLD, LINEAR = 0, 1


def track_file(keys):
    """The bytes of a track file: int32 count, then packed int32 row,
    float32 value, int8 shape per key, little-endian."""
    return struct.pack("<i", len(keys)) + b"".join(struct.pack("<ifb", *key) for key in keys)


class Show:
    """The program running in a directory of its own."""

    def __init__(self, library=True, tracks=None, music=True, elsewhere=False, closed_pipes=False):
        """With `elsewhere` the program starts in another, empty folder, as
        from a launcher or a prompt somewhere else."""
        self.dir = tempfile.TemporaryDirectory()
        self.other = tempfile.TemporaryDirectory()
        work = self.dir.name
        program = os.path.join(work, os.path.basename(PROGRAM))
        shutil.copy(PROGRAM, program)
        if music:
            shutil.copy(MUSIC, work)
        if library == "fifo":
            os.mkfifo(os.path.join(work, os.path.basename(AUDIO_LIBRARY)))
        elif library:
            shutil.copy(AUDIO_LIBRARY, work)
        if tracks is not None:
            os.mkdir(os.path.join(work, "res"))
            for name, keys in tracks.items():
                with open(os.path.join(work, "res", f"sync_{name}.qavo"), "wb") as f:
                    f.write(track_file(keys))
        cwd = self.other.name if elsewhere else work
        if closed_pipes:
            # stdout and stderr pipes whose reader has gone.
            readers, writers = zip(os.pipe(), os.pipe())
            for reader in readers:
                os.close(reader)
            self.process = subprocess.Popen(WINE + [program], cwd=cwd, stdout=writers[0], stderr=writers[1])
            for writer in writers:
                os.close(writer)
        else:
            self.start = lambda: subprocess.Popen(WINE + [program], cwd=cwd, stdout=subprocess.PIPE,
                                                  stderr=subprocess.PIPE, text=True)
            self.process = self.start()

    def restart(self):
        """The program started again, as at first; its new process."""
        self.process = self.start()
        return self.process

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()
        self.dir.cleanup()
        self.other.cleanup()

    def finish(self, timeout=TIMEOUT):
        """Waits for the exit; returns the exit code and standard error."""
        try:
            _, stderr = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the show did not end")
        return self.process.returncode, stderr


def wait_for_picture(test, show, timeout=TIMEOUT):
    """Waits for a screenshot that is not all black."""
    deadline = time.monotonic() + timeout
    while True:
        if band_mismatch(screenshot(os.environ), (0, 0, 0), 0, 0) is not None:
            return
        if time.monotonic() > deadline or show.process.poll() is not None:
            test.fail("the show drew nothing")
        time.sleep(0.2)


class ShowTests(unittest.TestCase):
    def window(self, show):
        wait_for_window(self, os.environ, DESKTOP, program=os.path.splitext(os.path.basename(PROGRAM))[0],
                        process=show.process, restart=show.restart if hasattr(show, "start") else None)

    def check_notice(self, show, stderr_says):
        """The show says on the screen that files are missing (a picture that
        is not black, and stays), runs on meanwhile, and ends by itself with
        1 once the notice has been up for its time; the same on stderr."""
        self.window(show)
        wait_for_picture(self, show)
        noticed = time.monotonic()
        time.sleep(0.5)
        first = screenshot(os.environ)
        time.sleep(1.0)
        self.assertEqual(first, screenshot(os.environ), "the notice moved")
        self.assertIsNone(show.process.poll(), "the show ended at once")
        code, stderr = show.finish(timeout=NOTICE_SECONDS + TIMEOUT)
        self.assertGreater(time.monotonic() - noticed, NOTICE_SECONDS - 1.0)
        self.assertIn(code, {1, -signal.SIGSEGV} if WINE else {1}, stderr)
        self.assertIn(stderr_says, stderr)
        return stderr

    def test_without_the_audio_library_the_show_says_so_and_ends(self):
        # Start-up stops before the tracks and the images: no frame of the
        # show, only the notice. A FIFO in the library's place is no library
        # (the loader would wait in it for good); Windows' loader is the
        # system's, so that case is for Linux.
        cases = [("missing", False)] + ([] if WINE else [("a FIFO", "fifo")])
        for what, library in cases:
            with self.subTest(what), Show(library=library, tracks={"scene": [(0, 777.0, HOLD)]}) as show:
                self.check_notice(show, "music: cannot load")

    def test_escape_quits_while_the_notice_is_up(self):
        with Show(library=False) as show:
            self.window(show)
            wait_for_picture(self, show)
            xdotool(os.environ, "key", "Escape")
            code, _ = show.finish()
            self.assertEqual(code, 0)

    def test_without_res_the_show_stands_at_rest_says_so_and_ends(self):
        # Every track is 0: the camera at rest, no scroll text, no page, no
        # logo, no exit card; the music plays on, nothing moves but the
        # notice is there, and the show ends once it has been read.
        with Show() as show:
            stderr = self.check_notice(show, 'show: there is no "res" directory here: every track stays 0')
            # One line for the one problem, naming what it costs.
            ours = [line for line in stderr.splitlines() if line.startswith(("show:", "assets:", "tracks:"))]
            self.assertEqual(len(ours), 1, stderr)

    def test_started_from_another_folder_the_show_finds_its_files(self):
        # As from a launcher or a prompt elsewhere: the files beside the
        # program are found, the music plays and the show ends by itself.
        with Show(tracks={"scene": [(0, 0.0, LINEAR), (31, 777.0, HOLD)]}, elsewhere=True) as show:
            code, stderr = show.finish()
            self.assertIn(code, {0, -signal.SIGSEGV} if WINE else {0}, stderr)

    def test_started_from_another_folder_without_its_files_it_says_so_and_ends(self):
        with Show(music=False, elsewhere=True) as show:
            stderr = self.check_notice(show, "nor the program's folder")
            self.assertIn("Vantrel - Duskwave.mp3", stderr)

    def test_a_line_into_a_pipe_nobody_reads_ends_nothing(self):
        # Without res/ the show says so on stderr at start; the write fails
        # and the show plays on with its notice until Escape (or until the
        # notice has been up for its time, on a slow machine).
        with Show(closed_pipes=True) as show:
            self.window(show)
            wait_for_picture(self, show)
            xdotool(os.environ, "key", "Escape")
            code, _ = show.finish(timeout=NOTICE_SECONDS + TIMEOUT)
            self.assertIn(code, {0, 1, -signal.SIGSEGV} if WINE else {0, 1})

    def test_the_show_ends_itself_once_scene_reaches_777(self):
        # "scene" reaches 777 one second (31 rows) into the music.
        started = time.monotonic()
        with Show(tracks={"scene": [(0, 0.0, LINEAR), (31, 777.0, HOLD)]}) as show:
            code, stderr = show.finish()
            # Under Wine the show ends with its sound device open, as on
            # Escape, and Wine faults now and then on the way out (the
            # Closing cases say more).
            self.assertIn(code, {0, -signal.SIGSEGV} if WINE else {0}, stderr)
            # Not before a second of music has played.
            self.assertGreater(time.monotonic() - started, 1.0)


def close_cases():
    """(name, what the person does to the process and its X window, the exit
    codes that are right) for every way of closing the show."""
    def key(name):
        return lambda process, window: xdotool(os.environ, "key", name)
    # The show ends with its sound device open (it releases nothing), and
    # Wine itself then faults now and then while the process ends (measured
    # with a program of none of our code: 8 runs in 60); the show has ended
    # as asked all the same. The preview closes its device and is held to 0.
    asked = {0, -signal.SIGSEGV} if WINE else {0}
    cases = [
        ("Escape", key("Escape"), asked),
        ("right click", lambda process, window: xdotool(os.environ, "click", "3"), asked),
        ("Alt+F4", key("alt+F4"), asked),
        ("the window manager's close", lambda process, window: ask_window_to_close(os.environ, window), asked),
        # Under Wine the X window goes, the Windows window stays: the show
        # notices and ends, but Wine itself often faults while such a
        # process ends with its sound device open (a segmentation fault, an
        # X error): any end is right there; running on is the fault.
        ("the window destroyed from outside",
         lambda process, window: xdotool(os.environ, "windowclose", str(window)), None if WINE else {0}),
        ("SIGTERM", lambda process, window: process.send_signal(signal.SIGTERM), {-signal.SIGTERM}),
        # On Linux the signal ends the process; under Wine the show hears it
        # and ends as on Escape.
        ("Ctrl+C", lambda process, window: process.send_signal(signal.SIGINT), asked if WINE else {-signal.SIGINT}),
    ]
    return cases


class Closing(unittest.TestCase):
    def test_every_way_of_closing_ends_the_show(self):
        # With the music playing and frames being drawn; the process must
        # end (a show that runs on without its window plays on), and the
        # window with it. How fast is close_bench.py's to measure.
        program = os.path.splitext(os.path.basename(PROGRAM))[0]
        for name, close, codes in close_cases():
            with self.subTest(name):
                with Show() as show:
                    wait_for_window(self, os.environ, DESKTOP, program=program, process=show.process,
                                    restart=show.restart)
                    wait_for_picture(self, show)
                    window = viewable_window(os.environ, program)
                    close(show.process, window[0])
                    code, stderr = show.finish()
                    if codes is not None:
                        self.assertIn(code, codes, stderr)
                    self.assertIsNone(viewable_window(os.environ, program))


def main():
    global PROGRAM, AUDIO_LIBRARY, MUSIC
    args = e2e.parse_command_line(sys.argv[1:], 3)
    WINE.extend(args.wine)
    PROGRAM, AUDIO_LIBRARY, MUSIC = (os.path.abspath(a) for a in args.values)
    e2e.run_tests(args.rest)


if __name__ == "__main__":
    main()
