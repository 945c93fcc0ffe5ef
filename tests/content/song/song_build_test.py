"""Checks of the music's build steps: the generator and the encoder give the
same bytes every time, and the MP3 decodes to the length of the rendered
piece without clipping.

usage: song_build_test.py RENDER LAME BUILT_WAV BUILT_MP3 [LAME OPTION...]
"""
import array
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

RENDER = LAME = BUILT_WAV = BUILT_MP3 = None
LAME_OPTIONS = []
MP3_FRAME = 1152  # samples in one MP3 frame


def wav_frames(path):
    """Sample frames of a 16-bit stereo WAV file (its data chunk)."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 12
    while pos + 8 <= len(data):
        size = int.from_bytes(data[pos + 4:pos + 8], "little")
        if data[pos:pos + 4] == b"data":
            return size // 4, data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    raise AssertionError(f"{path}: no data chunk")


def peak(pcm):
    samples = array.array("h")
    samples.frombytes(pcm[:len(pcm) // 2 * 2])
    return max(max(samples), -min(samples))


class SongBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_renders_and_encodes_to_the_same_bytes(self):
        outs = [self.path("a.wav"), self.path("b.wav")]
        # Both at once: equal bytes must not depend on running alone.
        runs = [subprocess.Popen([RENDER, out], stderr=subprocess.PIPE) for out in outs]
        for r in runs:
            _, err = r.communicate()
            self.assertEqual(r.returncode, 0, err)
        self.assertTrue(filecmp.cmp(outs[0], outs[1], shallow=False), "two renders differ")
        self.assertTrue(filecmp.cmp(outs[0], BUILT_WAV, shallow=False), "render differs from the build's")

        mp3s = [self.path("a.mp3"), self.path("b.mp3")]
        for wav, mp3 in zip(outs, mp3s):
            r = subprocess.run([LAME, *LAME_OPTIONS, wav, mp3], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(filecmp.cmp(mp3s[0], mp3s[1], shallow=False), "two encodings differ")
        self.assertTrue(filecmp.cmp(mp3s[0], BUILT_MP3, shallow=False), "encoding differs from the build's")

    def test_mp3_carries_its_delay_and_decodes_to_the_full_length(self):
        with open(BUILT_MP3, "rb") as f:
            head = f.read(4096)
        self.assertNotEqual(head[:3], b"ID3", "no tag expected before the first frame")
        self.assertIn(b"Info", head, "no info header for a constant bit rate file")
        self.assertIn(b"LAME", head, "no encoder header (delay and padding)")

        expected, _ = wav_frames(BUILT_WAV)
        decoded = self.path("decoded.wav")
        r = subprocess.run([LAME, "--quiet", "--decode", BUILT_MP3, decoded],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        got, pcm = wav_frames(decoded)
        # lame trims the encoder delay and padding the header records.
        self.assertLessEqual(abs(got - expected), MP3_FRAME, f"{got} frames, expected {expected}")
        self.assertLess(peak(pcm), 32767, "the decoded music clips")

    @unittest.skipUnless(shutil.which("ffmpeg"), "ffmpeg is not installed")
    def test_a_second_decoder_agrees_on_the_length(self):
        expected, _ = wav_frames(BUILT_WAV)
        r = subprocess.run(["ffmpeg", "-v", "error", "-i", BUILT_MP3, "-f", "s16le", "-ac", "2",
                            "-ar", "44100", "-"], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        got = len(r.stdout) // 4
        self.assertLessEqual(abs(got - expected), MP3_FRAME, f"{got} frames, expected {expected}")


if __name__ == "__main__":
    RENDER, LAME, BUILT_WAV, BUILT_MP3 = (os.path.abspath(a) for a in sys.argv[1:5])
    LAME_OPTIONS = sys.argv[5:]
    del sys.argv[1:]
    unittest.main(verbosity=1)
