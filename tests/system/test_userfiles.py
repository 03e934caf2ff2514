"""System tests of the files, names and settings a Linux user has: names
without an extension or with quotes saved through the real Save dialog,
pipes and devices that must not hang the program, a settings store that
cannot be written."""

import os
import pathlib
import re
import resource
import stat
import subprocess
import tempfile
import unittest

import vornemo_session as vs
from test_shell import SessionCase
from vornemo_session import VornemoSession, regedit4

MAIN = r" - Vornemo$"
BOX = r"^Vornemo 2\.4$"
SAVE_AS = r"^Save As$"


class PreparedSession(VornemoSession):
    """A session whose home and working folder are set up by prepare(self)
    before the program starts (the settings store's folder included)."""

    def __init__(self, prepare=None, **kwargs):
        super().__init__(**kwargs)
        self.prepare = prepare

    def _start_program(self):
        if self.prepare:
            self.prepare(self)
        super()._start_program()


class UserFilesCase(SessionCase):
    session_class = PreparedSession

    def session_with_file(self, name, **kwargs):
        """A session started on a file; its caption is the file's name once
        loaded (which may be before the untitled caption was ever seen)."""
        s = self.session(wait_for_main=False, args=[name], **kwargs)
        s.main_window = s.wait_for_window("^%s$" % re.escape(name))
        return s

    def expect_box(self, s, text):
        """Waits for the program's message box, checks its text, dismisses it."""
        box = s.wait_for_window(BOX)
        shown = s.text_when_shown(box, text)
        self.assertIn(text, shown)
        s.key("Return", window=box)
        s.wait_for_no_window(BOX)

    def second_window(self, s, title_regex, first):
        """A window with the title that is not `first` (Qt's overwrite
        question has the Save dialog's title)."""
        return vs._wait_until("a second window titled %r" % title_regex,
                              lambda: next((w for w in s.find_windows(title_regex) if w != first), None))


class SaveNames(UserFilesCase):
    def test_ctrl_s_enter_saves_over_a_file_named_with_its_folder(self):
        """Started as `vornemo notes/todo.txt`: Enter in the Save dialog
        saves that file, not one of its name in the current folder."""
        s = self.session(wait_for_main=False, args=["notes/todo.txt"], folders=["notes"],
                         files={"notes/todo.txt": "old\n"})
        s.main_window = s.wait_for_window(r"^notes/todo\.txt$")
        s.key("ctrl+End")
        s.x("xdotool", "type", "--clearmodifiers", "typed")
        s.key("ctrl+s")
        dialog = s.wait_for_window(SAVE_AS)
        s.key("Return", window=dialog)
        box = self.second_window(s, SAVE_AS, dialog)
        self.assertIn("already exists", s.text_when_shown(box, "already exists"))
        s.key("alt+y", window=box)
        s.wait_for_no_window(SAVE_AS)
        path = s.workdir / "notes" / "todo.txt"
        self.assertEqual(vs.settled(path.read_bytes, lambda b: b == b"old\ntyped"), b"old\ntyped")
        self.assertFalse((s.workdir / "todo.txt").exists())

    def test_ctrl_s_enter_saves_over_the_opened_file(self):
        cases = [
            # file name, its text
            ("Makefile", "all:\n"),
            ('report "final".txt', "old\n"),
            ("quo\"te's.txt", "old\n"),
        ]
        for name, text in cases:
            with self.subTest(name=name):
                others = {"final.Txt": "other\n", "te's.txt": "other\n"}
                s = self.session_with_file(name, files=dict(others, **{name: text}))
                path = s.workdir / name
                s.key("ctrl+End")
                s.x("xdotool", "type", "--clearmodifiers", "typed")
                s.key("ctrl+s")
                dialog = s.wait_for_window(SAVE_AS)
                s.key("Return", window=dialog)
                # The proposed name is the file itself: the question is about it.
                box = self.second_window(s, SAVE_AS, dialog)
                self.assertIn("already exists", s.text_when_shown(box, "already exists"))
                s.key("alt+y", window=box)
                s.wait_for_no_window(SAVE_AS)
                vs._wait_until("the text saved", lambda: path.read_bytes() == (text + "typed").encode())
                # The dialog's choice is a full path; it names the document
                # (the caption changes once the save has ended, after the bytes
                # are in).
                self.assertEqual(vs.settled(s.title, lambda title: title == str(path)), str(path))
                for other, other_text in others.items():
                    if other != name:
                        self.assertEqual((s.workdir / other).read_text(), other_text)
                # Nothing else was written (the log of runs lives here too).
                self.assertEqual(sorted(os.listdir(s.workdir)),
                                 sorted(set(others) | {name, "Vornemo-log.txt"}))
                s.stop()


class NotRegularFiles(UserFilesCase):
    @staticmethod
    def make_fifo(s):
        os.mkfifo(s.workdir / "pipe")

    def test_fifo_or_device_on_the_command_line(self):
        # /dev/null stands for the devices: one read without end would
        # eat the machine's memory if this ever broke.
        for arg in ("pipe", "/dev/null"):
            with self.subTest(arg=arg):
                s = self.session(wait_for_main=False, args=[arg], prepare=self.make_fifo)
                self.expect_box(s, "is not a regular file")
                s.main_window = s.wait_for_window(MAIN)
                self.assertEqual(s.title(), "Untitled - Vornemo")
                s.key("alt+x")
                self.assertEqual(s.wait_exit(), 0)
                s.stop()

    def test_fifo_as_save_as_target(self):
        s = self.session(prepare=self.make_fifo)
        s.type("unsaved")
        s.key("ctrl+s")
        dialog = s.wait_for_window(SAVE_AS)
        s.key("ctrl+a", window=dialog)
        s.x("xdotool", "type", "--clearmodifiers", "pipe")
        s.key("Return", window=dialog)
        self.expect_box(s, "is not a regular file")
        s.wait_for_no_window(SAVE_AS)
        self.assertTrue(stat.S_ISFIFO(os.stat(s.workdir / "pipe").st_mode))
        self.assertEqual(s.title(), "Untitled - Vornemo")
        # The text is still there and unsaved: closing asks about it.
        s.key("alt+x")
        confirm = s.wait_for_window(r"^Confirm$")
        s.key("alt+n", window=confirm)
        self.assertEqual(s.wait_exit(), 0)


class UnwritableSettings(UserFilesCase):
    def test_close_reports_once_and_ends(self):
        def store_is_a_folder(s):
            s.settings_path.mkdir(parents=True)

        def lock_is_a_folder(s):
            (s.settings_path.parent / "vornemo.reg.lock").mkdir(parents=True)

        for prepare, settings in ((store_is_a_folder, None), (lock_is_a_folder, regedit4())):
            with self.subTest(case=prepare.__name__):
                s = self.session(prepare=prepare, settings=settings)
                s.key("alt+x")
                self.expect_box(s, "Failed to create key Position.")
                self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(s.find_windows(BOX), [])
                s.stop()


class StartUp(UserFilesCase):
    def test_file_named_like_a_qt_option_is_opened(self):
        for name in ("-reverse", "-style=fusion"):
            with self.subTest(name=name):
                s = self.session_with_file(name, files={name: "text of %s\n" % name})
                s.key("alt+x")
                self.assertEqual(s.wait_exit(), 0)
                s.stop()

    def test_open_file_limit_is_raised(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        low = min(hard, 64)

        def lower_limit(s):
            resource.setrlimit(resource.RLIMIT_NOFILE, (low, hard))

        try:
            s = self.session(prepare=lower_limit)
        finally:
            resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
        limits = pathlib.Path("/proc/%d/limits" % s.proc.pid).read_text()
        line = next(l for l in limits.splitlines() if l.startswith("Max open files"))
        fields = line.split()
        expected = "unlimited" if hard == resource.RLIM_INFINITY else str(hard)
        self.assertEqual(fields[3:5], [expected, expected], line)

    def test_without_file_handles_commands_say_so_and_keep_the_text(self):
        s = self.session()
        s.type("unsaved")
        # The running program is left three handles: too few for a file
        # dialog, which would stay black, or a help viewer.
        used = len(os.listdir("/proc/%d/fd" % s.proc.pid))
        limits = pathlib.Path("/proc/%d/limits" % s.proc.pid).read_text()
        soft = next(l for l in limits.splitlines() if l.startswith("Max open files")).split()[3]
        subprocess.run(["prlimit", "--pid", str(s.proc.pid), "--nofile=%d:" % (used + 3)], check=True)
        for keys in (["ctrl+o"], ["ctrl+s"], ["alt+h", "Return"]):
            with self.subTest(keys=keys):
                seen = len(s.prompts())
                s.key(*keys)
                if keys == ["ctrl+o"]:
                    # Open asks about the unsaved text first.
                    s.key("alt+n", window=s.wait_for_window("^Confirm$"))
                    s.wait_for_no_window("^Confirm$")
                box = s.prompt_when(lambda box: "Too many files are open" in box["text"], after=seen)
                window = s.wait_for_window(BOX)
                s.key("Return", window=window)
                s.wait_for_no_window(BOX)
                self.assertEqual(s.find_windows(SAVE_AS) + s.find_windows("^Open$"), [])
        self.assertEqual(s.title(), "Untitled - Vornemo")
        # The limit back as it was (a sanitizer build reads files at exit);
        # the text is still there, unsaved: closing asks about it.
        subprocess.run(["prlimit", "--pid", str(s.proc.pid), "--nofile=%s:" % soft], check=True)
        s.key("alt+x")
        self.assertEqual(s.prompt_when(lambda box: box["title"] == "Confirm")["kind"], "ConfirmBox")
        s.key("alt+n", window=s.wait_for_window("^Confirm$"))
        self.assertEqual(s.wait_exit(), 0)

    def test_help_of_an_install_into_another_prefix_opens_the_manual(self):
        prefix = tempfile.TemporaryDirectory(prefix="vornemo-prefix-")
        self.addCleanup(prefix.cleanup)
        subprocess.run(["cmake", "--install", str(vs.BINARY.parent), "--prefix", prefix.name],
                       check=True, capture_output=True)
        s = self.session(binary=pathlib.Path(prefix.name) / "bin" / "vornemo")
        s.key("alt+h", "Return")  # Help > Contents
        viewer = s.wait_for_window(r"^Vornemo Help")
        pid = int(s.x("xdotool", "getwindowpid", str(viewer)).strip())
        arguments = pathlib.Path("/proc/%d/cmdline" % pid).read_bytes().split(b"\0")
        collection = pathlib.Path(prefix.name) / "share" / "vornemo" / "Vornemo.qhc"
        self.assertIn(bytes(collection), arguments)


class NamesThatAreNotUtf8(UserFilesCase):
    # Bytes that are not UTF-8, as Python names them (surrogate escapes).
    FOLDER = "caf\udce9-folder"
    NAME = "r\udce9sum\udce9.txt"

    def test_started_in_such_a_folder_on_such_a_file_saves_it_in_place(self):
        def folder_and_file(s):
            s.workdir = s.workdir / self.FOLDER
            s.workdir.mkdir()
            (s.workdir / self.NAME).write_bytes(b"old ")

        s = self.session(prepare=folder_and_file, wait_for_main=False, args=[self.NAME])
        shown = "r\ufffdsum\ufffd.txt"
        s.main_window = s.wait_for_window("^%s$" % re.escape(shown))
        # The log of runs is in the folder the program was started in.
        vs._wait_until("the log in the current folder", (s.workdir / "Vornemo-log.txt").exists)
        s.key("ctrl+End")
        s.x("xdotool", "type", "--clearmodifiers", "typed")
        s.key("ctrl+s")
        dialog = s.wait_for_window(SAVE_AS)
        s.key("Return", window=dialog)
        box = self.second_window(s, SAVE_AS, dialog)
        # The question names the file (U+FFFD is read off the screen as some sign).
        self.assertRegex(s.text_when_shown(box, "already exists"), r"r\S?sum\S?\.txt already exists")
        s.key("alt+y", window=box)
        s.wait_for_no_window(SAVE_AS)
        path = s.workdir / self.NAME
        vs._wait_until("the text saved", lambda: path.read_bytes() == b"old typed")
        self.assertEqual(sorted(os.listdir(s.workdir)), sorted([self.NAME, "Vornemo-log.txt"]))
        named = os.fsencode(path).decode("utf-8", "replace")
        self.assertEqual(vs.settled(s.title, lambda title: title == named), named)


if __name__ == "__main__":
    unittest.main()
