"""System test of what a screen reader reads of the Editor: an AT-SPI client
on the program's accessibility bus reads the text and the caret's offset
after real keys, in a file of several scripts with CR LF line breaks, and
the boxes of characters on the screen before and after zooming with the
wheel."""

import unittest

import vornemo_session as vs
from test_shell import SessionCase

LINES = ["Gr\u00fc\u00dfe", "\u043f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440",
         "\u05e9\u05dc\u05d5\u05dd", "end"]
TEXT = "\r\n".join(LINES)


class ScreenReader(SessionCase):
    def test_text_caret_and_character_boxes_follow_the_keys_and_the_zoom(self):
        s = self.session(args=["crlf.txt"], files={"crlf.txt": TEXT},
                         accessible=True, wait_for_main=False)
        s.main_window = s.wait_for_window(r"^crlf\.txt$")
        s.wait_for_editor()
        state = s.editor_when(lambda state: state["text"] == TEXT)
        self.assertEqual(state["text"], TEXT)
        self.assertEqual(state["caret"], 0)

        # Down and End on the Cyrillic line, two letters typed there: the
        # caret is after them, counted in characters (a CR LF is two).
        s.key("Down", "End")
        s.x("xdotool", "type", "--clearmodifiers", "ok")
        typed = "\r\n".join([LINES[0], LINES[1] + "ok"] + LINES[2:])
        caret = len(LINES[0]) + 2 + len(LINES[1]) + 2
        state = s.editor_when(lambda state: state["text"] == typed and state["caret"] == caret)
        self.assertEqual(state["text"], typed)
        self.assertEqual(state["caret"], caret)

        # The boxes of characters are where they are drawn: the second
        # letter right of the first, the second line below the first, all
        # inside the window.
        s.key("ctrl+Home")
        self.assertEqual(s.editor_when(lambda state: state["caret"] == 0)["caret"], 0)
        left, top, width, height = s.geometry()
        first, second = s.character_extents(0), s.character_extents(1)
        below = s.character_extents(len(LINES[0]) + 2)
        for box in (first, second, below):
            self.assertTrue(box and box[2] > 0 and box[3] > 0, box)
            self.assertTrue(left <= box[0] < left + width and top <= box[1] < top + height,
                            "%s outside the window %s" % (box, (left, top, width, height)))
        self.assertEqual(second[0], first[0] + first[2])
        self.assertEqual(below[0], first[0])
        self.assertGreaterEqual(below[1], first[1] + first[3])

        # Ctrl and the wheel over the text zoom in: the boxes grow with the
        # letters.
        s.mouse_move(left + width // 2, top + height // 2)
        s.focus()
        for _ in range(3):
            s.x("xdotool", "keydown", "ctrl", "click", "4", "keyup", "ctrl")
        zoomed = vs.settled(lambda: s.character_extents(0),
                            lambda box: box is not None and box[2] > first[2], same=True)
        self.assertIsNotNone(zoomed)
        self.assertGreater(zoomed[2], first[2])
        self.assertGreater(zoomed[3], first[3])
        self.assertEqual(s.character_extents(1)[0], zoomed[0] + zoomed[2])


if __name__ == "__main__":
    unittest.main()
