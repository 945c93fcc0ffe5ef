#!/usr/bin/env python3
"""How long each way of closing takes: from the person's action to the end
of the process, with the music playing. Prints one line per way.

    close_bench.py [--wine WINE] PROGRAM AUDIO_LIBRARY MUSIC [--runs N] [--way TEXT]

PROGRAM is the show (invite, invite.exe) or the preview (preview,
preview.exe); it runs in a fresh directory with the library and the music
beside it, on $DISPLAY, its sound through $PULSE_SERVER (or Wine's waveOut
on it). Each run waits for the window and two seconds of frames, closes, and
times the end (a process still there after 20 s counts as not ended).
--way measures only the ways whose name contains TEXT.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from display_e2e import ask_window_to_close, viewable_window, xdotool  # noqa: E402

GIVE_UP = 20.0  # seconds


def ways(show, wine):
    env = os.environ

    def key(name):
        def press(process, window):
            _, width, height, x, y = window
            xdotool(env, "mousemove", str(x + width // 2), str(y + height // 2))
            xdotool(env, "key", name)
        return press

    found = [("Escape", key("Escape"))]
    if show:
        found.append(("right click", lambda process, window: xdotool(env, "click", "3")))
    found += [
        ("Alt+F4", key("alt+F4")),
        ("WM_DELETE_WINDOW", lambda process, window: ask_window_to_close(env, window[0])),
        ("window destroyed", lambda process, window: xdotool(env, "windowclose", str(window[0]))),
        ("SIGTERM", lambda process, window: process.send_signal(signal.SIGTERM)),
        ("Ctrl+C (SIGINT)", lambda process, window: process.send_signal(signal.SIGINT)),
    ]
    return found


def one_close(command, files, program, close):
    with tempfile.TemporaryDirectory() as work:
        for f in files:
            shutil.copy(f, work)
        copy = os.path.join(work, os.path.basename(command[-1]))
        shutil.copy(command[-1], copy)
        args = ["--size", "640x480"] if program == "preview" else []
        process = subprocess.Popen(command[:-1] + [copy] + args, cwd=work, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 120
            window = None
            while window is None or window[1] < 100:
                if time.monotonic() > deadline:
                    raise SystemExit(f"close_bench: no window from {program}")
                time.sleep(0.2)
                window = viewable_window(os.environ, program)
            time.sleep(2.0)
            window = viewable_window(os.environ, program)
            started = time.monotonic()
            close(process, window)
            try:
                process.wait(GIVE_UP)
            except subprocess.TimeoutExpired:
                return None, None
            return time.monotonic() - started, process.returncode
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()


def main():
    args = sys.argv[1:]
    wine = []
    if args[:1] == ["--wine"]:
        wine = [args[1]]
        args = args[2:]
    runs = 3
    if "--runs" in args:
        at = args.index("--runs")
        runs = int(args[at + 1])
        del args[at:at + 2]
    only = ""
    if "--way" in args:
        at = args.index("--way")
        only = args[at + 1]
        del args[at:at + 2]
    program_path, library, music = (os.path.abspath(a) for a in args[:3])
    program = os.path.splitext(os.path.basename(program_path))[0]
    for name, close in ways(program != "preview", bool(wine)):
        if only not in name:
            continue
        times, codes = [], {}
        for _ in range(runs):
            took, code = one_close(wine + [program_path], [library, music], program, close)
            codes[code] = codes.get(code, 0) + 1
            if took is not None:
                times.append(took)
        ended = f"median {statistics.median(times):.2f} s (max {max(times):.2f})" if times else "never"
        counted = ", ".join(f"{code} ×{n}" for code, n in sorted(codes.items(), key=str))
        print(f"{program} {name:18s} {len(times)}/{runs} ended, {ended}, exit codes {counted}")


if __name__ == "__main__":
    main()
