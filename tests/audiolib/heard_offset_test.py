#!/usr/bin/env python3
"""The library's position names the sample being heard: measured at the
sound server as av_offset_bench.py measures it (clicks at 2, 4 and 6 s, the
sink's monitor recorded), the median offset of a run's three clicks is
within LIMIT_MS. A machine too busy to feed the sound in time makes it drop
out, which moves single clicks by tens of milliseconds; so up to three runs
are made, and one must pass. A clock that counts a wrong latency misses in
every run (it was 12 to 14 ms behind before the mend).

    heard_offset_test.py PROBE
"""
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import av_offset_bench  # noqa: E402

# The sink renders up to its latency (1-3 ms here) ahead of playing, and the
# position is read every half millisecond or so.
LIMIT_MS = 6.0


def main():
    probe = [os.path.abspath(sys.argv[1])]
    with tempfile.TemporaryDirectory() as work:
        mp3 = os.path.join(work, "clicks.mp3")
        av_offset_bench.make_clicks(mp3)
        medians = []
        for _ in range(3):
            offsets, _ = av_offset_bench.one_run(probe, mp3)
            medians.append(statistics.median(offsets))
            print("offsets " + ", ".join(f"{o:+.1f} ms" for o in offsets))
            if abs(medians[-1]) <= LIMIT_MS:
                print(f"PASS: median {medians[-1]:+.1f} ms")
                return 0
    print(f"FAIL: medians {', '.join(f'{m:+.1f}' for m in medians)} ms, wanted within {LIMIT_MS} ms")
    return 1


if __name__ == "__main__":
    sys.exit(main())
