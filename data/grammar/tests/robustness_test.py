#!/usr/bin/env python3
"""Sentences far beyond everyday English go through the real engine without a crash or a
hang: a sentence of 200 words, a sentence of 2,000 commas and a text of random words each
finish within the parse limits and give text back.

usage: robustness_test.py PATH/TO/mvtranslate
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None


def translate(text):
    with tempfile.TemporaryDirectory() as registry:
        env = dict(os.environ, MEROVANCE_REGISTRY=registry)
        return subprocess.run([PROGRAM], input=text.encode("utf-8"), capture_output=True, env=env, timeout=120)


class BeyondTheGrammar(unittest.TestCase):
    def test_long_and_odd_sentences_give_text(self):
        rng = random.Random(26)
        words = ("the a big small dog cat runs eats house green quickly and but with from very old new book "
                 "reads table under").split()
        letters = "abcdefghijklmnopqrstuvwxyz"
        cases = {
            "200 words": " ".join(rng.choice(words) for _ in range(200)) + ".",
            "2,000 commas": "a" + ", a" * 2000 + ".",
            "random words": " ".join("".join(rng.choice(letters) for _ in range(rng.randint(2, 9)))
                                     for _ in range(300)) + ".",
        }
        for name, text in cases.items():
            with self.subTest(name):
                run = translate(text)
                self.assertEqual(run.returncode, 0, run.stderr.decode("utf-8", "replace"))
                self.assertGreater(len(run.stdout.strip()), 0)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
