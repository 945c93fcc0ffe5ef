#!/usr/bin/env python3
"""The authoring tools' command lines: every tool answers --help on stdout,
and the tools that read the show's tracks give from a timeline text
(--timeline FILE) what they give from that text compiled into a res/ folder.

    tools_cli_test.py TIMELINE trackc=PATH capture=PATH timeline_sheet=PATH \\
                      greetings_pace=PATH preview=PATH preflight=PATH [TESTCASE...]
"""
import array
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

TOOLS = {}
TIMELINE = None  # the show's timeline text, read only
TIMEOUT = 120

SMALL_TIMELINE = """# a small timeline with a shorthand or two
[fade]
0     0     linear
2:1   1     hold
[camera]
0     eye 0 1 4 at 0 0.5 0 smooth
4:1   eye 2 2 3 at 0 0.5 0 hold
[pages]
1:1   page 1
3:1   page 2
[cam.s]
repeat 1:1 until 3:1 every 32
0     8     hold
0:1+4 9     hold
end
"""


def run(tool, *args, cwd=None):
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([TOOLS[tool], *args], capture_output=True, text=True, cwd=cwd, timeout=TIMEOUT,
                          env=environment)


def make_silence(path, seconds):
    wav = path + ".wav"
    with wave.open(wav, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(bytes(4 * int(seconds * 44100)))
    subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)
    os.remove(wav)


class Help(unittest.TestCase):
    def test_every_tool_answers_help_on_stdout(self):
        for tool in ["trackc", "capture", "timeline_sheet", "greetings_pace", "preview", "preflight"]:
            for flag in ["--help", "-h"]:
                with self.subTest(tool=tool, flag=flag):
                    # No display: a tool that opened a window or read files
                    # instead would fail or say so on stderr.
                    with tempfile.TemporaryDirectory() as empty:
                        r = run(tool, flag, cwd=empty)
                        self.assertEqual((r.returncode, r.stderr), (0, ""))
                        self.assertTrue(r.stdout.startswith("usage: " + tool), r.stdout)
                        self.assertEqual(os.listdir(empty), [])


class Timeline(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def file(self, name):
        return os.path.join(self.path, name)

    def compiled(self, text_path, name="res"):
        res = self.file(name)
        os.mkdir(res)
        r = run("trackc", "compile", text_path, res)
        self.assertEqual(r.returncode, 0, r.stderr)
        return res

    def test_timeline_sheet_draws_the_text_as_its_compiled_files(self):
        text = self.file("small.tracks")
        with open(text, "w") as f:
            f.write(SMALL_TIMELINE)
        res = self.compiled(text)
        music = self.file("music.mp3")
        make_silence(music, 2.0)
        r = run("timeline_sheet", self.file("from_res.png"), "--res", res, "--music", music)
        self.assertEqual(r.returncode, 0, r.stderr)
        r = run("timeline_sheet", self.file("from_text.png"), "--timeline", text, "--music", music)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")  # no "no track file" lines: the text is the source
        with open(self.file("from_res.png"), "rb") as a, open(self.file("from_text.png"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        # A misspelt section is an error with its line.
        with open(text, "a") as f:
            f.write("[logo.sz]\n0 1 hold\n")
        r = run("timeline_sheet", self.file("bad.png"), "--timeline", text, "--music", music)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, f'timeline_sheet: {text}:{SMALL_TIMELINE.count(chr(10)) + 1}: '
                                   'no track of the show is called "logo.sz"\n')
        self.assertFalse(os.path.exists(self.file("bad.png")))

    def test_greetings_pace_from_the_text_as_from_its_compiled_files(self):
        text = self.file("show.tracks")
        shutil.copy(TIMELINE, text)
        res = self.compiled(text)
        from_res = run("greetings_pace", res)
        self.assertEqual(from_res.returncode, 0, from_res.stderr)
        from_text = run("greetings_pace", "--timeline", text)
        self.assertEqual(from_text.returncode, 0, from_text.stderr)
        self.assertEqual(from_text.stdout, from_res.stdout)
        self.assertEqual(from_text.stderr, from_res.stderr)  # the rows each part reads, the piles
        self.assertTrue(from_text.stdout.startswith("[text]\n0     0.0      linear\n"), from_text.stdout)
        self.assertTrue(from_text.stdout.endswith("hold\n"), from_text.stdout)
        self.assertIn("greetings_pace: part  0 ", from_text.stderr)
        self.assertRegex(from_text.stderr, r"greetings_pace: piles on \d+ rows; the head at \d+ at the last row\n$")

    def test_greetings_pace_writes_the_text_section_in_place(self):
        text = self.file("show.tracks")
        shutil.copy(TIMELINE, text)
        with open(TIMELINE) as f:
            before = f.read().splitlines(keepends=True)

        def text_keys(lines):
            """(row, value) of the [text] section's keys."""
            keys, inside = [], False
            for line in lines:
                fields = line.split("#")[0].split()
                if fields[:1] and fields[0].startswith("["):
                    inside = fields[0] == "[text]"
                elif inside and len(fields) == 3:
                    keys.append((int(fields[0]), float(fields[1])))
            return keys

        def other_lines(lines):
            """Every line but the [text] section's keys."""
            kept, inside = [], False
            for line in lines:
                fields = line.split("#")[0].split()
                if fields[:1] and fields[0].startswith("["):
                    inside = fields[0] == "[text]"
                if not (inside and len(fields) == 3):
                    kept.append(line)
            return kept

        def read():
            with open(text) as f:
                return f.read().splitlines(keepends=True)

        # Paced as the tool paces it now, whatever the shots of the day.
        r = run("greetings_pace", "--timeline", text, "--write")
        self.assertEqual(r.returncode, 0, r.stderr)
        first = read()
        self.assertEqual(other_lines(first), other_lines(before))

        # Planned only up to row 1300: the keys before it change (the last
        # one holds on row 1299), the keys from it on stay as written.
        paced = run("greetings_pace", "--timeline", text, "--until", "1300")
        self.assertEqual(paced.returncode, 0, paced.stderr)
        r = run("greetings_pace", "--timeline", text, "--write", "--until", "1300")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("rewritten", r.stderr)
        written = read()
        # The planned keys before row 1300, then the later ones as they
        # were; every comment and every other section as it was.
        hand = [key for key in text_keys(before) if key[0] >= 1300]
        self.assertTrue(hand)
        self.assertEqual(text_keys(written), text_keys(paced.stdout.splitlines()) + hand)
        self.assertNotEqual(text_keys(written), text_keys(first))
        self.assertEqual(other_lines(written), other_lines(before))
        # The whole plan again gives the same keys, and once more changes nothing.
        r = run("greetings_pace", "--timeline", text, "--write")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(text_keys(read()), text_keys(first))
        again = read()
        r = run("greetings_pace", "--timeline", text, "--write")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("was already paced so", r.stderr)
        self.assertEqual(read(), again)

    def test_greetings_pace_says_a_part_lost_and_exits_3(self):
        # The camera 60 units behind the set: the opening reads nowhere in
        # its time (rows 124-511, planned whole up to 600); the plan is
        # printed all the same, and --why takes the part's text.
        text = os.path.join(self.path, "away.tracks")
        with open(text, "w") as f:
            f.write("[cam.z]\n0 60 hold\n")
        r = run("greetings_pace", "--timeline", text, "--until", "9:2+8", "--why", "chromatide")
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertTrue(r.stdout.startswith("[text]\n"), r.stdout)
        self.assertIn('greetings_pace: short: part 0 "Chromatide calls" reads for 0 rows of 46 and 0 of its 80 '
                      'letters in rows 124-511: no shot reads it on 388 rows (124-511)\n', r.stderr)
        self.assertEqual(r.stderr.count("greetings_pace: short: "), 1, r.stderr)
        self.assertTrue(r.stderr.startswith("row 124: reads 0 rows at best, 0 piles there: no shot reads it\n"),
                        r.stderr)

    def test_greetings_pace_leaves_a_timeline_it_may_not_replace(self):
        cases = [
            # (what, how to make it so, the reason given)
            ("read-only", lambda path: os.chmod(path, 0o444), "it is read-only"),
            ("hard-linked", lambda path: os.link(path, path + ".other"), "it has 2 hard links"),
        ]
        for what, make, reason in cases:
            with self.subTest(what):
                text = self.file(what + ".tracks")
                shutil.copy(TIMELINE, text)
                os.chmod(text, 0o644)
                make(text)
                with open(text, "rb") as f:
                    before = f.read()
                mode = os.stat(text).st_mode
                # Planned to row 1300 only: keys change, so there is a write.
                r = run("greetings_pace", "--timeline", text, "--write", "--until", "1300")
                self.assertEqual(r.returncode, 1, r.stderr)
                # (The pace's report comes first; then one line says why.)
                self.assertIn(f'greetings_pace: cannot write "{text}": {reason}', r.stderr)
                self.assertEqual(r.stderr.count("cannot write"), 1, r.stderr)
                with open(text, "rb") as f:
                    self.assertEqual(f.read(), before)
                self.assertEqual(os.stat(text).st_mode, mode)

    def test_greetings_pace_usage_errors(self):
        cases = [
            ((), "give either RES_DIR or --timeline FILE"),
            (("res", "--timeline", "x.tracks"), "give either RES_DIR or --timeline FILE"),
            (("res", "--write"), "--write rewrites a timeline text"),
            (("res", "--until", "fast"), '--until wants a whole row (ROW or BAR:BEAT), not "fast"'),
            (("res", "--until", "1024.5"), '--until wants a whole row (ROW or BAR:BEAT), not "1024.5"'),
            (("res", "--until", "16:5"), '--until wants a whole row (ROW or BAR:BEAT), not "16:5"'),
            (("res", "--until", "1:1"), "--until wants a row from 65 to 100000"),
            (("res", "--until", "64"), "--until wants a row from 65 to 100000"),
            (("res", "--until", "4352", "10"), 'unexpected argument "10"'),
            (("res", "--slow", "5"), 'unexpected argument "--slow"'),
            (("res", "--why", "99"), "--why: the part to explain is one from 0 to "),
            (("res", "--why", "-1"), '--why: no part of the greetings is "-1"'),
            (("res", "--why", "M"), '--why: "M" starts 3 parts'),
            (("res", "--bogus"), 'unexpected argument "--bogus"'),
        ]
        for args, message in cases:
            with self.subTest(args):
                r = run("greetings_pace", *args, cwd=self.path)
                self.assertEqual(r.returncode, 2)
                self.assertTrue(r.stderr.startswith("greetings_pace: " + message), r.stderr)
        r = run("greetings_pace", "--timeline", "missing.tracks", cwd=self.path)
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stderr, r'^greetings_pace: cannot read "missing.tracks": (?i:no such file)[^\n]*\n$')


class ClosedPipes(unittest.TestCase):
    def test_a_line_into_a_pipe_nobody_reads_ends_nothing(self):
        # stdout and stderr pipes whose reader has gone: the write fails
        # (EPIPE) and the tool ends as it would have, never by SIGPIPE.
        with tempfile.TemporaryDirectory() as work:
            bad = os.path.join(work, "bad.tracks")
            with open(bad, "w") as f:
                f.write("[fade]\n0 x hold\n")
            cases = [
                ("trackc", ("compile", bad, os.path.join(work, "out")), 1),
                ("trackc", ("--help",), 0),
                ("greetings_pace", ("--timeline", bad), 1),
                ("greetings_pace", ("--bogus",), 2),
                ("timeline_sheet", ("--bogus",), 2),
                ("preview", ("--bogus",), 1),
            ]
            environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            for tool, args, code in cases:
                with self.subTest(tool=tool, args=args):
                    out_read, out_write = os.pipe()
                    err_read, err_write = os.pipe()
                    os.close(out_read)
                    os.close(err_read)
                    try:
                        done = subprocess.run([TOOLS[tool], *args], stdout=out_write, stderr=err_write, cwd=work,
                                              timeout=TIMEOUT, env=environment)
                    finally:
                        os.close(out_write)
                        os.close(err_write)
                    self.assertEqual(done.returncode, code)


def main():
    global TIMELINE
    args = sys.argv[1:]
    TIMELINE = os.path.abspath(args.pop(0))
    while args and "=" in args[0]:
        name, path = args.pop(0).split("=", 1)
        TOOLS[name] = os.path.abspath(path)
    unittest.main(argv=[sys.argv[0], "-v", *args])


if __name__ == "__main__":
    main()
