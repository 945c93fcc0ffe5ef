"""End-to-end checks of the trackc command line: compile, dump, eval, errors,
and files that are not what they seem (FIFOs, devices, links, directories).

    trackc_cli_test.py [--wine WINE] TRACKC [TESTCASE...]

With --wine only the reading of hostile inputs is checked (the Windows build
under Wine meets the same FIFOs and device links through Wine's mapping of
the file system)."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import e2e  # noqa: E402

TRACKC = []  # the command that runs trackc: [trackc] or [wine, trackc.exe]
TIMEOUT = 60  # seconds; a hang is a failure, not a stuck test run


def run(*args, cwd=None):
    command = [*TRACKC, *args]
    env = dict(os.environ, WINEDEBUG="-all")
    return subprocess.run(command, capture_output=True, text=True, cwd=cwd, timeout=TIMEOUT, env=env)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def track_bytes(count, keys):
    """A track file: the count as written, then the keys (row, value, shape)."""
    return struct.pack("<i", count) + b"".join(struct.pack("<ifb", *key) for key in keys)


def make_hostile_inputs(directory):
    """Files a path may name besides a track file, made in `directory`:
    name -> the reason trackc gives for refusing it, or None when it reads."""
    os.mkfifo(os.path.join(directory, "fifo.qavo"))
    os.symlink("/dev/zero", os.path.join(directory, "zero.qavo"))
    os.mkdir(os.path.join(directory, "dir.qavo"))
    # Two keys and then a hole of 4 GiB (sparse: no disk, but a reader that
    # reads it all takes gigabytes and minutes).
    with open(os.path.join(directory, "padded.qavo"), "wb") as f:
        f.write(track_bytes(2, [(0, 1.0, 1), (8, 3.0, 0)]))
        f.truncate(4 << 30)
    # Windows knows a FIFO as a pipe.
    return {"fifo.qavo": "is a pipe" if len(TRACKC) > 1 else "is a FIFO", "zero.qavo": "is a device", "dir.qavo": "is a directory",
            "padded.qavo": None}


class HostileInputs(unittest.TestCase):
    """dump and eval of what is not a track file refuse it at once, with
    rc != 0 and one line; a padded file is read only as far as its keys."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = self.dir.name
        self.inputs = make_hostile_inputs(self.path)

    def tearDown(self):
        self.dir.cleanup()

    def test_dump_and_eval(self):
        for name, reason in self.inputs.items():
            # Under Wine each start costs seconds: dump alone there (eval reads
            # through the same reader).
            runs = (("dump", name),) if len(TRACKC) > 1 else (("dump", name), ("eval", name, "4"))
            for args in runs:
                with self.subTest(args=args):
                    r = run(*args, cwd=self.path)
                    if reason is None:
                        self.assertEqual(r.returncode, 0, r.stderr)
                        self.assertEqual(r.stdout, "0 1 linear\n8 3 hold\n" if args[0] == "dump" else "2\n")
                        # The zeros of the hole would make keys, were they read.
                        self.assertEqual(r.stderr, f'trackc: "{name}" announces 2 keys but holds 477218588; '
                                                   '477218586 keys beyond the count dropped\n')
                    else:
                        self.assertNotEqual(r.returncode, 0)
                        self.assertEqual(r.stderr, f'trackc: cannot read "{name}": {reason}\n')
                        self.assertEqual(r.stdout, "")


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

        # Rows as the text writes them too: 0:1+12 is row 12, 0:2+4 row 20.
        r = run("eval", out, "5", "5.5", "-3", "12", "35", "1000000000", "0:1+12", "0:2+4")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.split(), ["0.5", "0.550000012", "0", "1", "1.25", "-1", "1", "0.100000001"])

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

    def test_outputs_that_are_not_plain_files(self):
        src = self.write("t.txt", "0 1 hold\n")
        elsewhere = os.path.join(self.path, "elsewhere")
        os.mkdir(elsewhere)
        real = os.path.join(elsewhere, "real.qavo")
        with open(real, "wb") as f:
            f.write(b"old")
        os.chmod(real, 0o640)
        new_bytes = track_bytes(1, [(0, 1.0, 0)])
        cases = [
            # (name, how to make it, reason or None when written through)
            ("link.qavo", lambda p: os.symlink(real, p), None),
            ("dangling.qavo", lambda p: os.symlink(os.path.join(elsewhere, "none.qavo"), p),
             "it is a symbolic link to a missing file"),
            ("fifo.qavo", os.mkfifo, "it is a FIFO; only a regular file is written"),
            ("null.qavo", lambda p: os.symlink("/dev/null", p), "it is a device; only a regular file is written"),
            ("loop.qavo", lambda p: os.symlink(p, p), "it is a symbolic link that leads round in a loop"),
        ]
        for name, make, reason in cases:
            with self.subTest(name):
                out = os.path.join(self.path, name)
                make(out)
                r = run("compile", src, out)
                if reason is None:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertTrue(os.path.islink(out))
                    with open(real, "rb") as f:
                        self.assertEqual(f.read(), new_bytes)
                    self.assertEqual(os.stat(real).st_mode & 0o777, 0o640)
                    self.assertEqual(sorted(os.listdir(elsewhere)), ["real.qavo"])
                else:
                    self.assertNotEqual(r.returncode, 0)
                    self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                    self.assertIn(f'cannot write "{out}": {reason}', r.stderr)
                    self.assertFalse(os.path.exists(os.path.join(elsewhere, "none.qavo")))
                os.remove(out)

    def test_temporary_files_have_names_of_their_own(self):
        # A user's own OUT.partial (or any such name) is never touched, and
        # nothing is left behind.
        src = self.write("t.txt", "0 1 hold\n")
        out = os.path.join(self.path, "out.qavo")
        mine = self.write("out.qavo.partial", "my notes")
        self.assertEqual(run("compile", src, out).returncode, 0)
        with open(mine) as f:
            self.assertEqual(f.read(), "my notes")
        self.assertEqual(sorted(os.listdir(self.path)), ["out.qavo", "out.qavo.partial", "t.txt"])
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o666 & ~current_umask())

    def test_several_tracks_are_written_all_or_none(self):
        src = self.write("show.txt", "[a]\n0 1 hold\n[b]\n0 2 hold\n[c]\n0 3 hold\n")
        outdir = os.path.join(self.path, "res")
        os.mkdir(outdir)
        with open(os.path.join(outdir, "sync_a.qavo"), "wb") as f:
            f.write(b"old a")
        os.mkdir(os.path.join(outdir, "sync_b.qavo"))  # in the way of the second track
        r = run("compile", src, outdir, "--any-names")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("sync_b.qavo", r.stderr)
        self.assertEqual(sorted(os.listdir(outdir)), ["sync_a.qavo", "sync_b.qavo"])
        with open(os.path.join(outdir, "sync_a.qavo"), "rb") as f:
            self.assertEqual(f.read(), b"old a")

        os.rmdir(os.path.join(outdir, "sync_b.qavo"))
        self.assertEqual(run("compile", src, outdir, "--any-names").returncode, 0)
        self.assertEqual(sorted(os.listdir(outdir)), ["sync_a.qavo", "sync_b.qavo", "sync_c.qavo"])

    def test_show_set_takes_only_the_show_names(self):
        src = self.write("show.txt", "[fade]\n0 1 hold\n\n[logo.sz]\n0 1 hold\n")
        outdir = os.path.join(self.path, "res")
        os.mkdir(outdir)
        cases = [
            # (extra arguments, exit code, stderr, files written)
            ((), 1, f'trackc: {src}:4: no track of the show is called "logo.sz"\n', []),
            (("--any-names",), 0, "", ["sync_fade.qavo", "sync_logo.sz.qavo"]),
            (("--base", "demo"), 0, "", ["demo_fade.qavo", "demo_logo.sz.qavo"]),
        ]
        for extra, code, stderr, files in cases:
            with self.subTest(extra):
                for name in os.listdir(outdir):
                    os.remove(os.path.join(outdir, name))
                r = run("compile", src, outdir, *extra)
                self.assertEqual((r.returncode, r.stderr), (code, stderr))
                self.assertEqual(sorted(os.listdir(outdir)), files)
        # One track into one file takes any text.
        r = run("compile", self.write("one.txt", "0 1 hold\n"), os.path.join(self.path, "one.qavo"))
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_a_compile_keeps_the_tracks_its_text_does_not_key_unless_pruned(self):
        outdir = os.path.join(self.path, "res")
        elsewhere = os.path.join(self.path, "elsewhere")
        os.mkdir(outdir)
        os.mkdir(elsewhere)
        full = self.write("full.txt", "[fade]\n0 1 hold\n[logo.s]\n0 1 hold\n[z]\n0 1 hold\n[scene]\n0 0 hold\n")
        partial = self.write("partial.txt", "[fade]\n0 2 hold\n")
        stale = os.path.join(outdir, "sync_logo.s.qavo")
        linked = os.path.join(outdir, "sync_z.qavo")
        scene = os.path.join(outdir, "sync_scene.qavo")
        theirs = ["demo_logo.s.qavo", "notes.txt", "sync_logo.sz.qavo"]
        cases = [  # options, stderr, files left beside sync_fade.qavo and the author's own
            ([], f'trackc: kept 3 track files in "{outdir}" that the text does not key ("scene", "logo.s", "z"); '
                 'the show reads their old keys (--prune removes them)\n',
             ["sync_logo.s.qavo", "sync_scene.qavo", "sync_z.qavo"]),
            (["--prune"], f'trackc: removed "{scene}": the text keys no "scene"\n'
                          f'trackc: removed "{stale}": the text keys no "logo.s"\n'
                          f'trackc: kept "{linked}" (not a regular file) although the text keys no "z"\n',
             ["sync_z.qavo"]),
        ]
        for options, stderr, left in cases:
            with self.subTest(options=options):
                for name in os.listdir(outdir):
                    os.remove(os.path.join(outdir, name))
                self.assertEqual(run("compile", full, outdir).returncode, 0)
                # Beside the set: a file of another set, an author's own
                # files, a show track that is a link to a file of its own.
                for name in theirs:
                    self.write(os.path.join("res", name), "mine")
                self.write(os.path.join("elsewhere", "z.qavo"), "kept")
                os.remove(linked)
                os.symlink(os.path.join(elsewhere, "z.qavo"), linked)
                with open(stale, "rb") as f:
                    before = f.read()

                r = run("compile", partial, outdir, *options)
                self.assertEqual((r.returncode, r.stderr), (0, stderr))
                self.assertEqual(sorted(os.listdir(outdir)), sorted(theirs + left + ["sync_fade.qavo"]))
                with open(os.path.join(elsewhere, "z.qavo")) as f:
                    self.assertEqual(f.read(), "kept")
                if not options:
                    with open(stale, "rb") as f:
                        self.assertEqual(f.read(), before)
        # A failed compile removes nothing, asked to or not.
        self.write(os.path.join("res", "sync_glasses.qavo"), "old")
        bad = self.write("bad.txt", "[fade]\n0 1 wobble\n")
        self.assertEqual(run("compile", bad, outdir, "--prune").returncode, 1)
        self.assertIn("sync_glasses.qavo", os.listdir(outdir))
        # A text that keys every track there is says nothing.
        for name in os.listdir(outdir):
            os.remove(os.path.join(outdir, name))
        r = run("compile", full, outdir)
        self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_shorthands_compile_to_the_plain_files(self):
        fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shared", "shorthand")
        compiled = {}
        for form in ["plain", "shorthand"]:
            outdir = os.path.join(self.path, form)
            os.mkdir(outdir)
            r = run("compile", os.path.join(fixtures, form + ".tracks"), outdir)
            self.assertEqual(r.returncode, 0, r.stderr)
            compiled[form] = {}
            for name in os.listdir(outdir):
                with open(os.path.join(outdir, name), "rb") as f:
                    compiled[form][name] = f.read()
        self.assertEqual(sorted(compiled["plain"]), ["sync_cam.s.qavo", "sync_scene.qavo", "sync_z.qavo"])
        self.assertEqual(compiled["shorthand"], compiled["plain"])

    def test_help_on_stdout(self):
        for flag in ["--help", "-h", "help"]:
            r = run(flag)
            self.assertEqual((r.returncode, r.stderr), (0, ""), flag)
            self.assertTrue(r.stdout.startswith("usage: trackc compile"), r.stdout)

    def test_compile_refuses_inputs_that_are_not_files(self):
        out = os.path.join(self.path, "out.qavo")
        os.mkfifo(os.path.join(self.path, "fifo.txt"))
        for source, reason in [("/dev/zero", "is a device"), (os.path.join(self.path, "fifo.txt"), "is a FIFO"),
                               (self.path, "is a directory")]:
            with self.subTest(source):
                r = run("compile", source, out)
                self.assertNotEqual(r.returncode, 0)
                self.assertEqual(r.stderr, f'trackc: cannot read "{source}": {reason}\n')
                self.assertFalse(os.path.exists(out))

    def test_values_at_the_edges_of_the_float_range(self):
        out = os.path.join(self.path, "out.qavo")
        cases = [
            ("0 1e39 hold\n", 1, ':1: value "1e39" is beyond the float range'),
            ("0 -1e39 hold\n", 1, ':1: value "-1e39" is beyond the float range'),
            ("0 1 hold\n5 1e-50 hold\n", 0, ':2: value "1e-50" is too small for a float and becomes 0'),
        ]
        for text, code, message in cases:
            with self.subTest(text):
                src = self.write("edge.txt", text)
                r = run("compile", src, out)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                self.assertIn(src + message, r.stderr)

    def test_dump_says_what_the_show_would_drop(self):
        two = [(0, 1.0, 1), (8, 3.0, 0)]
        nan = struct.unpack("<f", struct.pack("<I", 0x7FC00000))[0]
        cases = [
            # (bytes, stdout, stderr after the file's name)
            (track_bytes(1, two), "0 1 linear\n", "announces 1 key but holds 2; 1 key beyond the count dropped"),
            (track_bytes(-3, two), "", "has a negative key count (-3): its 2 keys are dropped"),
            (track_bytes(5, two), "0 1 linear\n8 3 hold\n", "announces 5 keys but holds 2 in full; 3 keys missing"),
            (track_bytes(2, two)[:-3], "0 1 linear\n", "announces 2 keys but holds 1 in full; 1 key missing"),
            (track_bytes(2, [(8, 3.0, 0), (0, 1.0, 1)]), "0 1 linear\n8 3 hold\n",
             "has rows out of order or repeated: sorted, 2 of 2 keys kept"),
            (track_bytes(3, [(0, nan, 0), (4, float("inf"), 0), (8, 1.0, 0)]), "0 nan hold\n4 inf hold\n8 1 hold\n",
             "has 2 values that are not finite (the first at row 0); trackc compile refuses such values"),
            (track_bytes(2, two), "0 1 linear\n8 3 hold\n", None),
        ]
        for data, stdout, note in cases:
            with self.subTest(note):
                path = os.path.join(self.path, "t.qavo")
                with open(path, "wb") as f:
                    f.write(data)
                r = run("dump", path)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout, stdout)
                self.assertEqual(r.stderr, f'trackc: "{path}" {note}\n' if note else "")

    def test_values_the_show_cannot_show(self):
        bad = ("[pages]\n0 scene 0\n8:1 page 13\n"
               "[cam.s]\nrepeat 0 until 64 every 32\n0 99 hold\nend\n"
               "[camera]\n0 eye 1 2 3 at 1 2 3 smooth\n")
        src = self.write("bad.tracks", bad)
        expected = (f"trackc: {src}:3: page 13 at row 512 binds no image: the pages are 1..12, 555 shows the exit "
                    "card and 777 ends the show\n"
                    f"trackc: {src}:6: \"cam.s\" 99 at row 0 (and 1 more row) sets bits beyond the 6 the show reads "
                    "(0..63: tint flags of two meshes, three colour bits each)\n"
                    f"trackc: {src}:9: the camera's eye is on its target: it looks nowhere\n")
        outdir = os.path.join(self.path, "res")
        os.mkdir(outdir)
        self.write(os.path.join("res", "sync_scene.qavo"), "old")
        good = self.write("good.tracks", "[pages]\n0 scene 0\n8:1 page 12\n69:1 scene 555\n")
        cases = [
            # (arguments, exit code, stderr)
            (("check", src), 1, expected),
            (("check", good), 0, ""),
            # The show's set refuses them, every one, and writes nothing ...
            (("compile", src, outdir), 1, expected),
            (("compile", src, outdir, "--any-names"), 1, expected),
            # ... another set or one track's file is not the show's.
            (("compile", src, outdir, "--base", "demo"), 0, ""),
            (("check",), 1, None),
            (("check", os.path.join(self.path, "missing.tracks")), 1, None),
        ]
        for args, code, stderr in cases:
            with self.subTest(args):
                r = run(*args)
                self.assertEqual(r.returncode, code, r.stderr)
                if stderr is not None:
                    self.assertEqual(r.stderr, stderr)
                else:
                    self.assertTrue(r.stderr.startswith("trackc: "), r.stderr)
        with open(os.path.join(outdir, "sync_scene.qavo")) as f:
            self.assertEqual(f.read(), "old")
        self.assertNotIn("sync_cam.s.qavo", os.listdir(outdir))
        self.assertEqual(run("compile", src, os.path.join(self.path, "one.qavo")).returncode, 1,
                         "a [name] text into one file is refused as before")

    def test_usage_errors(self):
        for args in [(), ("frobnicate",), ("dump",), ("eval", "x.qavo"), ("dump", "/nonexistent.qavo"),
                     ("eval", "/nonexistent.qavo", "1"), ("compile", "/nonexistent.txt", "o.qavo")]:
            r = run(*args)
            self.assertNotEqual(r.returncode, 0, args)
            self.assertTrue(r.stderr.startswith("trackc: "), (args, r.stderr))
        src = self.write("t.txt", "0 1 hold\n")
        # Refused as the text refuses them; numbers in plain decimals only.
        for row in ["abc", "0:5", "0:1+16", "-1:1", "1e9", "0x10", "inf", " 5"]:
            r = run("eval", src, row)
            self.assertEqual(r.returncode, 1, row)
            self.assertIn(f'row "{row}" is not a row', r.stderr)


class OutputsKeptAsTheyAre(unittest.TestCase):
    """Outputs that a replacement would change in ways nobody asked for are
    refused in one line and left as they were; run under Wine too."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def test_read_only_and_hard_linked_outputs_are_refused(self):
        src = os.path.join(self.path, "t.txt")
        with open(src, "w") as f:
            f.write("0 1 hold\n")
        cases = [
            # (name, how to make it what it is, the reason given)
            ("readonly.qavo", lambda p: os.chmod(p, 0o444), "it is read-only"),
            ("linked.qavo", lambda p: os.link(p, p + ".other"), "it has 2 hard links"),
        ]
        for name, make, reason in cases:
            with self.subTest(name):
                out = os.path.join(self.path, name)
                with open(out, "wb") as f:
                    f.write(b"previous")
                make(out)
                mode = os.stat(out).st_mode
                r = run("compile", src, name, cwd=self.path)
                self.assertNotEqual(r.returncode, 0)
                self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                self.assertIn(f'cannot write "{name}": {reason}', r.stderr)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), b"previous")
                # The mode bits themselves: root could write a 0444 file.
                self.assertEqual(os.stat(out).st_mode, mode)
                self.assertFalse([n for n in os.listdir(self.path) if n.endswith(".partial")])

    def test_a_linked_output_is_written_through(self):
        src = os.path.join(self.path, "t.txt")
        with open(src, "w") as f:
            f.write("0 1 hold\n")
        os.mkdir(os.path.join(self.path, "elsewhere"))
        real = os.path.join(self.path, "elsewhere", "real.qavo")
        with open(real, "wb") as f:
            f.write(b"old")
        os.chmod(real, 0o600)
        os.symlink(real, os.path.join(self.path, "link.qavo"))
        r = run("compile", src, "link.qavo", cwd=self.path)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.islink(os.path.join(self.path, "link.qavo")))
        with open(real, "rb") as f:
            self.assertEqual(f.read(), track_bytes(1, [(0, 1.0, 0)]))
        if len(TRACKC) == 1:
            self.assertEqual(os.stat(real).st_mode & 0o777, 0o600)
        self.assertEqual(os.listdir(os.path.join(self.path, "elsewhere")), ["real.qavo"])

    def test_owner_and_mode_are_kept(self):
        if len(TRACKC) > 1 or os.geteuid() != 0:
            self.skipTest("only root can give a file away; Windows files have no POSIX owner")
        src = os.path.join(self.path, "t.txt")
        with open(src, "w") as f:
            f.write("0 1 hold\n")
        out = os.path.join(self.path, "theirs.qavo")
        with open(out, "wb") as f:
            f.write(b"old")
        os.chown(out, 4321, 4322)
        os.chmod(out, 0o664)
        r = run("compile", src, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        info = os.stat(out)
        self.assertEqual((info.st_uid, info.st_gid, info.st_mode & 0o7777), (4321, 4322, 0o664))

    def test_leftovers_of_runs_that_are_gone_are_removed(self):
        src = os.path.join(self.path, "t.txt")
        with open(src, "w") as f:
            f.write("0 1 hold\n")
        gone = subprocess.run([sys.executable, "-c", "import os; print(os.getpid())"], capture_output=True,
                              text=True).stdout.strip()
        if len(TRACKC) > 1:
            gone = "999999"  # no Windows process has that number here
        names = {
            # name -> kept
            f".out.qavo.{gone}.0.partial": False,
            f".other.qavo.{gone}.3.partial": False,
            f".out.qavo.{gone}.pcm": False,
            f".out.qavo.{os.getppid()}.0.partial": len(TRACKC) == 1,  # a live process's (this one's parent)
            "out.qavo.partial": True,  # a user's own file
            f".notes.{gone}.txt": True,
        }
        for name in names:
            with open(os.path.join(self.path, name), "w") as f:
                f.write("x")
        r = run("compile", src, "out.qavo", cwd=self.path)
        self.assertEqual(r.returncode, 0, r.stderr)
        left = set(os.listdir(self.path))
        for name, kept in names.items():
            self.assertEqual(name in left, kept, name)


class TemporaryFilesOnSignals(unittest.TestCase):
    """A compile ended by Ctrl+C, SIGTERM or SIGHUP while it writes leaves no
    temporary file, and ends as the signal ends a program."""

    def test_signals_during_a_write(self):
        import signal
        import time
        with tempfile.TemporaryDirectory() as path:
            src = os.path.join(path, "big.txt")
            # Many named tracks: the writes (each synced to the disk) take
            # a while, and a signal meets one of them.
            with open(src, "w") as f:
                for t in range(300):
                    f.write(f"[t{t}]\n")
                    f.write("".join(f"{row} 1 hold\n" for row in range(0, 40000, 4)))
            out = os.path.join(path, "res")
            os.mkdir(out)
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(sig.name):
                    for name in os.listdir(out):
                        os.remove(os.path.join(out, name))
                    process = subprocess.Popen([*TRACKC, "compile", src, out, "--any-names"],
                                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    deadline = time.monotonic() + TIMEOUT
                    while (process.poll() is None and time.monotonic() < deadline
                           and not any(n.endswith(".partial") for n in os.listdir(out))):
                        time.sleep(0.001)
                    process.send_signal(sig)
                    process.communicate(timeout=TIMEOUT)
                    self.assertEqual([n for n in os.listdir(out) if n.startswith(".")], [])
                    if process.returncode != 0:
                        self.assertEqual(process.returncode, -sig)


def main():
    args = e2e.parse_command_line(sys.argv[1:], 1)
    TRACKC.extend(args.wine)
    TRACKC.append(os.path.abspath(args.values[0]))
    e2e.run_tests(args.rest)


if __name__ == "__main__":
    main()
