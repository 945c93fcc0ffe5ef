#!/usr/bin/env python3
"""music_test.py CASES PROBE LIBRARY_NAME FAKES REAL_LIBRARY MUSIC [EMULATOR]

Runs the music probe as the show would run, each time in a fresh directory
holding the probe, one audio library under LIBRARY_NAME and perhaps the music
file, and checks what it reports, says on stderr and (with the fake library)
which calls it made with which arguments.

CASES: "fake" (the recording fake library and its variants without one entry
point, from FAKES/whole and FAKES/without_<name>), "real" (REAL_LIBRARY
playing MUSIC through the sound server for two seconds) or "control" (PROBE
is the control probe: seeking and pausing with REAL_LIBRARY through the
sound server, and the fake library, which has only the show's six entry
points)."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

MUSIC_FILE = "Vantrel - Duskwave.mp3"
ENTRY_POINTS = ["BASS_Init", "BASS_StreamCreateFile", "BASS_Start",
                "BASS_ChannelPlay", "BASS_ChannelGetPosition", "BASS_ChannelBytes2Seconds"]
# The float nearest to 464/15, widened to double as the program does.
ROWS_PER_SECOND = struct.unpack("f", struct.pack("f", 30.933332))[0]
BYTES_PER_SECOND = 44100 * 4


class Run:
    def __init__(self, stdout, stderr, calls, code=0):
        self.lines = stdout.splitlines()
        self.stderr = stderr
        self.calls = calls
        self.code = code

    def value(self, key, index=0):
        found = [line.split()[1:] for line in self.lines if line.split()[:1] == [key]]
        return found[index] if index < len(found) else None


def run_probe(probe, emulator, library=None, library_name=None, music=None, env=None, seconds=None,
              planted=False):
    """With `planted` the program lies in a directory of its own and the
    library only in the working directory, where it must not be loaded."""
    with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as elsewhere:
        program = os.path.join(elsewhere if planted else work, os.path.basename(probe))
        shutil.copy(probe, program)
        if library:
            shutil.copy(library, os.path.join(work, library_name))
        if music:
            shutil.copy(music, os.path.join(work, MUSIC_FILE))
        command = ([emulator] if emulator else []) + [program] + ([str(seconds)] if seconds else [])
        environment = dict(os.environ, **(env or {}))
        done = subprocess.run(command, cwd=work, capture_output=True, text=True, env=environment, timeout=120)
        calls_path = os.path.join(work, "calls.txt")
        calls = open(calls_path).read().splitlines() if os.path.exists(calls_path) else None
        return Run(done.stdout, done.stderr, calls, done.returncode)


class Checker:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def case(self, name, problems):
        if problems:
            self.failed += 1
            print(f"FAIL {name}:")
            for problem in problems:
                print(f"    {problem}")
        else:
            self.passed += 1
            print(f"ok {name}")


def expect(problems, condition, message):
    if not condition:
        problems.append(message)


def fake_cases(check, probe, library_name, fakes, music, emulator):
    # No library beside the program: false, nothing started, rows stay 0.
    run = run_probe(probe, emulator)
    problems = []
    expect(problems, run.value("openMusic") == ["0"], f"openMusic {run.value('openMusic')}")
    expect(problems, run.value("row", 0) == ["0"] and run.value("row", 1) == ["0"], f"rows {run.lines}")
    expect(problems, "music: cannot load" in run.stderr and library_name in run.stderr, f"stderr {run.stderr!r}")
    check.case("no library", problems)

    # A library planted in the working directory, none beside the program:
    # it is not loaded (the fake would record the calls).
    whole = os.path.join(fakes, "whole", library_name)
    run = run_probe(probe, emulator, whole, library_name, music, planted=True)
    problems = []
    expect(problems, run.value("openMusic") == ["0"], f"openMusic {run.value('openMusic')}")
    expect(problems, run.calls is None, f"calls made: {run.calls}")
    lines = [line for line in run.stderr.splitlines() if line.startswith("music: cannot load")]
    # The full path beside the program, and the system's reason in words.
    expect(problems, len(lines) == 1 and os.path.basename(probe) not in lines[0]
           and (library_name + '" (') in lines[0] and "error 126" not in lines[0], f"stderr {run.stderr!r}")
    check.case("library planted in the working directory", problems)

    # A library without one of the entry points counts as no library: nothing
    # of it is called (the fake would record any call).
    for missing in ENTRY_POINTS:
        library = os.path.join(fakes, f"without_{missing}", library_name)
        run = run_probe(probe, emulator, library, library_name, music)
        problems = []
        expect(problems, run.value("openMusic") == ["0"], f"openMusic {run.value('openMusic')}")
        expect(problems, run.calls is None, f"calls made: {run.calls}")
        expect(problems, run.value("row", 1) == ["0"], f"rows {run.lines}")
        expected = f'music: "{library_name}" has no entry point {missing}'
        expect(problems, expected in run.stderr, f"stderr {run.stderr!r}, wanted {expected!r}")
        check.case(f"library without {missing}", problems)

    # The whole library: the calls of the show, with exactly these arguments,
    # and rows from the reported byte position.
    whole = os.path.join(fakes, "whole", library_name)
    for position, what in [(0, "0 s"), (2940, "1/60 s"), (15 * BYTES_PER_SECOND, "15 s")]:
        run = run_probe(probe, emulator, whole, library_name, music, {"FAKE_POSITION_BYTES": str(position)})
        problems = []
        expect(problems, run.value("openMusic") == ["1"], f"openMusic {run.value('openMusic')}")
        expect(problems, run.value("stream") == ["7"], f"stream {run.value('stream')}")
        want_calls = [
            "BASS_Init(-1, 44100, 0, null, null)",
            f'BASS_StreamCreateFile(0, "{MUSIC_FILE}", 0, 0, 0)',
            "BASS_ChannelGetPosition(7, 0)",
            f"BASS_ChannelBytes2Seconds(7, {position})",
            "BASS_Start()",
            "BASS_ChannelPlay(7, 0)",
            "BASS_ChannelGetPosition(7, 0)",
            f"BASS_ChannelBytes2Seconds(7, {position})",
        ]
        expect(problems, run.calls == want_calls, f"calls {run.calls}")
        want_row = position / BYTES_PER_SECOND * ROWS_PER_SECOND
        rows = [float(run.value("row", i)[0]) for i in (0, 1)] if run.value("row", 1) else []
        expect(problems, rows and all(abs(r - want_row) <= 1e-6 * max(1.0, want_row) for r in rows),
               f"rows {rows}, wanted {want_row}")
        if position == 15 * BYTES_PER_SECOND:
            # The constant is a little below 464/15: 15 s give a row just below 464.
            expect(problems, rows and 463.999 < rows[0] < 464, f"row at 15 s {rows}")
        if position == 2940:
            expect(problems, rows and abs(rows[0] - 0.5156) < 0.001, f"row at 1/60 s {rows}")
        expect(problems, run.stderr.strip() == "", f"stderr {run.stderr!r}")
        check.case(f"whole library, position {what}", problems)

    # No music file: the library is there (true), the stream is 0, the show
    # stays at row 0 without asking for positions, and says why once.
    run = run_probe(probe, emulator, whole, library_name, None, {"FAKE_POSITION_BYTES": "176400"})
    problems = []
    expect(problems, run.value("openMusic") == ["1"], f"openMusic {run.value('openMusic')}")
    expect(problems, run.value("stream") == ["0"], f"stream {run.value('stream')}")
    expect(problems, run.value("row", 0) == ["0"] and run.value("row", 1) == ["0"], f"rows {run.lines}")
    expect(problems, run.calls == [
        "BASS_Init(-1, 44100, 0, null, null)",
        f'BASS_StreamCreateFile(0, "{MUSIC_FILE}", 0, 0, 0)',
        "BASS_Start()",
        "BASS_ChannelPlay(0, 0)",
    ], f"calls {run.calls}")
    lines = [line for line in run.stderr.splitlines() if line.startswith("music:")]
    expect(problems, len(lines) == 1 and MUSIC_FILE in lines[0], f"stderr {run.stderr!r}")
    check.case("no music file", problems)


def real_case(check, probe, library_name, real_library, music, emulator):
    # Our own library playing through the sound server: the rows run and
    # never go back.
    run = run_probe(probe, emulator, real_library, library_name, music, seconds=2)
    problems = []
    expect(problems, run.value("openMusic") == ["1"], f"openMusic {run.value('openMusic')}")
    expect(problems, run.value("stream") not in (None, ["0"]), f"stream {run.value('stream')}")
    expect(problems, run.value("row", 0) == ["0"], f"row before the start {run.value('row', 0)}")
    rows = run.value("rows")
    expect(problems, rows is not None and float(rows[1]) > 0 and rows[2] == "0", f"rows {rows}")
    if rows:
        # Never ahead of the time since the start (a frame of rounding aside).
        expect(problems, float(rows[1]) / ROWS_PER_SECOND <= float(rows[0]) + 0.01, f"rows {rows}")
    expect(problems, "no audio output device" not in run.stderr, f"played silently: {run.stderr!r}")
    check.case("our library through the sound server", problems)


def control_cases(check, probe, library_name, fakes, real_library, music, emulator):
    # Seeks land on their row at once and run on from it no faster than the
    # time gone by (the music holds until the device plays the new samples);
    # a pause holds the row; a resume plays on from it.
    run = run_probe(probe, emulator, real_library, library_name, music)
    problems = []
    expect(problems, run.value("control") == ["1"], f"control {run.value('control')}")
    length = run.value("length")
    expect(problems, length and abs(float(length[0]) - 20.0) < 0.01, f"length {length}")
    seeks = [[float(v) for v in line.split()[1:]] for line in run.lines if line.startswith("seek ")]
    expect(problems, len(seeks) == 4, f"seeks {run.lines}")
    for asked, at_once, later, ms in seeks:
        # At once: the first sample of the row, never one before it.
        expect(problems, asked <= at_once <= asked + 0.001 and asked <= later <= asked + 1 + ms / 1000 * ROWS_PER_SECOND,
               f"seek to {asked}: {at_once} at once, {later} {ms} ms on")
    pause = [float(v) for v in (run.value("pause") or [])]
    expect(problems, len(pause) == 2 and pause[0] == pause[1], f"pause {pause}")
    resume = [float(v) for v in (run.value("resume") or [])]
    expect(problems, len(resume) == 2 and pause and resume[0] == pause[1] and resume[1] > resume[0],
           f"resume {resume} after pause {pause}")
    # Closed as a tool ends: the row holds, and the process ends cleanly.
    closed = [float(v) for v in (run.value("closed") or [])]
    expect(problems, len(closed) == 2 and resume and closed[0] >= resume[1] and closed[0] == closed[1],
           f"closed {closed} after resume {resume}")
    expect(problems, run.code == 0, f"exit {run.code}, stderr {run.stderr!r}")
    expect(problems, "no audio output device" not in run.stderr, f"played silently: {run.stderr!r}")
    check.case("seeking, pausing and closing our library through the sound server", problems)

    # A library with the show's six entry points only: no control, one line,
    # the music itself unharmed.
    run = run_probe(probe, emulator, os.path.join(fakes, "whole", library_name), library_name, music)
    problems = []
    expect(problems, run.value("control") == ["0"], f"control {run.value('control')}")
    expect(problems, run.value("length") == ["-1.0000"], f"length {run.value('length')}")
    expected = f'music: "{library_name}" has no entry point BASS_ChannelGetLength'
    expect(problems, expected in run.stderr, f"stderr {run.stderr!r}")
    expected = f'music: "{library_name}" has no entry point BASS_Free'
    expect(problems, expected in run.stderr, f"stderr {run.stderr!r}")
    check.case("a library without the extra entry points", problems)


def main():
    cases, probe, library_name, fakes, real_library, music = sys.argv[1:7]
    emulator = sys.argv[7] if len(sys.argv) > 7 else ""
    check = Checker()
    if cases == "fake":
        fake_cases(check, probe, library_name, fakes, music, emulator)
    elif cases == "control":
        control_cases(check, probe, library_name, fakes, real_library, music, emulator)
    else:
        real_case(check, probe, library_name, real_library, music, emulator)
    print(f"{check.passed} passed, {check.failed} failed")
    return 1 if check.failed else 0


if __name__ == "__main__":
    sys.exit(main())
