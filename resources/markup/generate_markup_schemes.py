#!/usr/bin/env python3
"""Writes the built-in HTML markup schemes from their tables.

    generate_markup_schemes.py [--check] <html_tags.txt> <html4_entities.txt> <output-dir>

Writes HTMLMarkup.mvsgml and HTMLMarkupJ.mvsgml into the output folder. With
--check nothing is written: the run fails when a file there differs from
what the tables give, so committed scheme texts cannot drift from them.
"""

import os
import sys

EXPECTED_TAGS = 91
EXPECTED_ENTITIES = 252
FLAGS = ("EMPTY", "TREATASEMPTY", "BREAKING", "DONTCOPY", "DONTTRANSLATE")


def fail(message):
    sys.exit("generate_markup_schemes.py: " + message)


def words(column):
    column = column.strip()
    return [] if column == "-" else column.split()


def read_tags(path):
    groups = {}
    rows = []
    variants = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            where = f"{path}:{number}"
            if line.startswith("@"):
                name, _, members = line.partition("=")
                groups[name.strip()] = members.split()
                continue
            if line.startswith("variant "):
                parts = line.split()
                if len(parts) < 4 or parts[2] not in ("flag", "dontcopyattributes"):
                    fail(f"{where}: bad variant line")
                variants.setdefault(parts[1], []).append((parts[2], parts[3:]))
                continue
            columns = line.split("|")
            if len(columns) != 5:
                fail(f"{where}: expected 5 columns")
            tags, flags, contain, required, translate = columns
            for flag in words(flags):
                if flag not in FLAGS:
                    fail(f"{where}: unknown flag {flag}")
            rows.append({
                "tags": words(tags),
                "flags": words(flags),
                "contain": expand(contain, groups, where),
                "required": words(required),
                "translate": words(translate),
            })
    return rows, variants


def expand(column, groups, where):
    names = []
    if column.strip() == "-":
        return names
    for term in column.split(";"):
        term = term.split()
        if not term:
            fail(f"{where}: empty can-contain term")
        if term[0].startswith("@"):
            if term[0] not in groups:
                fail(f"{where}: unknown group {term[0]}")
            members = groups[term[0]]
            left_out = []
            if len(term) > 1:
                if term[1] != "without":
                    fail(f"{where}: expected 'without' after {term[0]}")
                left_out = term[2:]
                for name in left_out:
                    if name not in members:
                        fail(f"{where}: {name} is not in {term[0]}")
            term = [name for name in members if name not in left_out]
        for name in term:
            if name not in names:
                names.append(name)
    return names


def read_entities(path):
    entities = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) != 3 or parts[2] not in ("latin1", "symbol", "special"):
                fail(f"{path}:{number}: expected name, code and set")
            entities.append((parts[0], int(parts[1], 16)))
    return entities


def tag_definitions(rows, variant):
    tags = []
    for row in rows:
        for name in row["tags"]:
            tags.append({
                "name": name,
                "flags": list(row["flags"]),
                "contain": row["contain"],
                "required": row["required"],
                "translate": row["translate"],
                "dontcopyattributes": [],
            })
    by_name = {tag["name"]: tag for tag in tags}
    if len(by_name) != len(tags):
        fail("a tag is defined twice")
    for kind, names in variant:
        if kind == "flag":
            flag, targets = names[0], names[1:]
            for target in targets:
                by_name[target]["flags"].append(flag)
        else:
            target, attributes = names[0], names[1:]
            by_name[target]["dontcopyattributes"].extend(attributes)
    return tags


def name_list(keyword, names):
    if not names:
        return ""
    return f"<{keyword}>\n{' '.join(names)}\n</{keyword}>\n"


def scheme_text(rows, variant, entities):
    tags = tag_definitions(rows, variant)
    if len(tags) != EXPECTED_TAGS:
        fail(f"{len(tags)} tags, expected {EXPECTED_TAGS}")
    if len(entities) != EXPECTED_ENTITIES or len({code for _, code in entities}) != len(entities):
        fail(f"expected {EXPECTED_ENTITIES} entities with distinct code points")
    out = ["<MEROVANCESGML VERSION=0.0>\n", name_list("TRANSLATEATTRIBUTES", ["TITLE"])]
    for name, code in entities:
        preserve = " PRESERVE" if name == "nbsp" else ""
        out.append(f'<CHARREF NAME="{name}" UNICODEHEX="x{code:04X}"{preserve}>\n')
    for tag in tags:
        flags = "".join(" " + flag for flag in tag["flags"])
        out.append(f'<TAG NAME="{tag["name"]}"{flags}>\n')
        out.append(name_list("CANCONTAIN", tag["contain"]))
        out.append(name_list("REQUIREDCONTAINERS", tag["required"]))
        out.append(name_list("DONTCOPYATTRIBUTES", tag["dontcopyattributes"]))
        out.append(name_list("TRANSLATEATTRIBUTES", tag["translate"]))
        out.append("</TAG>\n")
    out.append("<!-- Written by generate_markup_schemes.py from html_tags.txt and"
               " html4_entities.txt; change those and run it again. -->\n")
    return "".join(out)


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if len(args) != 3:
        fail(__doc__.strip().splitlines()[2].strip())
    tags_path, entities_path, out_dir = args
    rows, variants = read_tags(tags_path)
    entities = read_entities(entities_path)
    schemes = {"HTMLMarkup": []}
    schemes.update(variants)
    stale = []
    for scheme, variant in sorted(schemes.items()):
        text = scheme_text(rows, variant, entities).encode("cp1252")
        path = os.path.join(out_dir, scheme + ".mvsgml")
        if check:
            try:
                with open(path, "rb") as f:
                    current = f.read()
            except OSError:
                current = None
            if current != text:
                stale.append(path)
        else:
            with open(path, "wb") as f:
                f.write(text)
    if stale:
        fail("out of date, run it without --check: " + ", ".join(stale))


if __name__ == "__main__":
    main(sys.argv[1:])
