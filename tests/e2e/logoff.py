"""Log-off through a real X session manager (xsm, tests/support/xsm.py).

The program registers with xsm as the programs xsm starts do. Each case has
an xsm of its own, driven through its window as a user does:

- Shutdown, No: the whole log-off is refused at once; with two copies only
  one asks, the other is not asked, and xsm reports no failed save.
- Shutdown, Yes: the program ends with code 0 and writes no geometry.
- Checkpoint: asks nothing; the close box asks as before afterwards.
- Shutdown with interact style None, and Shutdown > Immediately: no
  question, the program ends at once with code 0 and writes nothing.
- Shutdown while the Exit box is up: no second box; the open box's No
  refuses the log-off.
- xsm killed: the program keeps running, and its close box still asks and
  closes it.
"""

import os

import zunpako_facts as facts

from tests.support import harness
from tests.support import xsm

INI = "[SYSTEM]\nTop=40\nLeft=30\nWidth=520\nHeight=420\n"


def start_copy(session, executable, sm):
    app = session.start_app(executable, ini=INI, env=sm.app_env())
    app.ini_stamp = stamp(app)
    return app, app.main_window()


def stamp(app):
    """The settings file as the file system knows it: a write replaces it."""
    info = os.stat(app.ini_path)
    return (info.st_ino, info.st_mtime_ns, app.read_ini())


def one_box(session):
    """The one exit question up now, waited for."""
    box = session.wait_for_window(facts.ExitCaption, 20)
    harness.check(len(session.windows(facts.ExitCaption)) == 1, "more than one exit question is up")
    return box


def answer(session, box, key):
    box.activate()
    session.key(key)
    harness.wait_until(lambda: not box.exists(), 10, "the exit question to go")


def check_untouched(app, after):
    harness.check(stamp(app) == app.ini_stamp, "the settings were written after %s: %r" % (after, app.read_ini()))


def check_written(app, after):
    harness.check(stamp(app) != app.ini_stamp, "no geometry was written after %s" % after)


def no_question_for(session, seconds, after):
    harness.stay_true(lambda: not session.windows(facts.ExitCaption), seconds,
                      "an exit question came up after %s" % after)


def with_xsm(case):
    def run(session, executable):
        sm = xsm.Xsm(session)
        try:
            case(session, executable, sm)
        except harness.TestFailure as failure:
            print("--- xsm's log ---\n%s" % sm.log()[-6000:])
            raise harness.TestFailure("%s: %s" % (case.__name__, failure))
        finally:
            sm.close()
    return run


@with_xsm
def shutdown_no_refuses_for_everyone(session, executable, sm):
    first, _ = start_copy(session, executable, sm)
    second, _ = start_copy(session, executable, sm)
    sm.wait_registered(2)
    sm.shutdown()
    box = one_box(session)
    answer(session, box, "n")
    sm.wait_log(xsm.SENT_SHUTDOWN_CANCELLED, 2)
    # Both copies report their save done, and the other copy is never asked.
    sm.wait_log(xsm.SAVE_DONE, 4)
    no_question_for(session, 1.5, "No")
    harness.check(sm.count(xsm.INTERACT_CANCELLED) == 1, "No did not refuse the log-off at once")
    harness.check(sm.count(xsm.INTERACT_GO_ON) == 0, "No was first sent as go on")
    harness.check(sm.count(xsm.SENT_INTERACT) == 1, "the other copy was asked too")
    harness.check(sm.count(xsm.SAVE_DONE_FAILED) == 0, "xsm was told a save failed")
    harness.check(sm.count(xsm.SENT_DIE) == 0, "the session ended after No")
    harness.check(first.running() and second.running(), "a copy ended after No")
    check_untouched(first, "No")


@with_xsm
def shutdown_yes_ends_without_writing(session, executable, sm):
    app, _ = start_copy(session, executable, sm)
    sm.wait_registered(1)
    sm.shutdown()
    box = one_box(session)
    answer(session, box, "Return")
    harness.check(app.wait_exit(20) == 0, "exit code after Yes")
    harness.check(sm.count(xsm.INTERACT_GO_ON) == 1, "Yes was not sent as go on")
    harness.check(sm.count(xsm.SENT_DIE) == 1, "xsm did not end the session")
    check_untouched(app, "Yes")


@with_xsm
def checkpoint_asks_nothing(session, executable, sm):
    app, window = start_copy(session, executable, sm)
    sm.wait_registered(1)
    sm.checkpoint()
    sm.wait_log(xsm.SENT_SAVE_COMPLETE)
    no_question_for(session, 1.5, "a checkpoint")
    harness.check(sm.count(xsm.INTERACT_REQUEST) == 0, "a checkpoint asked for a question")
    # The close box asks as ever, and Yes writes the geometry.
    window.activate()
    session.key("alt+F4")
    box = one_box(session)
    answer(session, box, "Return")
    harness.check(app.wait_exit(20) == 0, "exit code after the close box's Yes")
    check_written(app, "the close box's Yes after a checkpoint")


def ends_at_once(name, how):
    def case(session, executable, sm):
        app, _ = start_copy(session, executable, sm)
        sm.wait_registered(1)
        how(sm)
        sm.wait_log(xsm.SENT_DIE)
        harness.check(app.wait_exit(20) == 0, "exit code")
        harness.check(not session.windows(facts.ExitCaption), "an exit question came up")
        harness.check(sm.count(xsm.INTERACT_REQUEST) == 0, "the program asked for a question")
        check_untouched(app, "the shutdown")
    case.__name__ = name
    return with_xsm(case)


@with_xsm
def shutdown_while_the_exit_box_is_up_asks_once(session, executable, sm):
    app, window = start_copy(session, executable, sm)
    sm.wait_registered(1)
    window.click(*harness.button_middle("Exit"))
    box = one_box(session)
    sm.shutdown()
    # The program has its turn to ask and asks nothing more.
    sm.wait_log(xsm.SENT_INTERACT)
    harness.stay_true(lambda: len(session.windows(facts.ExitCaption)) == 1, 1.5,
                      "a second exit question came up")
    answer(session, box, "n")
    sm.wait_log(xsm.SENT_SHUTDOWN_CANCELLED)
    sm.wait_log(xsm.SAVE_DONE, 2)
    harness.check(sm.count(xsm.INTERACT_CANCELLED) == 1, "the open box's No did not refuse the log-off")
    harness.check(sm.count(xsm.SAVE_DONE_FAILED) == 0, "xsm was told a save failed")
    no_question_for(session, 1.0, "No")
    harness.check(app.running(), "the program ended after No")
    check_untouched(app, "No")


@with_xsm
def a_lost_manager_leaves_the_program_running(session, executable, sm):
    app, window = start_copy(session, executable, sm)
    sm.wait_registered(1)
    sm.kill()
    harness.stay_true(app.running, 2.0, "the program ended with its session manager")
    window.activate()
    session.key("alt+F4")
    box = one_box(session)
    answer(session, box, "Return")
    harness.check(app.wait_exit(20) == 0, "exit code after the close box's Yes")
    check_written(app, "the close box's Yes")


CASES = [
    shutdown_no_refuses_for_everyone,
    shutdown_yes_ends_without_writing,
    checkpoint_asks_nothing,
    ends_at_once("shutdown_without_questions_ends_at_once", lambda sm: sm.shutdown(interact="None")),
    ends_at_once("shutdown_immediately_ends_at_once", lambda sm: sm.shutdown_immediately()),
    shutdown_while_the_exit_box_is_up_asks_once,
    a_lost_manager_leaves_the_program_running,
]


def test(session, executable):
    for case in CASES:
        case(session, executable)
        for app in session.apps:
            app.kill()
        session.apps = []


if __name__ == "__main__":
    xsm.main(test)
