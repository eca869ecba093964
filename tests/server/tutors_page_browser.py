"""The tutors' pages in a real browser: Debian's headless Chromium, driven by
Selenium, with the pages' JavaScript switched off (the pages need none).

    /usr/bin/python3 tutors_page_browser.py SERVER OUTPUT_DIR

SERVER is lectorio-course-server. In a fresh SQLite database it makes a
tutor and learners with `admin`, and gives the learners viewings and
questionnaire results; then it starts the server on a free port and, as a
tutor would: is refused with a wrong password, signs in, reads the learners'
table, opens a learner's viewings, reads the scores, downloads both CSV files
(compared with what `admin report` prints), sends the sign-out form and the
sign-in form with their hidden token taken out (both refused, nothing done),
and signs out. Each page is saved as a PNG in OUTPUT_DIR. Prints one line per
check; ends with status 0 when all passed, 1 otherwise (a missing Chromium,
driver or Selenium included).
"""
import csv
import io
import os
import select
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

LEARNERS_CSV = (
    "user,password,treatment,names,surnames,number\n"
    "ana,clave1,Sra.,\"<b>Ana & \"\"Bea\"\"</b>\",O'Hara,101\n"
    "luis,clave2,Sr.,Luis,Gómez Peña,102\n"
    "marta,clave3,Sra.,Marta,Ruiz,103\n"
)
QUESTIONNAIRES = """{"questionnaires": [
  {"id": "EV-MOD-01", "module": "MOD-01", "chapter": "1 - Primeros pasos <y> atajos", "quota": 1,
   "questions": [{"key": "P1", "text": "uno", "answers": [{"text": "sí", "correct": true}]}]},
  {"id": "EV-MOD-02", "module": "MOD-02", "chapter": "2 - Textos y tablas", "quota": 1,
   "questions": [{"key": "T1", "text": "dos", "answers": [{"text": "sí", "correct": true}]}]}]}"""

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def days(unix_seconds):
    """The server's dates: days since 1899-12-30."""
    return unix_seconds / 86400.0 + 25569.0


def admin(server, db, *arguments, stdin=""):
    r = subprocess.run([server, "admin", "--db", db, *arguments], input=stdin, capture_output=True, text=True,
                       timeout=60)
    if r.returncode != 0:
        raise RuntimeError(f"admin {' '.join(arguments)}: {r.stderr}")
    return r.stdout


def seed_activity(db):
    """Viewings, lesson states and results of two learners, written as the
    server writes them."""
    con = sqlite3.connect(db, timeout=10)
    ids = dict(con.execute("SELECT login, id FROM learners"))
    start = time.time() - 3 * 86400
    viewings = [  # learner, module, lesson, minutes after start, minutes long (None: open), completed, scenes
        ("ana", "MOD-01", "LEC-0101", 0, 25, 1, (0, 12)),
        ("ana", "MOD-01", "LEC-0102", 60, 10, 0, (0, 4)),
        ("ana", "MOD-01", "LEC-0102", 24 * 60, None, None, (None, None)),
        ("luis", "MOD-01", "LEC-0101", 90, 30, 1, (0, 12)),
    ]
    for n, (user, module, lesson, at, long, completed, (first, last)) in enumerate(viewings):
        begun = start + at * 60
        ended = days(begun + long * 60) if long is not None else None
        con.execute("INSERT INTO viewings(id, learner_id, module, lesson, started, ended, completed, first_scene, "
                    "last_scene) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    (f"00000000-0000-4000-8000-{n:012d}", ids[user], module, lesson, days(begun), ended, completed,
                     first, last))
    for user, module, lesson, state in [("ana", "MOD-01", "LEC-0101", "F"), ("ana", "MOD-01", "LEC-0102", "E"),
                                        ("luis", "MOD-01", "LEC-0101", "F")]:
        con.execute("INSERT INTO lesson_states(learner_id, module, lesson, state, scene) VALUES(?, ?, ?, ?, 0)",
                    (ids[user], module, lesson, state))
    for n, (user, questionnaire, correct, points) in enumerate([("ana", "EV-MOD-01", 1, 7), ("luis", "EV-MOD-01", 0, 0),
                                                                ("ana", "EV-MOD-02", 1, 4)]):
        attempt = f"10000000-0000-4000-8000-{n:012d}"
        when = days(start + 2 * 86400 + n * 600)
        con.execute("INSERT INTO attempts(id, questionnaire_id, learner_id, drawn) VALUES(?, ?, ?, ?)",
                    (attempt, questionnaire, ids[user], when))
        con.execute("INSERT INTO results(attempt_id, correct, points, stored) VALUES(?, ?, ?, ?)",
                    (attempt, correct, points, when + 0.001))
    con.commit()
    con.close()


def start_server(server, db, log):
    process = subprocess.Popen([server, "--port", "0", "--db", db], stdout=subprocess.PIPE, stderr=log,
                               stdin=subprocess.DEVNULL)
    ready, _, _ = select.select([process.stdout], [], [], 30)
    line = process.stdout.readline().decode() if ready else ""
    prefix = "lectorio-course-server: escuchando en "
    if not line.startswith(prefix):
        process.kill()
        raise RuntimeError(f"the server did not start: {line!r}")
    return process, line[len(prefix):].strip()


def table(driver):
    """The page's table: its header cells and the text of each row's cells."""
    from selenium.webdriver.common.by import By
    head = [th.text for th in driver.find_elements(By.CSS_SELECTOR, "table thead th")]
    rows = [[td.text for td in tr.find_elements(By.TAG_NAME, "td")]
            for tr in driver.find_elements(By.CSS_SELECTOR, "table tbody tr")]
    return head, rows


def wait_for_file(folder, name, seconds=20):
    path = os.path.join(folder, name)
    end = time.time() + seconds
    while time.time() < end:
        partial = [f for f in os.listdir(folder) if f.endswith(".crdownload")]
        if os.path.exists(path) and not partial:
            with open(path, encoding="utf-8", newline="") as f:
                return f.read()
        time.sleep(0.1)
    return None


def run(server, out_dir, work):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.support.ui import WebDriverWait

    db = os.path.join(work, "cursos.db")
    admin(server, db, "tutors", "add", "profe", stdin="Tutor-1\n")
    with open(os.path.join(work, "alumnos.csv"), "w", encoding="utf-8") as f:
        f.write(LEARNERS_CSV)
    admin(server, db, "learners", "import", os.path.join(work, "alumnos.csv"))
    with open(os.path.join(work, "cuestionarios.json"), "w", encoding="utf-8") as f:
        f.write(QUESTIONNAIRES)
    admin(server, db, "questionnaires", "import", os.path.join(work, "cuestionarios.json"))
    seed_activity(db)

    downloads = os.path.join(work, "descargas")
    os.makedirs(downloads)
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    # as root Chromium's sandbox cannot start
    for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1100,760",
                     "--lang=es", "--force-device-scale-factor=1"]:
        options.add_argument(argument)
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
        # the pages must work without scripts: theirs are switched off (the
        # driver's own still run)
        "profile.managed_default_content_settings.javascript": 2,
    })

    with open(os.path.join(work, "server.err"), "w") as log:
        process, base = start_server(server, db, log)
        driver = None
        try:
            driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
            driver.set_page_load_timeout(30)
            shots = iter(range(1, 100))

            def shot(name):
                driver.save_screenshot(os.path.join(out_dir, f"{next(shots):02d}-{name}.png"))

            def notice():
                found = driver.find_elements(By.CSS_SELECTOR, "p.aviso")
                return found[0].text if found else ""

            def follow(element):
                """Clicks what leads to another page, and waits until that page
                (one without the mark left on this one) has loaded."""
                driver.execute_script("document.documentElement.dataset.left = 'yes'")
                element.click()

                def arrived(d):
                    try:
                        return d.execute_script("return document.readyState === 'complete' && "
                                                "!document.documentElement.dataset.left")
                    except WebDriverException:  # between the two pages
                        return False

                WebDriverWait(driver, 20).until(arrived)

            def sign_in(user, password):
                driver.find_element(By.ID, "usuario").clear()
                driver.find_element(By.ID, "usuario").send_keys(user)
                driver.find_element(By.ID, "contrasena").send_keys(password)
                follow(driver.find_element(By.CSS_SELECTOR, "form.entrar button"))

            root = base + "tutores/"
            driver.get(root)
            check(driver.find_element(By.TAG_NAME, "h1").text == "Entrar", "the sign-in form is shown")
            labels = [l.text for l in driver.find_elements(By.CSS_SELECTOR, "form.entrar label")]
            check(labels == ["Usuario", "Contraseña"], f"its fields are Usuario and Contraseña: {labels}")
            shot("entrar")

            sign_in("profe", "Equivocada")
            check(notice() == "Usuario o contraseña incorrectos.", f"a wrong password is refused: {notice()!r}")
            check(not driver.find_elements(By.CSS_SELECTOR, "table"), "nothing of the learners is shown")
            shot("contrasena-incorrecta")

            sign_in("profe", "Tutor-1")
            check(driver.current_url == root, f"signed in, the learners' page: {driver.current_url}")
            head, rows = table(driver)
            check(head == ["Usuario", "Nombres", "Apellidos", "Lecciones completadas", "Lecciones empezadas"],
                  f"the learners' columns: {head}")
            expected = [["ana", "<b>Ana & \"Bea\"</b>", "O'Hara", "1", "2"], ["luis", "Luis", "Gómez Peña", "1", "1"],
                        ["marta", "Marta", "Ruiz", "0", "0"]]
            check(rows == expected, f"the learners, their names as text and their lessons: {rows}")
            shot("alumnos")

            follow(driver.find_element(By.LINK_TEXT, "ana"))
            check(driver.find_element(By.TAG_NAME, "h1").text == "Visualizaciones de <b>Ana & \"Bea\"</b> O'Hara",
                  "a learner's page, named by her names")
            head, rows = table(driver)
            check(head == ["Módulo", "Lección", "Inicio (UTC)", "Fin (UTC)", "Escenas vistas", "Completada"],
                  f"the viewings' columns: {head}")
            summary = [[r[0], r[1], r[3] != "—", r[4], r[5]] for r in rows]
            check(summary == [["MOD-01", "LEC-0101", True, "0–12", "Sí"], ["MOD-01", "LEC-0102", True, "0–4", "No"],
                              ["MOD-01", "LEC-0102", False, "—", "No"]],
                  f"her three viewings, oldest first: {rows}")
            shot("alumno")

            follow(driver.find_element(By.LINK_TEXT, "Puntuaciones"))
            head, rows = table(driver)
            check(head == ["Usuario", "Cuestionario", "Módulo", "Capítulo", "Correctas", "Puntos", "Fecha (UTC)"],
                  f"the scores' columns: {head}")
            check([r[:6] for r in rows] == [["ana", "EV-MOD-01", "MOD-01", "1 - Primeros pasos <y> atajos", "1", "7"],
                                             ["luis", "EV-MOD-01", "MOD-01", "1 - Primeros pasos <y> atajos", "0", "0"],
                                             ["ana", "EV-MOD-02", "MOD-02", "2 - Textos y tablas", "1", "4"]],
                  f"the scores: {rows}")
            shot("puntuaciones")

            for link, name, report in [("Descargar visualizaciones (CSV)", "visualizaciones.csv", "viewings"),
                                       ("Descargar puntuaciones (CSV)", "puntuaciones.csv", "scores")]:
                driver.find_element(By.LINK_TEXT, link).click()
                got = wait_for_file(downloads, name)
                want = admin(server, db, "report", report)
                check(got == want, f"{name} is downloaded as admin report {report} prints it")
                check(got is not None and len(list(csv.reader(io.StringIO(got)))) >= 4, f"{name} has its rows")

            # The sign-out form without its token: refused, still signed in.
            driver.get(root)
            driver.execute_script("document.querySelector('form.salir input[name=csrf]').remove()")
            follow(driver.find_element(By.CSS_SELECTOR, "form.salir button"))
            check(notice().startswith("El formulario no es válido o ha caducado, y no se hizo nada."),
                  f"the sign-out form without its token is refused: {notice()!r}")
            shot("salir-sin-ficha")
            driver.get(root)
            check(table(driver)[1] != [], "and the tutor is still signed in")

            follow(driver.find_element(By.CSS_SELECTOR, "form.salir button"))
            check(driver.find_element(By.TAG_NAME, "h1").text == "Entrar", "Salir ends the session")
            driver.get(root + "puntuaciones")
            check(driver.current_url == root and not driver.find_elements(By.CSS_SELECTOR, "table"),
                  "after it the scores lead to the sign-in form")

            # The sign-in form without its token: refused, not signed in.
            driver.execute_script("document.querySelector('form.entrar input[name=csrf]').remove()")
            sign_in("profe", "Tutor-1")
            check(notice().startswith("El formulario no es válido o ha caducado, y no se hizo nada."),
                  f"the sign-in form without its token is refused: {notice()!r}")
            shot("entrar-sin-ficha")
            driver.get(root)
            check(not driver.find_elements(By.CSS_SELECTOR, "table"), "and nobody is signed in")
        finally:
            if driver:
                driver.quit()
            process.terminate()
            process.wait(timeout=10)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    server, out_dir = sys.argv[1], sys.argv[2]
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            print(f"FAIL {program} is missing: scripts/install-deps.sh installs chromium and chromium-driver")
            return 1
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    work = tempfile.mkdtemp(prefix="lectorio-tutores-")
    try:
        run(server, out_dir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"screenshots in {out_dir}")
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
