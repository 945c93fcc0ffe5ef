"""End-to-end checks of the trackc command line: compile, dump, eval, errors."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

TRACKC = None


def run(*args, cwd=None):
    return subprocess.run([TRACKC, *args], capture_output=True, text=True, cwd=cwd)


class TrackcTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        path = os.path.join(self.path, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_compile_dump_eval(self):
        src = self.write("t.txt", "# camera\n0 0 linear\n10 1 hold\n20 0.1 smooth\n30 2 ease-in\n40 -1 hold\n")
        out = os.path.join(self.path, "t.qavo")
        r = run("compile", src, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 4 + 9 * 5)
        self.assertEqual(struct.unpack_from("<i", data, 0)[0], 5)
        self.assertEqual(struct.unpack_from("<ifb", data, 4 + 9 * 2), (20, struct.unpack("<f", struct.pack("<f", 0.1))[0], 2))

        r = run("dump", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "0 0 linear\n10 1 hold\n20 0.100000001 smooth\n30 2 ease-in\n40 -1 hold\n")

        again = self.write("again.txt", r.stdout)
        out2 = os.path.join(self.path, "again.qavo")
        self.assertEqual(run("compile", again, out2).returncode, 0)
        with open(out2, "rb") as f:
            self.assertEqual(f.read(), data)

        r = run("eval", out, "5", "5.5", "-3", "12", "35", "1e9")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.split(), ["0.5", "0.550000012", "0", "1", "1.25", "-1"])

    def test_named_tracks_into_directory(self):
        src = self.write("show.txt", "[cam.x]\n0 1 linear\n8 2 hold\n[scene]\n0 1 hold\n")
        outdir = os.path.join(self.path, "res")
        os.mkdir(outdir)
        r = run("compile", src, outdir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(outdir)), ["sync_cam.x.qavo", "sync_scene.qavo"])
        r = run("compile", src, outdir, "--base", "demo")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("demo_scene.qavo", os.listdir(outdir))
        self.assertEqual(run("eval", os.path.join(outdir, "sync_cam.x.qavo"), "4").stdout, "1.5\n")

        r = run("compile", src, os.path.join(self.path, "file.qavo"))
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("must be a directory", r.stderr)

    def test_errors_name_file_and_line_and_leave_no_output(self):
        cases = [
            ("0 0 linear\n5 1 bounce\n", ":2: unknown shape \"bounce\""),
            ("0 0 linear\n0 1 hold\n", ":2: row 0 does not come after row 0"),
            ("# x\n0 zero linear\n", ":2: value \"zero\" is not a number"),
            ("0 inf linear\n", ":1: value \"inf\" is not finite"),
        ]
        out = os.path.join(self.path, "out.qavo")
        with open(out, "wb") as f:
            f.write(b"previous")
        for text, message in cases:
            src = self.write("bad.txt", text)
            r = run("compile", src, out)
            self.assertNotEqual(r.returncode, 0, text)
            self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
            self.assertIn(src + message, r.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), b"previous")
            self.assertEqual(sorted(os.listdir(self.path)), ["bad.txt", "out.qavo"])

    def test_usage_errors(self):
        for args in [(), ("frobnicate",), ("dump",), ("eval", "x.qavo"), ("dump", "/nonexistent.qavo"),
                     ("eval", "/nonexistent.qavo", "1"), ("compile", "/nonexistent.txt", "o.qavo")]:
            r = run(*args)
            self.assertNotEqual(r.returncode, 0, args)
            self.assertTrue(r.stderr.startswith("trackc: "), (args, r.stderr))
        src = self.write("t.txt", "0 1 hold\n")
        r = run("eval", src, "abc")
        self.assertIn("row \"abc\" is not a number", r.stderr)


if __name__ == "__main__":
    TRACKC = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
