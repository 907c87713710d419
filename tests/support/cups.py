"""A private CUPS scheduler for print tests.

Each scheduler lives in its own temporary folder: configuration, spool, logs,
its own socket and an output folder. Nothing of the system's CUPS is touched.
Programs reach it through CUPS_SERVER (see env()).

The queue "zpdf" uses the Generic PDF Printer driver from cups-filters with a
file: device, so every job ends up as a PDF file in the output folder.

As a module:
    with PrivateCups() as cups:          # one PDF queue, the default
        run(program, env=cups.env())
        pdf = cups.wait_for_job(1)

    with PrivateCups(with_queue=False):  # a scheduler with no printers at all
        ...

From the shell (for tests written in another language):
    python3 cups.py run -- PROGRAM ARGS...
runs PROGRAM with CUPS_SERVER and ZUNPAKO_CUPS_DIR set, and stops the
scheduler when it ends. While it runs, the program can take the queue away
and give it back:
    python3 cups.py remove-queue
    python3 cups.py add-queue
Finished jobs are listed, one line each with " total " in it, in
$ZUNPAKO_CUPS_DIR/log/page_log; the last one's PDF is out/job.pdf.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

QUEUE = "zpdf"
PPD = "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd"

CUPSD_CONF = """\
Listen {socket}
DefaultAuthType None
WebInterface No
Browsing No
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
"""

CUPS_FILES_CONF = """\
ServerRoot {t}/root
RequestRoot {t}/spool
TempDir {t}/spool/tmp
CacheDir {t}/cache
StateDir {t}/state
ErrorLog {t}/log/error_log
AccessLog {t}/log/access_log
PageLog {t}/log/page_log
FileDevice Yes
User lp
Group lp
SystemGroup root
"""


class PrivateCups:
    def __init__(self, with_queue=True, page_size="A4", spool_size=None):
        """spool_size (bytes, root only): the spool is a tmpfs of that size."""
        self.with_queue = with_queue
        self.page_size = page_size
        self.spool_size = spool_size
        self.spool_mounted = False
        self.dir = None
        self.process = None

    @classmethod
    def attach(cls, directory):
        """The scheduler another process started in `directory`."""
        cups = cls()
        cups.dir = directory
        return cups

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.dir = tempfile.mkdtemp(prefix="zunpako-cups-")
        self._configure()
        self._run_scheduler()
        if self.with_queue:
            self.add_queue()

    def halt(self):
        """Stops the scheduler and keeps its folder (its queues among it)."""
        self._end_scheduler()

    def resume(self):
        """Starts the halted scheduler again, with the queues it had."""
        self._run_scheduler()

    def _configure(self):
        t = self.dir
        for sub in ("root", "spool", "cache", "state", "log", "out"):
            os.makedirs(os.path.join(t, sub))
        if self.spool_size is not None:
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % self.spool_size, "tmpfs",
                            os.path.join(t, "spool")], check=True)
            self.spool_mounted = True
        os.makedirs(os.path.join(t, "spool/tmp"))
        # The file: backend and the filters run as lp.
        os.chmod(os.path.join(t, "out"), 0o777)
        os.chmod(os.path.join(t, "spool/tmp"), 0o777)
        os.chmod(t, 0o755)
        with open(os.path.join(t, "root/cupsd.conf"), "w") as f:
            f.write(CUPSD_CONF.format(socket=self.socket))
        with open(os.path.join(t, "root/cups-files.conf"), "w") as f:
            f.write(CUPS_FILES_CONF.format(t=t))

    def _run_scheduler(self):
        t = self.dir
        self.process = subprocess.Popen(
            ["cupsd", "-f", "-c", os.path.join(t, "root/cupsd.conf"),
             "-s", os.path.join(t, "root/cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait_until_listening()

    def stop(self):
        self._end_scheduler()
        if self.spool_mounted:
            subprocess.run(["umount", "-l", os.path.join(self.dir, "spool")], check=False)
            self.spool_mounted = False
        if self.dir is not None:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def _end_scheduler(self):
        if self.process is not None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None

    @property
    def socket(self):
        return os.path.join(self.dir, "cups.sock")

    @property
    def out_dir(self):
        return os.path.join(self.dir, "out")

    @property
    def job_file(self):
        return os.path.join(self.out_dir, "job.pdf")

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env["CUPS_SERVER"] = self.socket
        env["ZUNPAKO_CUPS_DIR"] = self.dir
        return env

    def tool(self, *args, check=True):
        return subprocess.run(list(args), env=self.env(), check=check,
                              capture_output=True, text=True)

    def add_queue(self):
        self.tool("lpadmin", "-p", QUEUE, "-E", "-v", "file://" + self.job_file,
                  "-m", PPD, "-o", "PageSize=" + self.page_size,
                  "-o", "media-default=" + self.page_size.lower())
        self.tool("lpadmin", "-d", QUEUE)

    def remove_queue(self):
        self.tool("lpadmin", "-x", QUEUE)

    def reject_jobs(self):
        self.tool("cupsreject", QUEUE)

    def accept_jobs(self):
        self.tool("cupsaccept", QUEUE)

    def finished_jobs(self):
        """(job id, pages, job name) of each finished job, from the page log."""
        entries = []
        try:
            with open(os.path.join(self.dir, "log/page_log")) as f:
                lines = f.read().splitlines()
        except OSError:
            return entries
        for line in lines:
            # printer user job [date] total N billing host NAME media sides
            head, _, tail = line.partition("] total ")
            if not tail:
                continue
            fields = tail.split(" ")
            entries.append((head.split(" ")[2], int(fields[0]), " ".join(fields[3:-2])))
        return entries

    def jobs(self, which="completed"):
        """Job ids of the queue that are `which` (completed, not-completed, all)."""
        out = self.tool("lpstat", "-W", which, "-o", check=False).stdout
        return [line.split()[0] for line in out.splitlines() if line.strip()]

    def wait_for_job(self, count, timeout=60):
        """Waits until the page log lists `count` finished jobs and the
        output file is there; returns its path."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if len(self.finished_jobs()) >= count and os.path.exists(self.job_file):
                return self.job_file
            time.sleep(0.2)
        raise TimeoutError("no finished print job after %ss; jobs: %s; log:\n%s"
                           % (timeout, self.jobs("all"), self.error_log()))

    def error_log(self):
        try:
            with open(os.path.join(self.dir, "log/error_log")) as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def _wait_until_listening(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("cupsd ended at start:\n" + self.error_log())
            if os.path.exists(self.socket) and \
                    self.tool("lpstat", "-r", check=False).returncode == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("cupsd did not start listening:\n" + self.error_log())


def pdf_pages(path):
    out = subprocess.run(["pdfinfo", path], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    raise ValueError("pdfinfo gave no page count for " + path)


def main(argv):
    if len(argv) == 2 and argv[1] in ("add-queue", "remove-queue"):
        cups = PrivateCups.attach(os.environ["ZUNPAKO_CUPS_DIR"])
        cups.add_queue() if argv[1] == "add-queue" else cups.remove_queue()
        return 0
    if len(argv) < 3 or argv[1] != "run" or "--" not in argv:
        sys.stderr.write("usage: cups.py run -- PROGRAM ARGS... | add-queue | remove-queue\n")
        return 2
    command = argv[argv.index("--") + 1:]
    with PrivateCups() as cups:
        return subprocess.run(command, env=cups.env()).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv))
