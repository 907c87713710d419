#!/usr/bin/env python3
"""Makes the fuzz targets' seed corpora in the build tree.

BMP seeds are the bmpsuite files, read in place; JPEG seeds are made from a
few of them with cjpeg in each coding the loader meets; profile seeds are
small settings texts; version seeds are the program's own record and an ELF
object carrying it.
"""
import argparse
import pathlib
import shutil
import subprocess
import sys

JPEG_SOURCES = ["good/pal8.bmp", "good/rgb24.bmp", "good/pal8gs.bmp"]
JPEG_CODINGS = {
    "baseline": [],
    "progressive": ["-progressive"],
    "grey": ["-grayscale"],
    "rgb": ["-rgb"],
    "optimised-restarts": ["-optimize", "-restart", "1B"],
    "arithmetic": ["-arithmetic"],
    "full-chroma": ["-sample", "1x1"],
    "low-quality": ["-quality", "5"],
}

PROFILES = {
    "window": "[SYSTEM]\r\nTop=10\r\nLeft=20\r\nWidth=500\r\nHeight=400\r\n",
    "hex": "[system]\nTop=$10\nLeft=0x1F\nWidth = X200 \nHeight=-$10\n",
    "quoted": "; settings\n[ SYSTEM ]\nWidth=\"640\"\nHeight='480'\n\n[Other]\nTop=1\n",
    "bom-and-junk": "\xef\xbb\xbf[SYSTEM\nTop\n=5\n[SYSTEM]\nTop=+2147483647\nLeft=-2147483648\n",
    "long": "[SYSTEM]\nWidth=" + "9" * 2100 + "\n",
}


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def bmp_seeds(fixtures, out):
    for f in sorted((fixtures / "bmpsuite").glob("*/*.bmp")):
        write(out / "bmp" / f"{f.parent.name}-{f.name}", f.read_bytes())


def jpeg_seeds(fixtures, out):
    cjpeg = shutil.which("cjpeg")
    if cjpeg is None:
        sys.exit("make_seeds: cjpeg is missing (libjpeg-turbo-progs)")
    for source in JPEG_SOURCES:
        bmp = fixtures / "bmpsuite" / source
        for coding, options in JPEG_CODINGS.items():
            run = subprocess.run([cjpeg, *options, str(bmp)], capture_output=True)
            if run.returncode != 0:
                continue  # a coding that does not suit this picture (RGB from greys)
            data = run.stdout
            write(out / "jpeg" / f"{bmp.stem}-{coding}.jpg", data)
    if not any((out / "jpeg").glob("*.jpg")):
        sys.exit("make_seeds: cjpeg made no JPEG seeds")


def profile_seeds(out):
    for name, text in PROFILES.items():
        write(out / "profile" / f"{name}.ini", text.encode("latin-1"))


def version_seeds(record, obj, out):
    data = record.read_bytes()
    write(out / "version" / "record.bin", data)
    write(out / "version" / "record-cut.bin", data[: len(data) // 2])
    write(out / "version" / "section.o", obj.read_bytes())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixtures", type=pathlib.Path, required=True)
    parser.add_argument("--record", type=pathlib.Path, required=True)
    parser.add_argument("--object", type=pathlib.Path, required=True)
    parser.add_argument("--out", type=pathlib.Path, required=True)
    args = parser.parse_args()
    if args.out.exists():
        shutil.rmtree(args.out)
    bmp_seeds(args.fixtures, args.out)
    jpeg_seeds(args.fixtures, args.out)
    profile_seeds(args.out)
    version_seeds(args.record, args.object, args.out)


if __name__ == "__main__":
    main()
