"""Runs the real Vornemo binary on a private X server for system tests.

A VornemoSession owns an Xvfb of its own (on a free display number), a private
HOME, XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
XDG_RUNTIME_DIR and working folder, and the program process. The program,
the window manager and the session bus get those folders whatever the shell
exported (private_env()); XDG_DATA_DIRS, where dictionaries, fonts and
plugins are found, stays. It drives the program with xdotool, reads window
geometry with xwininfo, takes screenshots with ImageMagick's import and reads
the text of a window from a screenshot with tesseract.

A real window manager (openbox, with its default settings) runs on the
display, as it does for users: windows get frames, placement and focus from
it. A session made with window_manager=False has none; then the program's
windows are placed exactly where it asks. A close request is delivered the
way a window manager's close button does it, as a WM_DELETE_WINDOW client
message (see request_close).

The program reports the title and text of each message box on the logging
category vornemo.prompt, which the session switches on; prompts() reads them
from the program's output.

A session made with accessible=True runs the program on a private D-Bus
session bus of its own, with Qt's accessibility on, and reads the Editor's
text, caret and selection through the accessibility bus (AT-SPI, see
atspi_witness.py) with editor() and editor_when(): an independent witness
of the text that needs none of the program's own commands.

Environment:
  VORNEMO_BINARY     the program to run (default: ../../build/vornemo)
  VORNEMO_ARTIFACTS  where screenshots for people are kept
                     (default: ../../build/tests/system)
  VORNEMO_VERSION    the program's version (default: the one in
                     ../../CMakeLists.txt)
"""

import contextlib
import ctypes
import ctypes.util
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
BINARY = pathlib.Path(os.environ.get("VORNEMO_BINARY", ROOT / "build" / "vornemo"))
ARTIFACTS = pathlib.Path(os.environ.get("VORNEMO_ARTIFACTS", ROOT / "build" / "tests" / "system"))

ATSPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024

def _project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Vornemo VERSION ([0-9.]+)", text).group(1)


APP_TITLE = "Vornemo " + (os.environ.get("VORNEMO_VERSION") or _project_version())
ROOT_KEY = "[HKEY_CURRENT_USER\\vornemo]"

# tesseract reads with one thread: its threads fight over a loaded
# machine's cores, where one reading of a small window took over a minute.
os.environ["OMP_THREAD_LIMIT"] = "1"

# Generous: the sanitizer build on a busy two-core machine may take many
# seconds to start Qt or to paint a window.
WAIT = 60.0
# How far apart two reads of the screen must agree before a check trusts them.
SETTLE = 0.3
# The program's logging categories the session reads: the boxes it puts up,
# and the moment its opening (the command-line file, the offer of unsaved
# text) is over. A test that reads more adds its rules after these.
LOGGING_RULES = "vornemo.prompt.debug=true;vornemo.startup.info=true"


class SessionError(Exception):
    pass


def regedit4(*keys):
    """Builds settings file text: regedit4(("Position", ['"Width"="800"']))."""
    lines = ["REGEDIT4", "", ROOT_KEY, ""]
    for section, values in keys:
        lines.append("[HKEY_CURRENT_USER\\vornemo\\%s]" % section)
        lines.extend(values)
        lines.append("")
    return "\n".join(lines)


def _wait_until(what, probe, timeout=WAIT, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise SessionError("timed out waiting for " + what)
        time.sleep(interval)


def settled(read, accept, timeout=WAIT, same=False):
    """What read() gives once two reads SETTLE seconds apart are both taken
    by accept() (and, with same, are equal), or the last read when the time
    is up.

    A window is mapped before it has painted, and a menu or popup may still
    cover it for a moment; a single read of the screen can catch either.
    The caller asserts on what comes back, so a wrong program still fails,
    only later.
    """
    deadline = time.monotonic() + timeout
    previous = read()
    while True:
        time.sleep(SETTLE)
        current = read()
        if accept(previous) and accept(current) and (not same or previous == current):
            return current
        if time.monotonic() > deadline:
            return current
        previous = current


class _XClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


@contextlib.contextmanager
def _xlib_display(display_name):
    """Xlib with the calls the tests make, and a connection to a display
    that is closed on leaving (its windows go with it)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
    xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = xlib.XOpenDisplay(display_name.encode())
    if not dpy:
        raise SessionError("cannot open display " + display_name)
    try:
        yield xlib, dpy
    finally:
        xlib.XCloseDisplay(dpy)


def _send_delete_window(display_name, window):
    """Sends WM_DELETE_WINDOW to a window, as a window manager's close box does."""
    with _xlib_display(display_name) as (xlib, dpy):
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)):
            raise SessionError("XSendEvent failed")
        xlib.XFlush(dpy)


def _probe_window_mapped(display_name, viewable):
    """Maps a small window of its own and returns once viewable(window) says
    the window manager has shown it; the window goes with the connection."""
    with _xlib_display(display_name) as (xlib, dpy):
        window = xlib.XCreateSimpleWindow(dpy, xlib.XDefaultRootWindow(dpy), 0, 0, 8, 8, 0, 0, 0)

        # A request to show a window that comes while the manager is still
        # starting can be lost: it is asked again until it is shown.
        def shown():
            xlib.XMapWindow(dpy, window)
            xlib.XFlush(dpy)
            return viewable(window)
        _wait_until("the window manager to show a window", shown)


class VornemoSession:
    """One X server and one run of the program.

    Use as a context manager, or call start() and stop(); stop() ends every
    process the session started, whatever state it is in.
    """

    def __init__(self, settings=None, args=(), env=None, files=None, folders=(),
                 window_manager=True, binary=None, accessible=False):
        self.accessible = accessible
        self.bus = None
        self.bus_address = None
        self.witness = None
        self.binary = pathlib.Path(binary or BINARY)
        self.settings = settings
        self.window_manager = window_manager
        self.wm = None
        self.args = list(args)
        self.extra_env = dict(env or {})
        self.files = dict(files or {})
        self.folders = list(folders)
        self.xvfb = None
        self.proc = None
        self.display = None
        self.main_window = None
        self._tmp = None
        self.exit_code = None

    # -- set-up and tear-down ------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    @property
    def settings_path(self):
        return self.config_home / "vornemo" / "vornemo.reg"

    def start(self, wait_for_main=True):
        self._tmp = tempfile.TemporaryDirectory(prefix="vornemo-system-")
        base = pathlib.Path(self._tmp.name)
        self.home = base / "home"
        self.config_home = self.home / ".config"
        self.state_home = self.home / ".local" / "state"
        self.runtime_dir = base / "runtime"
        self.workdir = base / "work"
        # The state, data and cache folders are the program's to make (a test
        # may lay out the state folder before it starts).
        for d in (self.home, self.config_home, self.runtime_dir, self.workdir):
            d.mkdir(parents=True)
        self.runtime_dir.chmod(0o700)
        if self.settings is not None:
            self.settings_path.parent.mkdir(parents=True)
            self.settings_path.write_text(self.settings, encoding="utf-8")
        for name in self.folders:
            (self.workdir / name).mkdir(parents=True)
        for name, text in self.files.items():
            (self.workdir / name).write_text(text, encoding="utf-8")

        self._start_xvfb()
        if self.window_manager:
            self._start_window_manager()
        if self.accessible:
            self._start_bus()
        self._start_program()
        if wait_for_main:
            self.main_window = self.wait_for_window(r"^.* - Vornemo$")
            if self.accessible:
                self.wait_for_editor()
        return self

    def _start_xvfb(self):
        if not self.binary.exists():
            raise SessionError("program not built: %s" % self.binary)
        read_fd, write_fd = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                 "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
        finally:
            os.close(write_fd)
        with os.fdopen(read_fd, "rb") as pipe:
            number = b""
            deadline = time.monotonic() + WAIT
            # Xvfb writes the display number once it accepts connections.
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or self.xvfb.poll() is not None:
                    raise SessionError("Xvfb did not start")
                chunk = pipe.read(1)
                if not chunk:
                    raise SessionError("Xvfb closed its display pipe")
                number += chunk
        self.display = ":" + number.decode().strip()

    def _start_window_manager(self):
        if not shutil.which("openbox"):
            raise SessionError("openbox is missing (run scripts/install-deps)")
        env = dict(os.environ, DISPLAY=self.display, **self.private_env())
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)

        # A window manager announces itself with a check window on the root
        # window once it has taken over the screen.
        def managing():
            if self.wm.poll() is not None:
                raise SessionError("openbox ended with %s" % self.wm.returncode)
            out = self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
            return "window id" in out
        _wait_until("openbox to manage the screen", managing)
        # It announces itself before it has finished starting: a window of
        # the tests' own, shown by it, proves it handles new windows.
        _probe_window_mapped(self.display, lambda window: "IsViewable" in self.x(
            "xwininfo", "-id", str(window), check=False))

    def _start_bus(self):
        """A private session bus. The accessibility bus (at-spi2-core's
        launcher and registry) is started on it by D-Bus activation when the
        program or the witness first asks for it."""
        if not shutil.which("dbus-daemon") or not os.path.exists(ATSPI_LAUNCHER):
            raise SessionError("dbus-daemon or at-spi2-core is missing (run scripts/install-deps)")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display,
               **self.private_env()}
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--print-address"], env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, start_new_session=True)
        # The daemon prints its address once it accepts connections.
        line = self.bus.stdout.readline().decode().strip()
        if not line:
            raise SessionError("dbus-daemon did not start")
        self.bus_address = line

    def private_env(self):
        """HOME and the XDG folders of this session, in place of the shell's."""
        return {
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_STATE_HOME": str(self.state_home),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
        }

    def program_env(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display,
            **self.private_env(),
            "LC_ALL": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "0",
            "QT_LOGGING_RULES": LOGGING_RULES,
            # Messages go to the output the session keeps, never to the journal.
            "QT_FORCE_STDERR_LOGGING": "1",
        }
        # A sanitizer build keeps its options and suppressions.
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        if self.accessible:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
            env["QT_ACCESSIBILITY"] = "1"
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.update(self.extra_env)
        return env

    def program_command(self):
        """The command line that starts the program (a session that watches
        the program from outside puts its tool in front)."""
        return [str(self.binary)] + self.args

    def _start_program(self):
        self._log = open(pathlib.Path(self._tmp.name) / "program.log", "wb")
        self.proc = subprocess.Popen(self.program_command(), cwd=self.workdir,
                                     env=self.program_env(), stdout=self._log,
                                     stderr=subprocess.STDOUT, start_new_session=True)

    def program_output(self):
        path = pathlib.Path(self._tmp.name) / "program.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def prompts(self):
        """Every box the program has put up so far, in order, as dicts with
        its kind, title and text, from the program's vornemo.prompt output."""
        found = []
        for line in self.program_output().splitlines():
            if line.startswith("vornemo.prompt: "):
                found.append(json.loads(line[len("vornemo.prompt: "):]))
        return found

    def opening_done(self, timeout=WAIT):
        """Waits until the program's opening is over: the command-line file
        loaded and the offer of what earlier runs left made and answered
        (the note of the logging category vornemo.startup), or until a box
        is up, which holds the opening. A check that nothing was offered
        asserts on prompts() after this."""
        _wait_until("the program to finish its opening or put up a box",
                    lambda: "vornemo.startup: first painted" in self.program_output()
                    or self.prompts(), timeout)

    def prompt_when(self, accept, after=0, timeout=WAIT):
        """The latest box the program reported, once accept() takes it; with
        after, only a box reported after the first after boxes counts."""
        def probe():
            shown = self.prompts()
            return shown[-1] if len(shown) > after and accept(shown[-1]) else None
        return _wait_until("the program to report a box", probe, timeout)

    # -- the accessibility witness ------------------------------------------------

    def editor(self):
        """The Editor as the accessibility bus shows it: a dict with its
        text, caret (a character offset) and selections (pairs of offsets),
        or with error while the program has not published it."""
        return self._ask_witness("editor")

    def character_extents(self, offset):
        """The screen box (x, y, width, height) the accessibility bus gives
        for the Editor's character at offset, or None."""
        return self._ask_witness("extents %d" % offset).get("extents")

    def accessible_nodes(self):
        """Every accessible object of the program's windows as the
        accessibility bus lists them: dicts of role, name and text (see
        atspi_witness.py); empty while the program is not on the bus."""
        return self._ask_witness("nodes").get("nodes", [])
    def labels_when(self, accept, timeout=WAIT):
        """The texts of the labels the program shows, as the accessibility
        bus reads them, once two reads agree and accept() takes them, or as
        last read when the time is up."""
        return settled(lambda: self._ask_witness("labels").get("labels", []), accept, timeout,
                       same=True)

    def focus_when(self, accept, timeout=WAIT):
        """The role and name of the control with the keyboard focus, as the
        accessibility bus shows them, once two reads agree and accept()
        takes them, or as last read when the time is up."""
        return settled(lambda: self._ask_witness("focus"),
                       lambda state: "error" not in state and accept(state), timeout, same=True)

    def _ask_witness(self, request):
        if not self.accessible:
            raise SessionError("the session was not made with accessible=True")
        if self.witness is None or self.witness.poll() is not None:
            env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus_address, DISPLAY=self.display,
                       VORNEMO_PID=str(self.proc.pid), **self.private_env())
            self.witness = subprocess.Popen(
                [sys.executable, str(pathlib.Path(__file__).with_name("atspi_witness.py"))],
                env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, start_new_session=True)
        self.witness.stdin.write(request.encode() + b"\n")
        self.witness.stdin.flush()
        line = self.witness.stdout.readline()
        if not line:
            self.witness.wait()
            raise SessionError("the accessibility witness ended with %s" % self.witness.returncode)
        return json.loads(line)

    def wait_for_editor(self, timeout=WAIT):
        """Waits until the witness reads the Editor. The Editor's accessible
        object learns the caret from the moves it sees, like a screen reader
        that listens from the start: read it before typing."""
        _wait_until("the Editor on the accessibility bus", lambda: "error" not in self.editor(),
                    timeout)

    def editor_when(self, accept, timeout=WAIT):
        """The Editor's state (see editor()) once two reads agree and
        accept() takes it, or as last read when the time is up."""
        return settled(self.editor, lambda state: "error" not in state and accept(state),
                       timeout, same=True)

    def editor_text_when(self, expected, timeout=WAIT):
        """The Editor's text once it is expected, or as last read."""
        return self.editor_when(lambda state: state["text"] == expected, timeout).get("text")

    def stop(self):
        if self.witness is not None:
            if self.witness.poll() is None:
                self.witness.kill()
            self.witness.wait()
            for pipe in (self.witness.stdin, self.witness.stdout):
                pipe.close()
            self.witness = None
        for proc in (self.proc, self.wm, self.bus, self.xvfb):
            if proc is None or proc.poll() is not None:
                continue
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        if self.bus is not None:
            self.bus.stdout.close()
            self.bus = None
        if getattr(self, "_log", None):
            self._log.close()
            self._log = None
        if self._tmp is not None:
            self._tmp.cleanup()
            self._tmp = None

    # -- X tools ---------------------------------------------------------------

    def x(self, *cmd, check=True, timeout=WAIT):
        env = dict(os.environ, DISPLAY=self.display)
        result = subprocess.run(list(cmd), env=env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise SessionError("%s failed: %s" % (cmd[0], result.stderr.decode(errors="replace")))
        return result.stdout.decode(errors="replace")

    def find_windows(self, title_regex):
        """Visible windows whose title matches the regular expression."""
        out = self.x("xdotool", "search", "--onlyvisible", "--name", title_regex, check=False)
        return [int(w) for w in out.split()]

    def wait_for_window(self, title_regex, timeout=WAIT):
        def probe():
            if self.proc.poll() is not None:
                raise SessionError("program ended with %s before a window matching %r came up:\n%s"
                                   % (self.proc.returncode, title_regex, self.program_output()))
            found = self.find_windows(title_regex)
            return found[0] if found else None
        try:
            return _wait_until("a window titled %r" % title_regex, probe, timeout)
        except SessionError as error:
            raise SessionError("%s\n%s" % (error, self.describe())) from None

    def describe(self):
        """What was on the screen and what the program said: kept with a
        failed wait so that a rare failure can be understood afterwards."""
        names = []
        for w in self.x("xdotool", "search", "--onlyvisible", "--name", ".", check=False).split():
            names.append(self.x("xdotool", "getwindowname", w, check=False).strip())
        active = self.x("xdotool", "getactivewindow", "getwindowname", check=False).strip()
        stacks = ""
        if self.proc.poll() is None and shutil.which("gdb"):
            # Where each thread of a program that shows nothing is waiting.
            result = subprocess.run(["gdb", "-p", str(self.proc.pid), "-batch", "-nx",
                                     "-ex", "thread apply all bt 25"],
                                    capture_output=True, text=True, timeout=WAIT)
            stacks = "\n".join(l for l in result.stdout.splitlines() if l.startswith(("#", "Thread")))
        # The program's top-level windows with their map state, and whether
        # the window manager still runs.
        tree = [l.strip() for l in self.x("xwininfo", "-root", "-tree", check=False).splitlines()
                if "vornemo" in l.lower()]
        states = [self.x("xwininfo", "-id", l.split()[0], check=False) for l in tree]
        states = [re.search(r"Map State: (\w+)", s) for s in states]
        wm = "none" if self.wm is None else ("running" if self.wm.poll() is None
                                              else "ended with %s" % self.wm.returncode)
        return ("visible windows: %r\nactive window: %r\nwindow manager: %s\n"
                "program's top-level windows: %r\nprogram output:\n%s\nthreads:\n%s"
                % (names, active, wm, list(zip(tree, [m.group(1) if m else "?" for m in states])),
                   self.program_output()[-3000:], stacks[-6000:]))

    def wait_for_no_window(self, title_regex, timeout=WAIT):
        _wait_until("no window titled %r" % title_regex,
                    lambda: not self.find_windows(title_regex), timeout)

    def geometry(self, window=None):
        """(left, top, width, height) of a window on the screen."""
        out = self.x("xwininfo", "-id", str(window or self.main_window))
        value = lambda label: int(re.search(label + r":\s*(-?\d+)", out).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width"), value("Height"))

    def frame_extents(self, window=None):
        """(left, right, top, bottom) widths of the window manager's frame
        round a window; zeros without a window manager."""
        out = self.x("xprop", "-id", str(window or self.main_window), "_NET_FRAME_EXTENTS",
                     check=False)
        found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(n) for n in found.groups()) if found else (0, 0, 0, 0)

    def placement(self, window=None):
        """(left, top, width, height) as the program places a window: the
        top-left corner of its frame and the size of its client area (what
        Qt's move() and resize() set). Without a window manager the frame is
        the window itself."""
        left, top, width, height = self.geometry(window)
        frame_left, _, frame_top, _ = self.frame_extents(window)
        return (left - frame_left, top - frame_top, width, height)

    def title(self, window=None):
        return self.x("xdotool", "getwindowname", str(window or self.main_window)).rstrip("\n")

    def focus(self, window=None):
        self.x("xdotool", "windowfocus", "--sync", str(window or self.main_window))

    def key(self, *keys, window=None):
        """Presses keys (xdotool names: "alt+x", "Return") in a window.

        The window gets the input focus first and the keys go through the
        XTEST extension, like real typing; Qt ignores nothing sent this way.
        """
        self.focus(window)
        self.x("xdotool", "key", "--clearmodifiers", *keys)

    def save_over(self):
        """Ctrl+S, Return on the proposed name (the document's own file) and
        Yes to the overwrite question; returns once Yes is pressed."""
        self.key("ctrl+s")
        dialog = self.wait_for_window(r"^Save As$")
        self.key("Return", window=dialog)
        box = _wait_until("the overwrite question", lambda: next(
            (w for w in self.find_windows(r"^Save As$") if w != dialog), None))
        self.key("alt+y", window=box)

    def type(self, text, window=None, delay=None):
        """Types text into a window (the main window by default), which gets
        the input focus first, as in key(). A window that has just been
        shown, or the main window while a dialog has just closed, may not
        have the focus yet: typed at once, the text would go to another
        window or nowhere. delay: milliseconds between the keys."""
        self.focus(window)
        options = ["--delay", str(delay)] if delay is not None else []
        self.x("xdotool", "type", "--clearmodifiers", *options, text)

    def pointer(self):
        """(x, y) of the mouse pointer on the screen."""
        out = self.x("xdotool", "getmouselocation", "--shell")
        value = lambda name: int(re.search(r"^%s=(-?\d+)$" % name, out, re.M).group(1))
        return value("X"), value("Y")

    def mouse_move(self, x, y):
        # With --sync, xdotool waits until the pointer has moved; when it is
        # at the place already it waits in vain for some fifteen seconds.
        if self.pointer() != (x, y):
            self.x("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1):
        self.mouse_move(x, y)
        self.x("xdotool", "click", str(button))

    def window_text(self, window, crop=None):
        """The text shown in a window, or in the part crop (left, top, width,
        height) of it, read from a screenshot by OCR.

        The picture is enlarged and turned grey first, which makes the small
        dialog font reliable to read. Typographic quotes come back as plain
        ones.
        """
        with tempfile.TemporaryDirectory(prefix="vornemo-ocr-") as tmp:
            picture = os.path.join(tmp, "window.png")
            cut = ["-crop", "%dx%d+%d+%d" % (crop[2], crop[3], crop[0], crop[1]), "+repage"] \
                if crop else []
            self.x("import", "-window", str(window), *cut, "-colorspace", "Gray",
                   "-resize", "400%", picture)
            text = subprocess.run(["tesseract", picture, "-", "--psm", "6"], capture_output=True,
                                  timeout=WAIT, check=True).stdout.decode(errors="replace")
        for fancy, plain in (("\u2018", "'"), ("\u2019", "'"), ("\u201c", '"'), ("\u201d", '"')):
            text = text.replace(fancy, plain)
        return text

    def hint_panel_text(self):
        """The main window's last status panel, the one that shows hints,
        read by OCR with white space squeezed.

        The panel starts after three panels that widen for their text, the
        date among them, so on some days the cut also takes the panel's left
        frame, read as a mark before the hint: look for a hint inside the
        text, not at its start.
        """
        _, _, width, height = self.geometry()
        crop = (372, height - 20, width - 372 - 20, 18)
        return " ".join(self.window_text(self.main_window, crop).split())

    def hint_panel_is_empty(self):
        """Whether the hint panel shows nothing: inside its frame, with a
        margin for the days on which the panels before it are wider, it is
        all one colour. (OCR reads letters into an empty frame.)"""
        _, _, width, height = self.geometry()
        with tempfile.TemporaryDirectory(prefix="vornemo-panel-") as tmp:
            picture = os.path.join(tmp, "panel.png")
            self.x("import", "-window", str(self.main_window),
                   "-crop", "%dx%d+%d+%d" % (width - 385 - 30, 11, 385, height - 16), "+repage",
                   picture)
            colours = subprocess.run(["identify", "-format", "%k", picture], capture_output=True,
                                     timeout=WAIT, check=True).stdout.decode().strip()
        return colours == "1"

    def text_when_shown(self, window, *expected, timeout=WAIT):
        """The window's text, with white space squeezed, once two reads
        agree that every expected piece is in it, or as last read when the
        time is up (see settled)."""
        def read():
            text = " ".join(self.window_text(window).split())
            return text, all(piece in text for piece in expected)
        return settled(read, lambda value: value[1], timeout)[0]

    def clipboard_bytes(self):
        """What the clipboard serves as text now, b"" while nobody owns it."""
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                                env=dict(os.environ, DISPLAY=self.display), timeout=WAIT)
        return result.stdout if result.returncode == 0 else b""

    def set_clipboard(self, text, timeout=WAIT):
        """Puts text on the clipboard, as another program's copy does, and
        returns once the clipboard serves it. xclip returns before the
        process it leaves behind holds the selection: a paste at once could
        still get what was there before, and a later xclip could lose the
        selection to an earlier one."""
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text.encode(),
                       env=dict(os.environ, DISPLAY=self.display), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=WAIT)
        _wait_until("the clipboard to serve %r" % text,
                    lambda: self.clipboard_bytes() == text.encode(), timeout)

    def clipboard_when(self, accept, timeout=WAIT):
        """The clipboard's text once two reads agree and accept() takes it,
        or as last read when the time is up. Ownership of the clipboard
        moves between programs asynchronously."""
        read = lambda: self.x("xclip", "-o", "-selection", "clipboard", check=False)
        return settled(read, accept, timeout, same=True)

    def screenshot(self, path, window="root"):
        path = pathlib.Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        self.x("import", "-window", str(window), str(path))
        return path

    def pixels(self):
        """The whole screen as an Image of RGB triples."""
        env = dict(os.environ, DISPLAY=self.display)
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env,
                              capture_output=True, timeout=WAIT, check=True).stdout
        return Image.from_ppm(data)

    # -- closing ---------------------------------------------------------------

    def request_close(self, window=None):
        """Asks a window to close as a window manager's close button does."""
        _send_delete_window(self.display, window or self.main_window)

    def wait_exit(self, timeout=WAIT):
        try:
            self.exit_code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise SessionError("program did not end:\n" + self.program_output()) from None
        if self.exit_code < 0:
            # Ended by a signal (a sanitizer's report aborts): what it said is
            # in the test's log, as the session's folder goes with it.
            sys.stderr.write("program ended by signal %d; its output:\n%s\n"
                             % (-self.exit_code, self.program_output()[-6000:]))
        return self.exit_code

    def settings_text(self):
        return self.settings_path.read_text(encoding="utf-8") if self.settings_path.exists() else None


class Image:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, data):
        # P6 header: magic, width, height, maxval, each after white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise SessionError("unexpected screenshot format")
        return cls(int(fields[1]), int(fields[2]), data[pos + 1:])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def colours_in_row(self, y, x0, x1):
        return {self.pixel(x, y) for x in range(x0, x1)}


def require_tools():
    tools = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "xclip", "import", "tesseract")
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        raise SessionError("missing tools (run scripts/install-deps): " + ", ".join(missing))
