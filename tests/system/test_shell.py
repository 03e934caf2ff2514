"""System tests of start-up, first display, the close query and the settings
file, run against the real program on a private X server."""

import re
import unittest

import vornemo_session as vs
from vornemo_session import VornemoSession, regedit4

MAIN = r" - Vornemo$"
BOX = r"^Vornemo 2\.4$"


def centred(width, height):
    return (max(0, (vs.SCREEN_WIDTH - width) // 2), max(0, (vs.SCREEN_HEIGHT - height) // 2),
            width, height)


def parse_reg(text):
    """{key path: [(name, data), ...]} in file order; other lines are skipped."""
    keys, current = {}, None
    for line in text.splitlines():
        header = re.fullmatch(r"\[(.*)\]", line)
        if header:
            current = keys.setdefault(header.group(1), [])
        elif current is not None:
            value = re.fullmatch(r'("(?:[^"\\]|\\.)*"|@)=(.*)', line)
            if value:
                current.append((value.group(1).strip('"'), value.group(2)))
    return keys


POSITION = "HKEY_CURRENT_USER\\vornemo\\Position"


class SessionCase(unittest.TestCase):
    # The kind of session the tests of a case start.
    session_class = VornemoSession

    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    def session(self, wait_for_main=True, **kwargs):
        s = self.session_class(**kwargs)
        self.addCleanup(s.stop)
        s.start(wait_for_main=wait_for_main)
        return s

    def save_over_the_file(self, s):
        """Ctrl+S, Return on the proposed name (the document's own file) and
        Yes to the overwrite question; returns once the dialog is gone."""
        s.save_over()
        s.wait_for_no_window(r"^Save As$")

    def close_with_alt_x(self, s):
        s.key("alt+x")
        self.assertEqual(s.wait_exit(), 0)

    def expect_box(self, s, text, artifact=None):
        """Waits for the program's message box, checks its text, dismisses it."""
        box = s.wait_for_window(BOX)
        self.assertEqual(s.title(box), vs.APP_TITLE)
        shown = s.text_when_shown(box, text)
        if artifact:
            s.screenshot(vs.ARTIFACTS / artifact, window=box)
        self.assertIn(text, shown)
        s.key("Return", window=box)
        s.wait_for_no_window(BOX)


class FirstDisplay(SessionCase):
    def test_first_start_without_settings(self):
        s = self.session()
        self.assertEqual(s.title(), "Untitled - Vornemo")
        self.assertEqual(s.placement(), centred(600, 400))
        # A frame round the window: the window manager really manages it.
        self.assertNotEqual(s.frame_extents(), (0, 0, 0, 0))
        # Opening the store made the root key, nothing else.
        keys = parse_reg(s.settings_text())
        self.assertEqual(list(keys), ["HKEY_CURRENT_USER\\vornemo"])
        self.assertTrue(s.settings_text().startswith("REGEDIT4\n"))
        self.assertNotIn(POSITION, keys)

    def test_smoke_without_window_manager(self):
        # Nothing between the program and the X server: the window is exactly
        # where the program put it, takes typing and closes with Alt+X.
        s = self.session(window_manager=False)
        self.assertEqual(s.frame_extents(), (0, 0, 0, 0))
        self.assertEqual(s.geometry(), centred(600, 400))
        s.key("h", "i", "ctrl+a", "ctrl+c")
        self.assertEqual(s.clipboard_when(lambda text: text == "hi"), "hi")
        s.key("Delete", "alt+x")
        self.assertEqual(s.wait_exit(), 0)

    def test_stored_size_is_used_and_window_centred(self):
        cases = [
            # stored values, expected size
            (['"Width"="800"', '"Height"="500"', '"Top"="10"', '"Left"="10"'], (800, 500)),
            (['"Left"="-50"', '"Top"="900"', '"Width"="1000"'], (1000, 400)),
            (['"Width"=" +700"', '"Height"="300x"'], (700, 400)),
            # Larger than the screen: shrunk to fit it, frame and all (more
            # in test_look).
            (['"Width"="1400"', '"Height"="1100"'], None),
        ]
        for values, size in cases:
            with self.subTest(values=values):
                s = self.session(settings=regedit4(("Position", values)))
                if size is None:
                    left, right, top, bottom = vs._wait_until("the frame", lambda: any(
                        s.frame_extents()) and s.frame_extents())
                    _, _, width, height = vs.settled(s.placement, lambda p: True, same=True)
                    size = (vs.SCREEN_WIDTH - left - right, vs.SCREEN_HEIGHT - top - bottom)
                    # The frame fills the screen.
                    self.assertEqual(s.placement(), (0, 0) + size)
                    continue
                self.assertEqual(s.placement(), centred(*size))


class CloseQuery(SessionCase):
    def test_close_writes_position_in_order_and_exits(self):
        # Alt+X runs the Exit command; a close request is what a window
        # manager's close box sends. Both end in the same close query.
        for how in ("alt+x", "close request"):
            with self.subTest(how=how):
                s = self.session(settings=regedit4(
                    ("Position", ['"Width"="820"', '"Height"="480"', '"Top"="3"', '"Left"="4"'])))
                left, top, width, height = s.placement()
                if how == "alt+x":
                    s.key("alt+x")
                else:
                    s.request_close()
                self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(parse_reg(s.settings_text())[POSITION],
                                 [("Width", '"%d"' % width), ("Height", '"%d"' % height),
                                  ("Top", '"%d"' % top), ("Left", '"%d"' % left)])
                self.assertEqual((width, height), (820, 480))

    def test_first_close_creates_position_in_write_order(self):
        s = self.session()
        self.assertNotIn(POSITION, parse_reg(s.settings_text()))
        left, top, _, _ = s.placement()
        self.close_with_alt_x(s)
        self.assertEqual(parse_reg(s.settings_text())[POSITION],
                         [("Width", '"600"'), ("Height", '"400"'), ("Top", '"%d"' % top),
                          ("Left", '"%d"' % left)])

    def test_broken_file_keeps_everything_but_changed_values(self):
        original = "\n".join([
            "REGEDIT4",
            "",
            "; written by hand",
            "[HKEY_CURRENT_USER\\vornemo]",
            "this line means nothing",
            "",
            "[HKEY_CURRENT_USER\\Elsewhere\\Thing]",
            '"Keep"="me"',
            "",
            "[HKEY_CURRENT_USER\\vornemo\\Position]",
            '"Width"="wide"',
            '"Extra"="stays"',
            "=== junk ===",
            "# another comment",
            "",
            "[HKEY_CURRENT_USER\\vornemo\\Font]",
            '"Name"="Courier"',
            "",
        ])
        s = self.session(settings=original)
        # Text that does not convert gives the default.
        self.assertEqual(s.placement(), centred(600, 400))
        left, top, _, _ = s.placement()
        self.close_with_alt_x(s)
        after = s.settings_text().splitlines()
        before = original.splitlines()
        # Every old line is still there, in its order, except the replaced Width.
        kept = [line for line in before if line != '"Width"="wide"']
        it = iter(after)
        self.assertTrue(all(line in it for line in kept), "\n".join(after))
        added = sorted(line for line in after if line not in before)
        self.assertEqual(added, sorted(['"Width"="600"', '"Height"="400"', '"Top"="%d"' % top,
                                        '"Left"="%d"' % left]))
        self.assertEqual(dict(parse_reg(s.settings_text())[POSITION])["Width"], '"600"')


class Errors(SessionCase):
    def test_value_of_another_type_shows_error_and_design_size(self):
        cases = [
            # Position values, name in the error, window size afterwards
            (['"Width"=dword:00000320'], "Width", (778, 530), "invalid-data-type.png"),
            (['"Width"="700"', '"Height"=hex:01,02'], "Height", (700, 530), None),
        ]
        for values, name, size, artifact in cases:
            with self.subTest(values=values):
                s = self.session(wait_for_main=False, settings=regedit4(("Position", values)))
                self.expect_box(s, "Invalid data type for '%s'" % name, artifact)
                s.main_window = s.wait_for_window(MAIN)
                self.assertEqual(s.title(), "Untitled - Vornemo")
                self.assertEqual(s.placement(), centred(*size))
                # The close query stores text over the value of the other type.
                self.close_with_alt_x(s)
                position = dict(parse_reg(s.settings_text())[POSITION])
                self.assertEqual((position["Width"], position["Height"]),
                                 ('"%d"' % size[0], '"%d"' % size[1]))

    def test_command_line_file_that_is_not_there(self):
        cases = [
            # argument, folders made in the working folder beforehand
            ("missing.txt", []),
            ("a folder", ["a folder"]),
        ]
        for arg, folders in cases:
            with self.subTest(arg=arg):
                s = self.session(wait_for_main=False, args=[arg], folders=folders)
                self.expect_box(s, 'File "%s" Not found!' % arg)
                s.main_window = s.wait_for_window(MAIN)
                self.assertEqual(s.title(), "Untitled - Vornemo")
                self.close_with_alt_x(s)


class Screenshot(SessionCase):
    @staticmethod
    def busy_rows(image, geometry, rows=90):
        """Rows near the top of the window that show at least four colours
        in the tool bar's width: menu captions, tool-bar glyphs."""
        left, top, _, _ = geometry
        return sum(1 for y in range(top, top + rows)
                   if len(image.colours_in_row(y, left + 4, left + 420)) >= 4)

    def test_tool_bar_and_open_menu(self):
        busy = {}
        for shown in ("0", "1"):
            s = self.session(settings=regedit4(("ToolBar", ['@="%s"' % shown])))
            geometry = s.geometry()
            # Without the tool bar: the menu captions have painted. With it:
            # its glyph rows add to them.
            least = 1 if shown == "0" else busy["0"] + 10
            busy[shown] = vs.settled(lambda: self.busy_rows(s.pixels(), geometry),
                                     lambda rows: rows >= least, same=True)
            if shown == "1":
                left, top, _, _ = geometry
                before = s.pixels()
                s.key("alt+f")
                # The File menu drops down below its caption.
                region = [(x, y) for x in range(left + 5, left + 120, 3)
                          for y in range(top + 40, top + 160, 3)]
                changed = lambda image: sum(image.pixel(x, y) != before.pixel(x, y)
                                            for x, y in region)
                opened = vs.settled(lambda: changed(s.pixels()), lambda n: n > len(region) // 20)
                self.assertGreater(opened, len(region) // 20)
                s.screenshot(vs.ARTIFACTS / "shell.png")
            s.stop()
        self.assertGreater(busy["0"], 0)
        self.assertGreaterEqual(busy["1"], busy["0"] + 10, busy)

    def test_tool_bar_switched_on_after_a_cut_off_hex_line_stays_on(self):
        """A settings file whose last line is hex data cut off after its
        continuing backslash: the tool bar switched on from the menu is
        still on at the next start."""
        cut_off = regedit4(("ToolBar", ['"Pad"=hex:01,\\']))
        s = self.session(settings=cut_off)
        geometry = s.geometry()
        hidden = vs.settled(lambda: self.busy_rows(s.pixels(), geometry),
                            lambda rows: rows >= 1, same=True)
        s.key("alt+t", "Right", "t")  # Select Toolbar
        shown = vs.settled(lambda: self.busy_rows(s.pixels(), geometry),
                           lambda rows: rows >= hidden + 10, same=True)
        self.assertGreaterEqual(shown, hidden + 10)
        written = vs.settled(lambda: s.settings_text() or "", lambda text: '@="1"' in text)
        self.assertIn('@="1"', written)
        s.stop()

        again = self.session(settings=written)
        geometry = again.geometry()
        rows = vs.settled(lambda: self.busy_rows(again.pixels(), geometry),
                          lambda rows: rows >= shown - 2, same=True)
        again.screenshot(vs.ARTIFACTS / "tool_bar_after_cut_off_line.png")
        self.assertGreaterEqual(rows, shown - 2, (hidden, shown))

if __name__ == "__main__":
    unittest.main()
