#!/usr/bin/env python3
"""End-to-end tests of the display shell: the real display_probe program in a
real full-screen window on an X display, driven by xdotool, with the picture
read back by ImageMagick's import.

    display_e2e.py [--wine WINE] PROBE TESTCASE...

TESTCASE names one of the classes below:
  SharedDesktop  the Linux build on $DISPLAY (the test command's 1920x1080)
  SmallDesktop   the Linux build on a 1024x768 Xvfb started here
  NoDisplay      the Linux build without a reachable display
  WineDesktop    the Windows build under Wine on $DISPLAY ($WINEPREFIX)
"""
import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import unittest
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import e2e  # noqa: E402

PROBE = []  # the command that starts the probe: [probe] or [wine, probe.exe]
TIMEOUT = 60  # seconds; generous, the machine is shared


class Probe:
    """A running display_probe; its stdout lines are collected as they come."""

    def __init__(self, args, env=None):
        self.process = subprocess.Popen(PROBE + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, env=env)
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.stderr = ""

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.reader.join(5)
        self.process.stdout.close()
        self.process.stderr.close()

    def wait_for(self, key, timeout=TIMEOUT):
        """The value of the first line "key value", waiting for it."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for line in self.lines:
                    if line == key or line.startswith(key + " "):
                        return line[len(key) + 1:]
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self.reader.is_alive()):
                    raise AssertionError(f"no '{key}' line from the probe; got {self.lines}, "
                                         f"exit {self.process.poll()}, stderr {self._stderr()!r}")
                self.changed.wait(min(left, 0.2))

    def values(self, key):
        with self.changed:
            return [line[len(key) + 1:] for line in self.lines if line.startswith(key + " ")]

    def has_line(self, key):
        with self.changed:
            return any(line == key or line.startswith(key + " ") for line in self.lines)

    def setup(self):
        """The facts the probe prints before its init work, as a dict."""
        if self.wait_for("backend") == "win32":
            self.wait_for("context-current")
        with self.changed:
            return dict(line.split(" ", 1) for line in self.lines if " " in line)

    def finish(self, timeout=TIMEOUT):
        """Waits for the exit; returns the exit code."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the probe did not exit; output {self.lines}")
        self.reader.join(5)
        return self.process.returncode

    def running(self):
        return self.process.poll() is None

    def _stderr(self):
        if self.process.poll() is not None and not self.stderr:
            self.stderr = self.process.stderr.read()
        return self.stderr


def x_client(command, env, check=True, **options):
    """Runs an X client (xdotool, xwininfo, import) to its end, as
    subprocess.run does. An X server started without -noreset starts over
    whenever its last client leaves and refuses a client that connects in
    that moment ("unable to open display"); the tests' own displays run with
    -noreset, a display of the caller's may not: such a run is tried again
    for a while."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        done = subprocess.run(command, env=env, stderr=subprocess.PIPE, **options)
        refused = re.search(rb"(unable to open|can't open|cannot open) display", done.stderr or b"", re.I)
        if done.returncode == 0 or not refused or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    if check:
        sys.stderr.write((done.stderr or b"").decode(errors="replace"))
        done.check_returncode()
    return done


def keyboard_to_the_pointer(env):
    """Gives the keyboard back to the window under the pointer when no
    window has it. A program that took the focus (SDL's full-screen window
    does) leaves it on None when it ends, and on a server started with
    -noreset it stays there: every key then goes nowhere. A server that
    starts over puts it back on PointerRoot; this does the same. A focus a
    live program holds is left as it is (taking it away would tell that
    program it lost the keyboard)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    NONE, POINTER_ROOT, REVERT_TO_POINTER_ROOT, CURRENT_TIME = 0, 1, 1, 0
    deadline = time.monotonic() + TIMEOUT
    while True:
        display = x11.XOpenDisplay(env["DISPLAY"].encode())
        if display:
            break
        if time.monotonic() > deadline:
            raise RuntimeError(f"cannot open display {env['DISPLAY']}")
        time.sleep(0.2)  # refused while the server starts over (x_client)
    try:
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        x11.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
        if focus.value == NONE:
            x11.XSetInputFocus(display, POINTER_ROOT, REVERT_TO_POINTER_ROOT, CURRENT_TIME)
            x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def xdotool(env, *args):
    if args and args[0] in ("key", "keydown", "keyup", "type"):
        keyboard_to_the_pointer(env)
    x_client(["xdotool", *args], env)


def screenshot(env):
    """(width, height, rows): the whole screen, each row as bytes of RGB."""
    data = x_client(["import", "-window", "root", "-depth", "8", "ppm:-"], env, stdout=subprocess.PIPE).stdout
    magic, size, maximum, pixels = data.split(b"\n", 3)
    assert magic == b"P6" and maximum == b"255", data[:20]
    width, height = (int(n) for n in size.split())
    stride = width * 3
    return width, height, [pixels[y * stride:(y + 1) * stride] for y in range(height)]


def viewable_window(env, program="display_probe"):
    """(id, width, height, x, y) of the program's top-level window that is
    viewable, or None. SDL and Wine both name the X window's class after the
    program."""
    # xwininfo fails (BadWindow) when a window goes between its listing of
    # the children and its questions about them, as a closing program's
    # does: the listing is asked again.
    for attempt in range(10):
        done = x_client(["xwininfo", "-root", "-children"], env, check=False, stdout=subprocess.PIPE)
        if done.returncode == 0:
            break
        time.sleep(0.1)
    else:
        raise AssertionError(f"xwininfo cannot list the windows: {done.stderr}")
    listing = done.stdout.decode()
    found = []
    for line in listing.splitlines():
        match = re.match(r'\s*(0x[0-9a-f]+) .*\("' + re.escape(program)
                         + r'(?:\.exe)?" .*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
        if not match:
            continue
        # Fails when the window went meanwhile.
        info = x_client(["xwininfo", "-id", match.group(1)], env, check=False, stdout=subprocess.PIPE).stdout.decode()
        if "IsViewable" in info:
            found.append((int(match.group(1), 16), *(int(match.group(i)) for i in range(2, 6))))
    # The largest: Wine's multisample probe is a window of 1 x 1.
    return max(found, key=lambda w: w[1] * w[2]) if found else None


def probe_window(env, program="display_probe"):
    """(width, height, x, y) of the program's viewable top-level window, or
    None."""
    window = viewable_window(env, program)
    return window[1:] if window else None


def ask_window_to_close(env, window):
    """Sends the window the WM_DELETE_WINDOW message of the X window
    protocols, as a window manager does when its close button is pressed
    (xdotool has no command for it; Xlib through ctypes does)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("padding", ctypes.c_long * 24)]  # an XEvent is 24 longs; room to spare

    display = x11.XOpenDisplay(env["DISPLAY"].encode())
    if not display:
        raise RuntimeError(f"cannot open display {env['DISPLAY']}")
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def wait_for_window(test, env, desktop, timeout=TIMEOUT, program="display_probe", process=None, restart=None):
    """Waits until the program's window covers the whole desktop; with the
    program's `process` (a Popen), fails at once, with what it printed on
    stderr, when it ends first. The shared display starts over when its last
    client leaves and refuses whoever connects in that moment: a program that
    could not open it is started again with `restart` (which returns the new
    Popen), twice at most."""
    deadline = time.monotonic() + timeout
    want = (*desktop, 0, 0)
    refused = 0
    while True:
        window = probe_window(env, program)
        if window == want:
            return
        if process is not None and process.poll() is not None:
            _, stderr = process.communicate()
            if restart is not None and refused < 2 and "cannot open the display" in (stderr or ""):
                refused += 1
                process = restart()
                continue
            test.fail(f"the {program} ended with {process.returncode} before its window was up: {stderr}")
        if time.monotonic() > deadline:
            test.fail(f"the {program} window is {window}, wanted {want}")
        time.sleep(0.1)


def band_mismatch(shot, colour, top, bottom):
    """None when rows top..bottom-1 (from the top of the screen) are all
    `colour` and every other row is black; else a description."""
    width, height, rows = shot
    filled = bytes(colour) * width
    black = bytes(3 * width)
    for y, row in enumerate(rows):
        want = filled if top <= y < bottom else black
        if row != want:
            x = next(i for i in range(width) if row[3 * i:3 * i + 3] != want[3 * i:3 * i + 3])
            return f"row {y} column {x} is {tuple(row[3 * x:3 * x + 3])}, wanted {tuple(want[3 * x:3 * x + 3])}"
    return None


def wait_for_band(test, env, colour, top, bottom, timeout=TIMEOUT):
    """Polls the screen until it shows the band (frames may still be on
    their way to the X server when the probe reports its first one)."""
    deadline = time.monotonic() + timeout
    while True:
        shot = screenshot(env)
        problem = band_mismatch(shot, colour, top, bottom)
        if problem is None:
            return shot
        if time.monotonic() > deadline:
            test.fail(f"screen is not the expected picture: {problem}")
        time.sleep(0.2)


def band_rows(viewport, screen_height):
    """Rows from the top of the screen that a viewport (x, y, w, h, from the
    bottom) covers, clipped to the screen."""
    x, y, w, h = viewport
    return max(0, screen_height - (y + h)), min(screen_height, screen_height - y)


def check_no_display(test, env):
    """The probe says why on one stderr line and exits non-zero."""
    result = subprocess.run(PROBE + ["band", "1", "2", "3"], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, timeout=TIMEOUT)
    test.assertNotEqual(result.returncode, 0)
    test.assertEqual(result.stdout, "")
    # Libraries tried on the way may print too (libwayland without
    # XDG_RUNTIME_DIR); ours is the one "display:" line, at the end.
    ours = [line for line in result.stderr.splitlines() if line.startswith("display: ")]
    test.assertEqual(len(ours), 1, result.stderr)
    test.assertTrue(result.stderr.endswith(ours[0] + "\n"), result.stderr)


class DesktopTests:
    """Cases shared by every display; subclasses give `env` and the desktop."""

    env = None
    desktop = None  # (width, height)
    viewport = None  # (x, y, w, h) that setViewport gives for it

    def probe(self, *args, env=None):
        return Probe(list(args), env or self.env)

    def check_band_and_quit(self, colour, quit_action):
        with self.probe("band", *map(str, colour)) as probe:
            setup = probe.setup()
            width, height = self.desktop
            self.assertEqual(setup["desktop"].split()[:2], [str(width), str(height)])
            self.assertEqual(tuple(map(int, setup["viewport"].split())), self.viewport)
            probe.wait_for("frame")
            wait_for_window(self, self.env, self.desktop)
            top, bottom = band_rows(self.viewport, height)
            shot = wait_for_band(self, self.env, colour, top, bottom)
            self.assertEqual(shot[:2], self.desktop, "the screen is not the desktop the probe read")
            quit_action()
            self.assertEqual(probe.finish(), 0)
            self.assertEqual(probe._stderr(), "")
            return setup

    def intervals_seen(self, probe):
        """The swap intervals the probe saw, first the initial one; checks
        that each change went from 0 to 1 or back."""
        seen = [int(v) for v in probe.values("interval")]
        for before, after in zip(seen, seen[1:]):
            self.assertEqual(after, 0 if before else 1, seen)
        return seen

    def check_held_v_toggles(self, env):
        """Holding V toggles the interval on the first key-down and on every
        repeat the X server makes (after 660 ms, 25 a second)."""
        with self.probe("band", "0", "255", "0", env=env) as probe:
            probe.wait_for("frame")
            xdotool(env, "keydown", "v")
            time.sleep(2.5)
            xdotool(env, "keyup", "v")
            time.sleep(0.5)
            xdotool(env, "key", "Escape")
            self.assertEqual(probe.finish(), 0)
            # One press alone gives one change. Repeats that arrive between
            # two frames cancel out in pairs, so on a busy machine fewer
            # changes are seen than repeats were made; three or more show
            # that the repeats toggle too.
            seen = self.intervals_seen(probe)
            self.assertGreaterEqual(len(seen), 4, f"too few toggles: {seen}")

    def check_escape_during_slow_init(self):
        """Escape pressed while init works waits in the queue and ends the
        program before any frame is drawn."""
        with self.probe("slow-init", "3") as probe:
            probe.wait_for("init-start")
            wait_for_window(self, self.env, self.desktop)
            xdotool(self.env, "key", "Escape")
            self.assertEqual(probe.finish(), 0)
            self.assertTrue(probe.has_line("init-done"))
            self.assertFalse(probe.has_line("frame"), probe.lines)

    def test_band_where_the_viewport_says_and_escape_quits(self):
        self.check_band_and_quit((255, 0, 0), lambda: xdotool(self.env, "key", "Escape"))

    def test_right_click_quits(self):
        self.check_band_and_quit((0, 0, 255), lambda: xdotool(self.env, "click", "3"))

    def test_null_callbacks_show_black_until_escape(self):
        with self.probe("null") as probe:
            # Wine's window takes keys only once it is mapped.
            wait_for_window(self, self.env, self.desktop)
            wait_for_band(self, self.env, (0, 0, 0), 0, 0)
            time.sleep(1)
            self.assertTrue(probe.running())
            self.assertIsNone(band_mismatch(screenshot(self.env), (0, 0, 0), 0, 0))
            xdotool(self.env, "key", "Escape")
            self.assertEqual(probe.finish(), 0)


class OnSharedDisplay(DesktopTests):
    """On the test command's 1920x1080 display, $DISPLAY."""

    desktop = (1920, 1080)
    viewport = (0, 0, 1920, 1080)

    @classmethod
    def setUpClass(cls):
        cls.env = dict(os.environ)


class SharedDesktop(OnSharedDisplay, unittest.TestCase):
    """The Linux build on the shared display."""

    def test_escape_during_a_slow_init_quits_when_the_loop_starts(self):
        self.check_escape_during_slow_init()

    def test_held_v_toggles_the_swap_interval_on_every_repeat(self):
        # Mesa's GLX on Xvfb offers no swap control; its EGL does, and SDL
        # takes EGL when asked through this hint.
        self.check_held_v_toggles(dict(self.env, SDL_VIDEO_X11_FORCE_EGL="1"))

    def test_v_with_the_default_driver_keeps_the_show_running(self):
        # Mesa's GLX here cannot set the interval: V then changes nothing.
        with self.probe("band", "255", "255", "0") as probe:
            probe.wait_for("frame")
            xdotool(self.env, "key", "v", "v", "v")
            time.sleep(0.5)
            self.assertTrue(probe.running())
            xdotool(self.env, "key", "Escape")
            self.assertEqual(probe.finish(), 0)
            self.intervals_seen(probe)

    def test_multisampling_falls_back_to_none_without_8_samples(self):
        # llvmpipe offers at most 4 samples, so the window is made without
        # multisampling. GLX is asked first, so one window is attempted; with
        # EGL the 8-sample attempt is made and fails.
        for driver_env, attempts in (({}, "1"), ({"SDL_VIDEO_X11_FORCE_EGL": "1"}, "2")):
            with self.subTest(env=driver_env):
                with self.probe("band", "9", "9", "9", env=dict(self.env, **driver_env)) as probe:
                    self.assertEqual(probe.setup()["samples"], "0")
                    self.assertEqual(probe.setup()["mipmap"], "1")
                    self.assertEqual(probe.setup()["windows-attempted"], attempts)
                    xdotool(self.env, "key", "Escape")
                    self.assertEqual(probe.finish(), 0)


class SmallDesktop(DesktopTests, unittest.TestCase):
    """The Linux build on a 1024x768 display of its own: the band case. Its
    background is the classic grey weave, so black bars are the window's."""

    desktop = (1024, 768)
    viewport = (0, 96, 1024, 576)

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        read_end, write_end = os.pipe()
        cls.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-retro", "-noreset", "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            cls.xvfb.kill()
            raise RuntimeError("Xvfb did not start")
        cls.env = dict(os.environ, DISPLAY=":" + number)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()
        cls.tmp.cleanup()


class NoDisplay(unittest.TestCase):
    """The Linux build without a display."""

    def test_one_line_on_stderr_and_a_failure_code(self):
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        unused = next(n for n in range(99, 999) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        for name, env in (("no DISPLAY", base), ("unreachable DISPLAY", dict(base, DISPLAY=f":{unused}"))):
            with self.subTest(name):
                check_no_display(self, env)


class WineDesktop(OnSharedDisplay, unittest.TestCase):
    """The Windows build under Wine ($WINEPREFIX) on the shared display."""

    def test_path_taken_on_this_driver(self):
        setup = self.check_band_and_quit((0, 255, 0), lambda: xdotool(self.env, "key", "Escape"))
        self.assertEqual(setup["backend"], "win32")
        self.assertEqual(setup["mode"].split()[:2], ["1920", "1080"])
        self.assertEqual(setup["context-current"], "1")
        # The probe window got a context and the driver names multisampling
        # and offers wglChoosePixelFormatARB ...
        self.assertEqual(setup["probe-context"], "1")
        self.assertEqual(setup["extensions-string"], "1")
        self.assertEqual(setup["multisample-named"], "1")
        self.assertEqual(setup["choose-offered"], "1")
        # ... but llvmpipe has no 8-sample format: Wine's wglChoosePixelFormatARB
        # fails (returning FALSE, writing neither output), so the probe is
        # dropped and the plain path makes the window.
        self.assertEqual(setup["choose-succeeded"], "0")
        self.assertEqual(setup["formats-found"], "0")
        self.assertEqual(setup["multisample-path"], "0")
        self.assertEqual(setup["class"], "Thing")
        self.assertEqual(setup["samples"], "0")
        self.assertEqual(setup["mipmap"], "1")

    def test_held_v_toggles_the_swap_interval_on_every_repeat(self):
        self.check_held_v_toggles(self.env)

    def test_closing_the_window_quits(self):
        # Alt+F4 closes the window (the system's own handling destroys it),
        # as a window manager's close would: the program ends with 0, as on
        # Escape, instead of running on without a window.
        self.check_band_and_quit((255, 0, 255), lambda: xdotool(self.env, "key", "alt+F4"))

    def test_escape_during_a_slow_init_quits_when_the_loop_starts(self):
        self.check_escape_during_slow_init()

    def test_no_display(self):
        check_no_display(self, {k: v for k, v in os.environ.items() if k != "DISPLAY"})


def main():
    args = e2e.parse_command_line(sys.argv[1:], 1)
    PROBE.extend(args.wine)
    PROBE.append(os.path.abspath(args.values[0]))
    e2e.run_tests(args.rest)


if __name__ == "__main__":
    main()
