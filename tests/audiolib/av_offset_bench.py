#!/usr/bin/env python3
"""How far the library's position is from the sound being played, measured
at the sound server: prints one line per click and a summary.

    av_offset_bench.py [--wine WINE] PROBE [--runs N]

Needs a PulseAudio server with the null sink "nullsink" ($PULSE_SERVER, as
scripts/services.sh starts it). Makes an MP3 of silence with short clicks at
2, 4 and 6 s, records the sink's monitor (parec, 2 ms of latency) with a
timestamp per chunk, and lets PROBE (av_offset_probe, or its Windows build
under WINE) play the MP3 through the library and say when its position
reached each click. For each click:

    offset = moment the position reached the click - moment the click
             reached the sink's monitor

so a positive offset is a position that lags the sound. The moment a
sample reached the monitor is taken from the line through the chunks'
arrival times that no chunk precedes (a chunk can arrive late, never early).

The probe's clock is compared with CLOCK_MONOTONIC and CLOCK_MONOTONIC_RAW
at its start and converted from whichever it is on (Wine's
QueryPerformanceCounter runs on CLOCK_MONOTONIC_RAW).
"""
import array
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import e2e  # noqa: E402

RATE = 44100
CLICKS = (2.0, 4.0, 6.0)
SECONDS = 7.0
CHUNK = 256  # bytes asked of parec per read: 64 frames


def make_clicks(path):
    """An MP3 of silence with a 2 ms burst at each click, encoded by lame
    (whose delay the library trims: stream frame n is source frame n)."""
    e2e.make_click_music(path, SECONDS, CLICKS)


class Recorder:
    """parec on the sink's monitor; each chunk kept with the CLOCK_MONOTONIC
    time it arrived at."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["parec", "-d", "nullsink.monitor", "--latency-msec=2", "--raw", "--format=s16le",
             f"--rate={RATE}", "--channels=2"], stdout=subprocess.PIPE)
        self.chunks = []  # (arrival ns, bytes)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        stream = self.process.stdout
        while True:
            data = os.read(stream.fileno(), CHUNK)
            if not data:
                return
            self.chunks.append((time.clock_gettime_ns(time.CLOCK_MONOTONIC), data))

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.thread.join(5)

    def arrivals(self):
        """(left samples, ns of frame 0): frame n reached the monitor at
        origin + n / RATE seconds."""
        samples = array.array("h", b"".join(data for _, data in self.chunks))
        origin = None
        frames = 0
        for arrival, data in self.chunks:
            frames += len(data) // 4
            # The chunk's last frame had arrived by `arrival`.
            candidate = arrival - frames * 1_000_000_000 // RATE
            origin = candidate if origin is None else min(origin, candidate)
        return samples[0::2], origin


def click_frames(left):
    """The first frame of each burst in the recording."""
    found = []
    i = 0
    while i < len(left):
        if abs(left[i]) > 8000:
            found.append(i)
            i += RATE // 2
        else:
            i += 1
    return found


def clock_offset(probe_clock):
    """What to add to the probe's clock to get CLOCK_MONOTONIC, and its
    name, judged by which clock its reading lies nearest."""
    monotonic = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    raw = time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW)
    if abs(probe_clock - raw) < abs(probe_clock - monotonic):
        return monotonic - raw, "CLOCK_MONOTONIC_RAW"
    return 0, "CLOCK_MONOTONIC"


def one_run(command, mp3):
    recorder = Recorder()
    time.sleep(0.5)  # the recording under way before anything plays
    probe = subprocess.Popen(command + [mp3, *map(str, CLICKS)], stdout=subprocess.PIPE, text=True)
    reached = []
    shift = clock = None
    for line in probe.stdout:
        words = line.split()
        if words[0] == "clock":
            shift, clock = clock_offset(int(words[1]))
        elif words[0] == "reached":
            reached.append(int(words[2]) + shift)
    code = probe.wait()
    time.sleep(0.3)
    recorder.stop()
    if code != 0:
        raise SystemExit(f"av_offset_bench: the probe ended with {code}")
    left, origin = recorder.arrivals()
    heard = [origin + frame * 1_000_000_000 // RATE for frame in click_frames(left)]
    if len(heard) != len(CLICKS) or len(reached) != len(CLICKS):
        raise SystemExit(f"av_offset_bench: {len(heard)} clicks heard, {len(reached)} reached; wanted {len(CLICKS)}")
    return [(r - h) / 1e6 for r, h in zip(reached, heard)], clock


def main():
    args = sys.argv[1:]
    command = []
    if args[:1] == ["--wine"]:
        command.append(args[1])
        args = args[2:]
    command.append(os.path.abspath(args[0]))
    runs = int(args[args.index("--runs") + 1]) if "--runs" in args else 5
    with tempfile.TemporaryDirectory() as work:
        mp3 = os.path.join(work, "clicks.mp3")
        make_clicks(mp3)
        # Wine sees the host's files under drive Z:.
        name = "Z:" + mp3 if len(command) > 1 else mp3
        offsets = []
        for run in range(runs):
            got, clock = one_run(command, name)
            offsets += got
            print(f"run {run + 1} ({clock}): " + ", ".join(f"{o:+.1f} ms" for o in got))
        print(f"offset (position minus sound): {min(offsets):+.1f} to {max(offsets):+.1f} ms, "
              f"median {statistics.median(offsets):+.1f} ms over {len(offsets)} clicks")


if __name__ == "__main__":
    main()
