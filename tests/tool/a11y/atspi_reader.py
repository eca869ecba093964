"""What the screen-reader scripts share: a virtual X screen, the player on
it with the accessibility bridge on, the AT-SPI tree read as a screen reader
reads it, keys typed through the X server, and findings printed one a line.
"""
import os
import subprocess
import time

import pyatspi
from gi.repository import GLib

heard = []  # (role, name) of every announcement and name change


def pump(seconds):
    end = time.time() + seconds
    ctx = GLib.MainContext.default()
    while time.time() < end:
        while ctx.pending():
            ctx.iteration(False)
        time.sleep(0.02)


def on_event(event):
    try:
        source = event.source
        # a name change carries the name it was changed to: announcements
        # made one after the other in one turn are each heard, as a screen
        # reader hears them, whatever the name is by the time this runs
        name = event.any_data if isinstance(event.any_data, str) and event.any_data else source.name
        heard.append((source.getRoleName(), name or ""))
    except Exception:  # the object may be gone already
        pass


def listen():
    pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name",
                                           "object:state-changed:showing")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Lectorio":
            return app
    return None


def wait_for(what, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        found = what()
        if found:
            return found
        pump(0.2)
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def focused(node):
    return node is not None and node.getState().contains(pyatspi.STATE_FOCUSED)


def find(role, name=None, contains=None):
    app = application()
    for node in walk(app):
        try:
            if node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if contains is not None and contains not in (node.name or ""):
                continue
            if showing(node) or role == "alert":
                return node
        except Exception:
            continue
    return None


def alert_text(alert):
    """The words of a message box: its labels, in order."""
    return " ".join(c.name for c in walk(alert) if c.getRoleName() == "label" and c.name)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click", "activate", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


class Screen:
    """A virtual X screen for one script, and the player started on it."""

    def __init__(self):
        self.display = ":%d" % (100 + os.getpid() % 150)
        self.server = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                        "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.program = None
        for _ in range(50):
            if subprocess.run(["xdpyinfo"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)

    def env(self, **more):
        env = dict(os.environ, DISPLAY=self.display, **more)
        env.pop("QT_SCALE_FACTOR", None)
        return env

    def start(self, *command):
        self.program = subprocess.Popen(list(command), env=self.env(QT_QPA_PLATFORM="xcb",
                                                                    QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "150", *keys], env=self.env(), check=True)
        pump(0.4)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=self.env(), check=True)
        pump(0.3)

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.env(), check=True)

    def focus_name(self):
        return subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=self.env(), capture_output=True,
                              text=True).stdout.strip()

    def ended(self, seconds=10):
        """The program's exit status once it has ended, None if it goes on."""
        end = time.time() + seconds
        while time.time() < end:
            if self.program.poll() is not None:
                return self.program.returncode
            time.sleep(0.1)
        return None

    def escape_closes(self, found):
        """Escape alone, without a click, closes the catalogue: the program
        ends with status 0."""
        if os.environ.get("LECTORIO_A11Y_DEBUG"):
            print(self.focus_name())
            dump()
        self.key("Escape")
        ended = self.ended()
        found.check(ended == 0, "Escape, sin un clic, cierra el catálogo (estado %r)" % ended)

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.terminate()
            self.program.wait()
        self.server.terminate()
        self.server.wait()


class Findings:
    """One line per finding; the failures kept for the exit status."""

    def __init__(self):
        self.failures = []

    def check(self, ok, line):
        print(("ok: " if ok else "FALTA: ") + line, flush=True)
        if not ok:
            self.failures.append(line)
        return ok

    def status(self):
        return 1 if self.failures else 0


def dump():
    """Prints the tree with roles, names and states (LECTORIO_A11Y_DEBUG)."""
    for node in walk(application()):
        try:
            states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
            print(node.getRoleName(), repr(node.name), repr(node.description), states[:12])
        except Exception:
            pass
