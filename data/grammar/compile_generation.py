#!/usr/bin/env python3
"""Compiles the generation lines of a parse grammar into the generation grammar.

usage: compile_generation.py --categories pos_names.txt --codes conversion_codes.txt
           [--cpp FUNCTION] -o OUT RULES.tsv

RULES.tsv is the rule listing that compile_grammar.py writes beside a grammar.
See README.md for the notation of the gen and conv lines.
"""
import argparse
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "tables"))
from table_text import data_lines, expand_code_points  # noqa: E402

MAGIC = b"MVGG"
VERSION = 1
LINE_CHILD = 21
EMPTY_NODES = {"<e>": 24, "<t>": 25, "<t2>": 26, "<t3>": 27, "<t4>": 28, "<de>": 29}
ITEM_PLAIN, ITEM_PRIMED = 21, 22
SEPARATOR = 0xFFFF
MAX_LINES, MAX_ITEMS, MAX_NEST = 14, 7, 5


class GenerationError(Exception):
    pass


def read_categories(path):
    codes = {}
    for _, line in data_lines(path):
        span, rest = line.split(":", 1)
        first = int(span.split("-")[0])
        for offset, name in enumerate(expand_code_points(rest[1:]).split(" ")):
            codes.setdefault(name, first + offset)
    return codes


def read_codes(path):
    return {int(line.split("\t")[0]) for _, line in data_lines(path)}


TOKEN = re.compile(r"\s*(\(|\)|[^\s()]+)")  # 5Ni is a name, 5 a child


def parse_gen(text, categories):
    """The gen text as a tree: ('child', k) | ('empty', code) | ('node', code, primed, [children])."""
    tokens = TOKEN.findall(text)
    position = 0

    def sequence(closing):
        nonlocal position
        nodes = []
        while position < len(tokens) and tokens[position] != ")":
            token = tokens[position]
            position += 1
            if token == "(":
                raise GenerationError("'(' without a category before it")
            if token.isdigit():
                nodes.append(("child", int(token)))
            elif token in EMPTY_NODES and not (position < len(tokens) and tokens[position] == "("):
                nodes.append(("empty", EMPTY_NODES[token]))
            else:
                primed = token.endswith("'") and token[:-1] in categories
                name = token[:-1] if primed else token
                if name not in categories:
                    raise GenerationError(f"unknown category {name!r} in gen")
                children = []
                if position < len(tokens) and tokens[position] == "(":
                    position += 1
                    children = sequence(True)
                    if len(children) > MAX_NEST:
                        raise GenerationError(f"{name} holds {len(children)} nodes, at most {MAX_NEST}")
                nodes.append(("node", categories[name], primed, children))
        if closing:
            if position == len(tokens):
                raise GenerationError("unclosed '(' in gen")
            position += 1
        return nodes

    nodes = sequence(False)
    if position != len(tokens):
        raise GenerationError("')' without '(' in gen")
    return nodes


def serialise(nodes, out):
    for node in nodes:
        if node[0] == "node":
            out.append(("item", node[1], node[2], len(node[3])))
            serialise(node[3], out)
        else:
            out.append(node)
    return out


def rule_lines(daughters, gen, categories):
    """[(category, position, [(code, kind, nest)])], the last line with position 0."""
    if gen is None:
        return [(code, LINE_CHILD, []) for code in daughters] + [(0, 0, [])]
    sequence = serialise(parse_gen(gen, categories), [])
    # Positions count the node's children once the parser's intermediate
    # categories are dissolved, so a rule may place more than its daughters.
    children = [entry[1] for entry in sequence if entry[0] == "child"]
    if children != list(range(1, len(children) + 1)) or len(children) < len(daughters):
        raise GenerationError(f"gen must name the children 1 to n (at least the rule's {len(daughters)}) "
                              "once each, in order")
    lines, items = [], []
    for entry in sequence:
        if entry[0] == "item":
            items.append((entry[1], ITEM_PRIMED if entry[2] else ITEM_PLAIN, entry[3]))
            continue
        if entry[0] == "child":
            category = daughters[entry[1] - 1] if entry[1] <= len(daughters) else 0
            lines.append((category, LINE_CHILD, items))
        else:
            lines.append((0, entry[1], items))
        items = []
    lines.append((0, 0, items))
    if len(lines) > MAX_LINES:
        raise GenerationError(f"{len(lines)} lines, at most {MAX_LINES}")
    for _, _, line_items in lines:
        if len(line_items) > MAX_ITEMS:
            raise GenerationError(f"{len(line_items)} new nodes before one position, at most {MAX_ITEMS}")
    return lines


def rule_steps(conv, categories, codes):
    steps = []
    for token in conv.split():
        if token == "|":
            steps.append((SEPARATOR, 0))
            continue
        code, _, target = token.partition("@")
        if not code.isdigit() or int(code) not in codes:
            raise GenerationError(f"unknown conversion code {code!r}")
        if target and target not in categories:
            raise GenerationError(f"unknown category {target!r} in conv")
        steps.append((int(code), categories[target] if target else 0))
    if steps.count((SEPARATOR, 0)) > 1:
        raise GenerationError("more than one '|' in conv")
    return steps


def read_listing(path):
    """(number, result, daughters, gen, conv, where) per rule."""
    rules = []
    for number, line in data_lines(path):
        fields = line.split("\t")
        if len(fields) < 5:
            raise GenerationError(f"{path}:{number}: not a rule listing line")
        where = fields[5] if len(fields) > 5 else f"{path}:{number}"
        gen = conv = None
        for part in fields[4].split(" ;; ") if fields[4].strip() else []:
            head, _, rest = part.strip().partition(" ")
            if (head == "gen" and gen is not None) or (head == "conv" and conv is not None):
                raise GenerationError(f"{where}: a second {head} line")
            if head == "gen":
                gen = rest
            elif head == "conv":
                conv = rest
        daughters = [int(d) for d in fields[2].split()]
        rules.append((int(fields[0]), int(fields[1]), daughters, gen, conv, where))
    return rules


def compile_listing(rules, categories, codes):
    rule_records = [struct.pack("<10H", *([0] * 10))]
    line_records = [struct.pack("<HBBH", 0, 0, 0, 0)]
    item_records = [struct.pack("<IBB", 0, 0, 0)]
    step_records = [struct.pack("<HH", 0, 0)]
    by_number = {rule[0]: rule for rule in rules}
    for number in range(1, max(by_number, default=0) + 1):
        rule = by_number.get(number)
        lines, steps, source_line, result = [(0, 0, [])], [], 0, 0
        if rule is not None:
            _, result, daughters, gen, conv, where = rule
            try:
                lines = rule_lines(daughters, gen, categories)
                steps = rule_steps(conv, categories, codes) if conv else []
            except GenerationError as error:
                raise GenerationError(f"{where}: {error}") from None
            line_number = where.rsplit(":", 1)[-1]
            source_line = min(int(line_number), 0xFFFF) if line_number.isdigit() else 0
        first_line = len(line_records)
        for category, position, items in lines:
            first_item = len(item_records) if items else 0
            for code, kind, nest in items:
                item_records.append(struct.pack("<IBB", code, kind, nest))
            line_records.append(struct.pack("<HBBH", category, position, len(items), first_item))
        first_step = len(step_records) if steps else 0
        for code, target in steps:
            step_records.append(struct.pack("<HH", code, target))
        rule_records.append(struct.pack("<HHhHHHHHHH", 0, source_line, 0, result & 0xFFFF, 0, 21, len(lines),
                                        first_line, len(steps), first_step))
    for table in (rule_records, line_records, item_records, step_records):
        if len(table) > 0x10000:
            raise GenerationError("the generation grammar outgrows its 16-bit indexes")
    header = MAGIC + struct.pack("<HHIIII", VERSION, 0, len(rule_records), len(line_records), len(item_records),
                                 len(step_records))
    return header + b"".join(rule_records + line_records + item_records + step_records)


def write_cpp(path, function, data):
    lines = ["// Generated by compile_generation.py; do not edit.", "#include <span>", "", "namespace mv {",
             "namespace {", "", "const unsigned char kTable[] = {"]
    for i in range(0, len(data), 24):
        lines.append("    " + ", ".join(str(b) for b in data[i:i + 24]) + ",")
    lines += ["};", "", "}  // namespace", "",
              f"std::span<const unsigned char> {function}() {{ return {{kTable, sizeof kTable}}; }}", "",
              "}  // namespace mv", ""]
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--categories", required=True)
    parser.add_argument("--codes", required=True)
    parser.add_argument("--cpp", metavar="FUNCTION")
    parser.add_argument("-o", dest="output", required=True)
    parser.add_argument("listing")
    args = parser.parse_args()
    try:
        data = compile_listing(read_listing(args.listing), read_categories(args.categories), read_codes(args.codes))
    except GenerationError as error:
        sys.exit(str(error))
    if args.cpp:
        write_cpp(args.output, args.cpp, data)
    else:
        with open(args.output, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
