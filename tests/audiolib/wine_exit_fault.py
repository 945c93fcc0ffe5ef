#!/usr/bin/env python3
"""Runs one play test under Wine and passes its verdict on.

The cases that play through the sound server end with the stream playing.
Wine's own side sometimes faults while such a process is ending (a call
through a null pointer in its unix half, about once in fifteen runs here,
after the test printed its result; ending the process with TerminateProcess
faults the same way, and the show itself, run 42 times, never did). A run
that faulted so after printing that its test passed counts as that pass;
every other outcome is the program's own.

usage: wine_exit_fault.py WINE PROGRAM ARGS...
"""
import subprocess
import sys

SEGMENTATION_FAULT = (-11, 139)


def main():
    done = subprocess.run(sys.argv[1:], capture_output=True, text=True)
    sys.stdout.write(done.stdout)
    sys.stderr.write(done.stderr)
    passed = "[  PASSED  ] 1 test." in done.stdout and "[  FAILED  ]" not in done.stdout
    if done.returncode in SEGMENTATION_FAULT and passed:
        print("(Wine faulted while the process ended, after the test passed)")
        return 0
    return done.returncode if done.returncode >= 0 else 128 - done.returncode


if __name__ == "__main__":
    sys.exit(main())
