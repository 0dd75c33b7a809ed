#!/usr/bin/env python3
"""Tests of scripts/xvfb.sh's start_xvfb, the virtual display ./test.sh and
the tests' own displays start: an Xvfb first on the PATH that is slow to
start, one that ends at once, one that never takes connections, and none
at all. A slow server is waited for; the others fail at once with why."""
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "xvfb.sh")
REAL_XVFB = shutil.which("Xvfb")

# Sources the script, starts a display and prints what start_xvfb left.
START = f"""
source {SCRIPT}
if start_xvfb 640x480x24; then
  echo "display=$xvfb_display pid=$xvfb_pid"
else
  echo "failed pid=$xvfb_pid"
fi
"""


class StartXvfbTest(unittest.TestCase):
    def setUp(self):
        self.bin = tempfile.mkdtemp()
        self.started = []

    def tearDown(self):
        for pid in self.started:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.bin)

    def fake_xvfb(self, body):
        path = os.path.join(self.bin, "Xvfb")
        with open(path, "w") as file:
            file.write("#!/bin/sh\n" + body + "\n")
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def start(self, wait=None, path_rest=True):
        environment = dict(os.environ)
        # Only the tools the script needs besides Xvfb, so that "no Xvfb"
        # can be told even where one is installed.
        tools = os.path.join(self.bin, "tools")
        os.makedirs(tools, exist_ok=True)
        for tool in ("mktemp", "head", "rm", "sleep", "kill", "cat"):
            found = shutil.which(tool)
            if found and not os.path.exists(os.path.join(tools, tool)):
                os.symlink(found, os.path.join(tools, tool))
        environment["PATH"] = self.bin + os.pathsep + tools
        if wait is not None:
            environment["KESTRUNE_XVFB_WAIT"] = str(wait)
        begun = time.monotonic()
        result = subprocess.run(["/bin/bash", "-c", START], capture_output=True, text=True, env=environment,
                                timeout=300)
        took = time.monotonic() - begun
        for word in result.stdout.split():
            if word.startswith("pid=") and word[4:]:
                self.started.append(int(word[4:]))
        return result.stdout.strip(), result.stderr.strip(), took

    @unittest.skipUnless(REAL_XVFB, "no Xvfb installed")
    def test_a_server_slow_to_start_is_waited_for(self):
        self.fake_xvfb(f'sleep 6\nexec "{REAL_XVFB}" "$@"')
        out, err, took = self.start()
        self.assertRegex(out, r"^display=:\d+ pid=\d+$", err)
        self.assertGreaterEqual(took, 6)
        number = out.split()[0].split(":")[1]
        self.assertTrue(os.path.exists(f"/tmp/.X11-unix/X{number}"), "the display takes no connections")

    def test_a_server_that_ends_at_once_is_started_three_times_and_told(self):
        count = os.path.join(self.bin, "starts")
        self.fake_xvfb(f'echo x >> "{count}"\nexit 1')
        out, err, took = self.start()
        self.assertEqual(out, "failed pid=")
        self.assertEqual(err, "no virtual display: Xvfb ended before it took connections (3 times)")
        with open(count) as file:
            self.assertEqual(len(file.readlines()), 3)
        self.assertLess(took, 30)

    def test_a_server_that_never_takes_connections_is_stopped_after_the_wait(self):
        server = os.path.join(self.bin, "server")
        self.fake_xvfb(f'echo $$ > "{server}"\nexec sleep 600')
        out, err, took = self.start(wait=2)
        self.assertEqual(out, "failed pid=")
        self.assertEqual(err, "no virtual display: Xvfb did not take connections within 2 s")
        self.assertLess(took, 30)
        with open(server) as file:
            pid = int(file.read())
        self.started.append(pid)
        with self.assertRaises(ProcessLookupError, msg="the server was left running"):
            os.kill(pid, 0)

    def test_no_xvfb_is_told_at_once(self):
        out, err, took = self.start()
        self.assertEqual(out, "failed pid=")
        self.assertEqual(err, "no virtual display: Xvfb is not installed (Debian package xvfb)")
        self.assertLess(took, 10)


if __name__ == "__main__":
    unittest.main()
