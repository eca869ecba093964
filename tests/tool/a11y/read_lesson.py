"""Reads the player as a screen reader does, over the AT-SPI bus.

Run inside a session bus of its own (dbus-run-session), where at-spi's bus
launcher is activated on demand:

    dbus-run-session -- python3 read_lesson.py PLAYER COURSE_DIR

It starts a virtual X screen and the player on it, and with the keyboard and
the accessibility tree alone: opens the first lesson from the catalogue (arrows
and Enter), reads the first scene's text word for word, finds the navigator's
named buttons, presses Siguiente through its accessible action, makes a wrong
click on the next scene's task and hears the notice announced, leaves with
Salir and closes the catalogue with Escape alone. Prints one line per finding;
ends with status 0 when all were found.
"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

FIRST_SCENE_TEXT = ("Bienvenido al curso\nEn esta lección conocerá el escritorio y las ventanas .\n"
                    "Pulse Siguiente para continuar.")
NAVIGATOR = ["Voz", "Texto", "Glosario", "Inicio", "Anterior", "Siguiente", "Salir"]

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
        heard.append((source.getRoleName(), source.name or ""))
    except Exception:  # the object may be gone already
        pass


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
            if node.getState().contains(pyatspi.STATE_SHOWING) or role == "alert":
                return node
        except Exception:
            continue
    return None


def key(display, *keys):
    subprocess.run(["xdotool", "key", "--delay", "150", *keys], env=dict(os.environ, DISPLAY=display), check=True)
    pump(0.4)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click", "activate"):
            action.doAction(i)
            return
    action.doAction(0)


def main():
    player, course = sys.argv[1], sys.argv[2]
    display = ":%d" % (100 + os.getpid() % 150)
    screen = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = []

    def check(ok, line):
        print(("ok: " if ok else "FALTA: ") + line, flush=True)
        if not ok:
            failures.append(line)
        return ok

    program = None
    try:
        for _ in range(50):
            if subprocess.run(["xdpyinfo"], env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name",
                                               "object:state-changed:showing")
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_SCALE_FACTOR", None)
        program = subprocess.Popen([player, "--course", course], env=env)

        tree = wait_for(lambda: find("tree"))
        if not check(tree is not None, "el catálogo con su árbol"):
            return 1
        # the keyboard alone: the first chapter (current when the tree takes
        # the focus) opened, its first lesson, Enter
        key(display, "Right", "Down")
        key(display, "Return")
        text = wait_for(lambda: find("label", contains="Bienvenido al curso"))
        check(text is not None and text.name == FIRST_SCENE_TEXT,
              "el texto de la primera escena, palabra por palabra: %r" % (text.name if text else None))
        if text is not None:
            t = text.queryText()
            check(t.getText(0, -1) == FIRST_SCENE_TEXT, "el mismo texto por la interfaz de texto")
            links = [c.name for c in text if c.getRoleName() == "link"]
            check(links == ["escritorio", "ventanas"], "los enlaces del texto: %r" % links)
        missing = [n for n in NAVIGATOR if find("push button", name=n) is None]
        check(not missing, "los botones del navegador con nombre (sin nombre: %r)" % missing)
        check(any("Escena 1 de 6" in name for _, name in heard), "la escena anunciada")

        # Siguiente through its action, as a screen reader presses it
        nxt = find("push button", name="Siguiente")
        if nxt is not None and not any("Escena 2 de 6" in name for _, name in heard):
            press(nxt)
        check(wait_for(lambda: any("Escena 2 de 6" in name for _, name in heard), 10) is not None,
              "la escena siguiente anunciada")
        # a click away from the task's box: the wrong action's notice
        nxt = find("push button", name="Siguiente")
        ext = nxt.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        left, top = ext.x - 686, ext.y - 552  # the stage's corner on the screen
        subprocess.run(["xdotool", "mousemove", str(left + 600), str(top + 450), "click", "1"],
                       env=dict(os.environ, DISPLAY=display), check=True)
        check(wait_for(lambda: any(role == "alert" and name == "ACCIÓN INCORRECTA" for role, name in heard), 10)
              is not None, "el aviso ACCIÓN INCORRECTA anunciado")

        salir = find("push button", name="Salir")
        press(salir)
        check(wait_for(lambda: find("tree"), 10) is not None, "el catálogo de vuelta")
        pump(1.0)
        if os.environ.get("LECTORIO_A11Y_DEBUG"):
            print(subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=dict(os.environ, DISPLAY=display),
                                 capture_output=True, text=True).stdout)
            for node in walk(application()):
                try:
                    print(node.getRoleName(), repr(node.name), [pyatspi.stateToString(s) for s in node.getState().getStates()][:12])
                except Exception:
                    pass
        key(display, "Escape")
        ended = None
        for _ in range(100):
            ended = program.poll()
            if ended is not None:
                break
            time.sleep(0.1)
        check(ended == 0, "Escape, sin un clic, cierra el catálogo (estado %r)" % ended)
    finally:
        if program is not None and program.poll() is None:
            program.terminate()
            program.wait()
        screen.terminate()
        screen.wait()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
