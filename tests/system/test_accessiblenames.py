"""System tests of what a screen reader finds in the program's dialogs:
Print Preview's tool bar reached with the keyboard and its fields named, each
labelled combo box labelled by the words beside it, on the real program
through the accessibility bus."""

import unittest

import vornemo_session as vs
from vornemo_session import VornemoSession


def nodes_when(s, accept):
    return vs._wait_until("the accessibility bus to show it",
                          lambda: (lambda nodes: nodes if accept(nodes) else None)(
                              s.accessible_nodes()))


def combo_boxes(nodes):
    """The showing combo boxes as a screen reader speaks them: the labels it
    is labelled by, and its name, which is the entry it shows."""
    return [(n["labelled_by"], n["name"]) for n in nodes
            if n["role"] == "combo box" and n["showing"]]


def labelled(boxes, label):
    """The name of the combo box among combo_boxes() labelled label."""
    return next((name for labels, name in boxes if label in labels), None)


class AccessibleNames(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    def session(self, **kwargs):
        s = VornemoSession(accessible=True, **kwargs)
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        s.main_window = s.wait_for_window(r" - Vornemo$|^letter\.txt$")
        s.wait_for_editor()
        return s

    def test_print_preview_tool_bar_is_reached_with_tab(self):
        text = "".join("Line %03d\n" % n for n in range(1, 120))
        s = self.session(args=["letter.txt"], files={"letter.txt": text})
        s.key("alt+f", "v")
        preview = s.wait_for_window(r"^Print Preview$")
        nodes = nodes_when(s, lambda nodes: any(n["name"] == "Page" for n in nodes))
        fields = {n["name"]: n["role"] for n in nodes if n["name"] in ("Page", "Zoom")}
        self.assertEqual(fields, {"Page": "text", "Zoom": "text"})
        # Tab walks from the page view into the tool bar's buttons.
        seen = set()
        for _ in range(12):
            s.key("Tab", window=preview)
            state = s.focus_when(lambda state: True)
            seen.add((state.get("role"), state.get("name")))
        buttons = {name for role, name in seen if role in ("push button", "tool button")}
        self.assertTrue(buttons, seen)
        s.key("Escape", window=preview)
        s.wait_for_no_window(r"^Print Preview$")

    def test_combo_boxes_are_labelled_by_their_labels(self):
        s = self.session()
        # An untitled text with something in it: an empty one has nothing to print.
        s.type("Dear reader", window=s.main_window)
        self.assertEqual(s.editor_text_when("Dear reader"), "Dear reader")
        # dialog, keys that open it, its title, {label: the entry its box
        # shows, or None where it depends on the machine (a printer, a
        # paper size)}, and a dialog it opens in turn. Browse is reached from
        # the File field: Alt+R is also the right margin's.
        pdf_file = ("Browse", ["alt+n", "End", "alt+f", "Tab", "space"], r"^Print to PDF file$",
                    {"Look in:": str(s.home), "Files of type:": "PDF files (*.pdf)"}, None)
        rows = [
            ("Save As", ["ctrl+s"], r"^Save As$",
             {"Look in:": str(s.workdir),
              "Files of type:": "Save As (*.txt;*.c;*.cpp;*.h;*.pas;*.bat)",
              "Encoding:": "UTF-8", "Line breaks:": "Unchanged"}, None),
            ("Page Setup", ["ctrl+p"], r"^Page Setup$", {"Size:": None, "Name:": None}, pdf_file),
            ("Font", ["alt+t", "Right", "Return"], r"^Select Font$",
             {"Color:": "Black", "Writing System": "Any"}, None),
            ("Disk Format", ["alt+t", "d"], r"^Format 3½ Floppy \(A:\)$",
             {"Capacity:": "3.5\", 1.44MB, 512 bytes/sector", "File system": "FAT",
              "Allocation unit size": "Default allocation size"}, None),
        ]
        for row in rows:
            with self.subTest(row[0]):
                self.check_labelled_boxes(s, s.main_window, *row[1:])

    def check_labelled_boxes(self, s, parent, keys, title, expected, inner):
        s.key(*keys, window=parent)
        dialog = s.wait_for_window(title)
        try:
            self.check_dialog_boxes(s, dialog, expected)
            if inner:
                self.check_labelled_boxes(s, dialog, *inner[1:])
        finally:
            s.request_close(dialog)
            s.wait_for_no_window(title)

    def check_dialog_boxes(self, s, dialog, expected):
        boxes = vs.settled(lambda: combo_boxes(s.accessible_nodes()),
                           lambda boxes: all(labelled(boxes, label) for label in expected))
        for label, entry in expected.items():
            shown = labelled(boxes, label)
            self.assertIsNotNone(shown, "no combo box labelled %r: %r" % (label, boxes))
            # The box's own name is its entry, as a screen reader speaks it
            # after the label: never the label again.
            self.assertNotEqual(shown.rstrip(":"), label.rstrip(":"), boxes)
            if entry is not None:
                self.assertEqual(shown, entry, boxes)
        if "Line breaks:" in expected:
            # A new choice is spoken as the box's name: Alt+L goes to the
            # line breaks, Down picks the next.
            s.key("alt+l", window=dialog)
            s.focus_when(lambda state: state.get("name") == "Unchanged")
            s.key("Down", window=dialog)
            self.assertEqual(s.focus_when(lambda state: state.get("name") != "Unchanged"),
                             {"role": "combo box", "name": "LF"})
            s.screenshot(vs.ARTIFACTS / "accessible_save_as.png", window=dialog)


if __name__ == "__main__":
    unittest.main()
