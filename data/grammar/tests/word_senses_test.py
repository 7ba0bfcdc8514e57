#!/usr/bin/env python3
"""Word senses follow the subject of the text, checked through the real engine on the
sentences of word_senses.tsv, each translated in a run of its own (the engine carries a
text's subject from sentence to sentence). A case written "earlier lines // line" gives the
text before its line (" // " between lines); only the last line's translation is checked.
usage: word_senses_test.py PATH/TO/mvtranslate
"""
import concurrent.futures
import os
import sys
import unittest

import translation_test
import word_order_and_words_test

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "word_senses.tsv")


class WordSenses(unittest.TestCase):
    def test_each_sentence_takes_the_sense_of_its_subject(self):
        cases = word_order_and_words_test.read_cases(TABLE)
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            outputs = list(pool.map(lambda case: translation_test.translate(case[1].split(" // "))[0][-1], cases))
        word_order_and_words_test.check_cases(self, cases, outputs)

if __name__ == "__main__":
    translation_test.PROGRAM = sys.argv.pop(1)
    unittest.main()
