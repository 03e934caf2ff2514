"""A shell may export HOME and the XDG folders (XDG_STATE_HOME is common).
With all of them pointing at a sentinel folder that holds what a user's
folders hold, the test programs that start the main window and a system-test
session of the real program must run as usual and leave the sentinel
exactly as it was: no file added, changed or taken away.

Environment:
  VORNEMO_UNIT_TESTS  the unit test programs to run, separated by ':'
  VORNEMO_BINARY      the program (see tests/system/vornemo_session.py)
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "system"))
import vornemo_session as vs  # noqa: E402

FOLDERS = {"HOME": "home", "XDG_CONFIG_HOME": "config", "XDG_STATE_HOME": "state",
           "XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache", "XDG_RUNTIME_DIR": "runtime"}


def contents(root):
    """Every entry below root: a file's bytes, or what kind of entry it is."""
    out = {}
    for path in sorted(root.rglob("*")):
        if path.is_symlink() or not (path.is_file() or path.is_dir()):
            out[str(path.relative_to(root))] = "other"
        else:
            out[str(path.relative_to(root))] = path.read_bytes() if path.is_file() else "folder"
    return out


class HostileEnvironment(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="vornemo-sentinel-")
        self.addCleanup(tmp.cleanup)
        self.sentinel = pathlib.Path(tmp.name)
        self.hostile = {}
        for variable, name in FOLDERS.items():
            folder = self.sentinel / name
            folder.mkdir(mode=0o700)
            self.hostile[variable] = str(folder)
        # A user's settings and an earlier run's journal: a test that used
        # them would change or remove them, or write beside them.
        (self.sentinel / "config" / "vornemo").mkdir()
        (self.sentinel / "config" / "vornemo" / "vornemo.reg").write_text(
            vs.regedit4(("Position", ['"Width"="333"'])))
        (self.sentinel / "state" / "vornemo").mkdir(mode=0o700)
        (self.sentinel / "state" / "vornemo" / "edits-user01.journal").write_bytes(
            b"the user's unsaved text")
        self.before = contents(self.sentinel)

    def assertSentinelUntouched(self):
        after = contents(self.sentinel)
        self.assertEqual(sorted(set(after) - set(self.before)), [], "added to the sentinel")
        self.assertEqual(after, self.before)

    def test_unit_test_programs(self):
        programs = [p for p in os.environ.get("VORNEMO_UNIT_TESTS", "").split(":") if p]
        if not programs:
            self.skipTest("VORNEMO_UNIT_TESTS names no program (CTest sets it)")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", **self.hostile)
        work = tempfile.TemporaryDirectory(prefix="vornemo-work-")
        self.addCleanup(work.cleanup)
        for program in programs:
            name = pathlib.Path(program).name
            # A program that used the sentinel's state folder waited on a
            # recovery question no test answers.
            try:
                run = subprocess.run([program], env=env, cwd=work.name, capture_output=True,
                                     timeout=240)
            except subprocess.TimeoutExpired as ended:
                self.fail("%s hung:\n%s" % (name, (ended.stdout or b"")[-4000:].decode(
                    errors="replace")))
            self.assertEqual(run.returncode, 0,
                             "%s:\n%s" % (name, run.stdout[-4000:].decode(errors="replace")))
            self.assertSentinelUntouched()

    def test_system_session(self):
        vs.require_tools()
        saved = dict(os.environ)
        self.addCleanup(lambda: (os.environ.clear(), os.environ.update(saved)))
        os.environ.update(self.hostile)
        s = vs.VornemoSession()
        self.addCleanup(s.stop)
        s.start()
        s.focus()
        s.x("xdotool", "type", "--clearmodifiers", "typed")
        # The journal and, at the end, the settings go to the session's folders.
        vs._wait_until("the journal", lambda: list((s.state_home / "vornemo").glob("*.journal")))
        s.request_close()
        s.key("alt+n", window=s.wait_for_window("^Confirm$"))
        self.assertEqual(s.wait_exit(), 0)
        self.assertIn('"Width"=', s.settings_text())
        self.assertNotIn('"Width"="333"', s.settings_text())
        s.stop()
        self.assertSentinelUntouched()


if __name__ == "__main__":
    unittest.main()
