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
import sys

import pyatspi

from atspi_reader import Findings, Screen, find, heard, listen, press, pump, wait_for

FIRST_SCENE_TEXT = ("Bienvenido al curso\nEn esta lección conocerá el escritorio y las ventanas .\n"
                    "Pulse Siguiente para continuar.")
NAVIGATOR = ["Voz", "Texto", "Glosario", "Inicio", "Anterior", "Siguiente", "Salir"]


def main():
    player, course = sys.argv[1], sys.argv[2]
    screen = Screen()
    found = Findings()
    check = found.check
    try:
        listen()
        screen.start(player, "--course", course)

        tree = wait_for(lambda: find("tree"))
        if not check(tree is not None, "el catálogo con su árbol"):
            return 1
        # the keyboard alone: the first chapter (current when the tree takes
        # the focus) opened, its first lesson, Enter
        screen.key("Right", "Down")
        screen.key("Return")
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
        screen.click(left + 600, top + 450)
        check(wait_for(lambda: any(role == "alert" and name == "ACCIÓN INCORRECTA" for role, name in heard), 10)
              is not None, "el aviso ACCIÓN INCORRECTA anunciado")

        salir = find("push button", name="Salir")
        press(salir)
        check(wait_for(lambda: find("tree"), 10) is not None, "el catálogo de vuelta")
        pump(1.0)
        screen.escape_closes(found)
    finally:
        screen.close()
    return found.status()


if __name__ == "__main__":
    sys.exit(main())
