"""System tests of the log of runs, against the real program."""

import os
import pathlib
import re
import stat
import subprocess
import tempfile
import unittest

import vornemo_session as vs
from vornemo_session import VornemoSession

LOG = "Vornemo-log.txt"
STAMP = rb"\d\d/[A-Z][a-z]{2}/\d{4} \d\d:\d\d:\d\d "


def record(event):
    return rb"\r\n\*\*\* Log file " + event + rb" " + STAMP + rb" \*\*\*\r\n"


class UnprivilegedSession(VornemoSession):
    """Runs the program in a working folder it may not write to.

    Root may write anywhere, so as root the program runs as nobody."""

    def _start_program(self):
        pathlib.Path(self._tmp.name).chmod(0o755)
        self.workdir.chmod(0o555)
        prefix = []
        if os.geteuid() == 0:
            prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        self._log = open(pathlib.Path(self._tmp.name) / "program.log", "wb")
        self.proc = subprocess.Popen(prefix + [str(vs.BINARY)] + self.args, cwd=self.workdir,
                                     env=self.program_env(), stdout=self._log,
                                     stderr=subprocess.STDOUT, start_new_session=True)

    def stop(self):
        if self._tmp is not None:
            self.workdir.chmod(0o755)
        super().stop()


class LinkedLogSession(VornemoSession):
    """Starts the program with a link in the log's place, pointing at a file
    bigger than the log's limit, so that archiving would take it."""

    def _start_program(self):
        self.target = pathlib.Path(self._tmp.name) / "big.txt"
        self.original = b"".join(b"line %d of a file that is not a log\n" % i for i in range(60000))
        self.target.write_bytes(self.original)
        (self.workdir / LOG).symlink_to(self.target)
        super()._start_program()


class Log(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    def start(self, session):
        self.addCleanup(session.stop)
        session.start(wait_for_main=not isinstance(session, UnprivilegedSession))
        return session

    def test_a_run_appends_its_two_lines(self):
        s = self.start(VornemoSession(files={LOG: "earlier run\r\n"}))
        log = s.workdir / LOG
        opened = re.compile(rb"\Aearlier run\r\n" + record(rb"opened") + rb"\Z")
        self.assertRegex(vs.settled(log.read_bytes, opened.match), opened)
        s.key("alt+x")
        self.assertEqual(s.wait_exit(), 0)
        self.assertRegex(log.read_bytes(), re.compile(
            rb"\Aearlier run\r\n" + record(rb"opened") + record(rb"closed") + rb"\Z"))

    def test_read_only_folder_stops_start_up(self):
        s = self.start(UnprivilegedSession())
        box = s.wait_for_window(r"^Application Error$")
        s.screenshot(vs.ARTIFACTS / "log-start-error.png", window=box)
        message = 'Could not open log file "Vornemo-log.txt"'
        self.assertIn(message, s.text_when_shown(box, message))
        self.assertEqual(s.find_windows(r" - Vornemo$"), [])
        s.key("Return", window=box)
        self.assertEqual(s.wait_exit(), 1)
        self.assertFalse((s.workdir / LOG).exists())

    def test_link_in_the_logs_place_stops_start_up(self):
        s = LinkedLogSession()
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        self.assertGreater(len(s.original), 2 * 1024 * 1024)
        box = s.wait_for_window(r"^Application Error$")
        message = 'Could not open log file "Vornemo-log.txt"'
        self.assertIn(message, s.text_when_shown(box, message))
        self.assertEqual(s.find_windows(r" - Vornemo$"), [])
        s.key("Return", window=box)
        self.assertEqual(s.wait_exit(), 1)
        self.assertEqual(s.target.read_bytes(), s.original)
        self.assertTrue((s.workdir / LOG).is_symlink())
        self.assertEqual(sorted(p.name for p in s.workdir.iterdir()), [LOG])

    def test_read_logfile_shows_the_live_log(self):
        # The desktop's opener is replaced by one that notes what it was asked.
        bin_dir = tempfile.TemporaryDirectory(prefix="vornemo-bin-")
        self.addCleanup(bin_dir.cleanup)
        asked = pathlib.Path(bin_dir.name) / "asked"
        opener = pathlib.Path(bin_dir.name) / "xdg-open"
        opener.write_text('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % asked)
        opener.chmod(opener.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        path = bin_dir.name + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        s = self.start(VornemoSession(env={"PATH": path}))
        # File menu, the fourth item from the bottom (Exit, Print Preview,
        # Print, Read Logfile): items added further up do not move it.
        s.key("alt+f")
        s.x("xdotool", "key", "Up", "Up", "Up", "Up", "Return")
        vs._wait_until("the viewer to be asked",
                       lambda: asked.exists() and asked.read_text().endswith("\n"))
        self.assertEqual(asked.read_text().splitlines(), [(s.workdir / LOG).as_uri()])
        self.assertIn(s.main_window, s.find_windows(r" - Vornemo$"))
        s.key("alt+x")
        self.assertEqual(s.wait_exit(), 0)

    def test_read_logfile_without_a_viewer_names_the_log(self):
        # No opener on the PATH at all, and an opener that, like xdg-open on a
        # system without a program for text files, gives up with status 3.
        rows = [("no opener", None), ("no program for text files",
                                      "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                                      "exit 3\n")]
        for name, opener in rows:
            with self.subTest(name):
                bin_dir = tempfile.TemporaryDirectory(prefix="vornemo-bin-")
                self.addCleanup(bin_dir.cleanup)
                path = bin_dir.name
                if opener is not None:
                    program = pathlib.Path(bin_dir.name) / "xdg-open"
                    program.write_text("#!/bin/sh\n" + opener)
                    program.chmod(program.stat().st_mode | stat.S_IXUSR)
                    path += ":/usr/bin:/bin"
                s = VornemoSession(env={"PATH": path})
                try:
                    s.start()
                    s.key("alt+f")
                    s.x("xdotool", "key", "Up", "Up", "Up", "Up", "Return")
                    told = "No program to show text files was found. The log file is %s" % (
                        s.workdir / LOG)
                    box = s.prompt_when(lambda p: p["text"] == told)
                    self.assertEqual(box["title"], vs.APP_TITLE)
                    window = s.wait_for_window("^%s$" % re.escape(vs.APP_TITLE))
                    shown = " ".join(s.text_when_shown(window, "No program to show").split())
                    self.assertIn("No program to show text files was found.", shown)
                    if opener is None:
                        s.screenshot(vs.ARTIFACTS / "log_no_viewer.png", window=window)
                    s.key("Return", window=window)
                    s.wait_for_no_window("^%s$" % re.escape(vs.APP_TITLE))
                    s.key("alt+x")
                    self.assertEqual(s.wait_exit(), 0)
                finally:
                    s.stop()


if __name__ == "__main__":
    unittest.main()
