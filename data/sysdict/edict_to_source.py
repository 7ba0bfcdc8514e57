#!/usr/bin/env python3
"""Turns the Japanese-English EDICT file into the text source of our English
to Japanese system dictionary (see data/dictcompiler/dictionary_source_reader.h).

    edict_to_source.py <edict file (EUC-JP)> <output source (code page 932)>

EDICT runs Japanese to English, one headword a line:

    KANJI [KANA] /(pos,pos) (1) (note) gloss/gloss/(pos) (2) gloss/.../(P)/

We invert it: every gloss that is one English word or a two-word phrase of
plain ASCII letters becomes an English headword whose translation is the
Japanese headword. Only parts of speech we can map without guessing are kept;
everything else is skipped rather than given a wrong reading.
"""

import re
import sys

# The general dictionary's number: technical dictionaries use 100-997.
DICTIONARY_NUMBER = 1

MAX_WORDS = 2
MAX_TRANSLATIONS = 5

# Our reading kinds: part-of-speech name, grammar codes (those the engine
# gives unknown words of the same kind), in the order they appear in an entry.
NOUN = ("N", ("SSSC1101110M00_", "000000000000000", "________________________"))
VERB_T = ("VT01", ("P1I0__0000______________", "", ""))
VERB_I = ("VI01", ("P1I0__0000______________", "", ""))
ADJECTIVE = ("ADJ", ("00000000000_____________", "", ""))
ADVERB = ("ADV", ("111100100000____________", "", ""))
READING_ORDER = [NOUN, VERB_T, VERB_I, ADJECTIVE, ADVERB]

# Japanese conjugation categories of the translation (generation grammar codes).
CLASS_NOUN = 134
CLASS_ADJ_I = 2
CLASS_ADJ_NA = 136
CLASS_ADVERB = 49
VERB_CLASSES = {
    "v1": 192, "v5b": 180, "v5g": 181, "v5k-s": 182, "v5k": 183, "v5m": 184,
    "v5n": 185, "v5r": 186, "v5s": 187, "v5t": 188, "v5u": 190, "vk": 193,
    "vs-i": 194, "vs-s": 194, "vz": 197,
}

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
PLAIN_PHRASE = re.compile(r"^[A-Za-z]+(?: [A-Za-z]+)*$")


def readings_of(tags, gloss):
    """The (reading kind, conjugation class, English text) a gloss stands for
    under a sense's tags, or None."""
    if gloss.startswith("to "):
        verb_class = next((VERB_CLASSES[t] for t in tags if t in VERB_CLASSES), None)
        if verb_class is None:
            return None
        if "vt" in tags and "vi" not in tags:
            return VERB_T, verb_class, gloss[3:]
        if "vi" in tags and "vt" not in tags:
            return VERB_I, verb_class, gloss[3:]
        return None
    if "n" in tags:
        return NOUN, CLASS_NOUN, gloss
    if "adj-i" in tags:
        return ADJECTIVE, CLASS_ADJ_I, gloss
    if "adj-na" in tags:
        return ADJECTIVE, CLASS_ADJ_NA, gloss
    if "adv" in tags:
        return ADVERB, CLASS_ADVERB, gloss
    return None


def plain_gloss(text):
    # Notes nest ("dog (Canis (lupus) familiaris)"): strip from the inside out.
    while True:
        stripped = ANY_GROUP.sub("", text)
        if stripped == text:
            break
        text = stripped
    text = text.strip()
    text = " ".join(text.split())
    return text if PLAIN_PHRASE.match(text) else None


def senses_of(body):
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


def parse_line(line):
    """Yields (reading kind, class, English, Japanese, rank) for one EDICT
    line; a lower rank is a more central sense of the Japanese word: an
    earlier gloss, then a sense with fewer glosses."""
    match = HEADWORD_LINE.match(line)
    if not match:
        return
    kanji, kana, body = match.groups()
    position = 0
    for tags, notes, glosses in senses_of(body):
        for text in glosses:
            position += 1
            if notes & SKIPPED_NOTES:
                continue
            gloss = plain_gloss(text)
            if gloss is None:
                continue
            reading = readings_of(tags, gloss)
            if reading is None:
                continue
            kind, conjugation, english = reading
            if len(english.split(" ")) > MAX_WORDS:
                continue
            japanese = kana if ("uk" in notes and kana) else kanji
            yield kind, conjugation, english, japanese, (position, len(glosses))


def convert(edict_lines):
    """The source text (str) for an iterable of decoded EDICT lines."""
    # (English, kind) -> list of (not common, rank, line number, Japanese, class)
    found = {}
    for number, line in enumerate(edict_lines):
        line = line.rstrip("\n")
        if line.startswith("\u3000"):  # the file's own header line
            continue
        common = line.endswith("/(P)/")
        for kind, conjugation, english, japanese, rank in parse_line(line):
            try:
                japanese.encode("cp932")
            except UnicodeEncodeError:
                continue
            found.setdefault((english, kind[0]), []).append((not common, rank, number, japanese, conjugation))

    entries = {}
    for (english, kind_name), candidates in found.items():
        candidates.sort()
        chosen = []
        seen = set()
        for _, _, _, japanese, conjugation in candidates:
            if japanese in seen:
                continue
            seen.add(japanese)
            chosen.append((japanese, conjugation))
            if len(chosen) == MAX_TRANSLATIONS:
                break
        entries.setdefault(english, {})[kind_name] = chosen

    out = ["# Generated by data/sysdict/edict_to_source.py; do not edit.",
           "number\t%d" % DICTIONARY_NUMBER]
    for english in sorted(entries, key=lambda e: (e.lower(), e)):
        out.append("entry\t" + english)
        for name, codes in READING_ORDER:
            translations = entries[english].get(name)
            if not translations:
                continue
            line = "pos\t" + name
            if any(codes):
                line += "\tcodes=" + "|".join(codes)
            out.append(line)
            for japanese, conjugation in translations:
                out.append("tr\t%s\tclass=%d" % (japanese, conjugation))
    return "\n".join(out) + "\n"


def read_edict(path):
    with open(path, "rb") as f:
        for raw in f:
            try:
                yield raw.decode("euc_jp")
            except UnicodeDecodeError:
                continue  # a line our codec cannot read is left out


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: edict_to_source.py <edict> <output>\n")
        return 2
    text = convert(read_edict(argv[1]))
    with open(argv[2], "wb") as f:
        f.write(text.encode("cp932"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
