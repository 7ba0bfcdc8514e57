#!/usr/bin/env python3
"""Compiles a program's resources into a C++ source that registers them.

The list file holds one resource a line, "<type>:<name>[:<language>]=<path>":
the type a number, an RT_ name or a text; the name a number or a text; the
language a number (decimal or 0x hex), 0 (neutral) when left out. The type
STRINGTABLE takes the language in place of the name ("STRINGTABLE:1041=...")
and a text file of "id<TAB>text" lines in UTF-8 ('#' comments and blank lines
skipped; \\n, \\t, \\r and \\\\ escapes in the text), compiled into blocks of
sixteen strings as Windows lays them out.
"""

import argparse
import sys

RT_TYPES = {
    "RT_CURSOR": 1, "RT_BITMAP": 2, "RT_ICON": 3, "RT_MENU": 4, "RT_DIALOG": 5,
    "RT_STRING": 6, "RT_ACCELERATOR": 9, "RT_RCDATA": 10, "RT_GROUP_ICON": 14,
    "RT_VERSION": 16, "RT_HTML": 23, "RT_MANIFEST": 24,
}
RT_STRING = 6


class ResourceError(Exception):
    pass


def parse_number(text):
    try:
        value = int(text, 16) if text.lower().startswith("0x") else int(text, 10)
    except ValueError:
        return None
    if not 0 <= value <= 0xFFFF:
        raise ResourceError(f"number out of range: {text}")
    return value


def parse_id(text):
    """A resource type or name: (number, None) or (0, text)."""
    text = text.strip()
    if not text:
        raise ResourceError("empty resource type or name")
    if text.upper() in RT_TYPES:
        return RT_TYPES[text.upper()], None
    number = parse_number(text)
    if number is not None:
        return number, None
    return 0, text


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            mapped = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(nxt)
            if mapped is None:
                raise ResourceError(f"{where}: unknown escape \\{nxt}")
            out.append(mapped)
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def compile_string_table(path):
    """The RT_STRING blocks of a string table file: {block id: bytes}."""
    strings = {}
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            line = line.rstrip("\n").rstrip("\r")
            where = f"{path}:{number}"
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if "\t" not in line:
                raise ResourceError(f"{where}: expected <id><TAB><text>")
            key, text = line.split("\t", 1)
            string_id = parse_number(key.strip())
            if string_id is None:
                raise ResourceError(f"{where}: bad string id {key!r}")
            if string_id in strings:
                raise ResourceError(f"{where}: string {string_id} defined twice")
            strings[string_id] = unescape(text, where)
    blocks = {}
    for block in sorted({sid >> 4 for sid in strings}):
        data = bytearray()
        for index in range(16):
            units = strings.get((block << 4) | index, "").encode("utf-16-le")
            if len(units) // 2 > 0xFFFF:
                raise ResourceError(f"{path}: string {(block << 4) | index} is too long")
            data += (len(units) // 2).to_bytes(2, "little") + units
        blocks[block + 1] = bytes(data)
    return blocks


def read_entries(list_path):
    entries = []
    with open(list_path, encoding="utf-8") as handle:
        for line in handle:
            line = line.rstrip("\n")
            if not line:
                continue
            key, path = line.split("=", 1)
            fields = [f.strip() for f in key.split(":")]
            try:
                if fields[0].upper() == "STRINGTABLE":
                    if len(fields) > 2:
                        raise ResourceError("STRINGTABLE takes only a language")
                    language = parse_number(fields[1]) if len(fields) == 2 else 0
                    if language is None:
                        raise ResourceError(f"bad language {fields[1]!r}")
                    for block, data in compile_string_table(path).items():
                        entries.append(((RT_STRING, None), (block, None), language, data, path))
                    continue
                if len(fields) not in (2, 3):
                    raise ResourceError("expected <type>:<name>[:<language>]")
                language = parse_number(fields[2]) if len(fields) == 3 else 0
                if language is None:
                    raise ResourceError(f"bad language {fields[2]!r}")
                with open(path, "rb") as data_file:
                    data = data_file.read()
                entries.append((parse_id(fields[0]), parse_id(fields[1]), language, data, path))
            except (ResourceError, OSError) as error:
                raise ResourceError(f"resource {key}: {error}") from error
    seen = set()
    for (type_id, type_text), (name_id, name_text), language, _, path in entries:
        key = (type_id, (type_text or "").upper(), name_id, (name_text or "").upper(), language)
        if key in seen:
            raise ResourceError(f"{path}: resource defined twice ({type_text or type_id}, "
                                f"{name_text or name_id}, language {language})")
        seen.add(key)
    return entries


def c_string(text):
    if text is None:
        return "nullptr"
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch.isalnum() or ch in " _-./:":
            out.append(ch)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def generate(entries, output):
    lines = [
        "// Generated by compile_resources.py; do not edit.",
        '#include "platform/win32/resources.h"',
        "",
        "namespace {",
        "",
    ]
    for index, (_, _, _, data, path) in enumerate(entries):
        lines.append(f"// {path}")
        lines.append(f"alignas(4) const unsigned char kData{index}[] = {{")
        body = data if data else b"\0"
        for start in range(0, len(body), 24):
            lines.append("    " + ",".join(f"0x{b:02x}" for b in body[start:start + 24]) + ",")
        lines.append("};")
    lines.append("")
    lines.append("const mv::win32::ResourceEntry kEntries[] = {")
    for index, ((type_id, type_text), (name_id, name_text), language, data, _) in enumerate(entries):
        lines.append(f"    {{{type_id}, {c_string(type_text)}, {name_id}, {c_string(name_text)}, "
                     f"0x{language:04x}, kData{index}, {len(data)}}},")
    if not entries:
        lines.append("    {0, nullptr, 0, nullptr, 0, nullptr, 0},")
    lines += [
        "};",
        "",
        f"mv::win32::ResourceBlock kBlock{{kEntries, {len(entries)}, nullptr}};",
        "",
        "// Before any ordinary static initialiser, so that their code may load resources.",
        "__attribute__((constructor(101))) void RegisterResources() { mv::win32::RegisterResourceBlock(&kBlock); }",
        "__attribute__((destructor(101))) void UnregisterResources() { mv::win32::UnregisterResourceBlock(&kBlock); }",
        "",
        "}  // namespace",
        "",
    ]
    with open(output, "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", required=True, help="the list of resources")
    parser.add_argument("--output", required=True, help="the C++ source to write")
    args = parser.parse_args()
    try:
        generate(read_entries(args.list), args.output)
    except ResourceError as error:
        print(f"compile_resources: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
