#!/usr/bin/env python3
"""device_loss_test.py PROBE LIBRARY_NAME LIBRARY MUSIC [EMULATOR]

The sound device goes away mid-show: the music probe (what the show does
with the music) plays through a sound server of its own, which is killed a
second after the music starts. The library says so in one line and plays on
silently in real time: the row never goes back, and from a little after the
loss (the time it takes to notice) it runs with the wall clock."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

MUSIC_FILE = "Vantrel - Duskwave.mp3"
ROWS_PER_SECOND = struct.unpack("f", struct.pack("f", 30.933332))[0]
RUN_SECONDS = 7.0
# Noticing takes up to 1.5 s on Windows (no buffer back) and a buffer or two
# through SDL; the clock holds meanwhile, then runs on. The pace is measured
# from this long after the loss to the end.
SETTLED_SECONDS = 2.5


def start_sound_server(runtime):
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    env.pop("PULSE_SERVER", None)
    server = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=false",
         "-L", "module-null-sink sink_name=lossink rate=44100", "-L", "module-native-protocol-unix"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    address = f"unix:{runtime}/pulse/native"
    for _ in range(100):
        if subprocess.run(["pactl", "--server", address, "info"], capture_output=True).returncode == 0:
            break
        time.sleep(0.1)
    keepalive = subprocess.Popen(["pacat", "--server", address, "--playback", "--latency-msec=20", "--raw",
                                  "/dev/zero"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return server, keepalive, address


def main():
    probe, library_name, library, music = sys.argv[1:5]
    emulator = sys.argv[5] if len(sys.argv) > 5 else ""
    problems = []
    with tempfile.TemporaryDirectory() as work:
        server, keepalive, address = start_sound_server(os.path.join(work, "runtime"))
        program = os.path.join(work, os.path.basename(probe))
        shutil.copy(probe, program)
        shutil.copy(library, os.path.join(work, library_name))
        shutil.copy(music, os.path.join(work, MUSIC_FILE))
        command = ([emulator] if emulator else []) + [program, str(RUN_SECONDS)]
        env = dict(os.environ, PULSE_SERVER=address)
        run = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # The music has started once the probe reports its second row.
        lines = []
        while len(lines) < 4:
            line = run.stdout.readline()
            if not line:
                break
            lines.append(line)
        time.sleep(1.0)
        keepalive.kill()
        server.kill()
        server.wait()
        keepalive.wait()
        killed = time.monotonic()
        # Reports of the probe (seconds since the music started, row), with
        # the time each arrived here.
        reports = []
        for line in run.stdout:
            lines.append(line)
            if line.startswith("at "):
                reports.append((time.monotonic(), float(line.split()[1]), float(line.split()[2])))
        out, err = run.communicate(timeout=120)
        rows = [line.split()[1:] for line in lines if line.startswith("rows ")]
        settled = [r for r in reports if r[0] >= killed + SETTLED_SECONDS]
        if not rows or len(settled) < 2:
            problems.append(f"too few rows reported: {lines} {err!r}")
        else:
            elapsed, last, backward = float(rows[0][0]), float(rows[0][1]), int(rows[0][2])
            if backward:
                problems.append(f"the row went back {backward} times")
            if last / ROWS_PER_SECOND > elapsed + 0.01:
                problems.append(f"{last / ROWS_PER_SECOND:.3f} s of music after {elapsed:.3f} s")
            wall = settled[-1][1] - settled[0][1]
            music = (settled[-1][2] - settled[0][2]) / ROWS_PER_SECOND
            # A busy machine starves the silent output now and then; a clock
            # that stopped or ran wild is far off.
            if abs(music - wall) > 0.15 * wall:
                problems.append(f"after the loss, {music:.3f} s of music in {wall:.3f} s")
            print(f"after the loss, {music:.3f} s of music in {wall:.3f} s")
        said = [line for line in err.splitlines() if line.startswith("audiolib:")]
        if len(said) != 1 or "lost" not in said[0]:
            problems.append(f"wanted one line saying the device was lost: {err!r}")
        else:
            print(said[0])
    if problems:
        print("FAIL the sound device goes away mid-show:")
        for problem in problems:
            print(f"    {problem}")
        print("0 passed, 1 failed")
        return 1
    print("ok the sound device goes away mid-show")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
