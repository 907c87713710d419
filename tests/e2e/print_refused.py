"""A print the queue does not take shows an error box; the next one prints.

The program prints through a private CUPS scheduler (cups.py) with one PDF
queue. Each case refuses one Print, then lets the next one through:

- the queue rejects jobs (cupsreject): P, Enter shows the error box in the
  system error form, "システムエラー。コード：1286." (IPP's
  server-error-not-accepting-jobs) above CUPS's reason, and nothing reaches
  the queue; after cupsaccept, P, Enter prints one page;
- the scheduler is stopped while the print dialog is up, before the job is
  sent: Enter shows the error box in the same form, code 1282 (IPP's
  server-error-service-unavailable) above CUPS's reason, and nothing is
  printed; once the scheduler runs again, P, Enter prints.

The error box closes with Enter and the program goes on; a print that goes
through shows no box.
"""

import os

import zunpako_facts as facts

from tests.support import cups
from tests.support import harness
from tests.support import xclient

NOT_ACCEPTING_JOBS = 0x0506  # IPP's server-error-not-accepting-jobs
SERVICE_UNAVAILABLE = 0x0502  # IPP's server-error-service-unavailable: no scheduler answers


def os_error_head(code):
    return facts.OSError.split("\r\n")[0].replace("%d", str(code))


def named(window, name):
    """Whether the window has that name; one gone in the meantime (a popup
    that just closed) has none."""
    try:
        return window.name() == name
    except harness.TestFailure:
        return False


def error_box(app, window):
    return harness.wait_until(lambda: boxes(app, window), 30, "the error box")[0]


def box_text(session, box):
    """All of an error box's message, however many lines: its dark text
    right of the red icon and above the button row, selected by a drag from
    its top-left to its bottom-right corner and read back."""
    text = harness.wait_until(lambda: harness.error_text_area(box), 5, "the error icon and text beside it")
    start = box.to_screen(text.x + 1, text.y + 2)
    end = box.to_screen(text.x + text.width + 4, text.y + text.height - 2)
    session.drag(start[0], start[1], end[0], end[1])
    return harness.wait_until(lambda: xclient.primary_selection(session.display), 5,
                              "the box's selected text")


def print_with_enter(session, window):
    window.activate()
    session.key("p")
    session.wait_for_window(harness.PRINT_TITLE, 20)
    session.key("Return")
    session.wait_no_window(harness.PRINT_TITLE, 20)


def check_refused(session, app, window, printer_cups, code, what):
    box = error_box(app, window)
    shown = box_text(session, box)
    print("%s: the error box says %r" % (what, shown))
    lines = [line.strip() for line in shown.replace("\r", "\n").split("\n") if line.strip()]
    harness.check(len(lines) >= 2 and lines[0] == os_error_head(code),
                  "%s: the error box says %r, not the system error %r and CUPS's reason"
                  % (what, shown, os_error_head(code)))
    box.activate()
    session.key("Return")
    box.wait_closed(10)
    harness.stay_true(lambda: app.running() and window.exists(), 0.5,
                      "%s: the program ended after the error box" % what)
    harness.check(printer_cups.finished_jobs() == [], "%s: a job was printed" % what)
    harness.check(not os.path.exists(printer_cups.job_file), "%s: something was printed" % what)
    return lines


def boxes(app, window):
    return [w for w in app.windows() if w.id != window.id and named(w, harness.APP_NAME)]


def check_prints(session, app, window, printer_cups, what):
    print_with_enter(session, window)
    printer_cups.wait_for_job(1)
    jobs = printer_cups.finished_jobs()
    harness.check(len(jobs) == 1 and jobs[0][1] == 1, "%s: the jobs printed are %s" % (what, jobs))
    harness.stay_true(lambda: not boxes(app, window), 1.0, "%s: a box after a print that went through" % what)


def rejecting_queue(session, executable):
    with cups.PrivateCups() as printer_cups:
        app = session.start_app(executable, env={"CUPS_SERVER": printer_cups.socket})
        window = app.main_window()
        printer_cups.reject_jobs()
        print_with_enter(session, window)
        lines = check_refused(session, app, window, printer_cups, NOT_ACCEPTING_JOBS, "a queue rejecting jobs")
        harness.check("not accepting jobs" in lines[1],
                      "the reason %r is not CUPS's word that the queue takes no jobs" % lines[1])
        harness.check(printer_cups.jobs("all") == [], "the queue holds a job: %s" % printer_cups.jobs("all"))

        printer_cups.accept_jobs()
        check_prints(session, app, window, printer_cups, "after cupsaccept")
        app.kill()


def scheduler_stopped(session, executable):
    with cups.PrivateCups() as printer_cups:
        app = session.start_app(executable, env={"CUPS_SERVER": printer_cups.socket})
        window = app.main_window()
        window.activate()
        session.key("p")
        session.wait_for_window(harness.PRINT_TITLE, 20)
        printer_cups.halt()
        session.key("Return")
        session.wait_no_window(harness.PRINT_TITLE, 20)
        check_refused(session, app, window, printer_cups, SERVICE_UNAVAILABLE, "the scheduler stopped")

        printer_cups.resume()
        check_prints(session, app, window, printer_cups, "after the scheduler is back")
        app.kill()


def test(session, executable):
    rejecting_queue(session, executable)
    scheduler_stopped(session, executable)


if __name__ == "__main__":
    harness.main(test)
