#!/usr/bin/env python3
"""Draws the toolbar page's ten button images as GIF files.

usage: draw_images.py <output folder>

Each button is a 24 x 24 page with lines standing for text: grey lines for
the original, red for the translation, both for interlinear, a red heading
over grey lines for headers and anchors; Options is a cog, the emblem an
"M" on a band. A disabled button is the same picture in greys.
"""
import os
import sys

PALETTE = [
    (255, 255, 255),  # 0 background
    (64, 64, 64),     # 1 outline
    (128, 128, 128),  # 2 original text
    (176, 48, 48),    # 3 translation text
    (40, 80, 160),    # 4 accent
    (224, 224, 224),  # 5 page
    (160, 160, 160),  # 6 disabled dark
    (208, 208, 208),  # 7 disabled light
]
DISABLED = {1: 6, 2: 7, 3: 7, 4: 6, 5: 0}


def lzw(indices, min_code_size):
    """The GIF flavour of LZW, as bytes in 255-byte blocks."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {(i,): i for i in range(clear)}
    next_code, size = end + 1, min_code_size + 1
    bits, nbits, out = 0, 0, bytearray()

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    run = ()
    for index in indices:
        grown = run + (index,)
        if grown in table:
            run = grown
            continue
        emit(table[run])
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code, size = end + 1, min_code_size + 1
        run = (index,)
    if run:
        emit(table[run])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks) + b"\0"


def gif(pixels):
    height, width = len(pixels), len(pixels[0])
    head = b"GIF89a" + width.to_bytes(2, "little") + height.to_bytes(2, "little") + bytes([0xF2, 0, 0])
    colours = b"".join(bytes(c) for c in PALETTE)
    image = b"," + bytes(4) + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\0"
    data = lzw([v for row in pixels for v in row], 3)
    return head + colours + image + bytes([3]) + data + b";"


def canvas(width=24, height=24):
    return [[0] * width for _ in range(height)]


def rect(pixels, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = colour


def page(lines):
    pixels = canvas()
    rect(pixels, 4, 2, 19, 21, 1)
    rect(pixels, 5, 3, 18, 20, 5)
    for y, colour, length in lines:
        rect(pixels, 7, y, 7 + length, y, colour)
    return pixels


def original():
    return page([(6, 2, 9), (9, 2, 10), (12, 2, 8), (15, 2, 10), (18, 2, 6)])


def translated():
    return page([(6, 3, 9), (9, 3, 10), (12, 3, 8), (15, 3, 10), (18, 3, 6)])


def interlinear():
    return page([(6, 2, 9), (8, 3, 9), (11, 2, 10), (13, 3, 10), (16, 2, 8), (18, 3, 8)])


def headers_and_anchors():
    pixels = page([(10, 2, 10), (13, 2, 9), (16, 2, 10), (18, 2, 7)])
    rect(pixels, 7, 5, 16, 7, 3)
    return pixels


def options():
    pixels = canvas()
    for y in range(24):
        for x in range(24):
            d = (x - 11.5) ** 2 + (y - 11.5) ** 2
            if d <= 49:
                pixels[y][x] = 4
            if d <= 9:
                pixels[y][x] = 0
    for x0, y0 in ((10, 1), (10, 19), (1, 10), (19, 10)):
        rect(pixels, x0, y0, x0 + 3, y0 + 3, 4)
    return pixels


def emblem():
    pixels = canvas(48, 24)
    rect(pixels, 0, 18, 47, 21, 3)
    strokes = [(8, 3, 10, 16), (22, 3, 24, 16)]
    for x0, y0, x1, y1 in strokes:
        rect(pixels, x0, y0, x1, y1, 4)
    for step in range(7):
        rect(pixels, 11 + step, 4 + step, 11 + step, 6 + step, 4)
        rect(pixels, 21 - step, 4 + step, 21 - step, 6 + step, 4)
    rect(pixels, 30, 8, 44, 9, 1)
    rect(pixels, 30, 12, 40, 13, 1)
    return pixels


def greyed(pixels):
    return [[DISABLED.get(v, v) for v in row] for row in pixels]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "kShowOriginal": original(),
        "kTranslatePage": translated(),
        "kTranslateEandJPage": interlinear(),
        "kTranslateHNA": headers_and_anchors(),
    }
    for name in list(pictures):
        pictures[name + "Disabled"] = greyed(pictures[name])
    pictures["kOptions"] = options()
    pictures["kMerovance"] = emblem()
    for name, pixels in pictures.items():
        with open(os.path.join(folder, name + ".gif"), "wb") as out:
            out.write(gif(pixels))


if __name__ == "__main__":
    main()
