"""Qt's own words in the user's language, the program's own as they are.

Under LANG=ja_JP.UTF-8 (the locale compiled into the test's folder, as the
locales package does on a Japanese system) the exit question's buttons are
Qt's Japanese はい and いいえ and the Save dialog's title is Japanese; under
C.UTF-8 they are Yes, No and "Save As". The question and its caption are the
program's own Japanese in both. The buttons are read as a screen reader
reads them, from the accessibility bus; Esc closes the dialog and No keeps
the program, whatever the language.
"""

import os
import subprocess

import zunpako_facts as facts

from tests.support import atspi
from tests.support import harness

# (LANG, the Yes and No buttons' names begin so, the Save dialog's title is Japanese)
CASES = [
    ("ja_JP.UTF-8", ("はい", "いいえ"), True),
    ("C.UTF-8", ("Yes", "No"), False),
]


def has_japanese(text):
    return any("\u3040" <= c <= "\u30ff" or "\u4e00" <= c <= "\u9fff" for c in text)


def compiled_locale(session, name):
    """A folder for LOCPATH holding the locale, compiled from the locales
    package's sources."""
    folder = os.path.join(session.dir, "locales")
    os.makedirs(folder, exist_ok=True)
    language, charset = name.split(".")
    result = subprocess.run(["localedef", "-i", language, "-f", charset.replace("UTF8", "UTF-8"),
                             os.path.join(folder, name)], capture_output=True, text=True)
    if result.returncode not in (0, 1) or not os.path.isdir(os.path.join(folder, name)):
        raise harness.TestSkipped("localedef could not make %s (package locales): %s" % (name, result.stderr))
    return folder


def app_window(bus, app, role, name=None):
    def found():
        root = bus.application(app)
        return next((w for w in atspi.children(root) if w.getRoleName() == role and (name is None or w.name == name)),
                    None)
    return harness.wait_until(found, 10, "a %s %s on the accessibility bus" % (role, name or ""))


def check_language(session, executable, bus, lang, buttons, japanese_dialogs):
    env = dict(bus.app_env(), LANG=lang, LC_ALL=None, LANGUAGE=None)
    if lang.startswith("ja"):
        env["LOCPATH"] = compiled_locale(session, lang)
    app = session.start_app(executable, env=env)
    window = app.main_window()

    window.activate()
    session.key("e")
    session.wait_for_window(facts.ExitCaption)
    box = app_window(bus, app, "alert", facts.ExitCaption)
    names = [b.name for b in atspi.find_all(box, "push button")]
    print("under %s the exit question's buttons are %s" % (lang, names))
    harness.check(len(names) == 2 and all(n.startswith(b) for n, b in zip(names, buttons)),
                  "under LANG=%s the exit question's buttons are %s, not %s" % (lang, names, buttons))
    labels = [label.name for label in atspi.find_all(box, "label") if label.name]
    harness.check(labels == [facts.ExitQuestion], "under LANG=%s the question reads %s" % (lang, labels))
    atspi.do_action(atspi.find_all(box, "push button")[1], "Press")
    session.wait_no_window(facts.ExitCaption)

    window.activate()
    session.key("s")
    title = app_window(bus, app, "dialog").name
    print("under %s the Save dialog is titled %r" % (lang, title))
    if japanese_dialogs:
        harness.check(has_japanese(title), "under LANG=%s the Save dialog is titled %r" % (lang, title))
    else:
        harness.check(title == harness.SAVE_TITLE,
                      "under LANG=%s the Save dialog is titled %r, not %r" % (lang, title, harness.SAVE_TITLE))
    session.wait_for_window(title)
    session.key("Escape")
    session.wait_no_window(title)
    harness.check(app.running(), "the program ended under LANG=%s" % lang)
    app.kill()


def test(session, executable, bus):
    for lang, buttons, japanese_dialogs in CASES:
        check_language(session, executable, bus, lang, buttons, japanese_dialogs)


if __name__ == "__main__":
    atspi.main(test)
