"""Checks the Debian package as a user's system would see it.

    check_package.py <check> <zunpako_VERSION_ARCH.deb> <version> <app id> <icon sizes, comma-separated>

Checks:
  contents   the control fields, the file list with owners and modes, the copyright
             in the machine-readable form under the Expat licence, a stripped
             executable, and dependencies that cover every library it links
  fonts      Depends names a font with the Japanese glyphs (IPA P Gothic, or
             alternatives); each alternative installed here has them
  nodisplay  the program started without DISPLAY and WAYLAND_DISPLAY says so on one
             line and ends with a non-zero code, not by a signal, leaving no core
  lintian    Debian's package checker: no error (its whole output is printed)
  desktop    desktop-file-validate on the installed desktop entry: not a word
  metainfo   appstreamcli validate on the installed AppStream file: no issue

Python standard library only.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PACKAGE = "zunpako"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(*args, check_code=True):
    result = subprocess.run(list(args), capture_output=True, text=True)
    if check_code and result.returncode != 0:
        raise Failure("%s failed (%d):\n%s%s" % (" ".join(args), result.returncode,
                                                  result.stdout, result.stderr))
    return result


class Package:
    def __init__(self, deb, version, app_id, icon_sizes):
        self.deb = deb
        self.version = version
        self.app_id = app_id
        self.icon_sizes = icon_sizes
        self.root = tempfile.mkdtemp(prefix="zunpako-deb-")
        run("dpkg-deb", "-x", deb, self.root)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, installed):
        return os.path.join(self.root, installed.lstrip("/"))

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def expected_files(self):
        files = {
            "/usr/bin/Zunpako": "-rwxr-xr-x",
            "/usr/share/applications/%s.desktop" % self.app_id: "-rw-r--r--",
            "/usr/share/metainfo/%s.metainfo.xml" % self.app_id: "-rw-r--r--",
            "/usr/share/man/man1/Zunpako.1.gz": "-rw-r--r--",
            "/usr/share/doc/%s/copyright" % PACKAGE: "-rw-r--r--",
            "/usr/share/doc/%s/changelog.gz" % PACKAGE: "-rw-r--r--",
        }
        for size in self.icon_sizes:
            files["/usr/share/icons/hicolor/%dx%d/apps/zunpako.png" % (size, size)] = "-rw-r--r--"
        return files


def check_contents(pkg):
    fields = {name: pkg.field(name) for name in
              ("Package", "Version", "Architecture", "Section", "Priority", "Maintainer",
               "Description", "Depends")}
    check(fields["Package"] == PACKAGE, "Package: %r" % fields["Package"])
    check(fields["Version"] == pkg.version, "Version %r, the project's is %r"
          % (fields["Version"], pkg.version))
    arch = run("dpkg", "--print-architecture").stdout.strip()
    check(fields["Architecture"] == arch, "Architecture: %r" % fields["Architecture"])
    check(os.path.basename(pkg.deb) == "%s_%s_%s.deb" % (PACKAGE, pkg.version, arch),
          "file name %s" % os.path.basename(pkg.deb))
    check(fields["Section"] == "graphics" and fields["Priority"] == "optional",
          "Section %r, Priority %r" % (fields["Section"], fields["Priority"]))
    check(re.fullmatch(r"[^<>]+ <[^<>@\s]+@[^<>@\s]+>", fields["Maintainer"]),
          "Maintainer: %r" % fields["Maintainer"])
    check(len(fields["Description"].splitlines()) > 2, "no long description:\n" + fields["Description"])

    # Every listed file, owned by root, with the modes Debian expects; nothing else
    # but the folders leading to them.
    listing = run("dpkg-deb", "-c", pkg.deb).stdout.splitlines()
    entries = {}
    for line in listing:
        mode, owner, _size, _date, _time, name = line.split(None, 5)
        entries[name[1:].rstrip("/") or "/"] = (mode, owner)
    bad_owner = sorted(n for n, (_, owner) in entries.items() if owner != "root/root")
    check(not bad_owner, "not owned by root/root: %s" % bad_owner)
    expected = pkg.expected_files()
    for name, mode in expected.items():
        check(name in entries, "missing from the package: %s" % name)
        check(entries[name][0] == mode, "%s has mode %s, not %s" % (name, entries[name][0], mode))
    folders = {n for n, (mode, _) in entries.items() if mode.startswith("d")}
    bad_folders = sorted(n for n in folders if entries[n][0] != "drwxr-xr-x")
    check(not bad_folders, "folders without mode 755: %s" % bad_folders)
    extra = sorted(set(entries) - set(expected) - folders)
    check(not extra, "unexpected files in the package: %s" % extra)

    # The copyright in Debian's machine-readable form; the whole program under the MIT licence.
    with open(pkg.path("/usr/share/doc/%s/copyright" % PACKAGE), encoding="utf-8") as f:
        paragraphs = [p for p in f.read().split("\n\n") if p.strip()]
    check(paragraphs[0].startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "the copyright is not in the machine-readable format:\n" + paragraphs[0])
    files_all = [p for p in paragraphs if p.startswith("Files: *\n")]
    check(len(files_all) == 1 and "\nLicense: Expat" in files_all[0],
          "the copyright's Files: * paragraph is not under the Expat licence: %s" % files_all)
    check(any(p.startswith("License: Expat\n") for p in paragraphs),
          "the copyright holds no text of the Expat licence")

    exe = pkg.path("/usr/bin/Zunpako")
    described = run("file", "-b", exe).stdout
    check(", stripped" in described, "the executable is not stripped: " + described)
    sections = run("readelf", "-S", "-W", exe).stdout
    check(".zunpako_version" in sections, "the version record's section was stripped")

    # dpkg-shlibdeps' work: each library the executable links belongs to a package
    # the package depends on.
    depends = {re.split(r"[\s(:]", d.strip())[0] for d in fields["Depends"].split(",")}
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run("readelf", "-d", exe).stdout)
    check(needed, "the executable links no library?")
    for soname in needed:
        owners = run("dpkg-query", "-S", "*/" + soname).stdout
        providers = {line.split(":")[0] for line in owners.splitlines() if ":" in line}
        check(providers & depends, "%s (from %s) is not in Depends: %s"
              % (soname, ", ".join(sorted(providers)), fields["Depends"]))
    print("Depends: %s" % fields["Depends"])
    print("\n".join(listing))


FONT_PACKAGE = "fonts-ipafont-gothic"
FONT_FILE = re.compile(r"\.(ttf|otf|ttc)$")


def check_fonts(pkg):
    groups = [[alt.strip().split()[0] for alt in group.split("|")] for group in pkg.field("Depends").split(",")]
    fonts = [g for g in groups if FONT_PACKAGE in g]
    check(len(fonts) == 1, "Depends has no one entry for %s: %s" % (FONT_PACKAGE, pkg.field("Depends")))
    installed = []
    for alternative in fonts[0]:
        status = run("dpkg-query", "-W", "-f=${Status}", alternative, check_code=False).stdout
        if "install ok installed" not in status:
            continue
        files = [f for f in run("dpkg", "-L", alternative).stdout.splitlines() if FONT_FILE.search(f)]
        japanese = [f for f in files
                    if "ja" in run("fc-query", "-f", "%{lang}\n", f).stdout.replace("|", " ").split()]
        check(japanese, "%s, an alternative in Depends, installs no font with the Japanese glyphs: %s"
              % (alternative, files))
        installed.append("%s (%s)" % (alternative, ", ".join(os.path.basename(f) for f in japanese)))
    check(installed, "none of %s is installed here to check" % " | ".join(fonts[0]))
    print("the font in Depends: %s; installed here: %s" % (" | ".join(fonts[0]), "; ".join(installed)))


def check_nodisplay(pkg):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    folder = tempfile.mkdtemp(prefix="zunpako-nodisplay-")
    try:
        result = subprocess.run([pkg.path("/usr/bin/Zunpako")], cwd=folder, env=env, capture_output=True,
                                text=True, timeout=60, stdin=subprocess.DEVNULL)
        left = os.listdir(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    lines = result.stderr.splitlines()
    print("without a display: exit code %d, stderr %r" % (result.returncode, result.stderr))
    check(result.returncode > 0, "exit code %d without a display: not a plain failure" % result.returncode)
    check(len(lines) == 1 and "DISPLAY" in lines[0] and "WAYLAND_DISPLAY" in lines[0] and not result.stdout,
          "not one line naming DISPLAY and WAYLAND_DISPLAY: stdout %r, stderr %r" % (result.stdout, result.stderr))
    check(not left, "files left in the working folder: %s" % left)


def check_lintian(pkg):
    result = run("lintian", "--display-info", "--fail-on", "error", pkg.deb, check_code=False)
    print(result.stdout, end="")
    # Lintian tells on standard error that it runs as root; everything else there counts.
    noise = [line for line in result.stderr.splitlines() if "root privileges" not in line]
    sys.stdout.write("".join(line + "\n" for line in noise))
    check(result.returncode == 0, "lintian reports errors (exit code %d)" % result.returncode)
    errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
    check(not errors, "lintian errors:\n" + "\n".join(errors))
    print("lintian: no errors, %d warnings"
          % sum(1 for line in result.stdout.splitlines() if line.startswith("W:")))


def check_desktop(pkg):
    entry = pkg.path("/usr/share/applications/%s.desktop" % pkg.app_id)
    result = run("desktop-file-validate", entry, check_code=False)
    output = (result.stdout + result.stderr).strip()
    check(result.returncode == 0 and not output,
          "desktop-file-validate (exit code %d):\n%s" % (result.returncode, output))
    with open(entry, encoding="utf-8") as f:
        keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(keys.get("Exec", "").split()[0] == "Zunpako", "Exec=%s" % keys.get("Exec"))
    icon = keys.get("Icon", "")
    for size in pkg.icon_sizes:
        check(os.path.exists(pkg.path("/usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, icon))),
              "Icon=%s has no %d pixel picture in the hicolor theme" % (icon, size))
    print("desktop-file-validate: clean")


def check_metainfo(pkg):
    metainfo = pkg.path("/usr/share/metainfo/%s.metainfo.xml" % pkg.app_id)
    result = run("appstreamcli", "validate", "--no-net", "--strict", "--pedantic", metainfo,
                 check_code=False)
    output = (result.stdout + result.stderr).strip()
    print(output)
    issues = [line for line in output.splitlines() if re.match(r"[EWIP]: ", line)]
    check(result.returncode == 0 and not issues,
          "appstreamcli validate (exit code %d):\n%s" % (result.returncode, output))
    component = ET.parse(metainfo).getroot()
    check(component.findtext("id") == pkg.app_id, "metainfo id %r" % component.findtext("id"))
    launchable = component.findtext("launchable[@type='desktop-id']")
    check(launchable == pkg.app_id + ".desktop", "launchable %r" % launchable)
    check(component.findtext("project_license") == "MIT",
          "project_license %r" % component.findtext("project_license"))
    releases = [r.get("version") for r in component.iter("release")]
    check(releases[:1] == [pkg.version], "newest release %r, the package is %s" % (releases, pkg.version))


CHECKS = {
    "contents": check_contents,
    "fonts": check_fonts,
    "nodisplay": check_nodisplay,
    "lintian": check_lintian,
    "desktop": check_desktop,
    "metainfo": check_metainfo,
}


def main():
    if len(sys.argv) != 6 or sys.argv[1] not in CHECKS:
        sys.stderr.write(__doc__)
        sys.exit(2)
    name, deb, version, app_id, sizes = sys.argv[1:]
    if not os.path.isfile(deb):
        print("FAIL: package %s: no package at %s" % (name, deb))
        sys.exit(1)
    pkg = Package(deb, version, app_id, [int(s) for s in sizes.split(",")])
    try:
        CHECKS[name](pkg)
    except Failure as failure:
        print("FAIL: package %s: %s" % (name, failure))
        sys.exit(1)
    finally:
        pkg.close()
    print("PASS: package %s" % name)


if __name__ == "__main__":
    main()
