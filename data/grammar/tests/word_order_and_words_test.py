#!/usr/bin/env python3
"""The general rules of word order and word choice, each checked through the real engine on
sentences of word_order_and_words.tsv: what the Japanese must hold and what it must not.

usage: word_order_and_words_test.py PATH/TO/mvtranslate
"""
import os
import sys
import unittest

import translation_test

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "word_order_and_words.tsv")


def read_cases(table=TABLE):
    cases = []
    with open(table, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            rule, english, wanted, *unwanted = line.rstrip("\n").split("\t")
            required = [[a.strip() for a in part.split("|")] for part in wanted.split(";") if part.strip()]
            forbidden = [part.strip() for part in (unwanted[0] if unwanted else "").split(";") if part.strip()]
            cases.append((rule, english, required, forbidden))
    return cases


def check_cases(test, cases, outputs):
    """Each output holds what its case wants and nothing its case forbids."""
    for (rule, english, required, forbidden), output in zip(cases, outputs):
        with test.subTest(rule=rule, english=english, output=output):
            for alternatives in required:
                test.assertTrue(any(a in output for a in alternatives), f"wants {' | '.join(alternatives)}")
            for text in forbidden:
                test.assertNotIn(text, output)


class WordOrderAndWords(unittest.TestCase):
    def test_each_rule_gives_its_japanese(self):
        cases = read_cases()
        outputs, _ = translation_test.translate([english for _, english, _, _ in cases])
        check_cases(self, cases, outputs)


if __name__ == "__main__":
    translation_test.PROGRAM = sys.argv.pop(1)
    unittest.main()
