"""Reading the transcribed table files and writing their texts as C++ literals.

Every table generator of the build imports this module, so that the table
files share one notation: '#' starts a comment line, blank lines are skipped,
and "[U+XXXX]" stands for a character that is awkward to type.
"""
import re


def data_lines(path, encoding="utf-8", strip=False):
    """(line number, text) of each line that is not blank and not a comment."""
    with open(path, encoding=encoding) as f:
        for number, line in enumerate(f, 1):
            line = line.strip() if strip else line.rstrip("\n")
            if line and not line.startswith("#"):
                yield number, line


def expand_code_points(text):
    """Replaces each "[U+XXXX]" by its character."""
    return re.sub(r"\[U\+([0-9A-F]{4})\]", lambda m: chr(int(m[1], 16)), text)


def cp932(text):
    """The code page 932 bytes of a table text."""
    return expand_code_points(text).encode("cp932")


def c_bytes(data):
    """A C string literal holding exactly these bytes; anything but plain
    printable ASCII is written in octal ("?" too, so no trigraph forms)."""
    out = []
    for byte in data:
        if byte in (0x22, 0x5C, 0x3F) or byte < 0x20 or byte >= 0x7F:
            out.append(f"\\{byte:03o}")
        else:
            out.append(chr(byte))
    return '"' + "".join(out) + '"'


def tab_rows(path, columns, fail):
    """(line number, fields) of each data line, split at tabs; a line with
    another number of fields is reported through fail(message)."""
    for number, line in data_lines(path):
        fields = line.split("\t")
        if len(fields) != columns:
            fail(f"{path}:{number}: expected {columns} tab-separated fields")
        yield number, fields


def hex_keyed_texts(path, fail):
    """{value: text} of a two-column table keyed by hexadecimal numbers; a
    value given twice is reported through fail(message)."""
    texts = {}
    for number, (value, text) in tab_rows(path, 2, fail):
        key = int(value, 16)
        if key in texts:
            fail(f"{path}:{number}: value {value} twice")
        texts[key] = text
    return texts


def ascii_literal(text, fail):
    """A C string literal of a printable-ASCII text; anything else is
    reported through fail(message)."""
    if any(ord(c) > 126 or ord(c) < 32 for c in text):
        fail(f"only printable ASCII is expected: {text!r}")
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def menu_command(command, fail, where):
    """A menu row's command column as a number: "popup" opens a submenu
    (-1), "-" is a separator (0); anything else must be a number."""
    if command == "popup":
        return -1
    if command == "-":
        return 0
    if not command.isdigit():
        fail(f"{where}: bad command {command}")
    return int(command)
