"""What the end-to-end scripts share.

- Their command line: `SCRIPT [--wine WINE] ARG... [TESTCASE...]`, the
  Windows build's programs run under WINE (`parse_command_line`).
- Starting a program of ours, under Wine where asked, and ending it whatever
  happens to it (`start`, `finish`).
- The click music the timing tests play: silence with short bursts at known
  moments, encoded by lame (`make_click_music`).

Import it with the scripts' own folder's sibling on the path:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
    import e2e
"""
import array
import os
import subprocess
import sys
import unittest
import wave

RATE = 44100


def parse_command_line(argv, positional):
    """Splits `argv` (without the script's name) into the Wine command (a
    list, empty for the native build), the `positional` arguments and the
    rest (test case names for unittest). Exits with a usage line when too
    few are given."""
    wine = []
    if argv[:1] == ["--wine"]:
        if len(argv) < 2:
            sys.exit("--wine wants the Wine program")
        wine, argv = [argv[1]], argv[2:]
    if len(argv) < positional:
        sys.exit(f"{os.path.basename(sys.argv[0])}: wants {positional} arguments, got {len(argv)}")
    return wine, argv[:positional], argv[positional:]


def run_tests(rest):
    """unittest over the test cases named in `rest` (all when empty)."""
    unittest.main(argv=[sys.argv[0], "-v", *rest])


def start(wine, program, args=(), cwd=None, env=None):
    """Starts `program` (under `wine` when it is not empty) with pipes for
    its output, as text."""
    return subprocess.Popen([*wine, program, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def finish(process, timeout):
    """Waits up to `timeout` seconds for `process` to end, killing it after
    that; returns (exit code or None when it had to be killed, stdout,
    stderr)."""
    try:
        out, err = process.communicate(timeout=timeout)
        return process.returncode, out, err
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        return None, out, err


def make_click_music(path, seconds, clicks):
    """An MP3 of `seconds` of silence with a 2 ms burst at each moment of
    `clicks` (seconds), encoded by lame, which records its delay so that the
    library trims it: stream frame n is source frame n."""
    samples = array.array("h", bytes(2 * 2 * int(seconds * RATE)))
    for at in clicks:
        first = int(at * RATE)
        for i in range(first, first + RATE // 500):
            samples[2 * i] = samples[2 * i + 1] = 24000 if (i - first) % 8 < 4 else -24000
    wav = path + ".wav"
    with wave.open(wav, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())
    subprocess.run(["lame", "--quiet", "-b", "192", wav, path], check=True)
    os.remove(wav)
