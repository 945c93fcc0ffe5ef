#!/usr/bin/env python3
"""End-to-end tests of the capture tool: the real program, off screen (no
DISPLAY), in a directory of its own with fixture tracks in res/ and a fixture
music file made here with lame; the MP4s it writes are decoded with ffmpeg.

    capture_cli_test.py CAPTURE
"""
import array
import math
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import e2e  # noqa: E402

CAPTURE = None
TIMEOUT = 180  # seconds; generous, the machine is shared
SIZE = (320, 180)
VIDEO_RATE = 48000  # the sound of the videos capture writes
# The float nearest to 464/15, widened, as the show's clock has it.
ROWS_PER_SECOND = struct.unpack("<f", struct.pack("<f", 30.933332))[0]
HOLD = 0
FAR = -200.0  # cam.z that puts the whole set beyond the far plane
MUSIC_NAME = "Vantrel - Duskwave.mp3"


def frame_row(n, fps):
    return n / fps * ROWS_PER_SECOND


def first_frame_from(row, fps):
    n = 0
    while frame_row(n, fps) < row:
        n += 1
    return n


def track_file(keys):
    """int32 count, then packed int32 row, float32 value, int8 shape."""
    return struct.pack("<i", len(keys)) + b"".join(struct.pack("<ifb", *key) for key in keys)


def make_music(path, seconds, click_at):
    """An MP3 of silence with one short click (a 2 ms burst) at `click_at`
    seconds, encoded by lame, which records its delay for gapless trim."""
    e2e.make_click_music(path, seconds, [click_at])


def gray_frames(path, size=SIZE):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         check=True, capture_output=True).stdout
    step = size[0] * size[1]
    return [raw[i:i + step] for i in range(0, len(raw), step)]


def mono_samples(path):
    """The sound of a video, mixed to mono, at its own rate (not resampled)."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-ac", "1", "-"],
                         check=True, capture_output=True).stdout
    return array.array("h", raw)


def distance(a, b):
    return sum(abs(x - y) for x, y in zip(a, b))


def probe(path, stream, entry):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", stream,
                          "-show_entries", "stream=" + entry, "-of", "csv=p=0", path],
                         check=True, capture_output=True, text=True).stdout
    return out.strip()


def rgb_frame(path, matrix=None):
    """The first picture of `path` as RGB bytes; for a video, converted from
    video-range YCbCr with the named matrix (bt709 or bt601)."""
    args = ["ffmpeg", "-v", "error", "-i", path, "-frames:v", "1"]
    if matrix:
        args += ["-vf", f"scale=in_color_matrix={matrix}:in_range=tv"]
    return subprocess.run(args + ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True,
                          capture_output=True).stdout


def frame_bytes(path, pixel_format):
    """The first picture of `path` as raw bytes of `pixel_format`, as ffmpeg
    decodes it without changing its colours."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", pixel_format, "-"], check=True, capture_output=True).stdout


def block_luma_error(rgb, luma, width, height, kr, kb, block=8):
    """Mean squared difference between the 8 x 8 block means of `luma` (a
    video-range luma plane) and of the luma that the matrix (kr, kb) makes
    of the RGB picture `rgb`."""
    kg = 1.0 - kr - kb
    total = count = 0
    for top in range(0, height - block + 1, block):
        for left in range(0, width - block + 1, block):
            want = got = 0.0
            for y in range(top, top + block):
                for x in range(left, left + block):
                    i = y * width + x
                    want += 16 + 219 * (kr * rgb[3 * i] + kg * rgb[3 * i + 1] + kb * rgb[3 * i + 2]) / 255
                    got += luma[i]
            total += ((got - want) / (block * block)) ** 2
            count += 1
    return total / count


def psnr(a, b, channel=None):
    """Peak signal-to-noise ratio in dB of two RGB pictures, over one channel
    (0, 1, 2) or all."""
    assert len(a) == len(b)
    pairs = zip(a, b) if channel is None else zip(a[channel::3], b[channel::3])
    count = len(a) if channel is None else len(a) // 3
    error = sum((x - y) ** 2 for x, y in pairs) / count
    return 10 * math.log10(255 ** 2 / error) if error else float("inf")


class Stage:
    """A working directory like bin/: res/ with the given tracks and, unless
    told otherwise, the fixture music."""

    def __init__(self, tracks, music=None):
        self.dir = tempfile.TemporaryDirectory()
        self.path = self.dir.name
        os.mkdir(os.path.join(self.path, "res"))
        for name, keys in tracks.items():
            with open(os.path.join(self.path, "res", f"sync_{name}.qavo"), "wb") as f:
                f.write(track_file(keys))
        if music:
            shutil.copy(music, os.path.join(self.path, MUSIC_NAME))

    def run(self, *args, env=None):
        environment = dict(os.environ if env is None else env)
        # Off screen: no display server is needed, none is used.
        environment.pop("DISPLAY", None)
        environment.pop("WAYLAND_DISPLAY", None)
        return subprocess.run([CAPTURE, *args], cwd=self.path, capture_output=True, text=True,
                              env=environment, timeout=TIMEOUT)

    def file(self, name):
        return os.path.join(self.path, name)

    def cleanup(self):
        self.dir.cleanup()


class CaptureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.TemporaryDirectory()
        cls.click_at = 2.0
        cls.music = os.path.join(cls.fixtures.name, "music.mp3")
        make_music(cls.music, 4.0, cls.click_at)

    @classmethod
    def tearDownClass(cls):
        cls.fixtures.cleanup()

    def stage(self, tracks, music=True):
        stage = Stage(tracks, self.music if music else None)
        self.addCleanup(stage.cleanup)
        return stage

    def capture(self, stage, *args):
        done = stage.run(*args)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done

    def references(self, stage, before, after):
        """Stills of the two pictures a track switches between, as gray."""
        self.capture(stage, "stills", stage.path, repr(before), repr(after), "--size", "%dx%d" % SIZE)
        return [gray_frames(stage.file("row_%r.png" % row))[0] for row in (before, after)]

    def classify(self, frames, references):
        """1 for each frame nearer the second reference, else 0."""
        return [int(distance(f, references[1]) < distance(f, references[0])) for f in frames]

    def test_the_picture_changes_on_the_predicted_frame(self):
        # The whole set comes into view at row 40 (a hold key): at 30 fps
        # frame 39 (row 40.21) is the first to show it, frame 38 (row 39.18)
        # the last without.
        change = 40
        stage = self.stage({"cam.z": [(0, FAR, HOLD), (change, 0.0, HOLD)]})
        out = stage.file("out.mp4")
        self.capture(stage, "video", out, "--size", "%dx%d" % SIZE, "--fps", "30", "--to", "80")
        frames = gray_frames(out)
        seen = self.classify(frames, self.references(stage, 0.0, float(change)))
        predicted = first_frame_from(change, 30)
        self.assertEqual(predicted, 39)
        self.assertEqual(seen, [0] * predicted + [1] * (len(frames) - predicted))

    def test_flash_and_click_keep_their_times_within_a_millisecond(self):
        # The set flashes into view for four rows at the row of the click;
        # the click is at 2 s in the music. A part that starts later must
        # keep them together too: the sound starts with its first frame.
        # The flash lands on the frame predicted for its row, the click
        # (resampled to 48 kHz) within a millisecond of its own time.
        fps = 30
        click_row = self.click_at * ROWS_PER_SECOND
        stage = self.stage({"cam.z": [(0, FAR, HOLD), (round(click_row), 0.0, HOLD),
                                      (round(click_row) + 4, FAR, HOLD)]})
        references = self.references(stage, 0.0, float(round(click_row)))
        for start in (0.0, 31.0):
            with self.subTest(start=start):
                out = stage.file("av.mp4")
                self.capture(stage, "video", out, "--size", "%dx%d" % SIZE, "--fps", str(fps),
                             "--from", str(start), "--to", "100")
                first = first_frame_from(start, fps)
                self.assertEqual(probe(out, "a", "sample_rate"), str(VIDEO_RATE))
                seen = self.classify(gray_frames(out), references)
                self.assertIn(1, seen, "no flash")
                self.assertEqual(seen.index(1), first_frame_from(round(click_row), fps) - first)
                sound = mono_samples(out)
                loud = max(abs(s) for s in sound)
                self.assertGreater(loud, 4000, "no click")
                click = next(i for i, s in enumerate(sound) if abs(s) >= loud // 2) / VIDEO_RATE
                expected = self.click_at - first / fps
                self.assertLess(abs(click - expected), 0.001, f"click at {click:.5f} s, not {expected:.5f} s")

    def test_a_part_has_the_predicted_frames_and_length(self):
        stage = self.stage({})
        cases = [  # fps, from, to
            (30, 0.0, 64.0),
            (30, 32.0, 96.0),  # frames 32..93; the music lasts 120 frames
            (24, 10.5, 33.0),
            (60, 0.0, 16.0),
        ]
        for fps, start, end in cases:
            with self.subTest(fps=fps, start=start, end=end):
                out = stage.file("part.mp4")
                self.capture(stage, "video", out, "--size", "%dx%d" % SIZE, "--fps", str(fps),
                             "--from", str(start), "--to", str(end))
                first = first_frame_from(start, fps)
                count = first_frame_from(end, fps) - first
                self.assertEqual(int(probe(out, "v", "nb_read_frames")), count)
                self.assertAlmostEqual(float(probe(out, "v", "duration")), count / fps, delta=0.001)
                # AAC comes in blocks of 1024 samples.
                self.assertAlmostEqual(float(probe(out, "a", "duration")), count / fps, delta=1024 / VIDEO_RATE)

    def test_the_capture_ends_with_the_frame_where_scene_reaches_777_or_with_the_music(self):
        fps = 30
        cases = [  # scene keys, last frame
            ([(0, 0.0, HOLD), (50, 777.0, HOLD)], first_frame_from(50, fps)),
            ([(0, 0.0, HOLD)], 4 * fps - 1),  # 4 s of music
        ]
        for keys, last in cases:
            with self.subTest(keys=keys):
                stage = self.stage({"scene": keys})
                out = stage.file("end.mp4")
                self.capture(stage, "video", out, "--size", "%dx%d" % SIZE, "--fps", str(fps))
                self.assertEqual(int(probe(out, "v", "nb_read_frames")), last + 1)

    def test_frames_equal_stills_at_the_same_rows(self):
        stage = self.stage({"cam.z": [(0, -3.0, 1), (40, 0.0, HOLD)],
                            "cam.ry": [(0, 0.0, 1), (40, 30.0, HOLD)],
                            "text": [(0, 0.0, 1), (40, 300.0, HOLD)]})
        frames_dir = stage.file("frames")  # made by the capture
        self.capture(stage, "frames", frames_dir, "--size", "%dx%d" % SIZE, "--fps", "30",
                     "--from", "20", "--to", "26")
        numbers = range(first_frame_from(20, 30), first_frame_from(26, 30))
        names = sorted(os.listdir(frames_dir))
        self.assertEqual(names, ["frame_%06d.png" % n for n in numbers])
        rows = [repr(frame_row(n, 30)) for n in numbers]
        self.capture(stage, "stills", stage.path, *rows, "--size", "%dx%d" % SIZE)
        for n, row in zip(numbers, rows):
            with open(os.path.join(frames_dir, "frame_%06d.png" % n), "rb") as a, \
                    open(stage.file("row_%s.png" % row), "rb") as b:
                self.assertEqual(a.read(), b.read(), f"frame {n} differs from the still at row {row}")
        in_the_way = stage.file(os.path.join("frames", names[0]))
        done = stage.run("stills", in_the_way, "0", "--size", "%dx%d" % SIZE)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("is not a directory", done.stderr)

    def test_the_video_is_bt709_and_says_so(self):
        # The set in view at row 0, the panel's dark backing moved off the
        # picture: frame 0 against the renderer's own still of that row.
        stage = self.stage({"left": [(0, 4.0, HOLD)]})
        out = stage.file("colours.mp4")
        self.capture(stage, "video", out, "--size", "640x360", "--fps", "30", "--to", "4")
        self.capture(stage, "stills", stage.path, "0", "--size", "640x360")
        for tag in ("color_space", "color_transfer", "color_primaries"):
            self.assertEqual(probe(out, "v", tag), "bt709", tag)
        self.assertEqual(probe(out, "v", "color_range"), "tv")
        still = rgb_frame(stage.file("row_0.png"))
        self.assertGreater(psnr(still, rgb_frame(out, "bt709")), 30.0)  # the same picture
        # Which matrix made the luma: the still's luma by each, in the video
        # range, against the stream's own luma plane, averaged over 8 x 8
        # blocks (the compression keeps a block's mean, not its pixels).
        luma = frame_bytes(out, "yuv420p")[:640 * 360]
        bt709 = block_luma_error(still, luma, 640, 360, 0.2126, 0.0722)
        bt601 = block_luma_error(still, luma, 640, 360, 0.299, 0.114)
        self.assertLess(bt709, 1.5)
        self.assertGreater(bt601, 4 * bt709)

    def test_a_timeline_gives_the_pictures_its_compiled_tracks_give(self):
        tracks = {"cam.z": [(0, -3.0, 1), (40, 0.0, HOLD)],
                  "cam.ry": [(0, 0.0, 2), (40, 30.0, HOLD)],
                  "text": [(0, 0.0, 1), (40, 300.0, HOLD)]}
        compiled = self.stage(tracks)
        # The same keys as text (one as a BAR:BEAT row), beside a res/ whose
        # files say otherwise and must not count.
        text = ("[cam.z]\n0 -3 linear\n40 0 hold\n[cam.ry]\n0 0 smooth\n0:3+8 30 hold\n"
                "[text]\n0 0 linear\n40 300 hold\n")
        timeline = self.stage({"cam.z": [(0, FAR, HOLD)], "fade": [(0, 1.0, HOLD)]})
        with open(timeline.file("show.tracks"), "w") as f:
            f.write(text)
        rows = ["12.5", "30"]
        self.capture(compiled, "stills", compiled.path, *rows, "--size", "%dx%d" % SIZE)
        self.capture(timeline, "stills", timeline.path, *rows, "--size", "%dx%d" % SIZE,
                     "--timeline", timeline.file("show.tracks"))
        for row in rows:
            with open(compiled.file(f"row_{row}.png"), "rb") as a, open(timeline.file(f"row_{row}.png"), "rb") as b:
                self.assertEqual(a.read(), b.read(), f"row {row}")

    def test_help_on_stdout(self):
        for flag in ["--help", "-h"]:
            done = subprocess.run([CAPTURE, flag], capture_output=True, text=True, timeout=TIMEOUT)
            self.assertEqual((done.returncode, done.stderr), (0, ""))
            self.assertTrue(done.stdout.startswith("usage: capture video"), done.stdout)
            self.assertIn("--timeline FILE", done.stdout)

    def test_errors_say_what_is_wrong_and_leave_no_output(self):
        no_ffmpeg = dict(os.environ, PATH=tempfile.gettempdir())
        cases = [  # name, arguments, music, environment, words in the message
            ("unknown option", ["--bogus"], True, None, "unknown option"),
            ("bad size", ["--size", "320by180"], True, None, "--size"),
            ("odd size", ["--size", "321x181"], True, None, "even"),
            ("bad fps", ["--fps", "0"], True, None, "--fps"),
            ("bad row", ["--from", "ten"], True, None, "--from"),
            ("row past any show", ["--to", "1e9"], True, None, "--to"),
            ("size past 8K", ["--size", "16384x16384"], True, None, "--size"),
            ("missing music", [], False, None, MUSIC_NAME),
            ("missing ffmpeg", [], True, no_ffmpeg, "ffmpeg"),
            ("unwritable output", ["OUT=missing/out.mp4"], True, None, "cannot write"),
            ("missing timeline", ["--timeline", "missing.tracks"], True, None, 'cannot read "missing.tracks"'),
            ("misspelt track in the timeline", ["--timeline", "TEXT=[logo.sz]\n0 1 hold\n"], True, None,
             'show.tracks:1: no track of the show is called "logo.sz"'),
        ]
        for name, args, music, env, words in cases:
            with self.subTest(name):
                stage = self.stage({}, music=music)
                out = stage.file("out.mp4")
                if args and args[0].startswith("OUT="):
                    out, args = stage.file(args[0][4:]), args[1:]
                expected = ["res"] + ([MUSIC_NAME] if music else [])
                if args[1:] and args[1].startswith("TEXT="):
                    text = stage.file("show.tracks")
                    with open(text, "w") as f:
                        f.write(args[1][5:])
                    args = [args[0], text]
                    expected.append("show.tracks")
                done = stage.run("video", out, "--size", "%dx%d" % SIZE, *args, env=env)
                self.assertNotEqual(done.returncode, 0)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertTrue(lines[0].startswith("capture: "), lines[0])
                self.assertIn(words, lines[0])
                self.assertFalse(os.path.exists(out))
                self.assertEqual(sorted(os.listdir(stage.path)), sorted(expected))

    def test_a_sound_that_ffmpeg_leaves_unread_fails_the_capture(self):
        # An "ffmpeg" that takes the frames, leaves the sound (on its
        # descriptor 3) unread and claims success: the video would have lost
        # its sound without a word. (The stage's 4 s of sound are more than
        # a pipe holds.)
        stage = self.stage({})
        with open(stage.file("ffmpeg"), "w") as f:
            f.write('#!/bin/sh\ncat >/dev/null\nfor a; do last=$a; done\n: > "$last"\n')
        os.chmod(stage.file("ffmpeg"), 0o755)
        out = stage.file("out.mp4")
        done = stage.run("video", out, "--size", "%dx%d" % SIZE,
                         env=dict(os.environ, PATH=stage.path + ":" + os.environ.get("PATH", "")))
        self.assertEqual(done.returncode, 1, done.stderr)
        problems = [line for line in done.stderr.splitlines()
                    if line.startswith("capture:") and "capture: frame " not in line]
        self.assertEqual(problems, ['capture: ffmpeg did not take the whole sound; nothing written to "%s"' % out])
        self.assertEqual(sorted(os.listdir(stage.path)), sorted(["res", MUSIC_NAME, "ffmpeg"]))

    def test_an_interrupted_capture_leaves_nothing_behind(self):
        stage = self.stage({})
        out = stage.file("out.mp4")
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        process = subprocess.Popen([CAPTURE, "video", out, "--size", "%dx%d" % SIZE, "--fps", "60"],
                                   cwd=stage.path, stderr=subprocess.PIPE, text=True, env=environment)
        # Once frames flow (the first progress line), Ctrl+C.
        process.stderr.readline()
        process.send_signal(signal.SIGINT)
        _, stderr = process.communicate(timeout=TIMEOUT)
        self.assertNotEqual(process.returncode, 0)
        self.assertIn("interrupted", stderr)
        self.assertEqual(sorted(os.listdir(stage.path)), sorted(["res", MUSIC_NAME]))

    def test_a_signal_while_a_frame_is_written_leaves_no_temporary_file(self):
        stage = self.stage({})
        frames = stage.file("frames")
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig.name):
                process = subprocess.Popen([CAPTURE, "frames", frames, "--size", "1280x720", "--to", "4000"],
                                           cwd=stage.path, stderr=subprocess.DEVNULL, env=environment)
                # The moment a frame's temporary file is there.
                deadline = time.monotonic() + TIMEOUT
                while (process.poll() is None and time.monotonic() < deadline and
                       not (os.path.isdir(frames) and any(n.startswith(".") for n in os.listdir(frames)))):
                    time.sleep(0.0005)
                process.send_signal(sig)
                process.wait(timeout=TIMEOUT)
                self.assertNotEqual(process.returncode, 0)
                self.assertEqual([n for n in os.listdir(frames) if n.startswith(".")], [])
                shutil.rmtree(frames)

    def test_stills_rows_lie_in_the_same_range_as_from(self):
        stage = self.stage({}, music=False)
        for row in ("-1", "-0.5", "1e9", "1000001"):
            with self.subTest(row=row):
                done = stage.run("stills", stage.path, row, "--size", "%dx%d" % SIZE)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(f'row "{row}" is not a row', done.stderr)
        self.assertEqual(os.listdir(stage.path), ["res"])

    def test_a_sheet_of_tall_narrow_frames_is_refused(self):
        # Each cell keeps the frame's shape: 1x16 frames would need cells
        # 5120 pixels tall, a sheet of 122 million pixels.
        stage = self.stage({})
        for size in ("1x16", "270x4320"):
            with self.subTest(size=size):
                out = stage.file("sheet.png")
                done = stage.run("sheet", out, "--size", size)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn("--size", done.stderr)
                self.assertFalse(os.path.exists(out))

    def test_outputs_that_are_not_regular_files_are_never_replaced(self):
        stage = self.stage({})
        elsewhere = stage.file("elsewhere")
        os.mkdir(elsewhere)
        outputs = stage.file("outputs")
        os.mkdir(outputs)
        small = "%dx%d" % SIZE
        commands = [  # command, its arguments, the file written
            ("video", lambda: ["video", os.path.join(outputs, "out.mp4"), "--size", small, "--to", "4"], "out.mp4"),
            ("sheet", lambda: ["sheet", os.path.join(outputs, "sheet.png"), "--size", small], "sheet.png"),
            ("stills", lambda: ["stills", outputs, "0", "--size", small], "row_0.png"),
            ("frames", lambda: ["frames", outputs, "--size", small, "--to", "1"], "frame_000000.png"),
        ]
        kinds = [  # kind, how to make it, words of the refusal (None: written through the link)
            ("FIFO", os.mkfifo, "it is a FIFO"),
            ("link to a device", lambda p: os.symlink("/dev/null", p), "it is a device"),
            ("dangling link", lambda p: os.symlink(os.path.join(elsewhere, "none"), p),
             "it is a symbolic link to a missing file"),
            ("link loop", lambda p: os.symlink(p, p), "it is a symbolic link that leads round in a loop"),
            ("directory", os.mkdir, "it is a directory"),
            ("link to a file", None, None),
        ]
        magic = {"out.mp4": b"ftyp", "sheet.png": b"PNG"}
        for command, arguments, name in commands:
            for kind, make, words in kinds:
                with self.subTest(command=command, kind=kind):
                    target = os.path.join(outputs, name)
                    real = os.path.join(elsewhere, name)
                    if make is None:
                        with open(real, "wb") as f:
                            f.write(b"old")
                        os.symlink(real, target)
                    else:
                        make(target)
                    before = sorted(os.listdir(outputs)), sorted(os.listdir(elsewhere))
                    done = stage.run(*arguments())
                    if words is None:
                        self.assertEqual(done.returncode, 0, done.stderr)
                        self.assertTrue(os.path.islink(target))
                        with open(real, "rb") as f:
                            self.assertIn(magic.get(name, b"PNG"), f.read(12))
                    else:
                        self.assertEqual(done.returncode, 1, done.stderr)
                        refusals = [line for line in done.stderr.splitlines() if "cannot write" in line]
                        self.assertEqual(len(refusals), 1, done.stderr)
                        self.assertIn(f'cannot write "{target}": {words}', refusals[0])
                        self.assertNotIn("terminate", done.stderr)
                        # Untouched, and nothing left beside it.
                        self.assertEqual((sorted(os.listdir(outputs)), sorted(os.listdir(elsewhere))), before)
                        self.assertTrue(os.path.lexists(target))
                        self.assertTrue(os.path.islink(target) or not os.path.isfile(target))
                    if os.path.isdir(target) and not os.path.islink(target):
                        os.rmdir(target)
                    else:
                        os.remove(target)
                    for leftover in os.listdir(elsewhere):
                        os.remove(os.path.join(elsewhere, leftover))
        self.assertTrue(os.path.exists("/dev/null") and not os.path.isfile("/dev/null"))

    def test_a_write_that_fails_mid_capture_exits_1_with_one_line(self):
        # A file size limit stands for a full disk: every write past it fails
        # (EFBIG once SIGXFSZ is ignored), in capture and in ffmpeg alike.
        stage = self.stage({})
        small = "%dx%d" % SIZE

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (200, 200))

        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        # The video is written by ffmpeg, which says why in a line of its own
        # (capture's line says that nothing was written); ffmpeg 5 without
        # -xerror reported the failed write and exited with 0.
        cases = [
            ("frames", ["frames", stage.file("frames"), "--size", small, "--to", "8"], "cannot write"),
            ("stills", ["stills", stage.path, "0", "4", "--size", small], "cannot write"),
            ("sheet", ["sheet", stage.file("sheet.png"), "--size", small], "cannot write"),
            ("video", ["video", stage.file("out.mp4"), "--size", small, "--to", "8"], "nothing written"),
        ]
        for name, arguments, words in cases:
            with self.subTest(name):
                done = subprocess.run([CAPTURE, *arguments], cwd=stage.path, capture_output=True, text=True,
                                      env=environment, timeout=TIMEOUT, preexec_fn=limited)
                self.assertEqual(done.returncode, 1, done.stderr)
                # (The stage has no text pages: the loader names each.)
                problems = [line for line in done.stderr.splitlines()
                            if line.startswith("capture:") and "capture: frame " not in line]
                self.assertEqual(len(problems), 1, done.stderr)
                self.assertIn(words, problems[0])
                if name == "video":
                    self.assertIn("File too large", done.stderr)
                self.assertNotIn("terminate", done.stderr)
                if os.path.isdir(stage.file("frames")):
                    self.assertEqual(os.listdir(stage.file("frames")), [])
                    os.rmdir(stage.file("frames"))
                self.assertEqual(sorted(os.listdir(stage.path)), sorted(["res", MUSIC_NAME]))

    def test_a_killed_capture_takes_ffmpeg_with_it_and_the_next_run_clears_its_files(self):
        stage = self.stage({})
        out = stage.file("out.mp4")
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        process = subprocess.Popen([CAPTURE, "video", out, "--size", "%dx%d" % SIZE, "--fps", "60"],
                                   cwd=stage.path, stderr=subprocess.PIPE, text=True, env=environment)
        process.stderr.readline()  # frames flow
        leftovers = sorted(n for n in os.listdir(stage.path) if n.startswith(".out.mp4."))
        # The sound goes to ffmpeg through a pipe: only the video's
        # temporary file can be left.
        self.assertEqual([n.rsplit(".", 1)[1] for n in leftovers], ["partial"])
        process.kill()
        process.wait(timeout=TIMEOUT)
        process.stderr.close()

        def encoders():
            found = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        if stage.path.encode() in f.read():
                            found.append(pid)
                except OSError:
                    pass
            return found

        deadline = time.monotonic() + 10
        while encoders() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(encoders(), [], "ffmpeg runs on after capture was killed")
        self.assertLessEqual(set(leftovers), set(n for n in os.listdir(stage.path) if n.startswith(".out.mp4.")))
        self.capture(stage, "video", out, "--size", "%dx%d" % SIZE, "--to", "4")
        self.assertEqual(sorted(os.listdir(stage.path)), sorted(["res", MUSIC_NAME, "out.mp4"]))


def main():
    global CAPTURE
    CAPTURE = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[2:]])


if __name__ == "__main__":
    main()
