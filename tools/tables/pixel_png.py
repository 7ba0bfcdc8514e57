"""PNG files from pictures drawn as text: one character per pixel, "." for
transparent, any other a colour of the palette (hex RGB)."""
import struct
import zlib


def png(rows, palette, fail):
    """The PNG bytes of the rows; a character missing from the palette is
    reported through fail(message)."""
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


def read_pictures(path, keyword, fail):
    """(palette, {number: rows}) of a picture file: "# palette<TAB>K=rrggbb…"
    names the colours, "<keyword> <number>" starts a picture, its rows follow;
    other "#" lines and blank lines are comments."""
    palette, pictures, current = {}, {}, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("# palette"):
                palette.update(entry.split("=") for entry in line.split("\t")[1:])
            elif not line or line.startswith("#"):
                continue
            elif line.startswith(keyword + " "):
                current = int(line.split()[1])
                pictures[current] = []
            elif current is None:
                fail(f"{path}:{number}: pixels before the first {keyword}")
            else:
                pictures[current].append(line)
    return palette, pictures
