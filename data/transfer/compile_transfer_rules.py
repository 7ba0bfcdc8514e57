#!/usr/bin/env python3
"""Compiles transfer-rule sources into the transfer table the engine loads.

usage: compile_transfer_rules.py --categories pos_names.txt --japanese japanese_categories.txt
           --options transfer_option_bits.txt [--cpp FUNCTION] -o OUT SOURCE...

The notation is described in README.md beside this script. Errors name the
file and line and stop the build (exit status 1).
"""
import argparse
import copy
import itertools
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "tables"))
from table_text import data_lines, expand_code_points  # noqa: E402

MAGIC = b"MVTR"
VERSION = 1
FIRST_RULE_NUMBER = 16316
MAX_BITS = 16384

# Trie sets of the sentence feature set, in table order.
TRIE_SEMANTIC, TRIE_CATEGORY, TRIE_ENTRY_KEY, TRIE_BASE_KEY, TRIE_JAPANESE_CATEGORY, TRIE_TEXT = range(6)
TRIE_SET_COUNT = 6

MODES = {"=": 0, ">": 1, ">>": 2, "?": 3}
OVERLAPS = {"&self": 1, "&next": 2}

# Condition kinds by name: (kind, trie set of its prerequisite or None, second value).
CONDITIONS = {
    "cat": (1, TRIE_CATEGORY, 0),
    "feat0": (2, None, 0), "feat1": (2, None, 1), "feat2": (2, None, 2),
    "jcat": (11, TRIE_JAPANESE_CATEGORY, 0),
    "within": (12, None, 0), "within2": (18, None, 0),
    "text": (13, TRIE_TEXT, 0),
    "word": (14, TRIE_ENTRY_KEY, 0),
    "base": (15, TRIE_BASE_KEY, 0),
    "basei": (28, None, 0),
    "sem": (16, None, 0),
    "leftedge": (17, None, 0),
    "capture": (20, None, 0),
    "hold": (21, None, 0),
    "children": (22, None, 0),
    "see5skip": (23, None, 0),
    "rightedge": (24, None, 0),
    "leftof": (25, None, 0),
    "rightof": (26, None, 0),
    "glob": (27, None, 0),
    "semN": (50, None, 0), "semS": (51, None, 0), "semO": (52, None, 0),
    "tag": (53, None, 0),
}

# Action kinds by name: (kind, second value, takes "old=>new").
ACTIONS = {
    "cat": (1, 0, False),
    "feat0": (2, 0, False), "feat1": (2, 1, False), "feat2": (2, 2, False),
    "jcat": (11, 0, False),
    "ending": (12, 0, True),
    "text": (13, 0, False),
    "mark": (14, 0, False),
    "prefix": (19, 0, True),
    "subst": (27, 0, True),
    "insert": (21, 0, False),
    "node": (0, 0, False),
}
SECOND_TEXT_KINDS = (12, 19, 27)

# Conditions that may list alternatives ("sem:human|animal"): each names one value.
ALTERNATIVE_KINDS = (1, 11, 13, 14, 15, 16, 28, 50, 51, 52)

NAV_MODES = {"up": 0, "next": 1, "prev": 1, "first": 2, "sib": 3}


class SourceError(Exception):
    pass


def read_category_names(path):
    names = set()
    for _, line in data_lines(path):
        _, rest = line.split(":", 1)
        names.update(expand_code_points(rest[1:]).split(" "))
    return names


def read_japanese_names(path):
    names = set()
    for _, line in data_lines(path):
        _, rest = line.split(": ", 1)
        names.add(expand_code_points(rest))
    return names


def read_option_bits(path):
    bits = {}
    for number, line in data_lines(path):
        word, bit, option, value = line.split("\t")
        bits[(int(option), int(value))] = ((int(word[1:]) - 8) // 2, int(bit, 16))
    return bits


def tokens(text):
    """Splits a line at blanks; double quotes group, with \\" and \\\\ inside."""
    out, i = [], 0
    while i < len(text):
        if text[i] in " \t":
            i += 1
            continue
        if text[i] == "#":
            break
        token, quoted = [], False
        while i < len(text) and (quoted or text[i] not in " \t"):
            c = text[i]
            if c == '"':
                quoted = not quoted
            elif c == "\\" and quoted and i + 1 < len(text):
                i += 1
                token.append(text[i])
            else:
                token.append(c)
            i += 1
        if quoted:
            raise SourceError("unclosed quote")
        out.append("".join(token))
    return out


def encode(text):
    try:
        return text.encode("cp932")
    except UnicodeEncodeError:
        raise SourceError(f"text {text!r} has characters outside code page 932")


class Compiler:
    def __init__(self, categories, japanese, option_bits):
        self.categories = categories
        self.japanese = japanese
        self.option_bits = option_bits
        self.rules = []          # dicts
        self.scan_limit = None
        # Trie requirements: (set, side, path bytes, whole) -> bit
        self.bits = {}

    # ---- reading -----------------------------------------------------------

    def read(self, path):
        rule = None
        with open(path, encoding="utf-8") as f:
            lines = list(enumerate(f, 1))
        for number, raw in lines:
            try:
                parts = tokens(raw.rstrip("\n"))
                if not parts:
                    continue
                head = parts[0]
                if head == "numbers":
                    if self.scan_limit is not None:
                        raise SourceError("a second 'numbers' line")
                    if len(parts) != 1:
                        raise SourceError("'numbers' stands alone on its line")
                    self.finish(rule)
                    rule = None
                    self.scan_limit = len(self.rules)
                elif head == "rule":
                    self.finish(rule)
                    rule = self.rule_header(parts[1:])
                    rule["where"] = f"{path}:{number}"
                elif head in MODES:
                    if rule is None:
                        raise SourceError("an element line outside a rule")
                    rule["elements"].append(self.element(head, parts[1:]))
                else:
                    raise SourceError(f"unknown line kind {head!r}")
            except SourceError as error:
                raise SourceError(f"{path}:{number}: {error}") from None
        try:
            self.finish(rule)
        except SourceError as error:
            raise SourceError(f"{rule['where']}: {error}") from None

    def rule_header(self, parts):
        rule = {"flags": 0, "words": [0] * 10, "w28": 0, "elements": []}
        i = 0
        while i < len(parts):
            part = parts[i]
            flag = {"desu": 0x01, "da": 0x02, "dearu": 0x04, "mode=0": 0x08, "mode=1": 0x10, "postorder": 0x40}.get(part)
            if flag is not None:
                rule["flags"] |= flag
            elif part == "option" and i + 1 < len(parts):
                i += 1
                try:
                    option, value = (int(x) for x in parts[i].split("="))
                except ValueError:
                    raise SourceError(f"option {parts[i]!r} is not N=V")
                if (option, value) not in self.option_bits:
                    raise SourceError(f"no option bit tests option {option} = {value}")
                word, bit = self.option_bits[(option, value)]
                rule["words"][word] |= bit
            elif part == "byte" and i + 1 < len(parts):
                i += 1
                if not parts[i].isdigit() or not 0 <= int(parts[i]) < 20:
                    raise SourceError(f"option byte {parts[i]!r} is not 0 to 19")
                rule["w28"] |= 1 << int(parts[i])
            else:
                raise SourceError(f"unknown rule flag {part!r}")
            i += 1
        if bin(rule["flags"] & 0x07).count("1") > 1:
            raise SourceError("a rule asks for two politeness levels")
        if rule["flags"] & 0x18 == 0x18:
            raise SourceError("a rule asks for mode 0 and mode 1")
        return rule

    def element(self, mode, parts):
        element = {"mode": MODES[mode], "overlap": 0, "items": []}
        for part in parts:
            if part in OVERLAPS:
                if element["overlap"]:
                    raise SourceError("two overlap marks on one element")
                element["overlap"] = OVERLAPS[part]
                continue
            element["items"].append(self.item(part))
        if not element["items"]:
            raise SourceError("an element without items")
        if len(element["items"]) > 255:
            raise SourceError("more than 255 items in an element")
        return element

    def item(self, token):
        action = token.startswith("!")
        body = token[1:] if action else token
        if ":" not in body:
            raise SourceError(f"item {token!r} has no ':'")
        head, value = body.split(":", 1)
        name, *modifiers = head.split("/")
        item = {"flags": 1 if action else 0, "nav": 0, "text": value, "second": None, "value": 0, "trie": None}
        if not action:
            if modifiers:
                raise SourceError(f"a condition takes no modifiers: {token!r}")
            if name not in CONDITIONS:
                raise SourceError(f"unknown condition {name!r}")
            item["kind"], item["trie"], item["value"] = CONDITIONS[name]
            if item["kind"] == 22:
                digits = value.rstrip("+-")
                if not digits.isdigit() or len(value) - len(digits) > 1:
                    raise SourceError(f"child count {value!r} is not a number with an optional + or -")
            if item["kind"] in (20, 21) and not (value.isdigit() and 1 <= int(value) <= 5):
                raise SourceError(f"capture {value!r} is not 1 to 5")
            if "|" in value:
                if item["kind"] not in ALTERNATIVE_KINDS:
                    raise SourceError(f"condition {name} takes no alternatives: {token!r}")
                item["alternatives"] = value.split("|")
                if not all(item["alternatives"]):
                    raise SourceError(f"an empty alternative in {token!r}")
            for alternative in item.get("alternatives", [value]):
                encode(alternative)
            return item
        if name not in ACTIONS:
            raise SourceError(f"unknown action {name!r}")
        item["kind"], item["value"], two_texts = ACTIONS[name]
        if two_texts:
            if "=>" not in value:
                raise SourceError(f"action {name} needs 'old=>new'")
            item["text"], item["second"] = value.split("=>", 1)
            encode(item["second"])
        encode(item["text"])
        if item["kind"] == 1 and value not in self.categories:
            raise SourceError(f"unknown category {value!r}")
        if item["kind"] == 11 and value not in self.japanese:
            raise SourceError(f"unknown Japanese category {value!r}")
        if item["kind"] == 14 and not (value.isdigit() and 1 <= int(value) <= 6):
            raise SourceError(f"mark {value!r} is not 1 to 6")
        if item["kind"] == 21 and not (value.isdigit() and 1 <= int(value) <= 5):
            raise SourceError(f"capture {value!r} is not 1 to 5")
        for modifier in modifiers:
            if modifier == "after":
                item["flags"] |= 0x02
            elif modifier == "before":
                item["flags"] |= 0x04
            elif modifier == "kept":
                item["nav"] = 4
            else:
                base = modifier.rstrip("0123456789")
                digits = modifier[len(base):]
                if base not in NAV_MODES or not digits:
                    raise SourceError(f"unknown modifier {modifier!r}")
                k = int(digits)
                if base in ("prev", "sib"):
                    k = -k
                if not -16 <= k <= 15:
                    raise SourceError(f"offset {k} is outside -16 to 15")
                item["nav"] = NAV_MODES[base] | ((k & 0x1F) << 3)
        if item["flags"] & 0x06 == 0x06:
            raise SourceError("an action inserts both before and after")
        if item["kind"] in (21, 0) and not item["flags"] & 0x06:
            raise SourceError(f"action {name} needs /after or /before")
        return item

    # ---- checking and prerequisites ----------------------------------------

    def finish(self, rule):
        if rule is None:
            return
        for variant in self.expand(rule):
            self.finish_one(variant)

    @staticmethod
    def expand(rule):
        """A condition with alternatives (sem:human|animal) stands for one rule per
        alternative, in the order written; several such conditions multiply, the
        first one varying slowest."""
        slots = [(e, i) for e, element in enumerate(rule["elements"])
                 for i, item in enumerate(element["items"]) if "alternatives" in item]
        if not slots:
            return [rule]
        variants = []
        for choice in itertools.product(*(rule["elements"][e]["items"][i]["alternatives"] for e, i in slots)):
            variant = copy.deepcopy(rule)
            for (e, i), value in zip(slots, choice):
                item = variant["elements"][e]["items"][i]
                del item["alternatives"]
                item["text"] = value
            variants.append(variant)
        return variants

    def finish_one(self, rule):
        elements = rule["elements"]
        if not elements:
            raise SourceError("a rule without elements")
        if len(elements) > 255:
            raise SourceError("more than 255 elements in a rule")
        if elements[0]["mode"] == 3:
            raise SourceError("the first element cannot be optional")
        captures = set()
        for element in elements:
            for item in element["items"]:
                if item["kind"] == 20 and not item["flags"] & 1:
                    captures.add(item["text"])
        for element in elements:
            for item in element["items"]:
                if item["flags"] & 1 and item["kind"] == 21 and item["text"] not in captures:
                    raise SourceError(f"capture {item['text']} is inserted but never taken")
        requirements = []
        for element in elements:
            if element["mode"] == 3:
                continue
            for item in element["items"]:
                if item["flags"] & 1 or item["trie"] is None:
                    continue
                requirement = self.requirement(item["trie"], item["text"])
                if requirement is not None and requirement not in requirements:
                    requirements.append(requirement)
        rule["prerequisites"] = [bit for bit in (self.bit_for(r) for r in requirements[:10]) if bit]
        if len(self.rules) >= 0xFFFF - FIRST_RULE_NUMBER:
            raise SourceError("too many rules")
        self.rules.append(rule)

    @staticmethod
    def requirement(trie, text):
        data = encode(text)
        if data.startswith(b"*"):
            rest = data[1:]
            if not rest:
                return None
            return (trie, 1, bytes(reversed(rest)), False)
        star = data.find(b"*")
        if star == 0:
            return None
        if star > 0:
            return (trie, 0, data[:star], False)
        if not data:
            return None
        return (trie, 0, data, True)

    def bit_for(self, requirement):
        if requirement not in self.bits:
            if len(self.bits) + 1 >= MAX_BITS:
                return 0  # out of bits: the rule is simply tried more often
            self.bits[requirement] = len(self.bits) + 1
        return self.bits[requirement]

    # ---- writing -----------------------------------------------------------

    def build_tries(self):
        """Node arrays of the 2 x 6 tries: [ch, whole, pass, children(list)]."""
        roots = [[{"ch": 0, "whole": 0, "pass": 0, "kids": {}} for _ in range(2)] for _ in range(TRIE_SET_COUNT)]
        for (trie, side, path, whole), bit in self.bits.items():
            node = roots[trie][side]
            for byte in path:
                node = node["kids"].setdefault(byte, {"ch": byte, "whole": 0, "pass": 0, "kids": {}})
            node["whole" if whole else "pass"] = bit
        arrays = []
        for trie in range(TRIE_SET_COUNT):
            for side in range(2):
                nodes = []
                # Breadth-first so that each node's children are consecutive.
                queue = [roots[trie][side]]
                nodes.append(None)
                records = {}
                index_of = {id(roots[trie][side]): 0}
                while queue:
                    node = queue.pop(0)
                    kids = sorted(node["kids"].values(), key=lambda n: -n["ch"])
                    first = len(nodes)
                    for kid in kids:
                        index_of[id(kid)] = len(nodes)
                        nodes.append(None)
                        queue.append(kid)
                    records[index_of[id(node)]] = (node["ch"], node["whole"], node["pass"], len(kids), first if kids else 0)
                if len(nodes) > 0xFFFF:
                    raise SourceError("a trie of more than 65535 nodes")
                arrays.append([records[i] for i in range(len(nodes))])
        return arrays

    def blob(self):
        if self.scan_limit is None:
            self.scan_limit = len(self.rules)
        strings = bytearray(b"\0")
        offsets = {b"": 0}

        def string(text):
            data = encode(text)
            if data not in offsets:
                offsets[data] = len(strings)
                strings.extend(data + b"\0")
            return offsets[data]

        rule_bytes, element_bytes, item_bytes = bytearray(), bytearray(), bytearray()
        element_count = item_count = 0
        for index, rule in enumerate(self.rules):
            prerequisites = rule["prerequisites"] + [0] * (10 - len(rule["prerequisites"]))
            rule_bytes += struct.pack("<IHBB10HI10H", element_count, FIRST_RULE_NUMBER + index, len(rule["elements"]),
                                      rule["flags"], *rule["words"], rule["w28"], *prerequisites)
            for element in rule["elements"]:
                element_bytes += struct.pack("<IBBH", item_count, len(element["items"]),
                                             element["mode"] | (element["overlap"] << 2), 0)
                element_count += 1
                for item in element["items"]:
                    second = string(item["second"]) if item["second"] is not None else item["value"]
                    item_bytes += struct.pack("<IIBBH", string(item["text"]), second, item["flags"], item["kind"],
                                              item["nav"])
                    item_count += 1
        tries = self.build_tries()
        trie_sets, trie_nodes, first = bytearray(), bytearray(), 0
        for trie in range(TRIE_SET_COUNT):
            prefix, suffix = tries[2 * trie], tries[2 * trie + 1]
            trie_sets += struct.pack("<IIIIHH", first, len(prefix), first + len(prefix), len(suffix), 0, 0)
            first += len(prefix) + len(suffix)
            for node in prefix + suffix:
                trie_nodes += struct.pack("<BBHHHH", node[0], 0, node[1], node[2], node[3], node[4])
        header = MAGIC + struct.pack("<HHIIIIII", VERSION, TRIE_SET_COUNT, len(self.rules), self.scan_limit,
                                     element_count, item_count, len(strings), first)
        return bytes(header + rule_bytes + element_bytes + item_bytes + trie_sets + trie_nodes + strings)


def write_cpp(path, function, data):
    lines = ["// Generated by compile_transfer_rules.py; do not edit.",
             "#include <cstddef>", "#include <span>", "", "namespace mv {", "namespace {", "",
             "const unsigned char kTable[] = {"]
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
    parser.add_argument("--japanese", required=True)
    parser.add_argument("--options", required=True)
    parser.add_argument("--cpp", metavar="FUNCTION")
    parser.add_argument("-o", dest="output", required=True)
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()
    compiler = Compiler(read_category_names(args.categories), read_japanese_names(args.japanese),
                        read_option_bits(args.options))
    try:
        for source in args.sources:
            compiler.read(source)
        data = compiler.blob()
    except SourceError as error:
        sys.exit(f"{error}")
    if args.cpp:
        write_cpp(args.output, args.cpp, data)
    else:
        with open(args.output, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
