#!/usr/bin/env python3
"""Speed of the capture tool, in one run: frames a second of rendering alone
(drawing and reading back, the frames thrown away), of encoding alone (ffmpeg
on the same raw frames, with the same settings) and of the whole capture,
for each size and rate asked. Prints figures; asserts nothing.

    capture_bench.py CAPTURE BIN_DIR [--rows N] [--case WxH@FPS ...]

Runs in a copy of BIN_DIR's res/ and music. When res/ holds no tracks the
camera and the scroll text get fixture tracks that move all the time, so
that the encoder sees a moving picture. "Render only" runs capture with a
stand-in for ffmpeg that reads and discards the frames; "encode only" feeds
ffmpeg the first frames of the part, captured raw, over and over.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

LINEAR = 1
ENCODE_SAMPLE_FRAMES = 120


def track_file(keys):
    return struct.pack("<i", len(keys)) + b"".join(struct.pack("<ifb", *key) for key in keys)


def stand_in(directory, body):
    """An "ffmpeg" on a PATH of its own that runs `body` (sh)."""
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "ffmpeg")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)
    return directory + ":" + os.environ.get("PATH", "")


def capture(program, stage, out, size, fps, rows, path=None):
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    if path:
        environment["PATH"] = path
    started = time.monotonic()
    done = subprocess.run([program, "video", out, "--size", size, "--fps", str(fps), "--to", str(rows), "--verbose"],
                          cwd=stage, env=environment, capture_output=True, text=True)
    seconds = time.monotonic() - started
    if done.returncode != 0:
        sys.exit("capture failed: " + done.stderr)
    frames = int(re.findall(r"frame (\d+) of \d+", done.stderr)[-1])
    command = next(line for line in done.stderr.splitlines() if " -i pipe:0" in line)[len("capture: "):]
    return frames, seconds, command


def measure(program, stage, size, fps, rows, scratch):
    # Start-up (context, images) is paid once per run and is not a frame:
    # it is measured with a one-frame capture and taken off.
    # The stand-ins take the sound on descriptor 3 too: a capture whose
    # sound is not taken whole fails.
    null_path = stand_in(os.path.join(scratch, "null"),
                         'cat 2>/dev/null <&3 >/dev/null & cat >/dev/null; wait; for a; do last=$a; done; : > "$last"')
    _, startup, _ = capture(program, stage, os.path.join(scratch, "one.mp4"), size, fps, 0.01, null_path)
    frames, render, command = capture(program, stage, os.path.join(scratch, "render.mp4"), size, fps, rows, null_path)

    raw = os.path.join(scratch, "frames.raw")
    sample_rows = ENCODE_SAMPLE_FRAMES / fps * 30.933332
    tee_path = stand_in(os.path.join(scratch, "tee"),
                        f'cat 2>/dev/null <&3 >/dev/null & cat > "{raw}"; wait; for a; do last=$a; done; : > "$last"')
    capture(program, stage, os.path.join(scratch, "sample.mp4"), size, fps, sample_rows, tee_path)
    with open(raw, "rb") as f:
        sample = f.read()
    # The same ffmpeg command, the frames from a pipe, the sound from a file
    # of silence as long as the frames.
    arguments = command.split(" ")
    audio = os.path.join(scratch, "silence.pcm")
    with open(audio, "wb") as f:
        f.write(bytes(4 * round(frames * 44100 / fps)))
    # "-sample_rate 44100 -channels 2 -i AUDIO" (pipe:3 in the capture)
    arguments[arguments.index("-sample_rate") + 5] = audio
    arguments[-1] = os.path.join(scratch, "encode.mp4")
    started = time.monotonic()
    encoder = subprocess.Popen(arguments, stdin=subprocess.PIPE)
    width, height = (int(v) for v in size.split("x"))
    frame_bytes = width * height * 4
    for n in range(frames):
        i = n % (len(sample) // frame_bytes)
        encoder.stdin.write(sample[i * frame_bytes:(i + 1) * frame_bytes])
    encoder.stdin.close()
    encoder.wait()
    encode = time.monotonic() - started
    os.remove(raw)

    _, whole, _ = capture(program, stage, os.path.join(scratch, "whole.mp4"), size, fps, rows)
    bits = os.path.getsize(os.path.join(scratch, "whole.mp4")) * 8 / (frames / fps) / 1e6
    return frames, startup, render - startup, encode, whole - startup, bits


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("capture")
    parser.add_argument("bin")
    parser.add_argument("--rows", type=float, default=310.0, help="the part of the show: rows 0 to ROWS")
    parser.add_argument("--case", action="append", help="WxH@FPS")
    options = parser.parse_args()
    options.capture = os.path.abspath(options.capture)
    cases = options.case or ["1920x1080@60", "1280x720@30"]

    with tempfile.TemporaryDirectory() as scratch:
        stage = os.path.join(scratch, "stage")
        shutil.copytree(os.path.join(options.bin, "res"), os.path.join(stage, "res"))
        shutil.copy(os.path.join(options.bin, "Vantrel - Duskwave.mp3"), stage)
        tracks = "the show's own tracks"
        if not any(name.startswith("sync_") for name in os.listdir(os.path.join(stage, "res"))):
            tracks = "fixture tracks (camera turning and flying, scroll text running)"
            moving = {"cam.ry": [(0, 0.0, LINEAR), (2000, 720.0, LINEAR)],
                      "cam.z": [(0, -2.0, LINEAR), (400, 2.0, LINEAR), (800, -2.0, LINEAR)],
                      "text": [(0, 0.0, LINEAR), (2000, 3400.0, LINEAR)]}
            for name, keys in moving.items():
                with open(os.path.join(stage, "res", f"sync_{name}.qavo"), "wb") as f:
                    f.write(track_file(keys))
        load = os.getloadavg()
        print(f"capture speed, rows 0 to {options.rows:g}, {tracks}; {os.cpu_count()} cores, "
              f"load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} at the start")
        print("| size | fps | frames | render only | encode only | whole capture | whole / slower | Mbit/s |")
        print("|---|---|---|---|---|---|---|---|")
        for case in cases:
            size, fps = case.split("@")
            fps = int(fps)
            frames, startup, render, encode, whole, bits = measure(options.capture, stage, size, fps,
                                                                   options.rows, scratch)
            ratio = whole / max(render, encode)
            print(f"| {size} | {fps} | {frames} | {frames / render:.1f} fps | {frames / encode:.1f} fps | "
                  f"{frames / whole:.1f} fps | {ratio:.2f} | {bits:.1f} |", flush=True)
        load = os.getloadavg()
        print(f"load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} at the end; start-up "
              f"{startup:.1f} s a run, taken off the figures")


if __name__ == "__main__":
    main()
