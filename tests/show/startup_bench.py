#!/usr/bin/env python3
"""Start-up of the show from fork to its first presented frame, against the
floor: startup_floor, which makes the same window and context, uploads every
image from pixels already decoded (no mipmaps), opens nothing else and
presents the show's frame at row 0.

How the first frame is seen: first_frame_hook.so is preloaded into each run
(LD_PRELOAD); it notes when the chosen buffer swap has reached the X server
(CLOCK_MONOTONIC, the clock of time.monotonic_ns), writes the time to a file
and ends the process. The programs are the ones users run; nothing in them
knows about the hook. On Linux the first swap is the black picture made
before the show loads, the second the show's first frame; the Windows build
under Wine presents nothing before its first frame.

Runs alternate (show, floor, show, ...). Printed: each run, the medians, the
median of each pair's ratio, and the load average around the runs.

usage: startup_bench.py --hook first_frame_hook.so --show BIN/invite
                        --floor BIN/startup_floor [--wine WINE] [--runs 9]
                        [--phases]
The show runs in its own directory (res/, the music, the audio library); the
floor in an empty one. Needs DISPLAY (and an audio server for the show).
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(command, cwd, hook, swap, phases):
    """Milliseconds from fork to the swap, processor milliseconds of the
    process (all its threads; not the X server's), and with phases the
    marks."""
    with tempfile.TemporaryDirectory() as scratch:
        stamp = os.path.join(scratch, "first_frame")
        env = dict(os.environ, LD_PRELOAD=hook, FIRST_FRAME_FILE=stamp, FIRST_FRAME_SWAP=str(swap))
        if phases:
            env["FIRST_FRAME_LOG"] = "1"
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic_ns()
        done = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, timeout=180)
        if not os.path.exists(stamp):
            sys.exit(f"startup_bench: {command[-1]} ended ({done.returncode}) before its first frame:\n"
                     + done.stderr)
        with open(stamp) as f:
            frame = int(f.read())
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = 1e3 * (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
        marks = []
        for line in done.stderr.splitlines():
            parts = line.split()
            if len(parts) == 5 and parts[0] == "first_frame_hook:" and parts[3] == "at":
                marks.append((f"{parts[1]} {parts[2]}", (int(parts[4]) - start) / 1e6))
        return (frame - start) / 1e6, cpu, marks


def load():
    return os.getloadavg()[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hook", required=True)
    parser.add_argument("--show", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--wine")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--phases", action="store_true", help="print the start-up steps of each run")
    args = parser.parse_args()

    hook = os.path.abspath(args.hook)
    show = os.path.abspath(args.show)
    floor = os.path.abspath(args.floor)
    prefix = [args.wine] if args.wine else []
    swap = 1 if args.wine else 2
    kinds = [("show", prefix + [show], os.path.dirname(show)),
             ("floor", prefix + [floor], None)]

    times = {"show": [], "floor": []}
    cpus = {"show": [], "floor": []}
    ratios = []
    loads = [load()]
    with tempfile.TemporaryDirectory() as empty:
        for run in range(args.runs):
            pair = {}
            for name, command, cwd in kinds:
                ms, cpu, marks = run_once(command, cwd or empty, hook, swap, args.phases)
                pair[name] = ms
                times[name].append(ms)
                cpus[name].append(cpu)
                detail = ""
                if marks:
                    detail = "  (" + ", ".join(f"{what} {at:.0f}" for what, at in marks) + ")"
                print(f"run {run + 1} {name}: {ms:.0f} ms, processor {cpu:.0f} ms, load {load():.1f}{detail}",
                      flush=True)
            ratios.append(pair["show"] / pair["floor"])
            loads.append(load())

    build = "Windows build under Wine" if args.wine else "Linux build"
    print()
    print("| build | show, median | floor, median | show / floor (median of pairs) | processor time, show / floor "
          "| load average (1 min) |")
    print("|---|---|---|---|---|---|")
    print(f"| {build} | {statistics.median(times['show']):.0f} ms | {statistics.median(times['floor']):.0f} ms "
          f"| {statistics.median(ratios):.2f} | {statistics.median(cpus['show']):.0f} / "
          f"{statistics.median(cpus['floor']):.0f} ms | {min(loads):.1f}–{max(loads):.1f} |")
    target = "; target: show / floor at most 1.20" if args.wine else "; target: show / floor at most 1.00"
    print(f"\n{args.runs} runs of each, alternating{target}")


if __name__ == "__main__":
    main()
