"""System test of the Disk Format command on the real program: the format
dialog for drive A and the message of a computer without a floppy drive."""

import os
import unittest

import vornemo_session as vs
from vornemo_session import VornemoSession

DIALOG = r"^Format 3\S* Floppy \(A:\)$"
BOX = r"^Vornemo 2\.4$"


class DiskFormat(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    def test_dialog_reports_a_missing_drive_without_asking(self):
        s = VornemoSession()
        self.addCleanup(s.stop)
        s.start()
        s.key("alt+t", "d")
        dialog = s.wait_for_window(DIALOG)
        self.assertEqual(s.title(dialog), "Format 3\u00bd Floppy (A:)")
        captions = ("Capacity", "1.44MB", "File system", "FAT", "Allocation unit size",
                    "Volume label", "Format options", "Quick Format", "Close")
        text = s.text_when_shown(dialog, *captions)
        s.screenshot(vs.ARTIFACTS / "format_dialog.png", window=dialog)
        for caption in captions:
            self.assertIn(caption, text)

        if os.path.exists("/dev/fd0"):
            self.skipTest("this computer has a floppy drive")
        # Start is the default button. Without a drive the program says so
        # at once: it does not ask first whether to erase a disk that is
        # not there.
        s.key("Return", window=dialog)
        box = s.wait_for_window(BOX)
        message = "This computer has no floppy drive A:"
        text = s.text_when_shown(box, message)
        s.screenshot(vs.ARTIFACTS / "format_no_drive.png", window=box)
        self.assertIn(message, text)
        self.assertNotIn("ERASE", text)
        self.assertFalse(s.find_windows(r"^Confirm$"))
        s.key("Return", window=box)
        s.wait_for_no_window(BOX)
        self.assertFalse(s.find_windows(r"^Confirm$"))

        # The dialog stays until the user closes it; then the program goes on.
        self.assertTrue(s.find_windows(DIALOG))
        s.key("Escape", window=dialog)
        s.wait_for_no_window(DIALOG)
        s.key("alt+x")
        self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
