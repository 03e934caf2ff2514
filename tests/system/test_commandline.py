"""System tests of the command line as shells and file managers pass it:
the options that answer without a window, "--", file:// URLs and several
files, against the real program."""

import os
import re
import signal
import subprocess
import tempfile
import unittest
import urllib.parse

import vornemo_session as vs
from vornemo_session import VornemoSession


class AnswersWithoutWindow(unittest.TestCase):
    """--help and --version print and exit, with no display at all."""

    def run_program(self, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        return subprocess.run([str(vs.BINARY), *args], env=env, capture_output=True, text=True,
                              timeout=vs.WAIT, cwd=self.folder)

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="vornemo-cmdline-")
        self.addCleanup(self.tmp.cleanup)
        self.folder = self.tmp.name

    def test_options(self):
        for args, expected in ((["--help"], r"^Usage: vornemo \[OPTION\]\.\.\. \[FILE\]\.\.\.\n"),
                               (["a.txt", "--help"], r"^Usage: vornemo "),
                               (["--version"], r"^%s\n$" % re.escape(vs.APP_TITLE))):
            with self.subTest(args=args):
                result = self.run_program(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout, expected)
                # No run was started: the log of runs was not even created.
                self.assertEqual(os.listdir(self.folder), [])


class OpensWhatItIsGiven(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    def session(self, args, files):
        s = VornemoSession(args=args, files=files)
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        return s

    def text_of(self, s, window, expected):
        """The Editor's text as Select All, Copy hands it to the clipboard,
        once the clipboard serves it (or as last read when the time is up):
        the previous window may still own the clipboard for a moment."""
        s.key("ctrl+a", "ctrl+c", window=window)
        return s.clipboard_when(lambda text: text == expected)

    def test_a_file_named_like_an_option_opens_after_the_double_dash(self):
        s = self.session(["--", "--help"], {"--help": "not an option\n"})
        window = s.wait_for_window(r"^--help$")
        self.assertEqual(self.text_of(s, window, "not an option\n"), "not an option\n")

    def test_file_urls_as_file_managers_write_them(self):
        # Bytes that are not UTF-8 (windows-1252 e acute), a space and a percent sign.
        name = b"caf\xe9 50%.txt"
        for host in ("", "localhost"):
            with self.subTest(host=host):
                s = UrlSession(name, host)
                self.addCleanup(s.stop)
                s.start(wait_for_main=False)
                window = s.wait_for_window(r"^/.*caf")
                self.assertEqual(self.text_of(s, window, "from a file manager\n"), "from a file manager\n")

    def test_each_further_file_opens_in_a_window_of_its_own(self):
        files = {"one.txt": "first\n", "two.txt": "second\n", "three.txt": "third\n"}
        s = self.session(["one.txt", "two.txt", "three.txt"], files)
        windows = {name: s.wait_for_window("^%s$" % re.escape(name))
                   for name in ("one.txt", "two.txt", "three.txt")}
        pids = {name: int(s.x("xdotool", "getwindowpid", str(w))) for name, w in windows.items()}
        self.assertEqual(len(set(pids.values())), 3, pids)
        for name, window in windows.items():
            if pids[name] != s.proc.pid:
                self.addCleanup(stop_process, pids[name])
        self.assertEqual(pids["one.txt"], s.proc.pid)
        for name, window in windows.items():
            with self.subTest(name=name):
                self.assertEqual(self.text_of(s, window, files[name]), files[name])


def stop_process(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass


class UrlSession(VornemoSession):
    """Starts the program on a file:// URL of a file whose name is raw bytes,
    made in the work folder just before the program starts."""

    def __init__(self, name, host):
        super().__init__()
        self.raw_name = name
        self.host = host

    def _start_program(self):
        path = os.fsencode(str(self.workdir)) + b"/" + self.raw_name
        with open(path, "wb") as f:
            f.write(b"from a file manager\n")
        self.args = ["file://%s%s" % (self.host, urllib.parse.quote_from_bytes(path))]
        super()._start_program()


if __name__ == "__main__":
    unittest.main()
