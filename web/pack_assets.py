#!/usr/bin/env python3
"""The generated art and sounds as the browser build packs them: what the game loads, nothing
else. Leaves out the preview sheets (for people, not the game) and every picture that an atlas
already holds (the game finds packed pictures first), and writes the atlases as 256-colour
pictures with alpha (pngquant, dithered; about 36 dB PSNR against the full colours, five times
smaller) and PNG row filters (optipng): the desktop keeps them full and unfiltered because they
read faster, the web pays for every byte it downloads.

    pack_assets.py GENERATED_DIR OUT_DIR STAMP
"""
import json
import os
import shutil
import subprocess
import sys


def main():
    source, out, stamp = sys.argv[1:4]
    with open(os.path.join(source, "atlases.json"), encoding="utf-8") as f:
        atlases = json.load(f)
    packed = {name for pictures in atlases.values() for name in pictures}
    if os.path.isdir(out):
        shutil.rmtree(out)
    atlas_files = []
    for folder, dirs, files in os.walk(source):
        rel_folder = os.path.relpath(folder, source)
        if rel_folder.split(os.sep)[0] == "preview":
            continue
        for name in files:
            rel = os.path.normpath(os.path.join(rel_folder, name))
            stem, ext = os.path.splitext(rel)
            if ext == ".png" and stem.replace(os.sep, "/") in packed:
                continue
            target = os.path.join(out, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(source, rel), target)
            if ext == ".png" and stem.replace(os.sep, "/") in atlases:
                atlas_files.append(target)
    if atlas_files and shutil.which("pngquant"):
        subprocess.run(["pngquant", "--speed", "1", "--strip", "--force", "--ext", ".png"] + atlas_files,
                       check=True)
    if atlas_files and shutil.which("optipng"):
        subprocess.run(["optipng", "-quiet", "-o1", "-strip", "all"] + atlas_files, check=True)
    with open(stamp, "w", encoding="utf-8") as f:
        f.write("packed\n")


if __name__ == "__main__":
    main()
