"""Japanese translations in the engine's stored form.

A translation is stored with its unchanging stem in braces and, for words that
conjugate, the conjugation marker after it: 食べる is "{食べ}-" (class VV),
書く "{書}k-" (VCk), 勉強する "{勉強}su-" (Vsu), 美しい "{美し}-" (ADJ); words that
do not conjugate keep the whole word in braces: 本 "{本}" (N). The class is a
code of the Japanese generation categories (the category table of the
dictionary layer), read from that table so the numbers never drift.
"""

import re

# EDICT verb tags -> (dictionary ending to cut, marker, category name).
VERB_TAGS = {
    "v1": ("る", "-", "VV"),
    "v1-s": ("る", "-", "VV"),
    "v5b": ("ぶ", "b-", "VCb"),
    "v5g": ("ぐ", "g-", "VCg"),
    "v5k": ("く", "k-", "VCk"),
    "v5k-s": ("く", "k-", "VCik"),
    "v5m": ("む", "m-", "VCm"),
    "v5n": ("ぬ", "n-", "VCn"),
    "v5r": ("る", "r-", "VCr"),
    "v5r-i": ("る", "r-", "VCr"),
    "v5aru": ("る", "r-", "VCr"),
    "v5s": ("す", "s-", "VCs"),
    "v5t": ("つ", "t-", "VCt"),
    "v5u": ("う", "w-", "VCw"),
    "v5u-s": ("う", "w-", "VCww"),
    "vs": ("する", "su-", "Vsu"),
    "vs-i": ("する", "su-", "Vsu"),
    "vs-s": ("する", "su-", "Vsu"),
    "vz": ("ずる", "zu-", "Vzu"),
    "vk": ("る", "-", "Vku"),
}
VERB_TAG_ORDER = list(VERB_TAGS)

# Tags of words that do not conjugate -> (ending to drop, category name).
PLAIN_TAGS = {
    "n": ("", "N"),
    "na": ("な", "NAna"),
    "no": ("の", "NAno"),
    "adv": ("", "ADV"),
    "prt": ("", "PostP"),
    "det": ("", "DET"),
    "conj": ("", "CONJ"),
    "interj": ("", "INTERJ"),
}

KANA_OR_KANJI = re.compile(r"[\u3040-\u30ff\u3400-\u9fff\uf900-\ufaff々〆ヶ]")
ASCII_LETTER = re.compile(r"[A-Za-z]")


class Categories:
    """Japanese category names and codes, from the category table file."""

    def __init__(self, path):
        self.code = {}
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or ": " not in line:
                    continue
                number, name = line.rstrip("\n").split(": ", 1)
                self.code.setdefault(name, int(number))

    def __getitem__(self, name):
        return self.code[name]


def is_japanese(text):
    """A translation we can store: Japanese letters, no ASCII letters, and
    representable in code page 932."""
    if not text or not KANA_OR_KANJI.search(text) or ASCII_LETTER.search(text):
        return False
    if any(c in text for c in "{}()（）[]/;,、:"):
        return False
    try:
        text.encode("cp932")
    except UnicodeEncodeError:
        return False
    return True


def stored_form(word, tag, categories):
    """(stored text, category code) of a Japanese word under a conjugation
    tag, or None when the word does not fit the tag."""
    if tag.startswith("@"):
        return "{%s}" % word, categories[tag[1:]]
    if tag in PLAIN_TAGS:
        ending, name = PLAIN_TAGS[tag]
        if ending and word.endswith(ending) and len(word) > len(ending):
            word = word[: -len(ending)]
        return "{%s}" % word, categories[name]
    if tag == "i":
        if not word.endswith("い") or len(word) < 2:
            return None
        return "{%s}-" % word[:-1], categories["ADJ"]
    if tag in VERB_TAGS:
        ending, marker, name = VERB_TAGS[tag]
        if tag == "vk":
            if word.endswith("来る"):
                return "{%s}-" % word[:-1], categories[name]
            if word.endswith("くる"):
                return "{%s}ku-" % word[:-2], categories[name]
            return None
        if not word.endswith(ending):
            return None
        return "{%s}%s" % (word[: -len(ending)], marker), categories[name]
    raise ValueError("unknown conjugation tag " + tag)


class ConjugationGuide:
    """What EDICT says about a Japanese word's conjugation: verb class and
    adjective kind, by its written form (kanji or kana)."""

    def __init__(self):
        self.tags = {}  # word -> (rank, set of tags)

    def add(self, word, tags, rank):
        known = self.tags.get(word)
        if known is None or rank < known[0]:
            self.tags[word] = (rank, set(tags))
        elif rank == known[0]:
            known[1].update(tags)

    def tags_of(self, word):
        found = self.tags.get(word)
        return found[1] if found else set()

    def verb_tag(self, word):
        """The verb class of a word or of a phrase ending in a verb."""
        if word.endswith("する") and len(word) > 2:
            return "vs"
        if word == "する":
            return "vs"
        for start in range(len(word) - 1):
            tail = word[start:]
            tags = self.tags_of(tail)
            for tag in VERB_TAG_ORDER:
                if tag in tags:
                    return tag
        return None

    def adjective_tag(self, word):
        tags = self.tags_of(word)
        if "adj-i" in tags and word.endswith("い"):
            return "i"
        if "adj-na" in tags:
            return "na"
        if "adj-no" in tags:
            return "no"
        if word.endswith("な") and len(word) > 1:
            return "na"
        if word.endswith("の") and len(word) > 1:
            return "no"
        if word.endswith("い") and word[-2:] not in ("らい", "れい", "たい", "かい", "せい", "ない", "けい", "てい"):
            return "i"
        if word.endswith("しい") or word.endswith("ない"):
            return "i"
        return "na"
