#!/usr/bin/env python3
"""The transfer-rule compiler: what it writes and what it refuses (with file and line)."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
COMPILER = os.path.join(HERE, "..", "compile_transfer_rules.py")
INPUTS = ["--categories", os.path.join(ROOT, "engine/analysis/data/pos_names.txt"),
          "--japanese", os.path.join(ROOT, "engine/dictionary/data/japanese_categories.txt"),
          "--options", os.path.join(ROOT, "engine/generation/transfer/data/transfer_option_bits.txt")]


def compile_text(text):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "rules.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        output = os.path.join(folder, "out.mvtr")
        run = subprocess.run([sys.executable, COMPILER, *INPUTS, "-o", output, source],
                             capture_output=True, text=True)
        data = open(output, "rb").read() if run.returncode == 0 else None
        return run.returncode, run.stderr.replace(source, "rules.txt"), data


class CompilerTest(unittest.TestCase):
    def test_writes_the_header_scan_limit_and_prerequisites(self):
        status, _, data = compile_text("rule\n  = word:the\n  = cat:N* !cat:GONE\nnumbers\nrule\n  = cat:DOLLAR\n")
        self.assertEqual(status, 0)
        self.assertEqual(data[:4], b"MVTR")
        rules, limit = struct.unpack_from("<II", data, 8)
        self.assertEqual((rules, limit), (2, 1))
        first = struct.unpack_from("<IHBB10HI10H", data, 32)
        self.assertEqual(first[1], 16316)
        self.assertEqual([b for b in first[15:] if b], [1, 2])  # "the" whole word, "N" prefix

    def test_optional_elements_and_wildcards_set_no_prerequisites(self):
        _, _, data = compile_text("rule\n  = cat:*\n  ? word:the\n  = text:*\n")
        self.assertEqual([b for b in struct.unpack_from("<IHBB10HI10H", data, 32)[15:] if b], [])

    def test_alternatives_stand_for_the_rules_written_out_in_order(self):
        short = ("rule\n  = sem:human|animal\n  > word:here|there !text:x\n"
                 "rule\n  = cat:N\n")
        long = "".join(f"rule\n  = sem:{s}\n  > word:{w} !text:x\n"
                       for s in ("human", "animal") for w in ("here", "there")) + "rule\n  = cat:N\n"
        status, _, data = compile_text(short)
        self.assertEqual(status, 0)
        self.assertEqual(data, compile_text(long)[2])

    def test_refuses_malformed_rules_with_file_and_line(self):
        cases = [
            ("rule\n  = cat:N\n  = cat:NOPE !cat:NOPE\n", "rules.txt:3: unknown category 'NOPE'"),
            ("rule\n  = cat:N !jcat:NOPE\n", "rules.txt:2: unknown Japanese category 'NOPE'"),
            ("  = cat:N\n", "rules.txt:1: an element line outside a rule"),
            ("rule\n  = cat:N !mark:7\n", "rules.txt:2: mark '7' is not 1 to 6"),
            ("rule\n  = cat:N !insert/after:2\n", "capture 2 is inserted but never taken"),
            ("rule\n  = frob:N\n", "rules.txt:2: unknown condition 'frob'"),
            ("rule option 2=9\n  = cat:N\n", "rules.txt:1: no option bit tests option 2 = 9"),
            ("rule\n  = cat:\"N\n", "rules.txt:2: unclosed quote"),
            ("rule\n", "rules.txt:1: a rule without elements"),
            ("rule\n  = cat:N !text/up20:x\n", "rules.txt:2: offset 20 is outside -16 to 15"),
            ("rule\n  = within:\"NP|VP\"\n", "rules.txt:2: condition within takes no alternatives"),
            ("rule\n  = sem:human|\n", "rules.txt:2: an empty alternative"),
            ("rule\n  = cat:N !text:a|b\n  > cat:|V\n", "rules.txt:3: an empty alternative"),
        ]
        for text, message in cases:
            status, errors, _ = compile_text(text)
            self.assertEqual(status, 1, text)
            self.assertIn(message, errors, text)


if __name__ == "__main__":
    unittest.main()
