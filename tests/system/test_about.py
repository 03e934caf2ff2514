"""System tests of the About box and the information window on the real
program: keys in the About box, and when leaving them activates the main
window (the caret jumps to the start of the text when it does)."""

import unittest

import vornemo_session as vs
from test_shell import SessionCase

ABOUT = r"^About$"
INFO = r"^General Information$"


class AboutBox(SessionCase):
    def open_about(self, s):
        s.key("alt+h")
        s.key("Up", "Return")  # About is the last item of the Help menu
        return s.wait_for_window(ABOUT)

    def typed_text(self, s):
        """Types a marker in the Editor and reads the whole text back through
        the clipboard: the marker's place tells where the caret was."""
        s.key("X")
        s.key("ctrl+a", "ctrl+c")
        return s.clipboard_when(lambda text: "X" in text)

    def test_enter_presses_ok(self):
        s = self.session()
        s.key("a", "b", "c")
        about = self.open_about(s)
        s.key("Escape", window=about)
        s.key("Return", window=about)
        s.wait_for_no_window(ABOUT)
        # Closing the modal box does not activate the main window: the caret
        # is still after "abc".
        self.assertEqual(self.typed_text(s), "abcX")

    def test_returning_from_the_information_window_activates_the_main_window(self):
        s = self.session()
        s.key("a", "b", "c")
        about = self.open_about(s)
        # Escape leaves the box open: the keys after it still reach the box
        # and press "General information".
        s.key("Escape", "Tab", "Return", window=about)
        info = s.wait_for_window(INFO)
        s.screenshot(vs.ARTIFACTS / "about_and_info.png")
        s.key("shift+Tab", "Return", window=about)  # back to OK of the About box
        s.wait_for_no_window(ABOUT)
        s.focus(info)
        s.focus(s.main_window)
        # The activation moved the caret to the start of the text.
        self.assertEqual(self.typed_text(s), "Xabc")

    def test_links_are_reached_and_followed_with_the_keyboard(self):
        # The desktop's handlers are scripts that write down what they were given.
        class Handled(vs.VornemoSession):
            def program_env(self):
                env = super().program_env()
                bin_dir = self.home / "bin"
                bin_dir.mkdir(exist_ok=True)
                # Qt hands mailto: to xdg-email, anything else to xdg-open.
                for name in ("xdg-open", "xdg-email"):
                    opener = bin_dir / name
                    opener.write_text('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n'
                                      % (self.home / "opened.txt"))
                    opener.chmod(0o755)
                env["PATH"] = "%s:%s" % (bin_dir, env["PATH"])
                return env
        s = Handled(accessible=True)
        self.addCleanup(s.stop)
        s.start()
        about = self.open_about(s)
        # After OK and General information come the two links, in order.
        s.key("Tab", "Tab", window=about)
        first = s.focus_when(lambda state: state.get("role") == "label")
        self.assertEqual(first.get("name"), "Email Vornemo")
        s.key("Return", window=about)
        opened = s.home / "opened.txt"
        vs._wait_until("the link to be followed", opened.exists)
        self.assertRegex(opened.read_text(), r"^mailto:")
        s.key("Tab", window=about)
        second = s.focus_when(lambda state: state.get("name") == "About the Project")
        self.assertEqual(second.get("role"), "label")
        # Following a link leaves the box open.
        self.assertTrue(s.find_windows(ABOUT))


if __name__ == "__main__":
    unittest.main()
