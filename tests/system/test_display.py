"""System test of the stored display options on the real window: a dark
background and a large white font show at once after start."""

import unittest

import vornemo_session as vs
from test_shell import SessionCase
from vornemo_session import regedit4

DARK = (0x20, 0x30, 0x40)


class StoredLook(SessionCase):
    def test_dark_background_and_large_font_show_after_start(self):
        rgb = DARK[0] | DARK[1] << 8 | DARK[2] << 16  # stored as 00BBGGRR
        s = self.session(
            settings=regedit4(
                ("Font", ['"Name"="DejaVu Sans Mono"', '"Size"="28"', '"Bold"="1"',
                          '"Color"="16777215"']),
                ("Background Color", ['@="%d"' % rgb])),
            args=["sample.txt"], files={"sample.txt": "WWWW MMMM\r\nsecond line\r\n"},
            wait_for_main=False)
        # The caption is the file's path as given.
        s.main_window = s.wait_for_window(r"^sample\.txt$")
        left, top, width, height = s.geometry()
        cx, cy = left + width // 2, top + height - 60

        # The caret blinks in the first text row: the rows are not compared.
        def look():
            image = s.pixels()
            white_rows = [y for y in range(top, top + height)
                          if any(p[0] > 240 and p[1] > 240 and p[2] > 240
                                 for p in image.colours_in_row(y, left + 20, left + 300))]
            return image.pixel(cx, cy), white_rows

        middle, white_rows = vs.settled(
            look, lambda seen: seen[0] == DARK and len(seen[1]) > 40)
        s.screenshot(vs.ARTIFACTS / "display.png")
        # The Editor's middle is the stored background colour...
        self.assertEqual(middle, DARK)
        # ...and white text rows reach far down: a 28-point bold font.
        self.assertGreater(len(white_rows), 40)
        self.assertGreater(white_rows[-1] - white_rows[0], 60)

if __name__ == "__main__":
    unittest.main()
