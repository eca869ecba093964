"""Signs in to a tracked course and answers a chapter questionnaire as a
screen-reader user does, over the AT-SPI bus.

Run inside a session bus of its own (dbus-run-session):

    dbus-run-session -- python3 sign_in.py PLAYER COURSE_DIR SERVER_DATABASE

The course is the tracked demo course, its server seeded with the demo's
learner (ana, demo-2026) and questionnaires. With the keyboard and the
accessibility tree alone: the login window's named boxes; a wrong password,
its refusal box read and closed with Enter, the keyboard back in the login
window; the right password, the welcome box; the catalogue with the
keyboard and the lesson states; the first chapter's questionnaire opened
with arrows and Enter, its panels and answers named, answered through the
check boxes' actions, graded with Evaluar and its score heard; the questions
scrolled with Page Down and Page Up; Salir, and the catalogue closed with
Escape alone, the session ended on the server. Prints one line per finding;
ends with status 0 when all were found.
"""
import sqlite3
import sys

import pyatspi

from atspi_reader import (Findings, Screen, alert_text, application, find, focused, heard, listen, press, pump,
                          wait_for, walk)

REFUSED = "La combinación de Usuario y Contraseña ingresadas es inválida."
WELCOME = "Ha ingresado Sra. Ana Gómez"
QUESTIONS = ["¿Qué botones tiene la barra de título de una ventana?", "Haga clic en el menú Edición.",
             "¿Con qué teclas se guarda un documento?", "Pregunta de relleno 4", "Pregunta de relleno 5",
             "Pregunta de relleno 6"]
RIGHT_ANSWERS = ["Minimizar", "Cerrar", "Ctrl+G"]
ANSWERS = ["Minimizar", "Imprimir", "Cerrar", "Ctrl+G", "Ctrl+P"]
# the click question and the three of one point are left unanswered
VERDICTS = ["CORRECTO. Minimizar, maximizar y cerrar están a la derecha de la barra de título.",
            "INCORRECTO. Edición está entre Archivo y Ver.", "CORRECTO. Ctrl+G guarda el documento abierto.",
            "INCORRECTO. Relleno 4."]


def cells():
    return [n for n in walk(application()) if n.getRoleName() == "table cell"]


def main():
    player, course, database = sys.argv[1], sys.argv[2], sys.argv[3]
    screen = Screen()
    found = Findings()
    check = found.check
    try:
        listen()
        screen.start(player, "--course", course)

        # the login window
        user = wait_for(lambda: find("text", name="Usuario"))
        if not check(user is not None, "la casilla Usuario con su nombre"):
            return 1
        check(find("password text", name="Contraseña") is not None, "la casilla Contraseña con su nombre")
        check(wait_for(lambda: focused(find("text", name="Usuario")), 5), "el teclado en Usuario")
        screen.type("ana")
        screen.key("Tab")
        screen.type("mala")
        screen.key("Return")
        refusal = wait_for(lambda: find("alert"), 10)
        check(refusal is not None and refusal.name == "Error" and alert_text(refusal) == REFUSED,
              "la negativa leída: %r" % (alert_text(refusal) if refusal else None))
        check(refusal is not None and find("push button", name="Aceptar") is not None, "su botón Aceptar")
        screen.key("Return")
        check(wait_for(lambda: find("alert") is None, 5) and wait_for(lambda: focused(find("text", name="Usuario")), 5),
              "cerrada con Enter, el teclado de vuelta en Usuario")
        screen.key("Tab", "End", "shift+Home")
        screen.type("demo-2026")
        screen.key("Return")
        welcome = wait_for(lambda: find("alert"), 10)
        check(welcome is not None and alert_text(welcome) == WELCOME,
              "la bienvenida leída: %r" % (alert_text(welcome) if welcome else None))
        screen.key("Return")

        # the catalogue, with the keyboard, after the login
        tree = wait_for(lambda: find("tree"), 10)
        check(wait_for(lambda: focused(find("tree")), 5), "el catálogo con el teclado tras el ingreso")
        screen.key("Right")
        states = {n.name: n.description for n in cells()}
        check(states.get("El escritorio y las ventanas") == "Completada"
              and states.get("Abrir y guardar documentos") == "Iniciada",
              "los estados de las lecciones: %r" % states)
        names = [n.name for n in cells()]
        if not check("Cuestionario Evaluativo" in names, "el cuestionario del capítulo en el árbol"):
            return 1
        screen.key(*(["Down"] * names.index("Cuestionario Evaluativo")))
        screen.key("Return")

        # the questionnaire: panels and answers named, answered by their actions
        evaluate = wait_for(lambda: find("push button", name="Evaluar"), 15)
        if not check(evaluate is not None, "el cuestionario abierto con Enter"):
            return 1
        panels = [q for q in QUESTIONS if find("filler", name=q) is None]
        check(not panels, "los paneles con el nombre de su pregunta (sin él: %r)" % panels)
        boxes = {a: find("check box", name=a) for a in ANSWERS}
        check(all(boxes.values()), "las respuestas con nombre: %r" % sorted(a for a, b in boxes.items() if b))
        for answer in RIGHT_ANSWERS:
            if boxes.get(answer) is not None:
                press(boxes[answer])
        pump(0.5)
        ticked = sorted(a for a, b in boxes.items() if b is not None and b.getState().contains(
            pyatspi.STATE_CHECKED))
        check(ticked == sorted(RIGHT_ANSWERS), "marcadas por su acción: %r" % ticked)
        press(evaluate)
        check(wait_for(lambda: any(role == "alert" and "7 de 13" in name for role, name in heard), 20),
              "el puntaje anunciado: %r" % [name for role, name in heard if role == "alert"][-3:])
        for verdict in VERDICTS:
            check(wait_for(lambda: ("alert", verdict) in heard, 5), "anunciado: %r" % verdict)
        # the questions, grown by their verdicts, scroll with the keys
        bar = wait_for(lambda: find("scroll bar"), 5)
        if check(bar is not None, "la barra de las preguntas"):
            value = bar.queryValue()
            before = value.currentValue
            screen.key("Next")
            down = value.currentValue
            screen.key("Prior")
            check(down > before and value.currentValue == before,
                  "Av Pág y Re Pág desplazan las preguntas (%r, %r, %r)" % (before, down, value.currentValue))

        press(find("push button", name="Salir"))
        check(wait_for(lambda: focused(find("tree")), 10), "el catálogo con el teclado tras el cuestionario")
        pump(0.5)
        screen.escape_closes(found)
        db = sqlite3.connect(database)
        left = db.execute("SELECT COUNT(*) FROM sessions s JOIN learners l ON l.id = s.learner_id "
                          "WHERE l.login = 'ana'").fetchone()[0]
        check(left == 0, "la sesión terminada en el servidor (quedan %d)" % left)
    finally:
        screen.close()
    return found.status()


if __name__ == "__main__":
    sys.exit(main())
