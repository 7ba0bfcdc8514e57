#!/usr/bin/env python3
"""The generation compiler: lines, items and steps of a rule listing, and its errors."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
COMPILER = os.path.join(HERE, "..", "compile_generation.py")
CATEGORIES = os.path.join(ROOT, "engine/analysis/data/pos_names.txt")
CODES = os.path.join(ROOT, "engine/generation/transfer/data/conversion_codes.txt")
HEADER = "# number\tresult\tdaughters\trule\tgeneration lines\tfile:line\n"


def compile_listing(rows):
    with tempfile.TemporaryDirectory() as folder:
        listing = os.path.join(folder, "rules.tsv")
        with open(listing, "w", encoding="utf-8") as f:
            f.write(HEADER + "".join("\t".join(row) + "\n" for row in rows))
        output = os.path.join(folder, "out.mvgg")
        run = subprocess.run([sys.executable, COMPILER, "--categories", CATEGORIES, "--codes", CODES, "-o", output,
                              listing], capture_output=True, text=True)
        return run.returncode, run.stderr, open(output, "rb").read() if run.returncode == 0 else None


def tables(data):
    counts = struct.unpack_from("<IIII", data, 8)
    offset, out = 24, []
    for count, fmt in zip(counts, ("<10H", "<HBBH", "<IBB", "<HH")):
        size = struct.calcsize(fmt)
        out.append([struct.unpack_from(fmt, data, offset + i * size) for i in range(count)])
        offset += count * size
    return out


class GenerationCompilerTest(unittest.TestCase):
    def test_relative_clause_rule(self):
        # RC1d -> RCOMP4where NP VPI (codes 529, 26, 53): the regrouping of the example.
        status, errors, data = compile_listing([
            ("1", "1488", "529 26 53", "rule", "gen ADVP(1) S0(2 VPI(3 LOC(<e>))) ;; conv | 3 109@VPI", "g.grammar:4"),
            ("2", "26", "22", "rule", "", "g.grammar:9")])
        self.assertEqual(status, 0, errors)
        rules, lines, items, steps = tables(data)
        rule = rules[1]
        self.assertEqual((rule[1], rule[3], rule[6]), (4, 1488, 5))
        first = rule[7]
        self.assertEqual([(l[0], l[1], l[2]) for l in lines[first:first + 5]],
                         [(529, 21, 1), (26, 21, 1), (53, 21, 1), (0, 24, 1), (0, 0, 0)])
        self.assertEqual([(i[0], i[2]) for i in items[1:5]], [(7, 1), (43, 2), (53, 2), (930, 1)])
        self.assertEqual(steps[rule[9]:rule[9] + rule[8]], [(0xFFFF, 0), (3, 0), (109, 53)])
        self.assertEqual(rules[2][6], 2)  # no gen: the child line and the last line

    def test_a_rule_may_place_the_children_of_an_intermediate_daughter(self):
        # S -> NP X, where X dissolves into two children: three positions.
        status, errors, data = compile_listing([("1", "42", "26 15000", "rule", "gen 3 1 2", "g.grammar:2")])
        self.assertEqual(status, 1, errors)
        status, errors, data = compile_listing([("1", "42", "26 15000", "rule", "gen S0(1 2) 3", "g.grammar:2")])
        self.assertEqual(status, 0, errors)
        rules, lines, _, _ = tables(data)
        self.assertEqual(rules[1][6], 4)
        self.assertEqual([l[0] for l in lines[rules[1][7]:rules[1][7] + 4]], [26, 15000, 0, 0])

    def test_names_beginning_with_a_digit(self):
        # 5Ni (code 1085) is a category, 2 a child.
        status, errors, data = compile_listing([("1", "26", "26 22", "rule", "gen 1 NP(2 5Ni)", "g.grammar:3")])
        self.assertEqual(status, 0, errors)
        rules, lines, items, _ = tables(data)
        first = rules[1][7]
        self.assertEqual([(l[1], l[2]) for l in lines[first:first + 3]], [(21, 0), (21, 1), (0, 1)])
        self.assertEqual([(i[0], i[2]) for i in items[1:3]], [(26, 2), (1085, 0)])

    def test_errors_name_the_rule_file_and_line(self):
        cases = [
            ("gen S0(2 1)", "g.grammar:7: gen must name the children 1 to n (at least the rule's 2) once each, in order"),
            ("gen S0(1)", "g.grammar:7: gen must name the children 1 to n (at least the rule's 2) once each, in order"),
            ("gen NOPE(1 2)", "g.grammar:7: unknown category 'NOPE' in gen"),
            ("gen S0(1 2", "g.grammar:7: unclosed '(' in gen"),
            ("gen S0(1 2 N N N N)", "g.grammar:7: S0 holds 6 nodes, at most 5"),
            ("gen 1 2 ;; conv 77", "g.grammar:7: unknown conversion code '77'"),
            ("gen 1 2 ;; gen 1 2", "g.grammar:7: a second gen line"),
        ]
        for text, message in cases:
            status, errors, _ = compile_listing([("1", "45", "26 53", "rule", text, "g.grammar:7")])
            self.assertEqual(status, 1, text)
            self.assertIn(message, errors, text)


if __name__ == "__main__":
    unittest.main()
