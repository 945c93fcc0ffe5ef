#!/usr/bin/env python3
"""Frames per second of an empty frame (clear colour and depth, present) at
swap interval 0, on $DISPLAY: the floor under any frame the show draws.

    frame_rate_bench.py [--seconds S] [--runs N] BUILD...

BUILD is a display_probe program, or --wine WINE PROBE.exe for the Windows
build. Prints one line per build with the median of the runs.
"""
import argparse
import statistics
import subprocess
import sys


def measure(command, seconds):
    """(fps, desktop) of one run of the probe in bench mode."""
    result = subprocess.run(command + ["bench", str(seconds)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, timeout=120 + 4 * seconds)
    facts = dict(line.split(" ", 1) for line in result.stdout.splitlines() if " " in line)
    if result.returncode != 0 or "fps" not in facts.get("frames", ""):
        sys.exit(f"frame_rate_bench: {' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    # The last interval line is the one after the probe's own toggle.
    if facts.get("interval") != "0":
        sys.exit(f"frame_rate_bench: swap interval is not 0: {result.stdout}")
    fps = float(facts["frames"].split()[-1])
    return fps, facts["desktop"]


def main():
    args = sys.argv[1:]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--runs", type=int, default=3)
    options, rest = parser.parse_known_args(args)
    builds = []
    while rest:
        if rest[0] == "--wine":
            builds.append(rest[1:3])
            rest = rest[3:]
        else:
            builds.append(rest[:1])
            rest = rest[1:]
    if not builds:
        parser.error("no build given")
    print(f"{'build':<10} {'desktop':<14} {'fps (median)':>12}  runs")
    for command in builds:
        runs = [measure(command, options.seconds) for _ in range(options.runs)]
        name = "windows" if len(command) == 2 else "linux"
        fps = [f for f, _ in runs]
        print(f"{name:<10} {runs[0][1]:<14} {statistics.median(fps):>12.1f}  "
              + " ".join(f"{f:.1f}" for f in fps))


if __name__ == "__main__":
    main()
