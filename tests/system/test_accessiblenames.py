"""System tests of what a screen reader finds in the program's dialogs:
Print Preview's tool bar reached with the keyboard and its fields named, on
the real program through the accessibility bus."""

import unittest

import vornemo_session as vs
from vornemo_session import VornemoSession


def nodes_when(s, accept):
    return vs._wait_until("the accessibility bus to show it",
                          lambda: (lambda nodes: nodes if accept(nodes) else None)(
                              s.accessible_nodes()))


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


if __name__ == "__main__":
    unittest.main()
