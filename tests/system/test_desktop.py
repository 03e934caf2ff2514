"""System tests of the program on the desktops users start it on: the
locale's dictionary, a start from the document's own folder, a compositor
that gives the new window no focus (headless Weston, Wayland), and the hint
panel's tool tip. What is checked is what a user sees, read through the
accessibility bus (the dictionary box, the PDF file box, the caption) or
from the screen."""

import os
import pathlib
import re
import shutil
import subprocess
import time
import unittest

import vornemo_session as vs
from vornemo_session import VornemoSession

LETTER = "letter.txt"
LETTER_TEXT = "Dear friend,\nthe letter.\n"


def nodes_when(s, accept):
    """The program's accessible objects once accept() takes them."""
    return vs._wait_until("the accessibility bus to show it",
                          lambda: (lambda nodes: nodes if accept(nodes) else None)(
                              s.accessible_nodes()))


def combo_names(nodes):
    return [n["name"] for n in nodes if n["role"] == "combo box"]


class WaylandSession(VornemoSession):
    """The program on a headless Weston instead of Xvfb. Weston's headless
    backend has no keyboard, so no window ever gets the focus: a window that
    waits for its activation waits for ever. The caption is read through
    the accessibility bus, as a screen reader reads it."""

    def _start_window_manager(self):
        # Weston stands where the window manager would; the X server stays
        # for the accessibility bus, which looks for a display, and for the
        # screenshots' tools. The program is not told of it.
        self.socket = "wayland-vornemo"
        env = dict(os.environ, **self.private_env())
        self.wm = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + self.socket,
             "--width=%d" % vs.SCREEN_WIDTH, "--height=%d" % vs.SCREEN_HEIGHT, "--idle-time=0"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        vs._wait_until("Weston's socket",
                       lambda: (self.runtime_dir / self.socket).exists() or self.wm.poll())
        if self.wm.poll() is not None:
            raise vs.SessionError("weston ended with %s" % self.wm.returncode)

    def _start_program(self):
        # On X the accessibility bus names itself on the root window; on
        # Wayland Qt finds it only as a running service of the session bus.
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus_address)
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env, check=True,
                       capture_output=True, timeout=vs.WAIT)
        super()._start_program()

    def program_env(self):
        env = super().program_env()
        del env["DISPLAY"]
        env.update(QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY=self.socket,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        return env


class Desktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    def start(self, session, **kwargs):
        self.addCleanup(session.stop)
        session.start(**kwargs)
        return session

    def test_dictionary_box_follows_the_locale(self):
        # LC_ALL="" leaves the locale to LANG, as on a system where only
        # LANG is set.
        rows = [
            ("LC_ALL=C", {"LC_ALL": "C"}, "English (United States)"),
            ("LC_ALL=C.UTF-8", {}, "English (United States)"),
            ("LANG=C", {"LC_ALL": "", "LANG": "C"}, "English (United States)"),
            ("LANG=POSIX", {"LC_ALL": "", "LANG": "POSIX"}, "English (United States)"),
            ("German", {"LC_ALL": "", "LANG": "de_AT.UTF-8"}, "German (Germany)"),
            ("Dutch of Belgium", {"LC_ALL": "", "LANG": "nl_BE.UTF-8"}, "Dutch (Belgium)"),
        ]
        for name, env, shown in rows:
            with self.subTest(name):
                s = VornemoSession(env=env, accessible=True,
                                   settings=vs.regedit4(("ToolBar", ['@="1"'])))
                try:
                    s.start()
                    nodes = nodes_when(s, combo_names)
                    self.assertEqual(combo_names(nodes), [shown])
                    if name == "LANG=C":
                        s.screenshot(vs.ARTIFACTS / "desktop_dictionary_c.png",
                                     window=s.main_window)
                finally:
                    s.stop()

    def test_qt_texts_follow_the_locale_and_the_programs_own_stay(self):
        # The save-changes question: its Yes and No are the program's own,
        # its Cancel is Qt's standard button.
        for name, env, cancel in (("C", {}, "Cancel"),
                                  ("German", {"LC_ALL": "", "LANG": "de_DE.UTF-8"}, "Abbrechen")):
            with self.subTest(name):
                s = VornemoSession(env=env, accessible=True)
                try:
                    s.start()
                    s.key("x", window=s.main_window)
                    s.editor_when(lambda state: state["text"] == "x")
                    s.key("ctrl+n", window=s.main_window)
                    buttons = lambda nodes: sorted(n["name"] for n in nodes
                                                   if n["role"] == "push button")
                    nodes = nodes_when(s, lambda nodes: cancel in buttons(nodes))
                    self.assertIn("Yes", buttons(nodes))
                    self.assertIn("No", buttons(nodes))
                    self.assertIn(cancel, buttons(nodes))
                finally:
                    s.stop()

    def test_start_from_the_documents_folder_proposes_its_pdf(self):
        s = self.start(VornemoSession(args=[LETTER], files={LETTER: LETTER_TEXT},
                                      accessible=True), wait_for_main=False)
        s.main_window = s.wait_for_window("^%s$" % re.escape(LETTER))
        s.wait_for_editor()
        s.key("ctrl+p")
        setup = s.wait_for_window(r"^Page Setup$")
        want = str(s.workdir / "letter.pdf")
        nodes = nodes_when(s, lambda nodes: any(n["text"] == want for n in nodes))
        self.assertNotIn(str(s.home / "Untitled.pdf"), [n["text"] for n in nodes])
        s.screenshot(vs.ARTIFACTS / "desktop_pdf_name.png", window=setup)
        s.key("Escape", window=setup)
        s.wait_for_no_window(r"^Page Setup$")
        self.assertFalse((s.workdir / "letter.pdf").exists())

    @unittest.skipUnless(shutil.which("weston") and
                         pathlib.Path("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/"
                                      "libqwayland-generic.so").exists(),
                         "weston or qt6-wayland is missing (run scripts/install-deps)")
    def test_window_without_focus_loads_its_file(self):
        s = self.start(WaylandSession(args=[LETTER], files={LETTER: LETTER_TEXT},
                                      accessible=True), wait_for_main=False)

        def frames():
            if s.proc.poll() is not None:
                raise vs.SessionError("the program ended:\n" + s.program_output())
            # Windows not yet shown (the information window) have no name.
            return [n["name"] for n in s.accessible_nodes() if n["role"] == "frame" and n["name"]]
        # The window comes up without the focus; settled: the caption must
        # name the file and stay so, with its text in the Editor.
        shown = vs.settled(frames, lambda names: LETTER in names, same=True)
        self.assertEqual(shown, [LETTER])
        state = s.editor_when(lambda state: state["text"].startswith("Dear friend"))
        self.assertEqual(state["text"].replace("\r\n", "\n"), LETTER_TEXT)
        self.assertFalse(state["focused"])
        # The stored display options and the date are there without a click:
        # the status bar's date panel, and the stored font (a fixed-pitch
        # stand-in by default, where "i" is as wide as "D", give or take the
        # rounding of a fractional advance; the design font's "i" is a third).
        labels = s.labels_when(lambda labels: any(re.search(r"\d\d\.\d\d\.\d{4}", t)
                                                  for t in labels))
        self.assertTrue(any(re.search(r"\d\d\.\d\d\.\d{4}", t) for t in labels), labels)
        widths = vs.settled(lambda: [(s.character_extents(i) or (0, 0, 0, 0))[2]
                                     for i in (0, LETTER_TEXT.index("i"))],
                            lambda w: w[0] > 0 and abs(w[0] - w[1]) <= 1)
        self.assertLessEqual(abs(widths[0] - widths[1]), 1, widths)
        self.assertFalse(s.editor()["focused"])

    def test_hint_panel_tool_tip_holds_the_whole_text(self):
        # The journal cannot be written: the warning goes to the hint panel,
        # the folder to its tool tip, which the mouse can read from the Editor.
        class Unprotected(VornemoSession):
            def _start_program(self):
                folder = self.home / ".local" / "state"
                folder.mkdir(parents=True)
                (folder / "vornemo").write_text("a file where the folder should be")
                super()._start_program()
        s = self.start(Unprotected())
        left, top, width, height = s.geometry()
        s.click(left + width // 2, top + height // 2)
        s.type("typed", delay=20)
        told = "Unsaved text not protected"
        self.assertIn(told, vs.settled(s.hint_panel_text, lambda text: told in text, same=True))
        before = set(s.x("xdotool", "search", "--onlyvisible", "--pid", str(s.proc.pid)).split())
        s.mouse_move(left + width - 120, top + height - 9)

        def tip():
            now = set(s.x("xdotool", "search", "--onlyvisible", "--pid", str(s.proc.pid),
                          check=False).split())
            return sorted(now - before)
        window = int(vs._wait_until("the panel's tool tip", tip)[0])
        text = " ".join(s.text_when_shown(window, "cannot be written").split())
        # OCR may misread a letter of the long temporary folder's name.
        self.assertIn("Unsaved changes are not protected: /", text)
        self.assertIn("/.local/state/vornemo cannot be written", text)
        s.screenshot(vs.ARTIFACTS / "desktop_hint_tooltip.png")
        # The hint stays while the mouse is over its panel.
        self.assertIn(told, s.hint_panel_text())


if __name__ == "__main__":
    unittest.main()
