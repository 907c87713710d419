"""One settings file shared by copies of the program, and a save over a file
in a folder that is not the user's, all as the user nobody.

Two copies with the same home keep their settings in one file. Closed
together (both confirmations answered by one xdotool run, a few
milliseconds apart), round after round, the file always holds all four
values of one of them, never Top and Left of one and Width and Height of
the other.

A copy killed (SIGKILL) while Exit writes its settings leaves the old file
whole; what the kill leaves beside it is cleared by the next Exit, after
which the settings folder holds Zunpako.INI alone. Some kills wait until
the temporary file is there, so they land in the middle of the write;
others come at random moments after Yes.

Saving over writable.bmp, the user's own file, in a folder that root owns
(mode 0755): no error, the same file now holds the new picture, and nothing
else appears in the folder.
"""

import os
import pwd
import random
import re
import struct
import time

import zunpako_facts as facts

from tests.support import harness
from tests.e2e import pictures
from tests.e2e import settings_write

USER = "nobody"
TEMPORARY = ".Zunpako.INI.zunpako.tmp"
ROUNDS_TOGETHER = 8
ROUNDS_KILLED = 10
# Other sections make the file large, so a write takes long enough to be
# caught in the middle.
PADDING = "[OTHER]\n" + "".join("; a line that only makes the file larger, number %07d\n" % i
                                for i in range(1200000))


def settings_folder(home):
    return os.path.join(home, ".config", "Zunpako")


def values_in(ini):
    """Top, Left, Width and Height of the [SYSTEM] section, as a frame."""
    found = dict(re.findall(r"^(Top|Left|Width|Height)=(-?\d+)$", ini.split("[OTHER]")[0], re.M))
    if sorted(found) != ["Height", "Left", "Top", "Width"]:
        return None
    return harness.Rect(int(found["Left"]), int(found["Top"]), int(found["Width"]), int(found["Height"]))


def start(session, executable, home):
    """A copy run as the user with that home, and its own main window (with
    two copies on the screen, the first window named Zunpako may be the other's)."""
    app = session.start_app(executable, user=USER, env={"HOME": home, "XDG_CONFIG_HOME": None})
    app.main_window()
    window = harness.wait_until(lambda: [w for w in app.windows() if w.name() == harness.APP_NAME], 20,
                                "the main window of process %d" % app.process.pid)[0]
    harness.wait_until(lambda: any(window.frame_extents()), 20, "the window's frame")
    return app, window


def place(session, window, x, y, width, height):
    """Moves and resizes the window; the frame it settles at."""
    left, _, top, _ = window.frame_extents()
    session.xdotool("windowmove", window.id, x + left, y + top)
    window.resize(width, height)
    return settings_write.settled_frame(window, client_size=(width, height))


def confirmation_for(session, app):
    """The exit confirmation that app opened."""
    return harness.wait_until(
        lambda: [w for w in app.windows() if w.name() == facts.ExitCaption], 10,
        "the exit confirmation of process %d" % app.process.pid)[0]


def check_two_copies_never_mix(session, executable, home):
    mixed = []
    for round_ in range(ROUNDS_TOGETHER):
        first, first_window = start(session, executable, home)
        second, second_window = start(session, executable, home)
        shift = 7 * round_
        frames = {place(session, first_window, 60 + shift, 50, 560 + shift, 430),
                  place(session, second_window, 400, 260 + shift, 640, 480 + shift)}
        harness.check(len(frames) == 2, "the two windows have one frame: %s" % frames)
        for window in (first_window, second_window):
            window.activate()
            window.click(*harness.button_middle("Exit"))
        boxes = [confirmation_for(session, first), confirmation_for(session, second)]
        if round_ % 2:
            boxes.reverse()
        # Both answered by one xdotool run: a few milliseconds apart. Each
        # Return goes once the box holds the keyboard focus itself:
        # windowactivate --sync waits only for the window manager to name
        # it the active window.
        session.xdotool("windowactivate", "--sync", boxes[0].id, "windowfocus", "--sync", boxes[0].id,
                        "key", "Return",
                        "windowactivate", "--sync", boxes[1].id, "windowfocus", "--sync", boxes[1].id,
                        "key", "Return")
        harness.check(first.wait_exit() == 0 and second.wait_exit() == 0, "exit codes")
        ini = harness.read_text(os.path.join(settings_folder(home), "Zunpako.INI"))
        saved = values_in(ini or "")
        if saved not in frames:
            mixed.append((round_, saved, frames))
    print("two copies closed together: %d rounds, %d mixed" % (ROUNDS_TOGETHER, len(mixed)))
    harness.check(not mixed, "the settings mixed two copies' frames (round, saved, frames): %s" % mixed)


def others_in(folder):
    """The files beside Zunpako.INI, each with what tells a new file from an
    old one of the same name."""
    found = set()
    for name in os.listdir(folder):
        if name != "Zunpako.INI":
            try:
                info = os.stat(os.path.join(folder, name))
                found.add((name, info.st_ino, info.st_mtime_ns))
            except FileNotFoundError:
                pass
    return found


def kill_during_exit(session, executable, home, wait_for_temporary, delay):
    """Starts a copy, answers Exit with Yes and kills it, once a new file
    appears beside the settings or after delay; True when a new file was
    there at the kill (the kill came in the middle of the write)."""
    folder = settings_folder(home)
    app, window = start(session, executable, home)
    place(session, window, random.randrange(0, 400), random.randrange(0, 300), 520, 420)
    window.activate()
    window.click(*harness.button_middle("Exit"))
    box = confirmation_for(session, app)
    box.activate()
    before = others_in(folder)
    session.key("Return")
    if wait_for_temporary:
        harness.wait_or_none(lambda: others_in(folder) - before or not app.running(), 10, interval=0.001)
    else:
        time.sleep(delay)
    caught = bool(others_in(folder) - before)
    app.process.kill()  # SIGKILL, unless it has ended already
    app.process.wait()
    return caught


def check_kills_leave_nothing(session, executable, home):
    folder = settings_folder(home)
    ini_path = os.path.join(folder, "Zunpako.INI")
    account = pwd.getpwnam(USER)
    with open(ini_path, "w") as f:
        f.write("[SYSTEM]\nTop=10\nLeft=20\nWidth=600\nHeight=450\n\n" + PADDING)
    os.chown(ini_path, account.pw_uid, account.pw_gid)

    caught = 0
    chance = random.Random(20261216)
    for round_ in range(ROUNDS_KILLED):
        caught += kill_during_exit(session, executable, home, round_ % 2 == 0, chance.uniform(0, 0.3))
        ini = harness.read_text(ini_path)
        harness.check(ini is not None and values_in(ini) is not None and ini.endswith(PADDING),
                      "after the kill in round %d the settings file is not whole" % round_)
        leftovers = sorted(set(os.listdir(folder)) - {"Zunpako.INI", TEMPORARY})
        harness.check(not leftovers, "after a kill, files under other names: %s" % leftovers)
    print("kills during Exit: %d rounds, %d in the middle of the write" % (ROUNDS_KILLED, caught))
    harness.check(caught > 0, "no kill landed while the settings were written")

    app, window = start(session, executable, home)
    frame = place(session, window, 210, 140, 620, 470)
    settings_write.exit_with_yes(session, window)
    harness.check(app.wait_exit() == 0, "exit code after the kills")
    harness.check(sorted(os.listdir(folder)) == ["Zunpako.INI"],
                  "the settings folder after a normal Exit holds %s" % sorted(os.listdir(folder)))
    ini = harness.read_text(ini_path)
    harness.check(values_in(ini) == frame and ini.endswith(PADDING),
                  "the settings after the normal Exit: %s, expected %s" % (values_in(ini), frame))


def check_save_in_root_folder(session, executable, home):
    account = pwd.getpwnam(USER)
    folder = os.path.join(session.dir, "roots")
    os.mkdir(folder, 0o755)
    target = os.path.join(folder, "writable.bmp")
    with open(target, "wb") as f:
        f.write(b"the old content of the user's file")
    os.chmod(target, 0o644)
    os.chown(target, account.pw_uid, account.pw_gid)
    inode = os.stat(target).st_ino

    app, window = start(session, executable, home)
    client = window.client_rect()
    width, height = client.width, client.height - harness.PAPER_TOP
    window.press_for(150, harness.PAPER_TOP + 120, seconds=0.4)
    painted = pictures.settled_paper(window, width, height, what="the dot to settle")
    harness.check(painted.bbox(harness.is_dark) is not None, "no dot on the paper")

    pictures.run_file_dialog(session, window, "s", harness.SAVE_TITLE, target)
    harness.wait_until(lambda: os.path.getsize(target) == 54 + width * height * 4, 10,
                       "the new picture in %s" % target)
    harness.stay_true(lambda: len(app.windows()) == 1, 1.0, "a box came up after the save")
    with open(target, "rb") as f:
        data = f.read()
    header = pictures.bmp_header(data)
    harness.check((header["signature"], header["width"], header["height"]) == (b"BM", width, height),
                  "the saved file's header: %s" % header)
    pictures.check_same(pictures.bmp_pixels(data, header), painted, "the saved picture has")
    info = os.stat(target)
    harness.check(info.st_ino == inode and info.st_uid == account.pw_uid,
                  "the file was replaced, not written: inode %d, owner %d" % (info.st_ino, info.st_uid))
    harness.check(os.listdir(folder) == ["writable.bmp"], "files in the folder: %s" % os.listdir(folder))
    app.kill()


def test(session, executable):
    account = pwd.getpwnam(USER)
    home = os.path.join(session.dir, "home-" + USER)
    os.makedirs(settings_folder(home))
    for path in (home, os.path.join(home, ".config"), settings_folder(home)):
        os.chown(path, account.pw_uid, account.pw_gid)
        os.chmod(path, 0o700)
    os.chmod(session.dir, 0o711)
    check_two_copies_never_mix(session, executable, home)
    check_kills_leave_nothing(session, executable, home)
    check_save_in_root_folder(session, executable, home)


if __name__ == "__main__":
    harness.main(test)
