#!/usr/bin/env python3
"""No translation reverses a negation: each sentence of the negation group of a development set
(lines after its "# N. ... negation" heading, up to the next heading) goes through the real
engine, and its Japanese must say no where the reference says no and yes where it says yes.
Every negated predicate (～ない, ～なかった, ～ません, ～なければ, ～ずに ...) counts; a double
negation (～なければなりません) says yes, so the two translations must agree in the parity of
that count. The sentences of the test's own table go the same way.

usage: negation_polarity_test.py PATH/TO/mvtranslate [DEVELOPMENT.tsv]
The development set is optional: without it (or when the file is absent) only the own table runs.
"""
import os
import re
import sys
import unittest

import translation_test

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "negation_polarity.tsv")
DEVELOPMENT = None

# A negated predicate: ない/なく/なかっ/なけれ after a verb or adjective stem, ません, ず(に).
# Words spelt with な + い that are no negation are left out first, and so is a gloss of hardly or
# seldom before a noun, or of not at the very start (ほとんどない誰かは来ました, ないみんなは賛成します
# say that someone came, that everyone agrees).
NOT_NEGATION = re.compile(r"^ない|(?:ほとんど|めったに|まず)ない(?=[一-龥ァ-ヶー])|"
                          r"少な[いくかけ]|なく[さしすせ]|危な[いくかけ]|間もなく|ずっと|必ず|まず|わずか|いずれ|たずね|はず|ず[つっ]")
NEGATION = re.compile(r"な(?:い|く|かっ|けれ)|ません|ず(?:に|、|。|$)")


def negations(japanese):
    return len(NEGATION.findall(NOT_NEGATION.sub("", japanese)))


def read_pairs(path, group=None):
    """English and Japanese pairs of a table; with group, only that heading's lines."""
    pairs, inside = [], group is None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("# ") and line[2:3].isdigit():
                inside = group is not None and group in line.lower()
                continue
            if not line.strip() or line.startswith("#") or not inside:
                continue
            english, japanese = line.split("\t")[:2]
            pairs.append((english, japanese))
    return pairs


class NegationPolarity(unittest.TestCase):
    def check(self, pairs):
        self.assertTrue(pairs)
        outputs, _ = translation_test.translate([english for english, _ in pairs])
        for (english, reference), output in zip(pairs, outputs):
            with self.subTest(english=english, output=output):
                self.assertEqual(negations(output) % 2, negations(reference) % 2,
                                 "negative" if negations(reference) % 2 else "positive")

    def test_counting_sees_negated_predicates_only(self):
        for japanese, count in [("食べません。", 1), ("少ないです。", 0), ("行かなければなりません。", 2),
                                ("ずっと待っていました。", 0), ("言わずに出ました。", 1), ("見なかった。", 1),
                                ("行くわけではありません。", 1), ("まだ来ていない。", 1), ("鍵をなくしました。", 0),
                                ("ほとんどない誰かは来ました。", 0), ("めったにない外食します。", 0), ("ないみんなは賛成します。", 0), ("ほとんど来ません。", 1)]:
            with self.subTest(japanese=japanese):
                self.assertEqual(negations(japanese), count)

    def test_own_sentences_keep_their_polarity(self):
        self.check(read_pairs(TABLE))

    def test_negation_group_keeps_its_polarity(self):
        path = DEVELOPMENT
        if not path or not os.path.exists(path):
            self.skipTest(f"{path} is absent")
        self.check(read_pairs(path, "negation"))


if __name__ == "__main__":
    translation_test.PROGRAM = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        DEVELOPMENT = sys.argv.pop(1)
    unittest.main()
