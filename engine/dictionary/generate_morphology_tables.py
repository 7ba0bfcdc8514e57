#!/usr/bin/env python3
"""Turns the morphology rule lists into C++ tables.

usage: generate_morphology_tables.py affix_rules.txt orthographic_variants.txt
       unknown_word_endings.txt out.cpp
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "tables"))
from table_text import c_bytes, data_lines  # noqa: E402

EXPECTED = {"prefix": 210, "suffix": 55, "firstword": 10}


def fail(where, message):
    sys.exit(f"generate_morphology_tables: {where}: {message}")


def cp932_string(text):
    return c_bytes(text.encode("cp932"))


def field(text):
    return "" if text == "-" else text


def lines(path):
    for number, line in data_lines(path, strip=True):
        yield f"{path}:{number}", line


def parse_weight(text, where):
    if text == "keep":
        return (0, 0, 12345)
    kind, _, amount = text.partition(":")
    if kind not in ("rel", "set"):
        fail(where, f"bad weight '{text}'")
    value = int(amount)
    if not -32768 <= value <= 32767:
        fail(where, f"weight {value} out of range")
    return (1, 1 if kind == "rel" else 0, value)


def names(text, where):
    result = [] if text == "-" else text.split(",")
    if len(result) > 10:
        fail(where, "more than ten names")
    return tuple(result)


def read_affixes(path):
    groups, kinds, rules = {}, {}, {"prefix": [], "suffix": []}
    for where, line in lines(path):
        head = line.split()[0]
        if head == "posgroup":
            parts = line.split()
            groups[parts[1]] = parts[2:]
        elif head == "kind":
            parts = [p.strip() for p in line[len("kind"):].split("|")]
            if len(parts) != 7:
                fail(where, "a kind has seven fields")
            conditions = [field(c) for c in parts[2].split()]
            results = [field(r) for r in parts[3].split()]
            if len(conditions) != 3 or len(results) != 3:
                fail(where, "three conditions and three results")
            kinds[parts[0]] = dict(standalone=int(parts[1]), conditions=conditions, results=results,
                                   namesA=names(parts[4], where), namesB=names(parts[5], where),
                                   weight=parse_weight(parts[6], where))
        elif head in ("prefix", "suffix"):
            parts = line.split()
            if len(parts) < 8:
                fail(where, "a rule has at least eight fields")
            _, start, kind, source, result, affix, replacement, translation = parts[:8]
            if kind not in kinds:
                fail(where, f"unknown kind '{kind}'")
            extra = dict(p.split("=", 1) for p in parts[8:])
            template = dict(kinds[kind])
            if "weight" in extra:
                template["weight"] = parse_weight(extra["weight"], where)
            if "namesA" in extra:
                template["namesA"] = names(extra["namesA"], where)
            affix, replacement = field(affix), field(replacement)
            if len(affix) > 10 or len(replacement) > 10:
                fail(where, "affix or replacement longer than 10")
            pos_list = groups.get(source, [source])
            for index, pos in enumerate(pos_list):
                pos = field(pos)
                result_pos = pos if result == "=" else field(result)
                key = (template["standalone"], pos, result_pos, tuple(template["conditions"]),
                       tuple(template["results"]), template["namesA"], template["namesB"],
                       translation, template["weight"])
                group_start = int(start) if index == 0 else 1
                rules[head].append(dict(key=key, start=group_start, affix=affix, replacement=replacement,
                                        kind=kind))
        else:
            fail(where, f"unknown line kind '{head}'")
    rules["firstword"] = [dict(r) for r in rules["suffix"] if r["kind"] == "plural_technical"]
    for name, expected in EXPECTED.items():
        if len(rules[name]) != expected:
            fail(path, f"{len(rules[name])} {name} rules, expected {expected}")
    return rules


def emit_affixes(rules, out):
    templates, index = [], {}
    for table in ("prefix", "suffix", "firstword"):
        for rule in rules[table]:
            if rule["key"] not in index:
                index[rule["key"]] = len(templates)
                templates.append(rule["key"])
    out.append("const AffixEntryTemplate kAffixEntryTemplates[] = {")
    for (standalone, source, result, conditions, results, namesA, namesB, translation, weight) in templates:
        def name_list(items):
            return "{" + ", ".join(cp932_string(n) for n in items) + ("" if items else "nullptr") + "}"
        out.append(f"    {{{standalone}, {cp932_string(source)}, {cp932_string(result)},")
        out.append("     {" + ", ".join(cp932_string(c) for c in conditions) + "},")
        out.append("     {" + ", ".join(cp932_string(r) for r in results) + "},")
        out.append(f"     {name_list(namesA)}, {name_list(namesB)}, {{nullptr}}, \"\", {cp932_string(translation)}, 0,")
        out.append(f"     {weight[0]}, {weight[1]}, {weight[2]}}},")
    out.append("};")
    out.append(f"const int kAffixEntryTemplateCount = {len(templates)};")
    for table, name in (("prefix", "kPrefixAffixRules"), ("suffix", "kSuffixAffixRules"),
                        ("firstword", "kFirstWordAffixRules")):
        out.append(f"const AffixRule {name}[] = {{")
        for position, rule in enumerate(rules[table]):
            start = 1 if table == "firstword" and position == 0 else rule["start"]
            prefix = 1 if table == "prefix" else 0
            out.append(f"    {{&kAffixEntryTemplates[{index[rule['key']]}], {start}, {prefix}, "
                       f"{cp932_string(rule['replacement'])}, {cp932_string(rule['affix'])}}},")
        out.append("};")
        out.append(f"const int {name}Count = {len(rules[table])};")


def emit_variants(path, out):
    infix, suffix = [], []
    for where, line in lines(path):
        parts = line.split()
        if parts[0] == "infix":
            stop = len(parts) > 4 and parts[4] == "stop"
            infix.append(f"    {{{cp932_string(parts[1])}, {cp932_string(field(parts[2]))}, {int(parts[3])}, {int(stop)}}},")
        elif parts[0] == "suffix":
            suffix.append(f"    {{{cp932_string(parts[1])}, {cp932_string(field(parts[2]))}, {int(parts[3])}}},")
        else:
            fail(where, f"unknown line kind '{parts[0]}'")
    if len(infix) != 4 or len(suffix) != 27:
        fail(path, "expected 4 infix and 27 suffix rules")
    out.append("const InfixVariantRule kInfixVariantRules[] = {")
    out.extend(infix)
    out.append("};")
    out.append(f"const int kInfixVariantRuleCount = {len(infix)};")
    out.append("const SuffixVariantRule kSuffixVariantRules[] = {")
    out.extend(suffix)
    out.append("};")
    out.append(f"const int kSuffixVariantRuleCount = {len(suffix)};")


def emit_endings(path, out):
    inflections, derivations = [], []
    for where, line in lines(path):
        parts = line.split()
        if parts[0] == "inflection":
            check = {"yes": 1, "no": 0}[parts[4]]
            inflections.append(f"    {{{cp932_string(field(parts[1]))}, {cp932_string(field(parts[2]))}, {int(parts[3])}, {check}}},")
        elif parts[0] == "derivational":
            derivations.append(f"    {{{cp932_string(parts[1])}, {int(parts[2])}}},")
        else:
            fail(where, f"unknown line kind '{parts[0]}'")
    if len(inflections) != 14 or len(derivations) != 43:
        fail(path, "expected 14 inflection and 43 derivational rows")
    out.append("const InflectionEnding kInflectionEndings[] = {")
    out.extend(inflections)
    out.append("};")
    out.append(f"const int kInflectionEndingCount = {len(inflections)};")
    out.append("const DerivationalSuffix kDerivationalSuffixes[] = {")
    out.extend(derivations)
    out.append("};")
    out.append(f"const int kDerivationalSuffixCount = {len(derivations)};")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    out = ["// Generated by generate_morphology_tables.py; do not edit.",
           '#include "engine/dictionary/morphology_tables_data.h"', "", "namespace mv::morphology_data {", ""]
    emit_affixes(read_affixes(sys.argv[1]), out)
    emit_variants(sys.argv[2], out)
    emit_endings(sys.argv[3], out)
    out += ["", "}  // namespace mv::morphology_data", ""]
    with open(sys.argv[4], "w", encoding="ascii") as f:
        f.write("\n".join(out))


main()
