"""System tests of File > Recent Files on the real window: files opened and
saved go into the desktop's shared list (recently-used.xbel in a private
XDG_DATA_HOME) beside another program's entry, come back newest first
under their number keys, a file that is gone is disabled, and Clear List
takes out this program's entries only."""

import re
import unittest
import xml.etree.ElementTree as ET

import vornemo_session as vs
from test_shell import SessionCase

LIST = "../home/.local/share/recently-used.xbel"
BOOKMARK = "{http://www.freedesktop.org/standards/desktop-bookmarks}"
OTHER = """<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///srv/report.txt" added="2026-01-01T10:00:00Z"
            modified="2026-01-01T10:00:00Z" visited="2026-01-01T10:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <mime:mime-type type="text/plain"/>
      <bookmark:applications>
        <bookmark:application name="gedit" exec="'gedit %u'"
                              modified="2026-01-01T10:00:00Z" count="1"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
"""


def entries(path):
    """{file URI: [application names]} of the shared list."""
    if not path.exists():
        return {}
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return {}  # caught in the middle of a write: read again
    return {b.get("href"): sorted(a.get("name") for a in b.iter(BOOKMARK + "application"))
            for b in root.iter("bookmark")}


class RecentFiles(SessionCase):
    def save_as(self, s, path):
        s.key("ctrl+s")
        dialog = s.wait_for_window(r"^Save As$")
        s.key("ctrl+a", window=dialog)
        s.x("xdotool", "type", "--delay", "20", str(path))
        s.key("Return", window=dialog)
        s.wait_for_no_window(r"^Save As$")
        # The caption is the name as typed.
        s.wait_for_window(r"^%s$" % re.escape(str(path)))

    def test_opened_and_saved_files_come_back(self):
        s = self.session(args=["a.txt"], files={"a.txt": "alpha\n", LIST: OTHER},
                         folders=["../home/.local/share"], accessible=True,
                         wait_for_main=False)
        s.main_window = s.wait_for_window(r"^a\.txt$")
        s.wait_for_editor()
        work = s.workdir
        xbel = s.home / ".local/share/recently-used.xbel"
        uri = lambda name: (work / name).as_uri()
        vs._wait_until("a.txt in the shared list", lambda: uri("a.txt") in entries(xbel))
        self.save_as(s, work / "b.txt")
        self.save_as(s, work / "c.txt")
        expected = {"file:///srv/report.txt": ["gedit"], uri("a.txt"): ["vornemo"],
                    uri("b.txt"): ["vornemo"], uri("c.txt"): ["vornemo"]}
        vs._wait_until("the three files", lambda: entries(xbel) == expected)
        self.assertEqual(entries(xbel), expected)

        # Newest first: c, b, a, then gedit's report. b.txt is gone: its
        # item is disabled, so its key does nothing and the menu stays
        # open for 3, a.txt.
        (work / "b.txt").unlink()
        s.key("alt+f", "f")
        s.screenshot(vs.ARTIFACTS / "recent_files_menu.png")
        s.key("2", "3")
        s.wait_for_window(r"^%s$" % re.escape(str(work / "a.txt")))
        self.assertEqual(s.editor_text_when("alpha\n"), "alpha\n")
        self.assertEqual([p for p in s.prompts() if p["kind"] in ("MessageBox", "ErrorBox")], [])

        # Clear List, the last item: gedit's entry stays, ours go.
        s.key("alt+f", "f", "Up", "Return")
        vs._wait_until("only gedit's entry", lambda: entries(xbel) == {
            "file:///srv/report.txt": ["gedit"]})
        self.assertEqual(entries(xbel), {"file:///srv/report.txt": ["gedit"]})


if __name__ == "__main__":
    unittest.main()
