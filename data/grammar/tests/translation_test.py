#!/usr/bin/env python3
"""Translates the everyday English of everyday_english.tsv with the real engine and checks
the Japanese: every sentence comes back as Japanese (no English word left), the constructions
give what the table asks, and the whole table scores well against the table's translations.

usage: translation_test.py PATH/TO/mvtranslate
Every run gets a registry folder of its own.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "everyday_english.tsv")
# Names the table's sentences hold; they may stay in the Roman alphabet.
NAMES = {"Osaka", "Tokyo", "Kyoto", "Canada"}


def read_table():
    rows = []
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            construction, english, japanese, *wanted = line.rstrip("\n").split("\t")
            requirements = [[a.strip() for a in part.split("|")] for part in (wanted[0] if wanted else "").split(";")
                            if part.strip()]
            rows.append((construction, english, japanese, requirements))
    return rows


def translate(sentences):
    """One run of the program over all sentences, one a line: the translations and the parse
    results the engine traced (one a parse, in order)."""
    with tempfile.TemporaryDirectory() as registry:
        env = dict(os.environ, MEROVANCE_REGISTRY=registry)
        run = subprocess.run([PROGRAM, "--trace-parse"], input="\n".join(sentences).encode("utf-8") + b"\n",
                             capture_output=True, env=env, timeout=300)
    if run.returncode != 0:
        raise AssertionError(f"mvtranslate failed ({run.returncode}): {run.stderr.decode('utf-8', 'replace')}")
    lines = run.stdout.decode("utf-8").split("\n")
    results = [int(m) for m in re.findall(r"^parse result (\d+)$", run.stderr.decode("utf-8", "replace"), re.M)]
    return [line.strip() for line in lines[:len(sentences)]], results


def character_ngrams(text, n):
    text = re.sub(r"\s+", "", text)
    return collections.Counter(text[i:i + n] for i in range(len(text) - n + 1))


def chrf(hypothesis, reference, order=6, beta=2.0):
    """Character n-gram F-score (0-100), the averaged precision and recall of n = 1..order."""
    precisions, recalls = [], []
    for n in range(1, order + 1):
        hyp, ref = character_ngrams(hypothesis, n), character_ngrams(reference, n)
        if not hyp or not ref:
            continue
        common = sum((hyp & ref).values())
        precisions.append(common / sum(hyp.values()))
        recalls.append(common / sum(ref.values()))
    if not precisions:
        return 0.0
    p, r = sum(precisions) / len(precisions), sum(recalls) / len(recalls)
    return 0.0 if p + r == 0 else 100 * (1 + beta * beta) * p * r / (beta * beta * p + r)


class EverydayEnglish(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = read_table()
        cls.outputs, cls.parse_results = translate([english for _, english, _, _ in cls.rows])

    def test_sentences_parse_completely(self):
        # Each sentence is parsed at least once; the final marks must join the clause, not
        # leave it a fragment.
        self.assertGreaterEqual(len(self.parse_results), len(self.rows))
        complete = self.parse_results.count(0)
        self.assertGreaterEqual(complete, len(self.rows) * 9 // 10, self.parse_results)

    def test_every_sentence_comes_back_in_japanese(self):
        for (_, english, _, _), output in zip(self.rows, self.outputs):
            with self.subTest(english=english):
                self.assertTrue(re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", output), output)
                leftover = set(re.findall(r"[A-Za-z]+", output)) - NAMES
                self.assertFalse(leftover, output)

    def test_constructions_give_their_japanese(self):
        missed = []
        for (construction, english, _, requirements), output in zip(self.rows, self.outputs):
            for alternatives in requirements:
                if not any(a in output for a in alternatives):
                    missed.append(f"{construction}: {english} -> {output} (wants {' | '.join(alternatives)})")
        # A few readings may still go astray; most constructions must hold.
        self.assertLessEqual(len(missed), len(self.rows) // 5, "\n".join(missed))

    def test_words_japanese_leaves_unsaid(self):
        # Japanese leaves out the subject "you", a possessive that repeats the subject, and the
        # object particle of a time phrase.
        cases = [("Do you like tea?", "あなた", "か。"),
                 ("I washed my car.", "私の", "車"),
                 ("They sold their house.", "彼らの", "家"),
                 ("She swims every day.", "毎日を", "毎日")]
        outputs, _ = translate([english for english, _, _ in cases])
        for (english, unsaid, said), output in zip(cases, outputs):
            with self.subTest(english=english):
                self.assertNotIn(unsaid, output)
                self.assertIn(said, output)

    def test_the_table_scores_well(self):
        scores = [chrf(output, japanese) for (_, _, japanese, _), output in zip(self.rows, self.outputs)]
        self.assertGreaterEqual(sum(scores) / len(scores), 35.0)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
