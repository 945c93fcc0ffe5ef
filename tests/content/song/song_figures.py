"""The music measured as a producer reads a mix: loudness per bar and per
section, how much the drops lift, the limiter's work, stereo width, band
shares, the top band of the MP3, and how much the full sections repeat.
Prints every figure, then checks them against the targets below.

usage: song_figures.py RENDER FFMPEG BUILT_WAV BUILT_MP3

RENDER is song_render: run with --levels, it reports what only the
generator knows (the limiter's gain, the drums' one-shot levels, the kick's
and the bass's shares of the sub).
"""
import re
import subprocess
import sys
import tempfile
import os
import unittest

import numpy as np

RENDER = FFMPEG = BUILT_WAV = BUILT_MP3 = None

RATE = 44100
ROWS_PER_SECOND = 30.933332  # the show's clock, as a float
ROWS_PER_BAR = 64
MP3_FRAME = 1152

# The plan the timeline is cut to: (name, first bar, bars, full).
SECTIONS = [
    ("Intro", 0, 8, False),
    ("Build", 8, 8, False),
    ("Drive A", 16, 16, True),
    ("Breakdown", 32, 8, False),
    ("Drive B", 40, 16, True),
    ("Finale", 56, 8, True),
    ("Outro", 64, 4, False),
    ("Final hit and tail", 68, 4, False),
]
FULL = [s for s in SECTIONS if s[3]]
DROPS = [16, 40]  # first bars of the drops; the bar before each is the riser's

# Targets.
DROP_LIFT_LU = 3.0
LIMITED_SHARE = 0.05        # of the full sections' time with more than 1 dB taken
CORRELATION = (0.5, 0.8)    # L/R in the full sections
LOW_SIDE_DB = -30.0         # side below 150 Hz against the whole: mono
AIR_SHARE = (0.02, 0.05)    # energy above 6 kHz in the full sections
SUB_BASS_SHARE = 0.5        # of the energy below 60 Hz, the rest the kick's
BACKBEAT_DB = 6.0           # snare and clap within this of the kick (first 100 ms)
TOP_BAND_DROPOUTS = 0.02    # MP3 frames of the full sections whose top band falls away
# Chroma similarity of bars eight apart, above that of bars at other lags:
# the old song's one loop showed 0.81 against 0.44.
REPEAT_EXCESS = 0.25


def frame_at_bar(bar):
    return int(round(bar * ROWS_PER_BAR / ROWS_PER_SECOND * RATE))


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    pos = 12
    while pos + 8 <= len(data):
        size = int.from_bytes(data[pos + 4:pos + 8], "little")
        if data[pos:pos + 4] == b"data":
            pcm = np.frombuffer(data[pos + 8:pos + 8 + size], dtype="<i2")
            return pcm.reshape(-1, 2).astype(np.float64) / 32768.0
        pos += 8 + size + (size & 1)
    raise AssertionError(f"{path}: no data chunk")


def decode_mp3(path):
    r = subprocess.run([FFMPEG, "-v", "error", "-i", path, "-f", "s16le", "-ac", "2", "-ar",
                        str(RATE), "-"], capture_output=True, check=True)
    return np.frombuffer(r.stdout, dtype="<i2").reshape(-1, 2).astype(np.float64) / 32768.0


def momentary(path):
    """(times, momentary loudness in LUFS) every 100 ms, from ffmpeg's EBU R 128 meter."""
    r = subprocess.run([FFMPEG, "-hide_banner", "-nostats", "-v", "verbose", "-i", path, "-af",
                        "ebur128=framelog=verbose", "-f", "null", "-"],
                       capture_output=True, text=True, check=True)
    t, m = [], []
    for line in r.stderr.splitlines():
        hit = re.search(r"t:\s*([0-9.]+)\s.*M:\s*(-?[0-9.]+|-inf)", line)
        if hit:
            t.append(float(hit.group(1)))
            m.append(-120.0 if hit.group(2) == "-inf" else float(hit.group(2)))
    summary = r.stderr[r.stderr.rfind("Summary:"):]
    integrated = float(re.search(r"I:\s+(-?[0-9.]+) LUFS", summary).group(1))
    return np.array(t), np.array(m), integrated


def bar_loudness(times, m, bar):
    """Median momentary loudness of a bar (windows lying wholly inside it)."""
    a = frame_at_bar(bar) / RATE + 0.4
    b = frame_at_bar(bar + 1) / RATE + 1e-6
    return float(np.median(m[(times >= a) & (times <= b)]))


def power_spectrum(x):
    """Mean power per FFT bin of a mono signal, 8192-point Hann frames."""
    n = 8192
    win = np.hanning(n)
    frames = len(x) // n
    spec = np.zeros(n // 2 + 1)
    for i in range(frames):
        spec += np.abs(np.fft.rfft(x[i * n:(i + 1) * n] * win)) ** 2
    return spec / max(frames, 1), np.fft.rfftfreq(n, 1.0 / RATE)


def band_db(x, lo, hi=RATE / 2):
    spec, freq = power_spectrum(x.mean(axis=1))
    return 10.0 * np.log10(spec[(freq >= lo) & (freq < hi)].sum() + 1e-30)


def share_above(x, hz):
    spec, freq = power_spectrum(x.mean(axis=1))
    return float(spec[freq >= hz].sum() / spec.sum())


def low_side_db(x, hz=150.0):
    """The side signal's energy below `hz` against the whole stretch's."""
    mid, _ = power_spectrum(0.5 * (x[:, 0] + x[:, 1]))
    side, freq = power_spectrum(0.5 * (x[:, 0] - x[:, 1]))
    low = freq < hz
    return 10.0 * np.log10(side[low].sum() / (mid.sum() + side.sum()) + 1e-30)


def correlation(x):
    return float(np.corrcoef(x[:, 0], x[:, 1])[0, 1])


def chroma(x):
    """Twelve pitch classes' share of a stretch's energy from 55 Hz to 2 kHz."""
    spec, freq = power_spectrum(x.mean(axis=1))
    keep = (freq >= 55.0) & (freq <= 2000.0)
    pitch = np.round(12.0 * np.log2(freq[keep] / 440.0)).astype(int) % 12
    c = np.bincount(pitch, weights=spec[keep], minlength=12)
    return c / (np.linalg.norm(c) + 1e-30)


def timbre(x):
    """Log energies in third-octave bands from 40 Hz to 16 kHz, level removed."""
    spec, freq = power_spectrum(x.mean(axis=1))
    edges = 40.0 * 2.0 ** (np.arange(0, 27) / 3.0)
    e = np.array([spec[(freq >= a) & (freq < b)].sum() for a, b in zip(edges, edges[1:])])
    e = 10.0 * np.log10(e + 1e-30)
    return e - e.mean()


def top_band_dropouts(source, decoded, lo=16000.0, hi=18500.0):
    """Share of MP3 frames (where the source has a top band) whose decoded top
    band lies more than 10 dB under the source's."""
    n = MP3_FRAME
    win = np.hanning(n)
    freq = np.fft.rfftfreq(n, 1.0 / RATE)
    band = (freq >= lo) & (freq < hi)
    count = min(len(source), len(decoded)) // n
    lost = heard = 0
    for i in range(count):
        a = source[i * n:(i + 1) * n].mean(axis=1)
        b = decoded[i * n:(i + 1) * n].mean(axis=1)
        ea = (np.abs(np.fft.rfft(a * win))[band] ** 2).sum()
        eb = (np.abs(np.fft.rfft(b * win))[band] ** 2).sum()
        if ea < 1e-7:
            continue
        heard += 1
        if eb < 0.1 * ea:
            lost += 1
    return lost / max(heard, 1)


def levels():
    """Limiter share per section and the drums' one-shot levels, as song_render reports them."""
    with tempfile.TemporaryDirectory() as tmp:
        r = subprocess.run([RENDER, os.path.join(tmp, "levels.wav"), "--levels"],
                           capture_output=True, text=True, check=True)
    limited, hits, sub = {}, {}, {}
    for line in r.stdout.splitlines():
        m = re.match(r"sub below 60 Hz in the full sections: kick ([0-9.]+)%, bass ([0-9.]+)%", line)
        if m:
            sub = {"kick": float(m.group(1)) / 100.0, "bass": float(m.group(2)) / 100.0}
        m = re.match(r"limited (.+?): ([0-9.]+)% of the time", line)
        if m:
            limited[m.group(1)] = float(m.group(2)) / 100.0
        m = re.match(r"hit (\w+): (-?[0-9.]+) dB", line)
        if m:
            hits[m.group(1)] = float(m.group(2))
    return limited, hits, sub


class SongFigures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wav = read_wav(BUILT_WAV)
        cls.mp3 = decode_mp3(BUILT_MP3)
        cls.times, cls.m, cls.integrated = momentary(BUILT_WAV)
        cls.limited, cls.hits, cls.sub = levels()

    def section(self, first, bars, audio=None):
        x = self.wav if audio is None else audio
        return x[frame_at_bar(first):frame_at_bar(first + bars)]

    def check_all(self, problems):
        """Every figure is printed before any is judged."""
        self.assertFalse(problems, "; ".join(problems))

    def test_loudness_by_section_and_the_drops_lift(self):
        print(f"\nintegrated {self.integrated:.1f} LUFS (the WAV; the build checks the MP3)")
        for name, first, bars, _ in SECTIONS:
            per_bar = [bar_loudness(self.times, self.m, b) for b in range(first, first + bars)]
            print(f"  {name:20s} per bar " + " ".join(f"{v:.0f}" for v in per_bar))
            print(f"  {name:20s} median momentary {np.median(per_bar):6.1f} LUFS, "
                  f"bars {min(per_bar):6.1f} … {max(per_bar):6.1f}")
        problems = []
        for drop in DROPS:
            lift = bar_loudness(self.times, self.m, drop) - bar_loudness(self.times, self.m, drop - 1)
            bright = band_db(self.section(drop, 1), 2000.0) - band_db(self.section(drop - 1, 1), 2000.0)
            print(f"  drop at bar {drop}: {lift:+.1f} LU over the bar before, "
                  f"{bright:+.1f} dB above 2 kHz")
            if lift < DROP_LIFT_LU:
                problems.append(f"the drop at bar {drop} lifts {lift:.1f} LU")
            if bright <= 0.0:
                problems.append(f"the drop at bar {drop} is darker above 2 kHz than its riser")
        self.check_all(problems)

    def test_limiter_works_lightly(self):
        total = sum(self.limited[name] * bars for name, _, bars, _ in FULL) / sum(s[2] for s in FULL)
        for name, _, _, _ in SECTIONS:
            print(f"  {name:20s} limiter over 1 dB {100 * self.limited[name]:5.1f}% of the time")
        print(f"  full sections {100 * total:.1f}%")
        self.assertLessEqual(total, LIMITED_SHARE)

    def test_backbeat_stands_beside_the_kick(self):
        print("\n  first 100 ms RMS: " + ", ".join(f"{k} {v:.1f} dB" for k, v in self.hits.items()))
        for drum in ("snare", "clap"):
            self.assertLessEqual(abs(self.hits[drum] - self.hits["kick"]), BACKBEAT_DB, drum)

    def test_bass_owns_the_sub(self):
        print(f"\n  below 60 Hz in the full sections: kick {100 * self.sub['kick']:.0f}%, "
              f"bass {100 * self.sub['bass']:.0f}%")
        self.assertGreater(self.sub["bass"], SUB_BASS_SHARE)

    def test_width_with_a_mono_low_end_and_air(self):
        problems = []
        for name, first, bars, full in SECTIONS:
            x = self.section(first, bars)
            c = correlation(x)
            side = low_side_db(x)
            air = share_above(x, 6000.0)
            print(f"  {name:20s} L/R {c:5.2f}, side under 150 Hz {side:6.1f} dB, "
                  f"above 6 kHz {100 * air:4.1f}%, below 100 Hz {100 * (1 - share_above(x, 100.0)):4.1f}%")
            if full and not CORRELATION[0] <= c <= CORRELATION[1]:
                problems.append(f"{name}: L/R correlation {c:.2f}")
            if full and not AIR_SHARE[0] <= air <= AIR_SHARE[1]:
                problems.append(f"{name}: {100 * air:.1f}% above 6 kHz")
            if side >= LOW_SIDE_DB:
                problems.append(f"{name}: side under 150 Hz at {side:.1f} dB")
        self.check_all(problems)

    def test_mp3_keeps_its_top_band(self):
        problems = []
        for name, first, bars, _ in FULL:
            share = top_band_dropouts(self.section(first, bars), self.section(first, bars, self.mp3))
            print(f"  {name:20s} MP3 top band (16–18.5 kHz) lost in {100 * share:4.1f}% of the frames")
            if share > TOP_BAND_DROPOUTS:
                problems.append(f"{name}: top band lost in {100 * share:.1f}% of the frames")
        self.check_all(problems)

    def test_full_sections_do_not_loop(self):
        bars = [b for _, first, n, _ in FULL for b in range(first, first + n)]
        c = {b: chroma(self.section(b, 1)) for b in bars}
        by_lag = {}
        for a in bars:
            for b in bars:
                if 0 < b - a <= 16:
                    by_lag.setdefault(b - a, []).append(float(c[a] @ c[b]))
        eight = np.mean(by_lag[8])
        other = np.mean([v for lag, vs in by_lag.items() if lag not in (8, 16) for v in vs])
        print(f"\n  chroma similarity at 8-bar lags {eight:.2f}, at other lags {other:.2f}")
        # Timbre: the full sections further apart than drive A's two halves.
        def apart(a, b):
            return float(np.sqrt(np.mean((a - b) ** 2)))
        within = apart(timbre(self.section(16, 8)), timbre(self.section(24, 8)))
        print(f"  timbre within Drive A (bars 16–23 against 24–31): {within:.1f} dB apart (RMS over bands)")
        t = {name: timbre(self.section(first, n)) for name, first, n, _ in FULL}
        names = list(t)
        problems = []
        for i in range(len(names)):
            for j in range(i + 1, len(names)):
                d = apart(t[names[i]], t[names[j]])
                print(f"  timbre {names[i]} against {names[j]}: {d:.1f} dB apart")
                if d <= within:
                    problems.append(f"{names[i]} and {names[j]} sound alike")
        if eight - other >= REPEAT_EXCESS:
            problems.append(f"bars eight apart repeat: {eight:.2f} against {other:.2f}")
        self.check_all(problems)


if __name__ == "__main__":
    RENDER, FFMPEG, BUILT_WAV, BUILT_MP3 = sys.argv[1:5]
    del sys.argv[1:]
    unittest.main(verbosity=2)
