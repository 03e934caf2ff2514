"""Paths that are not what they were or what they seem, on the real program:
the document's folder removed before Ctrl+S, a folder nested deeper than
the system takes a path in one call, a file the kernel makes up (/proc).
Each checks what the user sees (the boxes, the text, the close query) and
what lands on disk."""

import os
import re
import shutil
import sys
import unittest

import vornemo_session as vs
from test_reload import ReloadCase
from test_userfiles import PreparedSession

SAVE_AS = r"^Save As$"
SAVE_QUESTION = "The Text has Changed - Save Yes or No?"
STATE = ".local/state/vornemo"

# Enters a folder one name at a time (no single call takes the whole deep
# path) and runs the program there.
LAUNCH = ("import os, sys\n"
          "for name in sys.argv[1].split('/'):\n"
          "    os.chdir(name)\n"
          "os.execv(sys.argv[2], sys.argv[2:])\n")
DEEP_NAME = "d" * 200
DEEP_LEVELS = 25  # some 5000 bytes below the working folder, past PATH_MAX


def deep_folder(workdir):
    """A descriptor of the deepest folder, made a level at a time."""
    fd = os.open(workdir, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(DEEP_LEVELS):
        try:
            os.mkdir(DEEP_NAME, dir_fd=fd)
        except FileExistsError:
            pass
        inner = os.open(DEEP_NAME, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
    return fd


def read_deep(workdir, name):
    folder = deep_folder(workdir)
    try:
        fd = os.open(name, os.O_RDONLY, dir_fd=folder)
        with os.fdopen(fd, "rb") as file:
            return file.read()
    finally:
        os.close(folder)


def write_deep(workdir, name, data):
    folder = deep_folder(workdir)
    try:
        fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=folder)
        with os.fdopen(fd, "wb") as out:
            out.write(data)
    finally:
        os.close(folder)


class PathCase(ReloadCase):
    session_class = PreparedSession

    def close_offers_the_text(self, s):
        """The text is still changed: closing asks to save it (No ends)."""
        seen = len(s.prompts())
        s.key("alt+x")
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual((box["title"], box["text"]), ("Confirm", SAVE_QUESTION))
        s.key("alt+n", window=s.wait_for_window(r"^Confirm$"))
        self.assertEqual(s.wait_exit(), 0)

    def typed_into(self, s, text, typed):
        s.key("ctrl+End")
        s.x("xdotool", "type", "--clearmodifiers", typed)
        self.assertEqual(s.editor_text_when(text + typed), text + typed)


class RemovedFolder(PathCase):
    def test_save_into_a_removed_folder_names_the_real_path(self):
        """Started in a folder of its own on the full path of w/f.txt, w
        removed, Ctrl+S and Return: the save goes to the file's own path,
        fails with the system's reason, and the text stays, changed.
        Nothing is written where that path without its first slash leads
        from the current folder."""
        def prepare(s):
            s.args = ["-c", LAUNCH, "sub", str(vs.BINARY), str(s.workdir / "w" / "f.txt")]
            s.decoy = s.workdir / "sub" / str(s.workdir / "w").lstrip("/")
            s.decoy.mkdir(parents=True)
        s = self.session(wait_for_main=False, binary=sys.executable, folders=["w", "sub"],
                         files={"w/f.txt": "old\n"}, prepare=prepare, accessible=True)
        folder = s.workdir / "w"
        path = folder / "f.txt"
        s.main_window = s.wait_for_window("^%s$" % re.escape(str(path)))
        s.wait_for_editor()
        self.typed_into(s, "old\n", "typed")
        shutil.rmtree(folder)
        # Back from another window, the program tells that the file is gone.
        self.away_and_back(s)
        self.answer(s, 0, 'File "%s" is no longer on disk - save the text to keep it.' % path,
                    "Return")
        seen = len(s.prompts())
        s.key("ctrl+s")
        dialog = s.wait_for_window(SAVE_AS)
        s.screenshot(vs.ARTIFACTS / "save-into-removed-folder.png")
        s.key("Return", window=dialog)
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual((box["title"], box["text"]),
                         (vs.APP_TITLE, "Cannot create file %s: No such file or directory." % path))
        s.key("Return", window=s.wait_for_window("^%s$" % re.escape(vs.APP_TITLE)))
        s.wait_for_no_window(SAVE_AS)
        self.assertEqual(os.listdir(s.decoy), [])
        self.assertFalse(folder.exists())
        self.assertEqual(s.title(), str(path))
        self.assertEqual(s.editor_text_when("old\ntyped"), "old\ntyped")
        self.close_offers_the_text(s)


class DeepFolder(PathCase):
    def test_file_in_a_folder_past_path_max_opens_and_follows_the_disk(self):
        """Started inside a folder some 5000 bytes deep on deep.txt: the file
        is read, is not taken for removed, a change to it on disk is noticed
        as a change and reloaded, and Save As writes it there."""
        relative = "/".join([DEEP_NAME] * DEEP_LEVELS)
        # Where a save that lost the folder would land.
        stray = "/deep.txt"
        if not os.path.exists(stray):
            self.addCleanup(lambda: os.path.exists(stray) and os.unlink(stray))
        s = self.session(wait_for_main=False, binary=sys.executable,
                         args=["-c", LAUNCH, relative, str(vs.BINARY), "deep.txt"],
                         prepare=lambda s: write_deep(s.workdir, "deep.txt", b"Dear Sir,\n"),
                         accessible=True)
        s.main_window = s.wait_for_window(r"^deep\.txt$")
        s.wait_for_editor()
        self.assertEqual(s.editor_text_when("Dear Sir,\n"), "Dear Sir,\n")
        write_deep(s.workdir, "deep.txt", b"Dear Madam,\n")
        self.away_and_back(s)
        # The first box of the run is about the change.
        self.answer(s, 0, 'File "deep.txt" has changed on disk - Reload it?', "alt+y")
        self.assertEqual(s.editor_text_when("Dear Madam,\n"), "Dear Madam,\n")
        # Ctrl+S, Return and Yes save over the file by its whole path, and
        # nothing is written elsewhere (Qt's dialog, unable to stand in the
        # folder, stands in /).
        self.typed_into(s, "Dear Madam,\n", "typed")
        seen = len(s.prompts())
        s.save_over()
        s.wait_for_no_window(SAVE_AS)
        self.assertEqual(vs.settled(lambda: read_deep(s.workdir, "deep.txt"),
                                    lambda b: b == b"Dear Madam,\ntyped"), b"Dear Madam,\ntyped")
        whole = "%s/%s/deep.txt" % (s.workdir, relative)
        self.assertEqual(vs.settled(s.title, lambda title: title == whole), whole)
        self.assertFalse(os.path.exists(stray))
        self.assertEqual(os.listdir(s.workdir), [DEEP_NAME])
        folder = deep_folder(s.workdir)
        try:
            self.assertEqual(sorted(os.listdir(folder)), ["Vornemo-log.txt", "deep.txt"])
        finally:
            os.close(folder)
        self.assertEqual(s.prompts()[seen:], [])
        # Saved: closing asks nothing.
        s.key("alt+x")
        self.assertEqual(s.wait_exit(), 0)


class KernelFile(PathCase):
    def test_save_over_a_proc_file_is_refused_and_leaves_no_copy(self):
        """Started on cpu.txt, a link to /proc/cpuinfo (the Save dialog
        would stand in /proc, whose thousands of entries it reads for long),
        typed into, Ctrl+S, Return and Yes: a box says that the text cannot
        be saved there and why; nothing is left in the state folder but the
        journal, and the text stays, changed."""
        s = self.session(wait_for_main=False, args=["cpu.txt"], accessible=True,
                         prepare=lambda s: os.symlink("/proc/cpuinfo", s.workdir / "cpu.txt"))
        s.main_window = s.wait_for_window(r"^cpu\.txt$")
        s.wait_for_editor()
        s.key("ctrl+End")
        s.x("xdotool", "type", "--clearmodifiers", "typed")
        text = s.editor_when(lambda state: state["text"].endswith("typed"))["text"]
        self.assertTrue(text.startswith("processor"), text[:40])
        seen = len(s.prompts())
        # It is a regular file by its mode: the dialog asks first.
        s.save_over()
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual(box["text"], '"%s" is made up by the system (a proc file), not kept on '
                         'a disk - the text cannot be saved there.' % (s.workdir / "cpu.txt"))
        s.screenshot(vs.ARTIFACTS / "save-over-proc-file.png")
        s.key("Return", window=s.wait_for_window("^%s$" % re.escape(box["title"])))
        s.wait_for_no_window(SAVE_AS)
        left = os.listdir(s.home / STATE)
        self.assertTrue(left and all(n.startswith("edits-") for n in left), left)
        self.assertEqual(s.title(), "cpu.txt")
        self.assertEqual(os.readlink(s.workdir / "cpu.txt"), "/proc/cpuinfo")
        self.assertEqual(s.editor_text_when(text), text)
        self.close_offers_the_text(s)


if __name__ == "__main__":
    unittest.main()
