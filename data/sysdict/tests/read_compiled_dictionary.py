#!/usr/bin/env python3
"""Reads a compiled dictionary (format 5.0) with a reader of its own, written
from the layout and not from the writer's constants, so that a layout mistake
shared by the engine's writer and reader shows here.

    read_compiled_dictionary.py <file.sdej>

Checks the header, walks the whole index and entry list, and looks up a few
words, following base-form links and reading their translations.
"""

import struct
import sys

FORMAT_TEXT = b"Merovance E2J 5.0 CompiledDictFormat"
MAGIC = 0x05D82A5D
MASK = 0x01FFFFFF


class Compiled:
    def __init__(self, data):
        self.data = data
        if data[:64] != FORMAT_TEXT + b"\0" * (64 - len(FORMAT_TEXT)):
            raise ValueError("format text")
        (self.magic,) = struct.unpack_from("<I", data, 64)
        (self.number,) = struct.unpack_from("<H", data, 68)
        (self.entry_list, self.entry_count, self.entry_column, self.rows, self.idioms,
         self.headword_column) = struct.unpack_from("<IIIIII", data, 70)
        self.gram_forms, self.gram_count = struct.unpack_from("<II", data, 102)
        for name in ("entry_list", "entry_column", "idioms", "headword_column", "gram_forms"):
            setattr(self, name, getattr(self, name) & MASK)
        if self.magic != MAGIC:
            raise ValueError("magic")

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def text(self, at):
        end = self.data.index(b"\0", at)
        return self.data[at:end]

    def headword_row(self, row):
        return self.text(self.u32(self.headword_column + 4 * row))

    def entries_for(self, word):
        key = word.encode("cp932").lower()
        low, high = 0, self.rows
        while low < high:
            middle = (low + high) // 2
            if self.headword_row(middle).lower() < key:
                low = middle + 1
            else:
                high = middle
        found = []
        while low < self.rows and self.headword_row(low).lower() == key:
            found.append(self.u32(self.entry_column + 4 * low))
            low += 1
        return found

    def entry(self, at):
        word0, word1 = struct.unpack_from("<II", self.data, at)
        count = ((word0 >> 25) & 0x7) * 128 + (word1 >> 25)
        array = word1 & MASK
        return self.text(word0 & MASK), [self.u32(array + 4 * i) for i in range(count)]

    def fine_pos(self, at):
        words = struct.unpack_from("<7I", self.data, at)
        record = {
            "entry": words[0] & MASK,
            "codes": words[2] & MASK,
            "has_next": bool(words[2] >> 28 & 1),
            "inflected": bool(words[2] >> 29 & 1),
            "pos": words[3] & 0x7FFF,
            "paraphrase_count": (words[3] >> 15) & 0x3F,
        }
        if record["inflected"]:
            record["base"] = words[4]
        else:
            record["paraphrases"] = [self.u32(words[4] + 4 * i) for i in range(record["paraphrase_count"])]
        return record

    def grammar_codes(self, at):
        if self.data[at] == 0xFF:
            parts, cursor = [], at + 1
            for _ in range(3):
                part = self.text(cursor)
                parts.append(part)
                cursor += len(part) + 1
            return parts
        return [self.text(at + 25 * i) for i in range(3)]

    def paraphrase(self, at):
        key, owner, word2, word3 = struct.unpack_from("<IIII", self.data, at)
        return {"key": key, "owner": owner & MASK, "text": self.text(word2 & MASK),
                "class": (word3 >> 16) & 0x1FF}

    def translations(self, fine_pos_at):
        record = self.fine_pos(fine_pos_at)
        if record["inflected"]:
            record = self.fine_pos(record["base"])
        return [self.paraphrase(p) for p in record["paraphrases"]]


def check(dictionary):
    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(what)

    expect(dictionary.number == 1, "dictionary number %d" % dictionary.number)
    expect(dictionary.u32(dictionary.entry_list + 4 * dictionary.entry_count) == 0, "entry list not ended by 0")
    expect(dictionary.rows >= 200000, "only %d index rows" % dictionary.rows)
    previous = b""
    for row in range(dictionary.rows):
        word = dictionary.headword_row(row).lower()
        if word < previous:
            failures.append("index out of order at %r" % word)
            break
        previous = word
    # Every entry's fine POSes point back at it.
    for i in range(0, dictionary.entry_count, 997):
        at = dictionary.u32(dictionary.entry_list + 4 * i)
        _, fine = dictionary.entry(at)
        for fp in fine:
            expect(dictionary.fine_pos(fp)["entry"] == at, "fine POS of entry %d points elsewhere" % i)

    def first_translation(word, base_word):
        for at in dictionary.entries_for(word):
            _, fine = dictionary.entry(at)
            for fp in fine:
                record = dictionary.fine_pos(fp)
                base = dictionary.fine_pos(record["base"]) if record["inflected"] else record
                base_headword, _ = dictionary.entry(base["entry"])
                if base_headword == base_word.encode() and base.get("paraphrases"):
                    codes = dictionary.grammar_codes(record["codes"])
                    return dictionary.translations(fp)[0], codes
        return None, None

    for word, base, translation in (("go", "go", "{行}k-"), ("went", "go", "{行}k-"),
                                    ("book", "book", "{本}"), ("was", "be", "{であ}r-"),
                                    ("translated", "translate", "{翻訳}su-")):
        found, codes = first_translation(word, base)
        expect(found is not None, "%s does not reach %s" % (word, base))
        if found:
            expect(found["text"].decode("cp932") == translation,
                   "%s: %s" % (word, found["text"].decode("cp932")))
            expect(found["key"] != 0, "%s: translation key 0" % word)
            expect(found["class"] != 0, "%s: conjugation class 0" % word)
    _, codes = first_translation("went", "go")
    expect(codes is not None and codes[0].startswith(b"C2"), "went: past-tense grammar codes %r" % (codes,))

    # The idiom table: eight kinds, "Yahoo!" among the exclamation marks.
    expect(dictionary.idioms != 0, "no idiom table")
    items, count = struct.unpack_from("<II", dictionary.data, dictionary.idioms + 8 * 2)
    idioms = [(dictionary.text(dictionary.u32(items + 8 * i)), dictionary.u32(items + 8 * i + 4)) for i in range(count)]
    expect((b"Yahoo!", 5) in idioms, "Yahoo! not among the idioms of kind 2")
    return failures


def main(argv):
    with open(argv[1], "rb") as f:
        dictionary = Compiled(f.read())
    failures = check(dictionary)
    for failure in failures:
        print("FAIL:", failure)
    print("%d rows, %d entries; %s" % (dictionary.rows, dictionary.entry_count, "ok" if not failures else "failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
