#!/usr/bin/env python3
"""The helpers of scripts/common.sh that run.sh leans on: the names of
renders (a render never replaces another), and the number of build jobs.
Nothing is built or rendered.

    scripts_test.py
"""
import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
COMMON = os.path.normpath(os.path.join(HERE, "..", "..", "scripts", "common.sh"))
TIMEOUT = 60


def shell(script, *args, env=None, cwd=None):
    """Runs `script` in bash with common.sh sourced and `args` as $1..."""
    return subprocess.run(["bash", "-c", f'source "{COMMON}"; {script}', "scripts_test", *args],
                          capture_output=True, text=True, timeout=TIMEOUT, cwd=cwd,
                          env=dict(os.environ, **(env or {})))


class VideoNames(unittest.TestCase):
    def test_a_name_says_what_was_rendered(self):
        cases = [  # capture's options, name
            ([], "invite"),
            (["--verbose"], "invite"),
            (["--size", "1280x720", "--fps", "30"], "invite-1280x720-30fps"),
            (["--fps", "30", "--size", "1280x720"], "invite-30fps-1280x720"),
            (["--size", "3840x2160", "--from", "1024", "--to", "1536.5"], "invite-3840x2160-from1024-to1536.5"),
            (["--timeline", "/home/me/my tracks/try 2.tracks", "--verbose"], "invite-try_2"),
            (["--from", "../../x/y"], "invite-from.._.._x_y"),
            (["--size"], "invite-"),  # capture refuses it; the name is harmless
        ]
        for options, name in cases:
            with self.subTest(options=options):
                done = shell('video_name "$@"', *options)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (0, name + "\n", ""))

    def test_a_name_that_is_taken_gets_the_next_free_number(self):
        with tempfile.TemporaryDirectory() as d:
            def free():
                done = shell('free_video_path "$1" invite', d)
                self.assertEqual(done.returncode, 0, done.stderr)
                return os.path.basename(done.stdout.strip())

            self.assertEqual(free(), "invite.mp4")
            open(os.path.join(d, "invite.mp4"), "w").close()
            self.assertEqual(free(), "invite-2.mp4")
            # A dangling link is taken too: capture would write through it.
            os.symlink(os.path.join(d, "gone"), os.path.join(d, "invite-2.mp4"))
            os.mkdir(os.path.join(d, "invite-3.mp4"))
            self.assertEqual(free(), "invite-4.mp4")
            # Numbers fill the first gap; the files there stay as they were.
            os.remove(os.path.join(d, "invite.mp4"))
            self.assertEqual(free(), "invite.mp4")
            self.assertEqual(sorted(os.listdir(d)), ["invite-2.mp4", "invite-3.mp4"])


class BuildJobs(unittest.TestCase):
    def test_a_bad_number_of_jobs_is_refused_before_cmake_runs(self):
        for value in ["0", "four", "-j4", "2 3"]:
            with self.subTest(value=value):
                with tempfile.TemporaryDirectory() as d:
                    done = shell("build_preset linux", env={"CMAKE_BUILD_PARALLEL_LEVEL": value}, cwd=d)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stderr,
                                     f'CMAKE_BUILD_PARALLEL_LEVEL wants a number of jobs, not "{value}"\n')


if __name__ == "__main__":
    unittest.main()
