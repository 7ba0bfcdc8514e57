"""Readers of the Debian dictionary data the system dictionary is built from:
EDICT (Japanese to English, inverted here), FreeDict eng-jpn (English to
Japanese, dictd format) and WordNet 3.0 (English parts of speech, verb
frames, irregular forms, sense frequencies)."""

import base64
import gzip
import os
import re

# ---------------------------------------------------------------- EDICT --

# Every part-of-speech tag EDICT uses; a leading group made only of these
# starts a new sense.
POS_TAGS = {
    "adj-f", "adj-i", "adj-ix", "adj-kari", "adj-ku", "adj-na", "adj-nari",
    "adj-no", "adj-pn", "adj-shiku", "adj-t", "adv", "adv-to", "aux",
    "aux-adj", "aux-v", "conj", "cop", "cop-da", "ctr", "exp", "int", "iv",
    "n", "n-adv", "n-pr", "n-pref", "n-suf", "n-t", "num", "pn", "pref",
    "prt", "suf", "unc", "v-unspec", "v1", "v1-s", "v2a-s", "v4h", "v4r",
    "v5aru", "v5b", "v5g", "v5k", "v5k-s", "v5m", "v5n", "v5r", "v5r-i",
    "v5s", "v5t", "v5u", "v5u-s", "v5uru", "vi", "vk", "vn", "vr", "vs",
    "vs-c", "vs-i", "vs-s", "vt", "vz",
}

# Senses a general dictionary should not offer as translations.
SKIPPED_NOTES = {"arch", "obs", "obsc", "rare", "vulg", "X", "sl", "derog", "male-sl"}

HEADWORD_LINE = re.compile(r"^(\S+)(?: \[([^\]]+)\])? /(.*)/\s*$")
LEADING_GROUP = re.compile(r"^\(([^()]*)\)\s*")
ANY_GROUP = re.compile(r"\s*\([^()]*\)")
# built-in, read-only: a hyphenated word is one word, found whole before its parts
PLAIN_PHRASE = re.compile(r"^[A-Za-z]+(?:-[A-Za-z]{2,})*(?: [A-Za-z]+(?:-[A-Za-z]{2,})*)*$")


def plain_gloss(text):
    """A gloss without its notes, when it is a plain English word or phrase."""
    # Notes nest ("dog (Canis (lupus) familiaris)"): strip from the inside out.
    while True:
        stripped = ANY_GROUP.sub("", text)
        if stripped == text:
            break
        text = stripped
    text = " ".join(text.split())
    return text if PLAIN_PHRASE.match(text) else None


def edict_senses(body):
    """Splits the glosses of a line into senses: [(tags, notes, [gloss])].
    A sense starts with a part-of-speech group or a sense number; a sense
    without tags keeps the previous sense's."""
    senses = []
    tags = set()
    for index, field in enumerate(body.split("/")):
        groups = []
        rest = field
        while True:
            group = LEADING_GROUP.match(rest)
            if not group:
                break
            groups.append(group.group(1))
            rest = rest[group.end():]
        starts = index == 0
        for group in groups:
            parts = [p.strip() for p in group.split(",")]
            if all(p in POS_TAGS for p in parts):
                tags = set(parts)
                starts = True
            elif group.isdigit():
                starts = True
        if starts:
            notes = {p.strip() for g in groups for p in g.split(",")}
            senses.append((tags, notes, []))
        if rest:
            senses[-1][2].append(rest)
    return senses


class EdictLine:
    __slots__ = ("kanji", "kana", "common", "senses", "number")


def read_edict(path):
    """Yields the parsed lines of an EDICT file (EUC-JP)."""
    with open(path, "rb") as f:
        for number, raw in enumerate(f):
            try:
                line = raw.decode("euc_jp").rstrip("\n")
            except UnicodeDecodeError:
                continue  # a line our codec cannot read is left out
            if line.startswith("\u3000"):  # the file's own header line
                continue
            match = HEADWORD_LINE.match(line)
            if not match:
                continue
            item = EdictLine()
            item.kanji, item.kana, body = match.groups()
            item.common = body.endswith("/(P)") or line.endswith("/(P)/")
            item.senses = edict_senses(body)
            item.number = number
            yield item


# ------------------------------------------------------------- FreeDict --

B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
FREEDICT_POS = {"n": "n", "v": "v", "adj": "adj", "adv": "adv", "prep": "prep",
                "conj": "conj", "pron": "pron", "interj": "interj", "pn": "pn", "num": "num"}
SENSE_LINE = re.compile(r"^\s*(\d+)\.\s*(.*)$")
HEADER_POS = re.compile(r"<([a-z]+)>\s*$")


def _b64number(text):
    value = 0
    for c in text:
        value = value * 64 + B64.index(c)
    return value


def read_freedict(index_path, dict_path):
    """Yields (headword, part of speech, [[translation, ...] per sense]) for
    every entry of a dictd database whose translations are Japanese."""
    with gzip.open(dict_path, "rb") as f:
        data = f.read()
    with open(index_path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3 or fields[0].startswith("00database"):
                continue
            headword = fields[0]
            start, length = _b64number(fields[1]), _b64number(fields[2])
            text = data[start:start + length].decode("utf-8", "replace")
            lines = text.split("\n")
            pos = HEADER_POS.search(lines[0])
            if not pos or pos.group(1) not in FREEDICT_POS:
                continue
            senses = []
            expecting = True  # the line after the header or a sense number holds translations
            for body in lines[1:]:
                numbered = SENSE_LINE.match(body)
                if numbered:
                    senses.append(numbered.group(2))
                    expecting = False
                elif expecting and body.strip():
                    senses.append(body)
                    expecting = False
            split = []
            for sense in senses:
                sense = re.sub(r"\s+\d+\.\s*$", "", sense)
                split.append([t.strip() for t in sense.split(",") if t.strip()])
            yield headword, FREEDICT_POS[pos.group(1)], split


# -------------------------------------------------------------- WordNet --

WORDNET_FILES = {"n": "noun", "v": "verb", "a": "adj", "r": "adv"}
SS_TYPE = {"1": "n", "2": "v", "3": "a", "4": "r", "5": "a"}

# Verb frames -> our subcategorisation frames.
FRAME_OF = {}
for numbers, frame in (((1, 2, 3, 4, 12, 13, 22, 23, 27), "i"),
                       ((8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 30, 31), "t"),
                       ((14, 15), "dt"), ((26, 34), "that"), ((28, 32, 35), "inf"),
                       ((24,), "oinf"), ((25,), "obare"), ((33,), "ger"), ((29,), "wh"),
                       ((5,), "opred"), ((6, 7), "link")):
    for n in numbers:
        FRAME_OF[n] = frame


class WordNet:
    def __init__(self, folder):
        self.folder = folder
        self.lemmas = {}      # pos letter -> {lemma: synset offsets in sense order}
        self.frequency = {}   # (lemma, pos letter) -> tagged sense count
        self.frames = {}      # verb lemma -> set of our frames
        self.exceptions = {}  # pos letter -> [(inflected, base)]
        for letter, name in WORDNET_FILES.items():
            self._read_index(letter, os.path.join(folder, "index." + name))
            self._read_exceptions(letter, os.path.join(folder, name + ".exc"))
        self._read_counts(os.path.join(folder, "cntlist.rev"))
        self._read_verb_frames(os.path.join(folder, "data.verb"))

    def _read_index(self, letter, path):
        table = self.lemmas.setdefault(letter, {})
        with open(path, encoding="latin-1") as f:
            for line in f:
                if line.startswith(" "):
                    continue
                fields = line.split()
                synsets = int(fields[2])
                table[fields[0].replace("_", " ")] = fields[len(fields) - synsets:]

    def _read_exceptions(self, letter, path):
        pairs = self.exceptions.setdefault(letter, [])
        with open(path, encoding="latin-1") as f:
            for line in f:
                fields = line.split()
                for base in fields[1:]:
                    pairs.append((fields[0].replace("_", " "), base.replace("_", " ")))

    def _read_counts(self, path):
        with open(path, encoding="latin-1") as f:
            for line in f:
                key, _, count = line.split()
                lemma, rest = key.split("%", 1)
                letter = SS_TYPE.get(rest[0])
                if letter:
                    pair = (lemma.replace("_", " "), letter)
                    self.frequency[pair] = self.frequency.get(pair, 0) + int(count)

    def _read_verb_frames(self, path):
        with open(path, encoding="latin-1") as f:
            for line in f:
                if line.startswith(" "):
                    continue
                fields = line.split(" | ")[0].split()
                count = int(fields[3], 16)
                words = [fields[4 + 2 * i].lower().replace("_", " ") for i in range(count)]
                at = 4 + 2 * count
                pointers = int(fields[at])
                at += 1 + 4 * pointers
                if at >= len(fields):
                    continue
                frames = int(fields[at])
                at += 1
                for _ in range(frames):
                    number, target = int(fields[at + 1]), int(fields[at + 2], 16)
                    at += 3
                    frame = FRAME_OF.get(number)
                    if frame is None:
                        continue
                    chosen = words if target == 0 else words[target - 1:target]
                    for word in chosen:
                        self.frames.setdefault(word, set()).add(frame)
