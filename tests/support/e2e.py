"""What the end-to-end scripts share.

- Their command line: `SCRIPT [--wine WINE] ARG... [TESTCASE...]`, the
  Windows build's programs run under WINE (`parse_command_line`).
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
import time
import unittest
import wave

RATE = 44100


class CommandLine:
    """What parse_command_line found."""

    def __init__(self, wine, values, named, rest):
        self.wine = wine      # [WINE] for the Windows build, [] for the native one
        self.values = values  # the positional arguments, as given
        self.named = named    # {"--option": value} for the options the script takes
        self.rest = rest      # test case names for unittest


def parse_command_line(argv, positional, options=()):
    """Splits `argv` (without the script's name): leading `--wine WINE` and
    `--OPTION VALUE` pairs for the options named in `options`, then the
    `positional` arguments, then test case names. Exits with one line when
    an option lacks its value or too few arguments are given."""
    wine, named = [], {}
    while argv[:1] and (argv[0] == "--wine" or argv[0] in options):
        if len(argv) < 2:
            sys.exit(f"{os.path.basename(sys.argv[0])}: {argv[0]} wants a value")
        if argv[0] == "--wine":
            wine = [argv[1]]
        else:
            named[argv[0]] = argv[1]
        argv = argv[2:]
    if len(argv) < positional:
        sys.exit(f"{os.path.basename(sys.argv[0])}: wants {positional} arguments, got {len(argv)}")
    return CommandLine(wine, argv[:positional], named, argv[positional:])


class TimedResult(unittest.TextTestResult):
    """unittest's verbose result with each case's seconds after its
    verdict, so that a log shows where a slow run spent its time."""

    def startTest(self, test):
        self._started = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self.stream.writeln(f"    ({time.monotonic() - self._started:.1f} s)")
        self.stream.flush()


def run_tests(rest):
    """unittest over the test cases named in `rest` (all when empty)."""
    unittest.main(argv=[sys.argv[0], "-v", *rest],
                  testRunner=unittest.TextTestRunner(verbosity=2, resultclass=TimedResult))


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
