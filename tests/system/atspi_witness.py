"""Reads the Editor of a running Vornemo through the accessibility bus.

A small AT-SPI client (the pyatspi bindings of at-spi2-core) that a system
test runs as a child process next to the program, on the program's private
session bus. It reads what a screen reader would read: the Editor's text,
the caret's offset and the selection, through the Text interface of the
accessible object the program publishes. None of it goes through the
program's own commands or the clipboard, so a command that breaks Select All
or Copy cannot hide behind them.

It answers one request per line on its input with one JSON line:

  editor   {"text": ..., "caret": n, "selections": [[start, end], ...],
            "focused": whether the Editor has the keyboard focus}
           or {"error": "..."} while the Editor is not (yet) on the bus
  extents N  {"extents": [x, y, width, height]}: the box of character N on
           the screen, as a screen reader's magnifier or braille display
           follows it
  labels   {"labels": [...]}: the text of every label the program shows
  focus    {"role": ..., "name": ...} of the control that has the keyboard
           focus, as a screen reader announces it, or {"error": "..."}
  nodes    {"nodes": [{"role": ..., "name": ..., "text": ..., "showing": ...,
           "enabled": ..., "labelled_by": [...]}, ...]}: every accessible
           object of the program's windows, depth first, as a screen reader
           lists them (the window's caption is its frame's name, a combo
           box's name is the entry shown, "text" is what a Text interface
           holds, null without one; "enabled" false for a greyed-out control
           or menu item; "labelled_by" the names of the labels a screen
           reader speaks before the object's own name)

Environment: DBUS_SESSION_BUS_ADDRESS of the program's bus, VORNEMO_PID the
program's process id.
"""

import json
import os
import sys


def import_pyatspi():
    try:
        import pyatspi
    except ImportError:
        # Debian installs the bindings for its own Python; a Python of
        # another origin (pyenv, a virtual environment) finds them there.
        sys.path.append("/usr/lib/python3/dist-packages")
        import pyatspi
    return pyatspi


pyatspi = import_pyatspi()
PID = int(os.environ["VORNEMO_PID"])
EDITOR_NAME = "Document text"


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == PID:
                return app
        except Exception:
            continue
    return None


def find_first(node, accept, depth=0):
    """The first accessible object below node, depth first, that accept()
    takes; objects that vanish while they are read are passed over."""
    if node is None or depth > 40:
        return None
    try:
        if accept(node):
            return node
        count = node.childCount
    except Exception:
        return None
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        found = find_first(child, accept, depth + 1)
        if found is not None:
            return found
    return None


def find_editor(node):
    """The object named as the Editor names itself that has a Text interface."""
    return find_first(node, lambda n: n.name == EDITOR_NAME and "Text" in pyatspi.listInterfaces(n))


def find_focused(node):
    """The object whose state says it has the keyboard focus."""
    return find_first(node, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED))


def labelled_by(node):
    """The names of the objects that label node, as the labelled-by relation
    names them."""
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def list_nodes(node, found, depth=0):
    """Every accessible object below node in tree order: role, name, the
    text of those with a Text interface, whether it is showing, whether it
    is enabled and the labels it is labelled by."""
    if node is None or depth > 40:
        return found
    try:
        state = node.getState()
        entry = {"role": node.getRoleName(), "name": node.name, "text": None,
                 "showing": state.contains(pyatspi.STATE_SHOWING),
                 "enabled": state.contains(pyatspi.STATE_ENABLED),
                 "labelled_by": labelled_by(node)}
        if "Text" in pyatspi.listInterfaces(node):
            text = node.queryText()
            entry["text"] = text.getText(0, text.characterCount)
        found.append(entry)
        count = node.childCount
    except Exception:
        return found
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        list_nodes(child, found, depth + 1)
    return found


def label_texts(node):
    """The names of the labels below node that are showing, in tree order."""
    return [entry["name"] for entry in list_nodes(node, [])
            if entry["role"] == "label" and entry["showing"]]


class Witness:
    def __init__(self):
        self.editor = None

    def read(self):
        for attempt in range(2):
            if self.editor is None:
                self.editor = find_editor(application())
                if self.editor is None:
                    return {"error": "the Editor is not on the accessibility bus"}
            try:
                text = self.editor.queryText()
                count = text.characterCount
                selections = [list(text.getSelection(i)) for i in range(text.getNSelections())]
                focused = self.editor.getState().contains(pyatspi.STATE_FOCUSED)
                return {"text": text.getText(0, count), "caret": text.caretOffset,
                        "selections": [s for s in selections if s[0] != s[1]],
                        "focused": focused}
            except Exception as error:
                # The program may have replaced its accessible object (it
                # makes a new one when an assistive technology starts
                # listening): look it up again.
                self.editor = None
                last = str(error)
        return {"error": last}

    def extents(self, offset):
        state = self.read()
        if "error" in state:
            return state
        try:
            box = self.editor.queryText().getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
            return {"extents": list(box)}
        except Exception as error:
            return {"error": str(error)}


    def focus(self):
        try:
            node = find_focused(application())
            if node is None:
                return {"error": "nothing has the focus"}
            return {"role": node.getRoleName(), "name": node.name}
        except Exception as error:
            return {"error": str(error)}


def main():
    witness = Witness()
    for line in sys.stdin:
        request = line.strip()
        if request == "editor":
            answer = witness.read()
        elif request == "nodes":
            app = application()
            answer = ({"error": "the program is not on the accessibility bus"} if app is None
                      else {"nodes": list_nodes(app, [])[1:]})
        elif request == "labels":
            answer = {"labels": label_texts(application())}
        elif request == "focus":
            answer = witness.focus()
        elif request.startswith("extents ") and request[8:].isdigit():
            answer = witness.extents(int(request[8:]))
        else:
            answer = {"error": "unknown request %r" % request}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
