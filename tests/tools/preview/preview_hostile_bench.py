#!/usr/bin/env python3
"""The preview on timelines that are large for what they say: 32 million
lines that are nearly all blank, and one comment line of 60 MB, both within
the 64 MiB limit. For each: how long a key set from the window takes to be on
the screen (the preview's own "shown MS" line, two edits) and the process's
peak resident memory (/usr/bin/time -v). Prints figures; asserts nothing.

    preview_hostile_bench.py PREVIEW      (needs $DISPLAY)
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shell"))
from display_e2e import probe_window, xdotool  # noqa: E402

TIMEOUT = 120

TEXTS = {
    "32 M lines, nearly all blank": "# mostly blank\n[left]\n0 0 hold\n" + "\n" * 32_000_000 + "[scene]\n0 1 hold\n",
    "one 60 MB comment line": "[left]\n0 0 hold\n[scene]\n0 1 hold\n# " + "x" * 60_000_000,
}


def measure(preview, name, text):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "show.tracks"), "w") as f:
            f.write(text)
        process = subprocess.Popen(["/usr/bin/time", "-v", preview, "--size", "640x480", "--timeline", "show.tracks",
                                    "--from", "1000", "--paused"], cwd=work, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        lines, errors = [], []
        readers = [threading.Thread(target=lambda s=s, into=into: into.extend(l.rstrip("\n") for l in s), daemon=True)
                   for s, into in ((process.stdout, lines), (process.stderr, errors))]
        for reader in readers:
            reader.start()

        def wait_for(pattern, count=1):
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline:
                found = [l for l in lines if re.match(pattern, l)]
                if len(found) >= count:
                    return found[count - 1]
                if process.poll() is not None:
                    break
                time.sleep(0.05)
            raise RuntimeError(f"{name}: no line {pattern!r}; stderr: {errors[-3:]}")

        started = time.monotonic()
        wait_for(r"^ready ")
        ready = time.monotonic() - started
        deadline = time.monotonic() + TIMEOUT
        while probe_window(os.environ, "preview") is None and time.monotonic() < deadline:
            time.sleep(0.1)
        width, height, x, y = probe_window(os.environ, "preview")
        xdotool(os.environ, "mousemove", str(x + width // 2), str(y + height // 2))
        xdotool(os.environ, "key", "--delay", "100", "h", "shift+Tab", "shift+Tab", "Return")
        first = wait_for(r"^shown ", 1)
        xdotool(os.environ, "key", "shift+equal")
        second = wait_for(r"^shown ", 2)
        xdotool(os.environ, "key", "Escape")
        process.wait(TIMEOUT)
        for reader in readers:
            reader.join(5)
        peak = next((int(m.group(1)) for l in errors for m in [re.search(r"Maximum resident set size \(kbytes\): (\d+)", l)]
                     if m), 0)
        edits = [l for l in lines if l.startswith("edit ")]
        print(f"{name}: ready after {ready:.1f} s; key on screen {first.split()[1]} ms and {second.split()[1]} ms; "
              f"peak {peak / 1024:.0f} MB; {edits}")


def main():
    preview = os.path.abspath(sys.argv[1])
    print(f"load average {os.getloadavg()[0]:.1f}")
    for name, text in TEXTS.items():
        measure(preview, name, text)


if __name__ == "__main__":
    main()
