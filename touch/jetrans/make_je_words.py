#!/usr/bin/env python3
"""Builds the Japanese-to-English stand-in engine's word list from Debian's
edict (EUC-JP, read through iconv): one "japanese<TAB>english" line per
headword and reading, the first of common entries, then of the others, particles mapped to nothing.

usage: make_je_words.py <edict file> <output file>
An absent edict file gives an empty list."""
import os
import re
import subprocess
import sys

PARENS = re.compile(r"\([^()]*\)")
DROPPED_POS = {"prt"}


def entries(text):
    for line in text.splitlines():
        head, sep, rest = line.partition(" /")
        if not sep or head.startswith("\u3000"):
            continue
        glosses = [g for g in rest.split("/") if g and not g.startswith("EntL")]
        common = "(P)" in glosses
        glosses = [g for g in glosses if g != "(P)"]
        if not glosses:
            continue
        first = glosses[0]
        pos = set()
        for group in re.findall(r"\(([^)]*)\)", first):
            pos.update(p.strip() for p in group.split(","))
        english = first
        while PARENS.search(english):
            english = PARENS.sub("", english)
        english = " ".join(english.split(";")[0].split())
        if pos & DROPPED_POS:
            english = ""
        elif not english:
            continue
        keys = head.split()
        words = [keys[0]]
        if len(keys) > 1 and keys[1].startswith("[") and keys[1].endswith("]"):
            words.append(keys[1][1:-1])
        yield common, words, english


def main():
    source, output = sys.argv[1], sys.argv[2]
    lines = []
    if os.path.exists(source):
        text = subprocess.run(["iconv", "-f", "EUC-JP", "-t", "UTF-8", source], check=True,
                              capture_output=True).stdout.decode("utf-8", "replace")
        common, rare = [], []
        for is_common, words, english in entries(text):
            for word in words:
                (common if is_common else rare).append(f"{word}\t{english}")
        seen = set()
        for line in common + rare:
            key = line.split("\t", 1)[0]
            if key not in seen:
                seen.add(key)
                lines.append(line)
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        for line in lines:
            out.write(line + "\n")


if __name__ == "__main__":
    main()
