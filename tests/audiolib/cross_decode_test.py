#!/usr/bin/env python3
"""cross_decode_test.py LINUX_TOOL EMULATOR WINDOWS_TOOL FIXTURES: both
builds' decoders give the same samples for the same files: the same length,
the tone starting on the same frame, every sample within a few steps (the
decoders round differently)."""
import array
import os
import subprocess
import sys
import tempfile

FILES = ["onset.mp3", "onset_mono.mp3", "onset_untagged.mp3", "tone.mp3",
         "onset_48k.mp3", "onset_22k.mp3", "onset_16k_mono.mp3", "onset_8k.mp3"]
TOLERANCE = 8  # 16-bit steps


def first_loud(samples):
    for i in range(0, len(samples), 2):
        if abs(samples[i]) > 8192:
            return i // 2
    return -1


def decode(command, mp3, raw, drive=""):
    # Wine sees the host's files under drive Z:.
    subprocess.run(command + [drive + mp3, drive + raw], check=True, capture_output=True)
    samples = array.array("h")
    with open(raw, "rb") as f:
        samples.frombytes(f.read())
    return samples


def main():
    linux_tool, emulator, windows_tool, fixtures = sys.argv[1:5]
    if not os.path.exists(linux_tool):
        print(f"FAIL: {linux_tool} is missing (build the linux preset first)")
        print("0 passed, 1 failed")
        return 1
    passed = failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name in FILES:
            mp3 = os.path.join(fixtures, name)
            linux = decode([linux_tool], mp3, os.path.join(work, "linux.raw"))
            windows = decode(emulator.split(";") + [windows_tool], mp3, os.path.join(work, "windows.raw"), "Z:")
            problems = []
            if len(linux) != len(windows):
                problems.append(f"{len(linux) // 2} frames on Linux, {len(windows) // 2} on Windows")
            if first_loud(linux) != first_loud(windows):
                problems.append(f"tone starts at {first_loud(linux)} on Linux, {first_loud(windows)} on Windows")
            worst = max((abs(a - b) for a, b in zip(linux, windows)), default=0)
            if worst > TOLERANCE:
                problems.append(f"samples differ by up to {worst}")
            if problems:
                failed += 1
                print(f"FAIL {name}: " + "; ".join(problems))
            else:
                passed += 1
                print(f"ok {name}: {len(linux) // 2} frames, tone from frame {first_loud(linux)}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
