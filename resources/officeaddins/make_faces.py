#!/usr/bin/env python3
"""Turns the text-drawn button faces into PNG files face<N>.png.

usage: make_faces.py faces.txt out_folder
"""
import os
import struct
import sys
import zlib


def fail(message):
    sys.exit(f"make_faces: {message}")


def png(rows, palette):
    height, width = len(rows), len(rows[0])
    raw = b""
    for row in rows:
        raw += b"\0"
        for ch in row:
            if ch == ".":
                raw += b"\0\0\0\0"
            elif ch in palette:
                raw += bytes.fromhex(palette[ch]) + b"\xff"
            else:
                fail(f"colour {ch!r} is not in the palette")

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 3:
        fail("usage: make_faces.py faces.txt out_folder")
    source, out = sys.argv[1:]
    palette, faces, current = {}, {}, None
    with open(source, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("# palette"):
                for entry in line.split("\t")[1:]:
                    key, value = entry.split("=")
                    palette[key] = value
            elif not line or line.startswith("#"):
                continue
            elif line.startswith("face "):
                current = int(line.split()[1])
                faces[current] = []
            elif current is None:
                fail(f"{source}:{number}: pixels before the first face")
            else:
                faces[current].append(line)
    if sorted(faces) != list(range(1, 12)):
        fail("faces 1 to 11 are drawn")
    for face, rows in faces.items():
        height = 15 if 4 <= face <= 9 else 16
        if len(rows) != height or any(len(row) != 16 for row in rows):
            fail(f"face {face} is 16 by {height}")
    os.makedirs(out, exist_ok=True)
    for face, rows in faces.items():
        with open(os.path.join(out, f"face{face:02d}.png"), "wb") as f:
            f.write(png(rows, palette))


main()
