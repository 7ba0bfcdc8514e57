#!/usr/bin/env python3
"""Turns helper/data/font_tables.txt into the helper's font and code-page tables.

    generate_font_tables.py <font_tables.txt> <output.cpp>
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools", "tables"))
import table_text  # noqa: E402


def fail(message):
    sys.exit(f"generate_font_tables.py: {message}")


def literal(text):
    """A UTF-8 C++ literal of the text."""
    return "u8" + table_text.c_bytes(table_text.expand_code_points(text).encode("utf-8"))


def main():
    source, output = sys.argv[1], sys.argv[2]
    codepages, charsets, scores, linux = [], [], [], []
    for number, line in table_text.data_lines(source):
        fields = line.split("\t")
        kind = fields[0]
        expected = {"codepage": 3, "charset": 3, "facescore": 4, "linuxface": 3}.get(kind)
        if expected is None:
            fail(f"{source}:{number}: unknown row kind '{kind}'")
        if len(fields) != expected:
            fail(f"{source}:{number}: expected {expected} tab-separated fields")
        if kind == "codepage":
            codepages.append((fields[1], int(fields[2])))
        elif kind == "charset":
            charsets.append((fields[1], int(fields[2])))
        elif kind == "facescore":
            charset = -1 if fields[1] == "other" else int(fields[1])
            scores.append((charset, fields[2], int(fields[3])))
        else:
            linux.append((fields[1], fields[2]))
    known_faces = {face for _, face, _ in scores}
    for family, face in linux:
        if face not in known_faces:
            fail(f"{source}: '{family}' stands in for '{face}', which has no score")

    out = ["// Generated from helper/data/font_tables.txt by generate_font_tables.py; do not edit.",
           '#include "helper/font_tables.h"', "", "namespace mv::helper {", ""]
    out.append("const LanguageNumber kLanguageCodePages[] = {")
    out += [f"    {{{literal(name)}, {value}}}," for name, value in codepages]
    out.append("};")
    out.append("const std::size_t kLanguageCodePageCount = std::size(kLanguageCodePages);")
    out.append("const LanguageNumber kLanguageCharsets[] = {")
    out += [f"    {{{literal(name)}, {value}}}," for name, value in charsets]
    out.append("};")
    out.append("const std::size_t kLanguageCharsetCount = std::size(kLanguageCharsets);")
    out.append("const FaceScore kFaceScores[] = {")
    out += [f"    {{{charset}, {literal(face)}, {score}}}," for charset, face, score in scores]
    out.append("};")
    out.append("const std::size_t kFaceScoreCount = std::size(kFaceScores);")
    out.append("const FaceStandIn kLinuxFaces[] = {")
    out += [f"    {{{literal(family)}, {literal(face)}}}," for family, face in linux]
    out.append("};")
    out.append("const std::size_t kLinuxFaceCount = std::size(kLinuxFaces);")
    out += ["", "}  // namespace mv::helper", ""]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
