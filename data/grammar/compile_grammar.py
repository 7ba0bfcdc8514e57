#!/usr/bin/env python3
"""Compiles a parse grammar source (see README.md) into the C++ tables the
chart parser reads.

usage: compile_grammar.py FUNCTION SOURCE FEATURE_DATA_DIR POS_NAMES ATOMS OUT.cpp [RULES.tsv]

FEATURE_DATA_DIR holds feature_segment_types.txt, feature_records.txt and
free_values.txt; POS_NAMES is the part-of-speech name table and ATOMS the
semantic atom table. Errors name the source file and line and exit 1.
"""
import os
import re
import shlex
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "tables"))
from table_text import data_lines, expand_code_points  # noqa: E402

FIRST_GRAMMAR_CATEGORY = 2085
FIRST_INTERMEDIATE = 15000
CATEGORY_LIMIT = 30900
FREE = 15
SLOTS = {"N": 0, "SUBJ": 1, "OBJ1": 2, "OBJ2": 3}
# Semantic comparisons (kind 1) and node operations (kind 5).
COMPARISONS = {"match": 4, "match-prep": 5, "match-keep": 6, "distance": 7, "distance-only": 8,
               "distance-fresh": 9, "differ": 10}
NODE_OPERATIONS = {"place": 11, "string": 12, "nonagent": 13}
SEMANTIC_COPY = 4  # operation field of the semantic copies (above the feature operations)


class GrammarError(Exception):
    pass


def fail(where, message):
    raise GrammarError(f"{where}: {message}")


# ---------------------------------------------------------------- features

class Features:
    def __init__(self, folder):
        self.types = {}       # name -> (index, words)
        self.type_names = {}  # index -> name
        self.category_patterns = []
        for _, line in data_lines(os.path.join(folder, "feature_segment_types.txt"), encoding="ascii"):
            parts = line.split()
            if parts[0] == "type":
                self.types[parts[2]] = (int(parts[1]), int(parts[3]))
                self.type_names[int(parts[1])] = parts[2]
            elif parts[0] == "category":
                self.category_patterns.append((parts[1], parts[2:5]))
        self.records = []     # (type, name, width, first, values dict)
        self.by_name = {}     # (type, name) -> record index
        for _, line in data_lines(os.path.join(folder, "feature_records.txt"), encoding="ascii"):
            parts = line.split()
            values = {}
            for pair in parts[5:]:
                ch, _, code = pair.partition("=")
                values.setdefault(ch, int(code))
            self.by_name[(parts[0], parts[1])] = len(self.records)
            self.records.append((parts[0], parts[1], int(parts[2]), int(parts[3]), values))
        self.free = {}
        for number, (_, line) in enumerate(data_lines(os.path.join(folder, "free_values.txt"), encoding="ascii",
                                                       strip=True), 1):
            self.free[line] = number

    def pos_types(self, name):
        best, best_length = None, -1
        for pattern, types in self.category_patterns:
            if pattern == name:
                return self._numbers(types)
            if pattern.endswith("*") and name.startswith(pattern[:-1]) and len(pattern) - 1 >= best_length:
                best, best_length = types, len(pattern) - 1
        return self._numbers(best) if best else [0, 0, 0]

    def _numbers(self, names):
        return [0 if n == "-" else FREE if n == "FREE" else self.types[n][0] for n in names]

    def words(self, type_index):
        if type_index == FREE:
            return 1
        name = self.type_names.get(type_index)
        return self.types[name][1] if name else 0


def read_names(path, encoding):
    names = []
    for _, line in data_lines(path, encoding=encoding):
        _, _, rest = line.partition(":")
        names += [expand_code_points(n) for n in rest.split()]
    return names


# ---------------------------------------------------------------- grammar

class Rule:
    def __init__(self, where, result, daughters):
        self.where = where
        self.result = result          # (code, variant)
        self.daughters = daughters    # [(code, variant)]
        self.flags = result[1]
        self.min_first = 0
        self.output = [0, 0, 0]
        self.constraints = [[0, 0, 0], [0, 0, 0]]
        self.preference = 0
        self.feature_ops = []         # words
        self.semantic_ops = []
        self.comma = 0
        self.generation = []          # passed-through lines (gen, conv)
        self.number = 0
        self.source_line = ""


class Compiler:
    def __init__(self, features, pos_names, atoms):
        self.features = features
        self.pos = {}
        for code, name in enumerate(pos_names):
            self.pos.setdefault(name, code)
        self.pos_names = pos_names
        self.atoms = {name: code for code, name in enumerate(atoms)}
        self.atom_names = atoms
        self.intermediates = {}       # name -> [code, types]
        self.rules = []
        self.constraint_words = [0, 0, 0, 0]   # slot 0 = no constraint
        self.constraint_slots = {}
        self.preferences = [(0, 0, 0, 0)]
        self.named_preferences = {}
        self.variant_preferences = []
        self.comma_constraint = 0
        self.semantic = {}            # code -> [level, flags, relations]
        self.levels = {}
        self.head_codes = []
        self.semantic_strings = []

    # ---- names
    def category(self, where, text):
        name, variant = text, 0
        match = re.fullmatch(r"(.+):([01])", text)
        if match:
            name, variant = match[1], int(match[2])
        if name in self.intermediates:
            return self.intermediates[name][0], variant
        if name in self.pos:
            return self.pos[name], variant
        fail(where, f"unknown category {name}")

    def types_of(self, code):
        if code >= FIRST_INTERMEDIATE:
            for c, types in self.intermediates.values():
                if c == code:
                    return types
            return [0, 0, 0]
        return self.features.pos_types(self.pos_names[code])

    def segment(self, where, code, text):
        """Segment index of a category from "0".."2" or a type name."""
        if text in ("0", "1", "2"):
            return int(text)
        types = self.types_of(code)
        wanted = FREE if text == "FREE" else self.features.types.get(text, (None,))[0]
        if wanted is None:
            fail(where, f"unknown segment type {text}")
        if wanted not in types:
            fail(where, f"category has no {text} segment")
        return types.index(wanted)

    def feature(self, where, type_index, name):
        type_name = self.features.type_names.get(type_index)
        key = (type_name, name)
        if key not in self.features.by_name:
            fail(where, f"unknown feature {name} of {type_name}")
        return self.features.by_name[key]

    # ---- constraints
    def constraint(self, where, type_index, items):
        words = self.features.words(type_index)
        if type_index == FREE:
            if len(items) != 1 or items[0] not in self.features.free:
                fail(where, f"unknown free value {' '.join(items)}")
            body = [FREE | 0x100, self.features.free[items[0]]]
        else:
            required, forbidden = [0] * words, [0] * words
            for item in items:
                match = re.fullmatch(r"(\w+)([=&^])(.)", item)
                if not match:
                    fail(where, f"bad constraint item {item}")
                name, how, value = match.groups()
                record = self.features.records[self.feature(where, type_index, name)]
                _, _, width, first, values = record
                if value not in values:
                    fail(where, f"unknown value {value} of feature {name}")
                code = values[value]
                for i in range(width):
                    bit = first + i
                    mask = 0x8000 >> (bit % 16)
                    one = (code >> (width - 1 - i)) & 1
                    if how in "=&" and one:
                        required[bit // 16] |= mask
                    if (how == "=" and not one) or (how == "^" and one):
                        forbidden[bit // 16] |= mask
            flags = type_index | (0x100 if any(required) else 0) | (0x200 if any(forbidden) else 0)
            body = [flags] + (required if any(required) else []) + (forbidden if any(forbidden) else [])
        key = tuple(body)
        if key not in self.constraint_slots:
            self.constraint_slots[key] = len(self.constraint_words) // 4
            padded = list(body) + [0] * (-len(body) % 4)
            self.constraint_words += padded
        return self.constraint_slots[key]

    # ---- source
    def compile(self, path):
        lines = []
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                text = raw.rstrip("\n")
                if text.lstrip().startswith("#"):
                    continue
                if not text.lstrip().startswith(("gen ", "conv ")):
                    text = re.sub(r"\s#.*$", "", text)
                text = text.rstrip()
                if text.strip():
                    lines.append((f"{path}:{number}", text, raw.rstrip("\n")))
        rule = None
        for where, text, raw in lines:
            indented = text[0].isspace()
            try:
                # gen lines name primed nodes (NP'), which are no quotes
                generation = text.lstrip().startswith(("gen ", "conv "))
                words = text.split() if generation else shlex.split(text)
            except ValueError as error:
                fail(where, str(error))
            if indented:
                if rule is None:
                    fail(where, "indented line outside a rule")
                self.rule_line(where, rule, words, raw.strip())
                continue
            rule = None
            head = words[0]
            if head == "category":
                self.declare_category(where, words)
            elif head == "preference":
                if len(words) not in (3, 5) or (len(words) == 5 and words[3] != "key"):
                    fail(where, "preference NAME VALUE [key KEY]")
                key = int(words[4]) if len(words) == 5 else 0
                self.named_preferences[words[1]] = self.add_preference(where, words[2], key)
            elif head == "variant":
                if len(words) != 4 or words[1] not in ("dialog", "paren_at_end"):
                    fail(where, "variant dialog|paren_at_end KEY VALUE")
                self.variant_preferences.append((int(words[2]), self.fixed(where, words[3]), words[1]))
            elif head == "comma-constraint":
                self.comma_constraint = self.comma_constraint_line(where, words[1:])
            elif head == "semcode":
                self.semcode(where, words)
            elif head == "relation":
                self.relation(where, words)
            elif head == "level":
                if len(words) != 3:
                    fail(where, "level INDEX VALUE")
                self.levels[int(words[1])] = float(words[2])
            elif head == "headcodes":
                self.head_codes += [self.atom(where, w) for w in words[1:]]
            elif head == "rule":
                rule = self.rule_head(where, words)
                rule.source_line = text.strip()
                self.rules.append(rule)
            else:
                fail(where, f"unknown line kind {head}")
        if len(self.rules) >= 0xFFFF:
            fail(path, "too many rules")

    def declare_category(self, where, words):
        if len(words) not in (2, 5):
            fail(where, "category NAME [TYPE TYPE TYPE]")
        name = words[1]
        if name in self.pos or name in self.intermediates:
            fail(where, f"category {name} already exists")
        code = FIRST_INTERMEDIATE + len(self.intermediates)
        if code >= CATEGORY_LIMIT:
            fail(where, "too many categories")
        types = [0, 0, 0]
        for k, t in enumerate(words[2:5]):
            if t == "-":
                continue
            if t == "FREE":
                types[k] = FREE
            elif t in self.features.types:
                types[k] = self.features.types[t][0]
            else:
                fail(where, f"unknown segment type {t}")
        self.intermediates[name] = [code, types]

    def fixed(self, where, text):
        try:
            value = round(float(text) * 2048)
        except ValueError:
            fail(where, f"bad number {text}")
        if not -32768 <= value <= 32767:
            fail(where, f"preference {text} out of range")
        return value

    def add_preference(self, where, value, key=0):
        self.preferences.append((0, key, self.fixed(where, value), 0))
        return len(self.preferences) - 1

    def atom(self, where, name):
        if name not in self.atoms:
            fail(where, f"unknown semantic code {name}")
        return self.atoms[name]

    def semcode(self, where, words):
        if len(words) < 3:
            fail(where, "semcode NAME LEVEL [noflag]")
        code = self.atom(where, words[1])
        entry = self.semantic.setdefault(code, [0, 0, []])
        entry[0] = int(words[2])
        entry[1] = 1 if "noflag" in words[3:] else 0

    def relation(self, where, words):
        if len(words) not in (4, 5):
            fail(where, "relation NAME RELATED WEIGHT [indirect]")
        code, related = self.atom(where, words[1]), self.atom(where, words[2])
        indirect = 1 if len(words) == 5 and words[4] == "indirect" else 0
        self.semantic.setdefault(code, [0, 0, []])[2].append((related, indirect, float(words[3])))

    def comma_constraint_line(self, where, words):
        # comma-constraint TYPE: items
        if not words or not words[0].endswith(":"):
            fail(where, "comma-constraint TYPE: ITEMS")
        type_name = words[0][:-1]
        if type_name not in self.features.types and type_name != "FREE":
            fail(where, f"unknown segment type {type_name}")
        index = FREE if type_name == "FREE" else self.features.types[type_name][0]
        return self.constraint(where, index, words[1:])

    def rule_head(self, where, words):
        if len(words) not in (4, 5) or words[2] != "->":
            fail(where, "rule RESULT -> FIRST [SECOND]")
        result = self.category(where, words[1])
        daughters = [self.category(where, w) for w in words[3:]]
        if len(daughters) == 1 and daughters[0][0] >= FIRST_INTERMEDIATE:
            fail(where, "intermediate categories take no unary rules")
        return Rule(where, result, daughters)

    def rule_line(self, where, rule, words, raw):
        head = words[0]
        if head in ("gen", "conv"):
            rule.generation.append(raw)
        elif head in ("d1", "d2", "out"):
            if len(words) < 2 or not words[1].endswith(":"):
                fail(where, f"{head} SEGMENT: ITEMS")
            if head == "d2" and len(rule.daughters) < 2:
                fail(where, "a unary rule has no second daughter")
            code = rule.result[0] if head == "out" else rule.daughters[0 if head == "d1" else 1][0]
            k = self.segment(where, code, words[1][:-1])
            type_index = self.types_of(code)[k]
            index = self.constraint(where, type_index, words[2:])
            if head == "out":
                rule.output[k] = index
            else:
                rule.constraints[0 if head == "d1" else 1][k] = index
        elif head == "agree":
            # agree d1.SEG.feature d2.SEG.feature
            (d1, s1, f1), (d2, s2, f2) = (self.reference(where, rule, w, True) for w in words[1:3])
            if d1 != 0 or d2 != 1:
                fail(where, "agree d1.SEGMENT.FEATURE d2.SEGMENT.FEATURE")
            rule.feature_ops += [(1 << 12) | (1 << 7) | (s1 << 5) | s2, f1, f2]
        elif head == "store":
            # store SEG.feature: the agreement value into the result's segment
            if len(words) != 2:
                fail(where, "store SEGMENT.FEATURE")
            seg_text, _, name = words[1].partition(".")
            k = self.segment(where, rule.result[0], seg_text)
            feature = self.feature(where, self.types_of(rule.result[0])[k], name)
            rule.feature_ops += [(4 << 12) | (1 << 7) | (k << 5), feature, rule.result[0]]
        elif head in ("intersect", "same"):
            (d1, s1, _), (d2, s2, _) = (self.reference(where, rule, w, False) for w in words[1:3])
            if d1 != 0 or d2 != 1:
                fail(where, f"{head} d1.SEGMENT d2.SEGMENT")
            rule.feature_ops.append((1 << 12) | ((2 if head == "intersect" else 3) << 7) | (s1 << 5) | s2)
        elif head == "copy":
            # copy SEG <- d1.SEG
            if len(words) != 4 or words[2] != "<-":
                fail(where, "copy SEGMENT <- dN.SEGMENT")
            target = self.segment(where, rule.result[0], words[1])
            d, s, _ = self.reference(where, rule, words[3], False)
            rule.feature_ops.append(((2 + d) << 12) | (target << 5) | s)
        elif head == "result":
            if len(words) != 2:
                fail(where, "result SEGMENT")
            target = self.segment(where, rule.result[0], words[1])
            rule.feature_ops.append((4 << 12) | (2 << 7) | (target << 5))
        elif head == "sem":
            self.semantic_line(where, rule, words[1:])
        elif head == "pref":
            if len(words) != 2:
                fail(where, "pref NAME|VALUE")
            if words[1] in self.named_preferences:
                rule.preference = self.named_preferences[words[1]]
            else:
                rule.preference = self.add_preference(where, words[1])
        elif head == "varpref":
            rule.flags |= 0x80
        elif head == "marked":
            rule.flags |= 0x20
        elif head == "minfirst":
            rule.min_first = int(words[1])
        elif head == "comma":
            rule.comma = 1
        else:
            fail(where, f"unknown rule line {head}")

    def reference(self, where, rule, text, with_feature):
        parts = text.split(".")
        if len(parts) != (3 if with_feature else 2) or parts[0] not in ("d1", "d2"):
            fail(where, f"bad reference {text}")
        d = 0 if parts[0] == "d1" else 1
        if d >= len(rule.daughters):
            fail(where, f"{parts[0]}: the rule has no such daughter")
        code = rule.daughters[d][0]
        k = self.segment(where, code, parts[1])
        feature = self.feature(where, self.types_of(code)[k], parts[2]) if with_feature else 0
        return d, k, feature

    def semantic_line(self, where, rule, words):
        def slot(text, prefix):
            owner, _, name = text.rpartition(".")
            if owner != prefix or name not in SLOTS:
                fail(where, f"bad semantic slot {text}")
            return SLOTS[name]
        if not words:
            fail(where, "sem OPERATION ...")
        op = words[0]
        if op in COMPARISONS and len(words) == 3:
            rule.semantic_ops.append((1 << 12) | (COMPARISONS[op] << 7) | (slot(words[1], "d1") << 5)
                                     | slot(words[2], "d2"))
        elif op == "copy" and len(words) == 4 and words[2] == "<-":
            source = words[3].split(".")[0]
            kind = {"d1": 2, "d2": 3, "scratch": 4}.get(source)
            if kind is None:
                fail(where, f"bad semantic source {words[3]}")
            from_slot = 0 if kind == 4 else slot(words[3], source)
            rule.semantic_ops.append((kind << 12) | (SEMANTIC_COPY << 7) | (slot("n." + words[1], "n") << 5)
                                     | from_slot)
        elif op in ("place", "nonagent") and len(words) == 1:
            rule.semantic_ops.append((5 << 12) | (NODE_OPERATIONS[op] << 7))
        elif op == "string" and len(words) == 2:
            self.semantic_strings.append(words[1])
            rule.semantic_ops += [(5 << 12) | (12 << 7), len(self.semantic_strings) - 1]
        else:
            fail(where, f"unknown semantic operation {' '.join(words)}")

    # ---- layout
    def layout(self):
        def key(code_variant):
            return code_variant[0] * 2 + code_variant[1]

        def order(rule):
            first = key(rule.daughters[0])
            binary = len(rule.daughters) == 2
            right = key(rule.daughters[1]) if binary else -1
            return (first, binary, right)

        ordered = sorted(self.rules, key=order)  # stable: source order within a pair
        for number, rule in enumerate(ordered, 1):
            rule.number = number
        program = [0, 0, 0, 0]
        neighbours = []
        rows = {}
        for rule in ordered:
            ops = rule.feature_ops + rule.semantic_ops
            rule.first_op = len(program) // 4
            rule.op_count = len(ops)
            program += ops + [0] * (-len(ops) % 4)
            if len(program) // 4 > 0xFFFF:
                fail(rule.where, "feature programs too long")
        by_first = {}
        for rule in ordered:
            by_first.setdefault(rule.daughters[0][0], []).append(rule)
        for code, rules in sorted(by_first.items()):
            row = [code, rules[0].number, 0, 0, 0, 0, 0xFFFF, 0xFFFF]
            for variant in (0, 1):
                mine = [r for r in rules if r.daughters[0][1] == variant]
                unary = [r for r in mine if len(r.daughters) == 1]
                binary = [r for r in mine if len(r.daughters) == 2]
                row[2 + 2 * variant] = len(unary)
                row[3 + 2 * variant] = len(binary)
                if binary:
                    row[6 + variant] = len(neighbours)
                    runs = {}
                    for r in binary:
                        runs[key(r.daughters[1])] = runs.get(key(r.daughters[1]), 0) + 1
                    for right, count in sorted(runs.items()):
                        neighbours += [right, count]
                    neighbours.append(0xFFFF)
                    if len(neighbours) > 0xFFFF:
                        fail(rules[0].where, "right-neighbour lists too long")
            rows[code] = row
        self.ordered, self.program, self.neighbours, self.rows = ordered, program, neighbours, rows

    def semantic_tables(self):
        codes, relations = [], []
        for code, name in enumerate(self.atom_names):
            level, flags, related = self.semantic.get(code, [0, 0, []])
            related = sorted(related)
            codes.append((name, level, len(relations), len(related), flags))
            relations += related
        levels = [self.levels.get(i, 0.0) for i in range(max(self.levels, default=-1) + 1)]
        return codes, relations, levels


# ---------------------------------------------------------------- output

def c_string(text):
    return '"' + "".join(c if 0x20 <= ord(c) < 0x7F and c not in '"\\?' else f"\\{ord(c):03o}"
                         for c in text) + '"'


def c_float(value):
    text = repr(float(value))
    return text + "f" if "e" in text or "." in text else text + ".0f"


def array(lines, ctype, name, items):
    if not items:
        return "{}"
    lines.append(f"const {ctype} {name}[] = {{")
    for start in range(0, len(items), 12):
        lines.append("    " + ", ".join(str(x) for x in items[start:start + 12]) + ",")
    lines.append("};")
    return f"{{{name}, {len(items)}}}"


def emit(compiler, function):
    c = compiler
    lines = ["// Generated by compile_grammar.py; do not edit.", "#include <cstdint>", "",
             '#include "engine/analysis/grammar_tables.h"', "", "namespace mv {", "namespace {", ""]
    row_words = [w for code in sorted(c.rows) for w in c.rows[code]]
    rows = array(lines, "std::uint16_t", "kCategoryRows", row_words)
    neighbours = array(lines, "std::uint16_t", "kNeighbours", c.neighbours)
    rule_items = ["{0, 0, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 1.0f}"]
    for r in c.ordered:
        second = r.daughters[1][0] if len(r.daughters) == 2 else 0
        rule_items.append(
            f"{{{r.flags}, {r.min_first}, {r.result[0]}u, {r.daughters[0][0]}u, {second}u, "
            f"{{{', '.join(map(str, r.output))}}}, {{{', '.join(map(str, r.constraints[0]))}}}, "
            f"{{{', '.join(map(str, r.constraints[1]))}}}, {r.preference}, {r.op_count}, {r.first_op}, 1.0f}}")
    lines.append("const GrammarRule kRules[] = {")
    lines += [f"    {item}," for item in rule_items]
    lines.append("};")
    constraints = array(lines, "std::uint16_t", "kConstraints", c.constraint_words)
    program = array(lines, "std::uint16_t", "kProgram", c.program)
    lines.append("const RulePreferenceRecord kPreferences[] = {")
    lines += [f"    {{{a}, {b}, {p}, {d}}}," for a, b, p, d in c.preferences]
    lines.append("};")
    variants = "{}"
    if c.variant_preferences:
        lines.append("const VariantPreferenceRecord kVariantPreferences[] = {")
        lines += [f"    {{{k}, {p}, {c_string(n)}}}," for k, p, n in c.variant_preferences]
        lines.append("};")
        variants = f"{{kVariantPreferences, {len(c.variant_preferences)}}}"
    comma = array(lines, "std::uint8_t", "kCommaRules", [0] + [r.comma for r in c.ordered])
    intermediates = "{}"
    if c.intermediates:
        lines.append("const IntermediateCategory kIntermediates[] = {")
        for name, (code, types) in sorted(c.intermediates.items(), key=lambda item: item[1][0]):
            lines.append(f"    {{{code}, {c_string(name)}, {{{types[0]}, {types[1]}, {types[2]}}}}},")
        lines.append("};")
        intermediates = f"{{kIntermediates, {len(c.intermediates)}}}"
    codes, relations, levels = c.semantic_tables()
    lines.append("const SemanticCodeRecord kSemanticCodes[] = {")
    lines += [f"    {{{c_string(n)}, {lv}, {first}, {count}, {flags}}}," for n, lv, first, count, flags in codes]
    lines.append("};")
    relation_span = "{}"
    if relations:
        lines.append("const SemanticRelation kRelations[] = {")
        lines += [f"    {{{code}, {ind}, {c_float(w)}}}," for code, ind, w in relations]
        lines.append("};")
        relation_span = f"{{kRelations, {len(relations)}}}"
    level_span = "{}"
    if levels:
        lines.append("const float kLevels[] = {" + ", ".join(c_float(v) for v in levels) + "};")
        level_span = f"{{kLevels, {len(levels)}}}"
    heads = array(lines, "std::uint16_t", "kHeadCodes", c.head_codes)
    strings = "{}"
    if c.semantic_strings:
        lines.append("const char* const kSemanticStrings[] = {" +
                     ", ".join(c_string(s) for s in c.semantic_strings) + "};")
        strings = f"{{kSemanticStrings, {len(c.semantic_strings)}}}"
    lines += ["", "}  // namespace", "",
              f"const GrammarTables& {function}() {{",
              "    static const GrammarTables tables(GrammarTablesSource{",
              f"        {c_string(function)}, {rows}, {neighbours}, {{kRules, {len(rule_items)}}}, {constraints},",
              f"        {program}, {{kPreferences, {len(c.preferences)}}}, {variants}, {comma}, {c.comma_constraint},",
              f"        {intermediates}, {{kSemanticCodes, {len(codes)}}}, {relation_span}, {level_span}, {heads},",
              f"        {strings}}});",
              "    return tables;", "}", "", "}  // namespace mv", ""]
    return "\n".join(lines)


def rules_listing(compiler):
    """One line per rule for the generation grammar: number, result code,
    daughter codes, source line, its gen/conv lines, then where the rule stands."""
    out = ["# number\tresult\tdaughters\trule\tgeneration lines (separated by ' ;; ')\tfile:line"]
    for r in compiler.ordered:
        daughters = " ".join(str(d[0]) for d in r.daughters)
        out.append(f"{r.number}\t{r.result[0]}\t{daughters}\t{r.source_line}\t{' ;; '.join(r.generation)}\t{r.where}")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) not in (7, 8):
        sys.exit(__doc__)
    function, source, feature_dir, pos_path, atoms_path, out_path = sys.argv[1:7]
    try:
        compiler = Compiler(Features(feature_dir), read_names(pos_path, "cp932"), read_names(atoms_path, "ascii"))
        compiler.compile(source)
        compiler.layout()
        text = emit(compiler, function)
    except GrammarError as error:
        sys.stderr.write(f"{error}\n")
        sys.exit(1)
    with open(out_path, "w", encoding="ascii") as f:
        f.write(text)
    if len(sys.argv) == 8:
        with open(sys.argv[7], "w", encoding="utf-8") as f:
            f.write(rules_listing(compiler))


if __name__ == "__main__":
    main()
