#!/usr/bin/env python3
"""Turns the text-drawn button faces into PNG files face<N>.png.

usage: make_faces.py faces.txt out_folder
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "tables"))
from pixel_png import png, read_pictures  # noqa: E402


def fail(message):
    sys.exit(f"make_faces: {message}")


def main():
    if len(sys.argv) != 3:
        fail("usage: make_faces.py faces.txt out_folder")
    source, out = sys.argv[1:]
    palette, faces = read_pictures(source, "face", fail)
    if sorted(faces) != list(range(1, 12)):
        fail("faces 1 to 11 are drawn")
    for face, rows in faces.items():
        height = 15 if 4 <= face <= 9 else 16
        if len(rows) != height or any(len(row) != 16 for row in rows):
            fail(f"face {face} is 16 by {height}")
    os.makedirs(out, exist_ok=True)
    for face, rows in faces.items():
        with open(os.path.join(out, f"face{face:02d}.png"), "wb") as f:
            f.write(png(rows, palette, fail))


main()
