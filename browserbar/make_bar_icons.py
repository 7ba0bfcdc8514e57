#!/usr/bin/env python3
"""Turns the bar's text-drawn toolbar pictures into icon<N>.png files.

usage: make_bar_icons.py icons.txt out_folder
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "tables"))
from pixel_png import png, read_pictures  # noqa: E402

ICONS = (201, 202)


def fail(message):
    sys.exit(f"make_bar_icons: {message}")


def main():
    if len(sys.argv) != 3:
        fail("usage: make_bar_icons.py icons.txt out_folder")
    source, out = sys.argv[1:]
    palette, icons = read_pictures(source, "icon", fail)
    if tuple(sorted(icons)) != ICONS:
        fail("icons 201 and 202 are drawn")
    for icon, rows in icons.items():
        if len(rows) != 16 or any(len(row) != 16 for row in rows):
            fail(f"icon {icon} is not 16 by 16")
    os.makedirs(out, exist_ok=True)
    for icon, rows in icons.items():
        with open(os.path.join(out, f"icon{icon}.png"), "wb") as f:
            f.write(png(rows, palette, fail))


main()
