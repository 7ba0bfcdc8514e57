#!/usr/bin/env python3
"""Builds the text source of the system dictionary (the input of dictcompile,
see data/dictcompiler/dictionary_source_reader.h) from:

  1. our core lexicon (data/sysdict/lexicon/*.txt), which always wins;
  2. FreeDict eng-jpn (English to Japanese);
  3. EDICT, inverted (Japanese to English), and its computing glossary
     compdic, whose terms are the computing senses of the words they gloss;
  4. WordNet 3.0: parts of speech and verb frames of words the others give no
     reading, irregular forms, and the order of a word's parts of speech.

For each headword and broad word class (noun, verb, adjective, adverb) the
first source that has it decides; later sources only add words or classes
still missing. Translations that cannot be put into the stored form soundly
are dropped and counted in the report printed at the end.

    build_system_dictionary.py --lexicon DIR --edict FILE --compdic FILE
        --freedict-index FILE --freedict-dict FILE --wordnet DIR --categories FILE
        --idioms FILE --domains FILE --output FILE
"""

import argparse
import collections
import glob
import os
import re
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import english_forms  # noqa: E402
from japanese_forms import Categories, ConjugationGuide, is_japanese, stored_form  # noqa: E402
from lexicon_reader import LexiconError, read_lexicon  # noqa: E402
import sysdict_sources  # noqa: E402

DICTIONARY_NUMBER = 1
MAX_TRANSLATIONS = 6

# ------------------------------------------------------- feature texts --

VP_FORMS = {
    "base": "P1I0__0000",
    "3sg": "S1____0000",
    "past": "C2____0000",
    "pastppl": "C2_D{pp}0000",
    "ppl": "0__D{pp}0000",
    "ing": "0_G__10000",
}
FRAME_POSITION = {"i": 10, "t": 11, "dt": 12, "that": 13, "inf": 14, "oinf": 15, "ger": 16,
                  "obare": 17, "wh": 18, "link": 19, "opred": 20, "part": 21, "prep": 22}
FRAME_POS = {"i": "VI01", "t": "VT01", "dt": "VT02", "that": "VT16", "inf": "VT04", "oinf": "VT05",
             "ger": "VT06", "obare": "VT08", "opred": "VT09", "wh": "VT10", "link": "VI04",
             "prep": "VI03", "tprep": "VT03b", "tpart": "VT07", "ipart": "VI01"}
TRANSITIVE_FRAMES = {"t", "dt", "oinf", "obare", "opred", "tprep", "tpart"}
PARTICLES = {"up", "down", "out", "off", "in", "on", "away", "back", "over", "around", "round",
             "through", "along", "about", "apart", "aside", "ahead", "forward", "together", "by"}


KATAKANA_COMPOUND = re.compile(r"^[ァ-ヺー]+(?:・[ァ-ヺー]+)+$")

def pad(text, length):
    return (text + "_" * length)[:length]


def verb_codes(form, frame, particle=""):
    pp = "11" if frame in TRANSITIVE_FRAMES else ("1_" if frame == "prep" else "__")
    xvp = list(pad(VP_FORMS[form].format(pp=pp), 24))
    for position in range(10, 23):
        xvp[position] = "0"
    base = {"tprep": "t", "tpart": "t", "ipart": "i"}.get(frame, frame)
    xvp[FRAME_POSITION[base]] = "1"
    if frame in ("tpart", "ipart"):
        xvp[FRAME_POSITION["part"]] = "1"
    if frame in ("prep", "tprep"):
        xvp[FRAME_POSITION["prep"]] = "1"
    return ["".join(xvp), particle, ""]


def noun_codes(plural_class="1", mass=False, proper=False, plural=False, person="_", case="_", human="_",
               timeword=False):
    if proper:
        xnp1, xnp2, xnp3 = "SSSC1112110U00_", "014000000000000", "_____________0__1_______"
    elif plural:
        xnp1, xnp2, xnp3 = "PPPC1100120000_", "000000000000000", "________________________"
    else:
        xnp1 = "SSSC1101110%s00_" % plural_class
        xnp2, xnp3 = "000000000000000", "________________________"
    if mass:
        xnp1 = xnp1[:3] + "N" + xnp1[4:]
    if timeword:  # today, yesterday: a time of their own, never the head of "a cold ..."
        xnp1 = xnp1[:13] + "1" + xnp1[14:]
    if person != "_" or case != "_" or human != "_":
        xnp3 = pad(xnp3, 24) + "".join("1" if person == p else "0" for p in "123") + \
            "".join("1" if case == c else "0" for c in "NAGR") + ("1" if human == "1" else "0")
    return [xnp1, xnp2, xnp3]


def adjective_codes(degree="0", comparison="0", position="0", inf="0", that="0", prep=""):
    flags = ("1" if comparison == "1" else "0") + ("1" if position == "1" else "0") + \
        ("1" if position == "2" else "0") + inf + that + ("1" if prep else "0")
    return [pad("00000000000" + degree + flags, 24), prep, ""]


ADVERB_KINDS = "MTPDFSNCQRX"  # manner, time (when), place, degree, frequency, sentence, negative, conjunctive,
# question, relative time (already, soon: said next to the verb), degree that a result clause
# follows (so hot that ...)


def adverb_codes(kind="M"):
    flags = "".join("1" if k == kind else "0" for k in ADVERB_KINDS)
    return [pad("111100100000" + flags, 24), "", ""]


# ------------------------------------------------------------ readings --

class Translation:
    __slots__ = ("stored", "category", "sem", "domains")

    def __init__(self, stored, category, sem=None, domains=()):
        self.stored, self.category, self.sem = stored, category, sem
        self.domains = set(domains)  # subject domains the translation belongs to


# ------------------------------------------------------ subject domains --

COMPUTERS = 20
SURFACE_FORM = "zxqUSE_SURFACE_FORM"  # the translation that repeats the source word


def is_name_in_capitals(headword):
    """GNU, SQL, RDBMS: a word written in capitals (digits allowed)."""
    letters = [c for c in headword if c.isalpha()]
    return len(letters) >= 2 and headword.replace("-", "").isalnum() and all(c.isupper() for c in letters)


def name_written_as_is(headword, translations):
    """A name that Japanese text writes in Latin letters: an acronym, or a
    capitalised name of the computing field (Emacs, Windows), where the
    sources give a transliteration (グヌー) or an expansion (構造化照会言語)."""
    if " " in headword or not headword[:1].isupper() or not headword.isascii():
        return False
    if is_name_in_capitals(headword):
        return True
    return bool(translations) and all(COMPUTERS in t.domains for t in translations)

# EDICT's field notes and the subject domain of a sense so marked.
FIELD_DOMAINS = {"comp": COMPUTERS, "math": 30, "med": 32, "finc": 25, "econ": 25, "bus": 25, "law": 28,
                 "biol": 16, "chem": 18, "physics": 36, "mil": 33, "sports": 50, "baseb": 53, "food": 62,
                 "music": 48, "ling": 43, "gramm": 43, "bot": 68, "zool": 42, "engr": 1, "elec": 22,
                 "electr": 22, "mech": 31, "astron": 40, "geol": 21}


def read_domain_names(path):
    """Name -> number from the engine's subject-domain table ("20: computers")."""
    names = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or ":" not in line:
                continue
            number, _, name = line.partition(":")
            names[name.strip()] = int(number)
    return names


def domain_numbers(names, known, where):
    numbers = set()
    for name in names:
        if name not in known:
            raise LexiconError(where, "unknown subject domain " + name)
        numbers.add(known[name])
    return numbers


def reading_tags(item, known, translations):
    """The domain tags of a lexicon line: dom=computers:3,email:1 as given;
    a domain named only by a translation counts 1 (the word is weak evidence
    of its domain, the sense alone does not make the text technical)."""
    tags = {}
    for text in filter(None, item.options.get("dom", "").split(",")):
        name, _, value = text.partition(":")
        (number,) = domain_numbers([name], known, item.where)
        tags[number] = int(value or 3)
    for t in translations:
        for number in t.domains:
            tags.setdefault(number, 1)
    return tags


class Reading:
    def __init__(self, pos, codes, source, weight=0, translations=(), base=None, flags=(), klass=None, tags=None):
        self.tags = dict(tags or {})  # subject domain -> how strongly the word points to it
        self.pos = pos
        self.codes = codes
        self.source = source
        self.weight = weight
        self.translations = list(translations)
        self.base = base            # (headword, Reading) of an inflected form
        self.flags = set(flags)
        self.klass = klass          # broad class: n, v, adj, adv, or None


class Dictionary:
    def __init__(self):
        self.entries = collections.OrderedDict()
        self.irregular_participles = set()
        self.participle_of = {}     # past participle -> the lexicon verb it is a form of
        self.dropped = collections.Counter()
        self.added = collections.Counter()
        self.headword_source = {}
        self.common_japanese = set()  # EDICT's common words (P)

    def readings(self, headword):
        return self.entries.get(headword, [])

    def add(self, headword, reading):
        if headword not in self.entries:
            try:
                encoded = headword.encode("cp932")
            except UnicodeEncodeError:
                self.drop("%s: headword outside code page 932" % reading.source)
                return reading
            if len(encoded) > 255 or "\t" in headword:
                self.drop("%s: headword too long" % reading.source)
                return reading
        self.entries.setdefault(headword, []).append(reading)
        self.headword_source.setdefault(headword, reading.source)
        return reading

    def has_class(self, headword, klass):
        return any(r.klass == klass and r.base is None for r in self.readings(headword))

    def is_closed_form(self, headword):
        # is, are, does, had: forms of function words, whose rare namesakes
        # (the unit "are") would only compete with them in questions
        return any(r.source == "core" and r.base is not None and r.klass is None for r in self.readings(headword))

    def is_function_word_form(self, headword):
        # is, does: forms of be and do, never plurals of "i" or "doe"
        return any(r.source == "core" and r.base is not None and r.klass is None and r.pos != "N"
                   for r in self.readings(headword))

    def drop(self, why, count=1):
        self.dropped[why] += count


# ------------------------------------------------------ core lexicon --

def add_core(dictionary, lexicon, categories, guide, wordnet, domain_names):
    """Adds every line of the core lexicon; returns the verbs, adjectives and
    nouns it defined with their irregular forms, for the inflection pass."""
    for item in lexicon:
        translations = []
        for (word, tag), names in zip(item.translations, item.domains):
            if word == "=":  # a name written as it is (Python, Debian): the English word itself
                translations.append(Translation(SURFACE_FORM, categories["N"], None,
                                                domain_numbers(names, domain_names, item.where)))
                continue
            if tag is None:
                tag = default_tag(item, word, guide)
            form = stored_form(word, tag, categories) if tag else None
            if form is None:
                raise LexiconError(item.where, "cannot store %s as %s" % (word, tag or "?"))
            translations.append(Translation(form[0], form[1], item.options.get("sem"),
                                            domain_numbers(names, domain_names, item.where)))
        tags = reading_tags(item, domain_names, translations)
        weight = int(item.options.get("w", -455 * len([r for r in dictionary.readings(item.headword)
                                                         if r.base is None])))
        flags = {f for f in ("cannotEnd", "cannotBegin") if f in item.options}
        if item.klass == "v":
            verb_sem = semantic_text_of_verb(item.options)
            if verb_sem:
                for t in translations:
                    t.sem = verb_sem
            for frame in item.frames:
                particle = ""
                if frame in ("tpart", "ipart", "prep", "tprep"):
                    particle = item.options.get("particle") or item.headword.rsplit(" ", 1)[-1]
                # come back, go away: a particle no preposition names would make the look-up
                # drop the reading for want of a partner, though the particle is in the headword
                if frame in ("tpart", "ipart") and " " in item.headword and \
                        not any(r.pos.startswith("PREP") for r in dictionary.readings(particle)):
                    particle = ""
                reading = Reading(FRAME_POS[frame], verb_codes("base", frame, particle), "core", weight,
                                  translations, flags=flags, klass="v")
                reading.frame = frame
                reading.irregular = item.options
                add_core_reading(dictionary, item.headword, reading, tags)
                weight -= 128
        elif item.klass in ("n", "pn"):
            proper = item.klass == "pn"
            sem = item.options.get("sem")
            for t in translations:
                t.sem = "N " + sem if sem else None
            plural_class = "0" if ("nopl" in item.options or "pl" in item.options or proper) \
                else english_forms.plural_class(item.headword.rsplit(" ", 1)[-1])
            reading = Reading("N", noun_codes(plural_class, "mass" in item.options, proper,
                                              timeword="timeword" in item.options), "core", weight,
                              translations, flags=flags, klass="n")
            reading.irregular = item.options
            add_core_reading(dictionary, item.headword, reading, tags)
        elif item.klass == "adj":
            comparison = item.options.get("cmp")
            if comparison is None:
                comparison = "er" if english_forms.takes_er(item.headword) and " " not in item.headword else "more"
            code = {"er": "1", "more": "2", "none": "0"}[comparison]
            position = "1" if "attr" in item.options else ("2" if "pred" in item.options else "0")
            reading = Reading("ADJ", adjective_codes("0", code, position, "1" if "inf" in item.options else "0",
                                                     "1" if "that" in item.options else "0",
                                                     item.options.get("prep", "")),
                              "core", weight, translations, flags=flags, klass="adj")
            reading.irregular = dict(item.options, cmp=comparison)
            add_core_reading(dictionary, item.headword, reading, tags)
            if item.options.get("prep"):
                # the look-up keeps a reading that names a preposition only when the
                # sentence has one, so the word alone (are you ready?, it was full) has a
                # reading of its own, a little behind the one with its complement
                alone = Reading("ADJ", adjective_codes("0", code, position, "1" if "inf" in item.options else "0",
                                                       "1" if "that" in item.options else "0", ""),
                                "core", weight - 64, translations, flags=flags, klass="adj")
                alone.irregular = {"cmp": "none"}
                add_core_reading(dictionary, item.headword, alone, tags)
        elif item.klass == "adv":
            reading = Reading(item.pos or "ADV", adverb_codes(item.options.get("kind", "M")), "core", weight,
                              translations, flags=flags, klass="adv")
            reading.irregular = item.options
            add_core_reading(dictionary, item.headword, reading, tags)
        else:
            base = None
            if item.base:
                candidates = [r for r in dictionary.readings(item.base) if r.base is None]
                same = [r for r in candidates if r.pos == item.pos] or candidates
                if not same:
                    raise LexiconError(item.where, "base form %s not defined before" % item.base)
                base = (item.base, same[0])
                translations = []
            reading = Reading(item.pos, closed_codes(item), "core", weight, translations, base=base,
                              flags=flags, klass=item.klass)
            add_core_reading(dictionary, item.headword, reading, tags)


def adverb_of(adjective):
    """beautiful -> beautifully, happy -> happily, simple -> simply, basic -> basically."""
    if adjective.endswith("le") and len(adjective) > 3:
        return adjective[:-1] + "y"
    if adjective.endswith("y") and len(adjective) > 2:
        return adjective[:-1] + "ily"
    if adjective.endswith("ic"):
        return adjective + "ally"
    if adjective.endswith("ll"):
        return adjective + "y"
    return adjective + "ly"


def adverbial_form(word, tag):
    """美しい -> 美しく, 静かな -> 静かに; None where the adjective has no such form."""
    if tag == "i" and word.endswith("い"):
        return "よく" if word == "いい" else word[:-1] + "く"
    if tag == "na":
        return (word[:-1] if word.endswith("な") else word) + "に"
    return None


def add_derived_adverbs(dictionary, lexicon, categories):
    """An adverb in -ly that no source translates is said with its
    adjective's adverbial form (beautifully: 美しく), ahead of WordNet, which
    knows the word without a translation."""
    for item in lexicon:
        if item.klass != "adj" or " " in item.headword or not item.headword.islower():
            continue
        form = adverb_of(item.headword)
        if any(r.klass == "adv" for r in dictionary.readings(form)):
            continue
        translations = []
        for word, tag in item.translations[:2]:
            adverb = adverbial_form(word, tag or ("i" if word.endswith("い") else None))
            stored = stored_form(adverb, "adv", categories) if adverb else None
            if stored and all(t.stored != stored[0] for t in translations):
                translations.append(Translation(*stored))
        if translations:
            dictionary.add(form, Reading("ADV", adverb_codes("M"), "derived", -455 * len(dictionary.readings(form)),
                                         translations, klass="adv"))


def add_adverbs_of_source_adjectives(dictionary, categories, wordnet):
    """The same for adjectives only the sources translate (dynamically: 動的に), where the
    adverb is no other word (WordNet knows it as an adverb, or no source knows it at all)."""
    adverbs = wordnet.lemmas.get("r", {})
    na, i = categories["NAna"], categories["ADJ"]
    for headword, readings in list(dictionary.entries.items()):
        if " " in headword or not headword.isalpha() or not headword.islower():
            continue
        form = adverb_of(headword)
        if form in dictionary.entries and (form not in adverbs or dictionary.has_class(form, "adv")):
            continue
        translations = []
        for reading in readings:
            if reading.pos != "ADJ" or reading.base is not None:
                continue
            for t in reading.translations:
                if t.category == na and t.stored.endswith("}"):
                    adverb = t.stored[1:-1] + "に"
                elif t.category == i and t.stored.endswith("}-"):
                    adverb = t.stored[1:-2] + "く"
                else:
                    continue
                stored = stored_form(adverb, "adv", categories)
                if all(known.stored != stored[0] for known in translations):
                    translations.append(Translation(*stored, domains=t.domains))
        if translations:
            dictionary.add(form, Reading("ADV", adverb_codes("M"), "derived", -1500, translations[:4], klass="adv"))


def irregular_participles(lexicon):
    """The irregular past participles of the lexicon's one-word verbs (spoken, built)."""
    forms = set()
    for item in lexicon:
        if item.klass == "v" and " " not in item.headword and "pp" in item.options:
            forms.update(f for f in item.options["pp"].split(",") if f and f != english_forms.past(item.headword))
    return forms


def participles_of(lexicon):
    """The past participles of the lexicon's one-word verbs (used, required, taken), each with
    its verb."""
    forms = {}
    for item in lexicon:
        if item.klass == "v" and " " not in item.headword:
            given = item.options.get("pp") or item.options.get("past") or english_forms.past(item.headword)
            for form in given.split(","):
                if form:
                    forms.setdefault(form, item.headword)
    return forms


def add_core_reading(dictionary, headword, reading, tags=None):
    """A line that repeats a reading of the same kind adds its translations
    to the first one instead of making a second reading."""
    if reading.base is None:
        reading.tags.update(tags or {})
    for known in dictionary.readings(headword):
        if known.base is None and reading.base is None and known.pos == reading.pos and known.codes == reading.codes:
            for t in reading.translations:
                if all(k.stored != t.stored for k in known.translations):
                    known.translations.append(t)
            for number, value in reading.tags.items():
                known.tags[number] = max(value, known.tags.get(number, 0))
            return known
    return dictionary.add(headword, reading)


def order_core_readings(dictionary, wordnet):
    """A word's more frequent open class first (WordNet's tagged sense
    counts): "book" is a noun before it is a verb. Closed-class readings keep
    the order of the lexicon and come first."""
    letters = {"n": "n", "v": "v", "adj": "a", "adv": "r"}
    for headword, readings in dictionary.entries.items():
        classes = {r.klass for r in readings if r.base is None and r.klass in letters}
        if len(classes) < 2:
            continue

        def rank(reading):
            if reading.klass not in letters:
                return 0
            return -wordnet.frequency.get((headword.lower(), letters[reading.klass]), 0)

        readings.sort(key=rank)
        weight, previous = 0, None
        for reading in readings:
            if reading.base is not None:
                continue
            if previous is not None:
                weight -= 128 if reading.klass == previous == "v" else 455
            reading.weight = weight
            previous = reading.klass


def semantic_text_of_verb(options):
    parts = []
    if "subj" in options:
        parts.append("SUBJ " + options["subj"])
    if "obj" in options:
        parts.append("OBJ1 " + options["obj"])
    return " ".join(parts) or None


def closed_codes(item):
    o = item.options
    if "codes" in o:
        return (o["codes"].split("|") + ["", "", ""])[:3]
    if "aux" in o:
        # agreement S/P/C, tense 1 present / 2 past / 0 none, negative, contracted, modal
        agreement, tense, *rest = o["aux"].split(",") + [""]
        text = agreement + tense + ("1" if "neg" in rest else "0") + ("1" if "contr" in rest else "0") + \
            ("1" if "modal" in rest else "0")
        return [pad(text, 12), "", ""]
    if "art" in o:
        # definite, number S/P/C, quantifier, possessive, demonstrative
        kind, number, *rest = o["art"].split(",") + [""]
        text = ("1" if kind == "D" else "0") + number + "".join("1" if kind == k else "0" for k in "QPX")
        # partitive: a lot of, a number of
        text += "1" if item.headword.endswith(" of") else "0"
        return [text, "", ""]
    if item.pos == "N" and item.base:  # halves | N<half: a plural like any other
        return noun_codes(plural=True)
    if "prn" in o:
        person, case, human = (o["prn"].split(",") + ["_", "_", "_"])[:3]
        number = o.get("num", "S")
        codes = noun_codes("0", person=person, case=case, human=human)
        codes[0] = number * 3 + codes[0][3:]
        return codes
    if item.pos == "PREP":
        return [item.headword, "00010__________" if "adj" in o else "01101__________", ""]
    if item.klass == "adv" or "kind" in o:
        return adverb_codes(o.get("kind", "M"))
    return ["", "", ""]


def default_tag(item, word, guide):
    pos = item.pos or ""
    if item.klass in ("n", "pn", "pron", "num") or pos in ("PRN", "N", "NUMBER", "WHQ"):
        return "n"
    if item.klass == "v":
        return guide.verb_tag(word)
    if item.klass == "adj":
        return guide.adjective_tag(word)
    if item.klass == "adv" or pos.startswith(("ADV", "WHQADV", "HOW", "NEG")):
        return "adv"
    if pos.startswith("PREP"):
        return "prt"
    if pos.startswith(("CONJ", "SCONJ", "IF", "XCONJ")) or item.klass == "conj":
        return "conj"
    if pos in ("ART", "DET", "NPPOS1", "THIS", "EVERY", "ALL", "NEG-DET", "WHQART", "PREDET"):
        return "det"
    if pos.startswith("INTERJ") or pos in ("HELLO", "YES", "PLEASE"):
        return "interj"
    return "n"


# ---------------------------------------------------- E->J and J->E data --

FREEDICT_CLASS = {"n": "n", "v": "v", "adj": "adj", "adv": "adv"}


def translations_for(klass, words, guide, categories, dictionary, source, domains_of=None):
    """Stored translations of plain Japanese words under an English class
    (with the subject domains domains_of gives a word)."""
    result = []
    for word in words:
        if not is_japanese(word):
            dictionary.drop("%s: translation not plain Japanese" % source)
            continue
        if klass == "n":
            tag = "n"
        elif klass == "adv":
            tag = "adv"
        elif klass == "adj":
            tag = guide.adjective_tag(word)
        else:
            tag = guide.verb_tag(word)
            if tag is None:
                dictionary.drop("%s: verb translation of unknown conjugation" % source)
                continue
        form = stored_form(word, tag, categories)
        if form is None:
            dictionary.drop("%s: translation does not fit its conjugation" % source)
            continue
        if all(t.stored != form[0] for t in result):
            result.append(Translation(*form, domains=(domains_of or {}).get(word, ())))
        if len(result) == MAX_TRANSLATIONS:
            break
    return result


def verb_frames_from(wordnet, headword, transitive_hint=None):
    verb, rest = english_forms.split_verb(headword)
    frames = wordnet.frames.get(headword, set())
    if rest.strip() in PARTICLES:
        kinds = []
        if not frames or frames & {"t", "dt"}:
            kinds.append("tpart")
        if not frames or "i" in frames:
            kinds.append("ipart")
        return kinds
    if transitive_hint == "t":
        return ["t"]
    if transitive_hint == "i":
        return ["i"]
    ordered = [f for f in ("t", "i", "dt", "that", "inf") if f in frames]
    return ordered or ["t", "i"]


def add_freedict(dictionary, entries, guide, categories, wordnet):
    for headword, pos, senses in entries:
        klass = FREEDICT_CLASS.get(pos)
        if klass is None:
            dictionary.drop("freedict: part of speech not used (%s)" % pos)
            continue
        if dictionary.has_class(headword, klass) and dictionary.headword_source.get(headword) == "core":
            dictionary.drop("freedict: headword and class given by the core lexicon")
            continue
        # "9 to 5" (九時五時): numbers in running text are read by the number grammar, which
        # a fixed phrase with digits would take over
        if " " in headword and any(c.isdigit() for c in headword):
            dictionary.drop("freedict: phrase with digits")
            continue
        if dictionary.has_class(headword, klass):
            continue
        words = [w for sense in senses for w in sense]
        translations = translations_for(klass, words, guide, categories, dictionary, "freedict")
        if not translations:
            dictionary.drop("freedict: no translation left")
            continue
        add_open_class(dictionary, headword, klass, translations, "freedict", -1071, wordnet)


CLAUSE_SUBJECTS = {"i", "you", "he", "she", "it", "we", "they"}
NOMINAL_POS = ("N", "PRN", "NUMBER", "ORDINAL", "DET")


def names_a_thing(dictionary, word):
    """Whether a word already reads as a noun, pronoun, number or determiner,
    so that "the" before it needs no entry of its own."""
    return any(r.pos.startswith(NOMINAL_POS) for r in dictionary.readings(word))


def edict_candidates(edict_lines, dictionary, domain=None):
    """(English, class) -> translations ranked: common words first, then
    senses of no special field, then the gloss position inside its Japanese
    entry. A sense with a field note (comp, med...) belongs to that subject
    domain; every sense of a glossary belongs to the glossary's domain."""
    found = collections.defaultdict(list)
    for line in edict_lines:
        position = 0
        for tags, notes, glosses in line.senses:
            domains = {FIELD_DOMAINS[n] for n in notes if n in FIELD_DOMAINS}
            if domain:
                domains.add(domain)
            for text in glosses:
                position += 1
                if notes & sysdict_sources.SKIPPED_NOTES:
                    dictionary.drop("edict: archaic, rare or vulgar sense")
                    continue
                gloss = sysdict_sources.plain_gloss(text)
                if gloss is None:
                    continue
                japanese = line.kana if ("uk" in notes and line.kana) else line.kanji
                if " " in gloss and gloss.islower() and KATAKANA_COMPOUND.match(japanese):
                    # user guide: a compound of loanwords is written as one word in
                    # technical writing (ユーザーガイド), names keep their dots
                    japanese = japanese.replace("・", "")
                klass, english = None, gloss
                if gloss.startswith("to ") and any(t.startswith("v") and t not in ("vi", "vt") for t in tags):
                    klass, english = "v", gloss[3:]
                elif gloss.startswith("to "):
                    continue
                elif "n" in tags:
                    klass = "n"
                elif tags & {"adj-i", "adj-na", "adj-no"}:
                    klass = "adj"
                elif "adv" in tags:
                    klass = "adv"
                words = english.split(" ")
                if klass is None or len(words) > 2:
                    continue
                # "I think", "you know": the start of a clause, not a word; as an entry it
                # would swallow the subject of every such sentence.
                if len(words) > 1 and words[0].lower() in CLAUSE_SUBJECTS:
                    continue
                # "the one" (選ばれし者), "the day" (一世): a gloss narrowed by its article.
                # Article and noun read as themselves; only "the poor", "the elderly",
                # whose adjective names no thing alone, need the pair. ("a few", "a bit"
                # are amounts, not an article and a noun.)
                if len(words) == 2 and words[0] == "the" and names_a_thing(dictionary, words[1]):
                    dictionary.drop("edict: article and a word that reads alone")
                    continue
                hint = "t" if "vt" in tags and "vi" not in tags else ("i" if "vi" in tags and "vt" not in tags else None)
                found[(english, klass)].append((not line.common, bool(domains) and not domain, position, line.number,
                                                japanese, tags, hint, domains))
    return found


def add_edict(dictionary, candidates, guide, categories, wordnet):
    for (english, klass), ranked in sorted(candidates.items()):
        if dictionary.has_class(english, klass):
            continue
        # ask (開始価格), think (シンク): a rare noun, of no field, named like a verb the core
        # lexicon knows would compete with the verb in every sentence that uses it
        if klass == "n" and all(c[0] and not c[7] for c in ranked) and is_core_verb(dictionary, english):
            dictionary.drop("edict: a rare noun namesake of a core verb")
            continue
        ranked.sort(key=lambda c: c[:4])
        words, domains_of, hint = [], {}, ranked[0][6]
        for candidate in ranked:
            japanese, domains = candidate[4], candidate[7]
            if japanese not in words:
                words.append(japanese)
                domains_of[japanese] = set(domains)
            elif not domains:  # a sense of no field makes the word general
                domains_of[japanese] = set()
        translations = translations_for(klass, words, guide, categories, dictionary, "edict", domains_of)
        if not translations:
            continue
        add_open_class(dictionary, english, klass, translations, "edict", -1500, wordnet, hint)


def is_core_verb(dictionary, english):
    return any(r.klass == "v" and r.source == "core" and r.base is None for r in dictionary.readings(english))


def is_katakana(word):
    return all("\u30a0" <= c <= "\u30ff" for c in word)


def add_domain_words(dictionary, path, domain_names):
    """Tags the readings of the words that show what a text is about with
    their domain and strength (domain_words.txt); the analysis counts them."""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            where = "%s:%d" % (path, number)
            head, _, words = line.partition("|")
            name, _, value = head.strip().partition(":")
            (domain,) = domain_numbers([name], domain_names, where)
            for word in filter(None, (w.strip() for w in words.split(","))):
                readings = [r for r in dictionary.readings(word) if r.base is None]
                if not readings:
                    dictionary.drop("domain words: not in the dictionary")
                for reading in readings:
                    reading.tags[domain] = max(int(value), reading.tags.get(domain, 0))


def add_glossary(dictionary, candidates, guide, categories, wordnet, common, domain):
    """A subject glossary (compdic): a term no other source gives becomes an
    entry of its own, marked as pointing strongly to the domain; a loanword
    the glossary gives for a known word becomes a further translation of
    that word's reading, used when the domain is active (package in a
    computing text: ディレクトリ); the core lexicon marks its own."""
    for (english, klass), ranked in sorted(candidates.items()):
        ranked.sort(key=lambda c: (c[4] not in common, c[2], c[3]))
        words = []
        for candidate in ranked:
            if candidate[4] not in words:
                words.append(candidate[4])
        known = [r for r in dictionary.readings(english) if r.klass == klass and r.base is None]
        if not known:
            if dictionary.has_class(english, klass):
                continue
            # include, delete, verify: a loanword noun for a word the others know only as a
            # verb would stand in for the verb where it begins a request (インクルード)
            if klass == "n" and dictionary.has_class(english, "v") and all(is_katakana(w) for w in words):
                dictionary.drop("compdic: a loanword noun namesake of a verb")
                continue
            translations = translations_for(klass, words, guide, categories, dictionary, "compdic",
                                            {w: {domain} for w in words})
            if translations:
                before = len(dictionary.readings(english))
                add_open_class(dictionary, english, klass, translations, "compdic", -1500, wordnet, ranked[0][6])
                for reading in dictionary.readings(english)[before:]:
                    reading.tags[domain] = 3
            continue
        # a name keeps its own translation (Python is written as it is, not パイソン)
        loanwords = [w for w in words if is_katakana(w)][:2] if english.islower() else []
        if not loanwords:
            continue
        extra = translations_for(klass, loanwords, guide, categories, dictionary, "compdic",
                                 {w: {domain} for w in loanwords})
        for reading in known:
            # the core lexicon names its own computing senses (mother is never マザー)
            if reading.source == "core":
                continue
            for t in extra:
                at = next((i for i, k in enumerate(reading.translations) if k.stored == t.stored),
                          len(reading.translations))
                # a loanword ranked before it already says it, in full (software:
                # ソフトウェア, not its short form ソフト)
                word = t.stored.strip("{}")
                if any(k.stored.strip("{}").startswith(word) or word.startswith(k.stored.strip("{}"))
                       for k in reading.translations[:at]):
                    continue
                if at < len(reading.translations):
                    reading.translations[at].domains.add(domain)
                elif at <= MAX_TRANSLATIONS:
                    reading.translations.append(Translation(t.stored, t.category, None, t.domains))
                    dictionary.added["compdic: a loanword added to a known reading"] += 1


def add_open_class(dictionary, headword, klass, translations, source, weight, wordnet, hint=None):
    if dictionary.is_closed_form(headword):
        dictionary.drop("%s: a form of a function word" % source)
        return
    # not, never, nothing: the negation, never a noun namesake (否定, いつも) that would lose it
    if klass == "n" and source != "core" and any(
            r.source == "core" and (r.pos == "NEG" or r.pos.startswith(("NEG-ADV", "NEG-PRN")))
            for r in dictionary.readings(headword)):
        dictionary.drop("%s: a namesake of the negation" % source)
        return
    # not allowed, not yet: a negated phrase as one word (不可, まだ) takes not from the
    # grammar, so the verb is said without its denial (まだ利用できます)
    if source != "core" and headword.lower().startswith("not "):
        dictionary.drop("%s: a negated phrase as one word" % source)
        return
    # be: a verb namesake (ている, 行って来る) would stand for is, are and was beside the
    # copula, whose own rules say いる and ある
    if klass == "v" and any(r.source == "core" and r.pos == "BE" for r in dictionary.readings(headword)):
        dictionary.drop("%s: a verb namesake of be" % source)
        return
    # be sick, be busy: be with its adjective, which the grammar reads word by word; as one
    # verb the entry takes "has been sick" for 病む
    if klass == "v" and headword.startswith("be "):
        dictionary.drop("%s: be with its complement" % source)
        return
    # rain heavily, speak softly: a verb with its adverb, which the grammar reads word by word;
    # as one verb it brings another source's idiom (車軸を流す) for a plain "it rained heavily"
    if klass == "v" and " " in headword and headword.rsplit(" ", 1)[-1].endswith("ly") and source != "core":
        dictionary.drop("%s: a verb with its adverb" % source)
        return
    # to go, to boot: another source's adjective or adverb spelt as an infinitive (持ち帰り,
    # お負けに) stands in for the infinitive after want, used, how (持ち帰りな釣り)
    words = headword.split(" ")
    if klass in ("adj", "adv") and source != "core" and len(words) == 2 and words[0] == "to" and \
            dictionary.has_class(words[1], "v"):
        dictionary.drop("%s: an infinitive's namesake" % source)
        return
    # about to, listen to, more than: no noun ends in the infinitive's to or in than; another
    # source's noun (ところ, 余) takes "is about to leave" and "cost more than ten dollars" apart
    if klass == "n" and source != "core" and len(words) > 1 and words[-1] in ("to", "than"):
        dictionary.drop("%s: a noun ending in to or than" % source)
        return
    # him, me, them: a noun namesake of a pronoun (奴め) joins it to the words after it
    if klass == "n" and any(r.source == "core" and r.pos == "PRN" for r in dictionary.readings(headword)):
        dictionary.drop("%s: a noun namesake of a pronoun" % source)
        return
    # do, how, may: their noun namesakes (the note ド, ハウ, the tree サンザシ) take "what are
    # you going to do", "how to cook" and "it may fail" apart; the lexicon lists the ones
    # in use (a can: 缶)
    if klass == "n" and any(r.source == "core" and (r.pos.startswith("AUX") or r.pos in ("HOW", "WHQADV"))
                            for r in dictionary.readings(headword)):
        dictionary.drop("%s: a noun namesake of an auxiliary" % source)
        return
    # spoken, written: another source's adjective or noun for an irregular participle of the
    # lexicon's verbs takes the passive apart (English is spoken: 口頭です)
    if klass in ("adj", "n") and headword in dictionary.irregular_participles:
        dictionary.drop("%s: an adjective namesake of a participle" % source)
        return
    # used, required: another source's adjective or noun for the participle of a verb used far
    # more often as a verb (by WordNet's tagged counts) takes the passive apart (it is used:
    # 中古です); the lexicon lists the adjectives in use (interested, tired)
    verb = dictionary.participle_of.get(headword)
    if klass in ("adj", "n") and source != "core" and verb and \
            wordnet.frequency.get((verb, "v"), 0) >= 10 * max(1, wordnet.frequency.get((headword, klass[0]), 0)):
        dictionary.drop("%s: a namesake of a frequent verb's participle" % source)
        return
    # so, and: an adjective or noun namesake of a conjunction only takes clauses apart (..., so
    # we swam; precious and: アンド)
    if klass in ("adj", "n") and any(r.source == "core" and r.pos.startswith(("CONJ", "SCONJ")) for r in dictionary.readings(headword)):
        dictionary.drop("%s: an adjective namesake of a conjunction" % source)
        return
    # or, but, and, nor: any namesake of a coordinator (the adverbs 将, たった and かつ, the noun
    # こと) takes "A or B", "..., but ..." and "open the file and save it" apart
    if klass in ("adj", "n", "adv") and source != "core" and any(
            r.source == "core" and r.pos in ("OR", "BUT", "CONJ", "NOR") for r in dictionary.readings(headword)):
        dictionary.drop("%s: a namesake of a coordinator" % source)
        return
    # include, verify: a loanword noun for a word English uses only as a verb (no noun in
    # WordNet) stands in for the verb where it begins a request (インクルード); a loanword
    # Japanese commonly uses (ダウンロード) stays
    if klass == "n" and source != "core" and dictionary.has_class(headword, "v") and \
            headword.lower() not in wordnet.lemmas.get("n", {}) and \
            all(is_katakana(t.stored.strip("{}")) and t.stored.strip("{}") not in dictionary.common_japanese
                for t in translations):
        dictionary.drop("%s: a loanword noun namesake of a verb" % source)
        return
    # open, free: another source's noun for a word English uses mostly as an adjective
    # (露骨 for open) takes "have the database open" apart; the lexicon lists the ones in use
    if klass == "n" and source != "core" and any(r.source == "core" and r.klass == "adj"
                                                 for r in dictionary.readings(headword)) and \
            not any(r.klass == "n" for r in dictionary.readings(headword)) and \
            wordnet.frequency.get((headword.lower(), "n"), 0) * 8 < wordnet.frequency.get((headword.lower(), "a"), 0):
        dictionary.drop("%s: a rare noun namesake of an adjective" % source)
        return
    # even, still: another source's noun for a word English uses mostly as an adverb
    # (エヴェン for even) takes "even after" apart. Words of place and time keep their
    # nouns (from here, until now), and so do words with other closed-class readings (most).
    core = [r for r in dictionary.readings(headword) if r.source == "core"]
    if klass == "n" and source != "core" and core and all(
            r.klass == "adv" and r.pos == "ADV" and (r.irregular or {}).get("kind", "M") not in ("P", "T")
            for r in core) and \
            wordnet.frequency.get((headword.lower(), "n"), 0) * 8 < wordnet.frequency.get((headword.lower(), "r"), 0):
        dictionary.drop("%s: a rare noun namesake of an adverb" % source)
        return
    # "in", "for", "behind": a noun, verb or adjective namesake of a preposition
    # only competes with it (to swim in: セーフ, the tallest in: ナウな); the
    # lexicon lists the ones in use
    if klass in ("n", "v", "adj") and any(r.source == "core" and r.pos.startswith("PREP") for r in dictionary.readings(headword)):
        dictionary.drop("%s: a namesake of a preposition" % source)
        return
    # A word's more frequent class first, by WordNet's tagged sense counts.
    letter = {"n": "n", "v": "v", "adj": "a", "adv": "r"}[klass]
    weight -= max(0, 400 - wordnet.frequency.get((headword.lower(), letter), 0))
    if klass == "n":
        proper = headword[:1].isupper()
        if source != "core" and name_written_as_is(headword, translations):
            translations = [Translation(SURFACE_FORM, translations[0].category, None, {COMPUTERS})]
            dictionary.added["%s: a name kept in Latin letters" % source] += 1
        plural_class = "0" if proper else english_forms.plural_class(headword.rsplit(" ", 1)[-1])
        dictionary.add(headword, Reading("N", noun_codes(plural_class, proper=proper), source, weight,
                                         translations, klass="n"))
    elif klass == "v":
        for frame in verb_frames_from(wordnet, headword, hint):
            particle = headword.rsplit(" ", 1)[-1] if frame in ("tpart", "ipart") else ""
            reading = Reading(FRAME_POS[frame], verb_codes("base", frame, particle), source, weight,
                              translations, klass="v")
            reading.frame = frame
            reading.irregular = {}
            dictionary.add(headword, reading)
            weight -= 128
    elif klass == "adj":
        comparison = "1" if english_forms.takes_er(headword) and " " not in headword else "2"
        reading = Reading("ADJ", adjective_codes("0", comparison), source, weight, translations, klass="adj")
        reading.irregular = {"cmp": "er" if comparison == "1" else "more"}
        dictionary.add(headword, reading)
    else:
        # not as an adverb still denies: the grammar keeps it apart from adverbs of manner
        negation = any(r.source == "core" and r.pos == "NEG" for r in dictionary.readings(headword))
        # temporarily: 一時的 modifies a verb as 一時的に, as the sources' adjectives in 的 do
        translations = [Translation(t.stored[:-1] + "に}", t.category, t.sem, t.domains)
                        if t.stored.startswith("{") and t.stored.endswith("的}") else t for t in translations]
        dictionary.add(headword, Reading("ADV", adverb_codes("N" if negation else "M"), source, weight, translations,
                                         klass="adv"))


def mark_classifying_adjectives(dictionary, categories):
    """An adjective of another source that Japanese says only with の (手動の for manual)
    and that is also a noun is a classifier: it stands before a noun, not after the object
    of have, keep or make ("have the Emacs manual" is a compound, not a state)."""
    no = categories["NAno"]
    for headword, readings in dictionary.entries.items():
        if not any(r.klass == "n" and r.base is None for r in readings):
            continue
        for reading in readings:
            if reading.klass != "adj" or reading.source == "core" or reading.base is not None or \
                    not reading.translations or any(t.category != no for t in reading.translations):
                continue
            xadj = reading.codes[0]
            reading.codes = [xadj[:13] + "1" + xadj[14:]] + reading.codes[1:]
            dictionary.added["%s: a classifying adjective, attributive only" % reading.source] += 1


def read_prefix_rules(path):
    """(prefix, broad class) of the morphology's prefix rules that derive a
    word of the same class from a translated one (affix_rules.txt)."""
    classes = {"ADJ": "adj", "N": "n", "V": "v"}
    found = set()
    if path is None:
        return found
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 6 or parts[0] != "prefix" or parts[2] not in (
                    "adjective_prefix", "noun_affix", "verb_prefix"):
                continue
            klass = classes.get(parts[3]) or classes.get(parts[3][:1])
            if klass:
                found.add((parts[5].lower(), klass))
    return found


def add_wordnet_only(dictionary, wordnet, prefix_rules=()):
    """Words WordNet knows and no other source gave a reading: their part of
    speech without a translation (the engine then keeps the English word, but
    the parse knows what the word is). A word a prefix rule derives from a
    translated word ("antiacid" from "acid") is left out: a stored reading
    would stand in front of the derived, translated one."""
    for letter, klass in (("n", "n"), ("v", "v"), ("a", "adj"), ("r", "adv")):
        known = {h.lower() for h, readings in dictionary.entries.items() if any(r.base is None for r in readings)}
        translated = {h.lower() for h, readings in dictionary.entries.items()
                      if any(r.base is None and r.klass == klass and r.translations for r in readings)}
        for lemma in wordnet.lemmas[letter]:
            if " " in lemma or "-" in lemma or not lemma.isalpha() or not lemma.isascii():
                continue
            if lemma in known:
                continue
            if any(lemma.startswith(prefix) and len(lemma) - len(prefix) >= 3 and lemma[len(prefix):] in translated
                   for prefix, rule_class in prefix_rules if rule_class == klass):
                dictionary.drop("wordnet: a prefix rule derives it from a translated word")
                continue
            add_open_class(dictionary, lemma, klass, [], "wordnet", -3072, wordnet)


# ------------------------------------------------------- inflections --

def add_inflections(dictionary, wordnet):
    """Stores the inflected forms of every verb, the irregular plurals and
    the compared forms of adjectives, each linked to its base reading."""
    exceptions = collections.defaultdict(lambda: collections.defaultdict(list))
    for letter, pairs in wordnet.exceptions.items():
        for inflected, base in pairs:
            exceptions[letter][base].append(inflected)

    for headword in list(dictionary.entries):
        for reading in list(dictionary.entries[headword]):
            if reading.base is not None:
                continue
            if reading.klass == "v":
                add_verb_forms(dictionary, headword, reading, exceptions["v"])
            elif reading.klass == "n":
                add_plural_forms(dictionary, headword, reading, exceptions["n"])
            elif reading.klass in ("adj", "adv"):
                add_compared_forms(dictionary, headword, reading, exceptions["a" if reading.klass == "adj" else "r"])
    # A regular plural that is also stored for another word (a verb's -s form)
    # hides the plural rule, whose look-up only runs when nothing is stored:
    # such plurals are stored too, and so are those of the lexicon's nouns.
    for headword in list(dictionary.entries):
        for reading in list(dictionary.entries[headword]):
            if reading.klass != "n" or reading.base is not None or reading.codes[0][11] not in "16":
                continue
            word = headword.rsplit(" ", 1)
            last = word[-1]
            plural = (last[:-1] + "ies") if reading.codes[0][11] == "6" else english_forms.third_singular(last)
            plural = (word[0] + " " + plural) if len(word) == 2 else plural
            stored = dictionary.entries.get(plural)
            # "is" is no plural of "i", nor "does" of "doe" here: a noun reading there
            # only competes with the function word
            if dictionary.is_function_word_form(plural):
                continue
            # as, us: no plural of a letter where the lexicon has a function word of that spelling
            if any(r.source == "core" and r.base is None and r.klass not in ("n", "v", "adj", "adv")
                   and r.pos != "N" for r in stored or ()):
                continue
            # the lexicon's own nouns always: a capitalised plural that starts a sentence
            # (Dogs bark, Students must ...) is only looked up as a stored word
            if (stored or reading.source == "core") and \
                    not any(r.klass == "n" and r.base is not None and r.base[1] is reading for r in stored or ()):
                dictionary.add(plural, Reading("N", noun_codes(plural=True), reading.source, reading.weight,
                                               base=(None, reading), klass="n"))


def add_verb_forms(dictionary, headword, reading, exceptions):
    verb, rest = english_forms.split_verb(headword)
    given = reading.irregular
    listed = exceptions.get(verb, [])
    ing = given.get("ing") or next((f for f in listed if f.endswith("ing")), None) \
        or english_forms.present_participle(verb)
    third = given.get("3sg") or english_forms.third_singular(verb)
    pasts = [f for f in listed if not f.endswith("ing") and not (f.endswith("s") and not verb.endswith("s"))]
    past = given.get("past")
    participle = given.get("pp")
    if past is None and participle is None and pasts:
        # the exception lists keep old and rare forms too (work: wrought, learn: learnt),
        # so the regular form stays a past as well
        regular = english_forms.past(verb)
        if regular not in pasts:
            add_form(dictionary, regular + rest, reading, "pastppl")
        past = participle = pasts[0] if len(pasts) == 1 else None
        if past is None:  # two listed forms, which is which is unknown: both serve as both
            for form in pasts:
                add_form(dictionary, form + rest, reading, "pastppl")
    if past is None and participle is None and not pasts:
        past = participle = english_forms.past(verb)
    if past is None and participle is not None:  # only an irregular participle given (show: shown)
        others = [f for f in pasts if f not in participle.split(",")]
        past = others[0] if len(others) == 1 else english_forms.past(verb)
    if participle is None and past is not None:
        participle = past
    for form, kind in ((third, "3sg"), (ing, "ing")):
        add_form(dictionary, form + rest, reading, kind)
    if past is not None and past == participle:
        for form in past.split(","):
            add_form(dictionary, form + rest, reading, "pastppl")
    else:
        for forms, kind in ((past, "past"), (participle, "ppl")):
            for form in (forms or "").split(","):
                if form:
                    add_form(dictionary, form + rest, reading, kind)
    add_single_l_forms(dictionary, verb, rest, reading, ing, past, participle)


def add_single_l_forms(dictionary, verb, rest, reading, ing, past, participle):
    """travel: the exception lists give travelling, travelled; the spelling with one l
    (traveling, traveled) is as common. Another source's noun for it (traveling: 走行)
    would stand in for the verb."""
    if not verb.endswith("l") or verb.endswith("ll") or len(verb) < 2 or verb[-2] not in english_forms.VOWELS:
        return
    both = past is not None and past == participle
    for forms, kind in ((ing, "ing"), (past, "pastppl" if both else "past"), (None if both else participle, "ppl")):
        for form in (forms or "").split(","):
            if not form.startswith(verb + "l") or form[len(verb) + 1:] not in ("ing", "ed"):
                continue
            single = verb + form[len(verb) + 1:] + rest
            if any(r.base is not None and r.base[1] is reading for r in dictionary.readings(single)):
                continue
            kept = [r for r in dictionary.readings(single) if r.source == "core" or r.klass != "n"]
            if single in dictionary.entries and len(kept) < len(dictionary.entries[single]):
                dictionary.drop("a noun namesake of a verb form spelt with one l",
                                len(dictionary.entries[single]) - len(kept))
                dictionary.entries[single] = kept
            add_form(dictionary, single, reading, kind)


def add_form(dictionary, form, base_reading, kind):
    codes = verb_codes(kind, base_reading.frame, base_reading.codes[1])
    dictionary.add(form, Reading(base_reading.pos, codes, base_reading.source, base_reading.weight,
                                 base=(None, base_reading), klass="v"))


def add_plural_forms(dictionary, headword, reading, exceptions):
    given = reading.irregular if hasattr(reading, "irregular") else {}
    plurals = given.get("pl", "").split(",") if given.get("pl") else exceptions.get(headword, [])
    # sheep, species: one form for both numbers, so "these sheep" agrees as "this sheep" does
    if headword in plurals and reading.codes[0][:3] == "SSS":
        reading.codes[0] = "CCC" + reading.codes[0][3:]
    for plural in plurals:
        if plural and plural != headword and not dictionary.is_function_word_form(plural) \
                and not any(r.base is not None and r.base[1] is reading for r in dictionary.readings(plural)):
            dictionary.add(plural, Reading("N", noun_codes(plural=True), reading.source, reading.weight,
                                           base=(None, reading), klass="n"))


def add_compared_forms(dictionary, headword, reading, exceptions):
    given = reading.irregular if hasattr(reading, "irregular") else {}
    listed = exceptions.get(headword, [])
    comparative = given.get("comp") or next((f for f in listed if f.endswith("er")), None)
    superlative = given.get("sup") or next((f for f in listed if f.endswith("st")), None)
    if reading.klass == "adj" and given.get("cmp") == "er" and " " not in headword:
        regular = english_forms.comparative(headword)
        comparative = comparative or regular[0]
        superlative = superlative or regular[1]
    for form, degree in ((comparative, "1"), (superlative, "2")):
        if not form:
            continue
        # number: a word of the lexicon stands before a rare word's compared form (numb + er)
        if reading.source != "core" and any(r.source == "core" and r.base is None for r in dictionary.readings(form)):
            dictionary.drop("%s: a compared form spelt like a word of the lexicon" % reading.source)
            continue
        codes = list(reading.codes)
        if reading.klass == "adj":
            codes[0] = codes[0][:11] + degree + codes[0][12:]
        dictionary.add(form, Reading(reading.pos, codes, reading.source, reading.weight,
                                     base=(None, reading), klass=reading.klass))


# ------------------------------------------------------------ output --

def translation_key(headword, pos, stored):
    key = zlib.crc32(("%s\t%s\t%s" % (headword, pos, stored)).encode("utf-8")) & 0x7FFFFFFF
    return key or 1


def write_source(dictionary, idioms, path):
    order = sorted(dictionary.entries, key=lambda h: (h.lower(), h))
    position = {}
    for e, headword in enumerate(order, 1):
        for r, reading in enumerate(dictionary.entries[headword], 1):
            position[id(reading)] = (e, r)
    out = ["# Generated by data/sysdict/build_system_dictionary.py; do not edit.",
           "number\t%d" % DICTIONARY_NUMBER]
    for headword in order:
        out.append("entry\t" + headword)
        for reading in dictionary.entries[headword]:
            line = ["pos", reading.pos, "weight=%d" % max(-32768, reading.weight)]
            if any(reading.codes):
                line.append("codes=" + "|".join(reading.codes))
            if reading.tags and reading.base is None:
                line.append("tags=" + ",".join("%d:%d" % item for item in sorted(reading.tags.items())))
            if reading.base is not None:
                line.append("base=%d.%d" % position[id(reading.base[1])])
            line.extend(sorted(reading.flags))
            out.append("\t".join(line))
            if reading.base is not None:
                continue
            for rank, t in enumerate(reading.translations):
                fields = ["tr", t.stored, "class=%d" % t.category,
                          "key=%d" % translation_key(headword, reading.pos, t.stored),
                          "weight=%d" % (-200 * rank)]
                if t.sem:
                    fields.append("sem=" + t.sem)
                if t.domains:
                    fields.append("domains=" + ",".join(str(d) for d in sorted(t.domains)))
                out.append("\t".join(fields))
    # Prepositions, articles and conjunctions make the grammatical-form list.
    for headword in order:
        if any(r.pos.startswith(("PREP", "ART", "CONJ", "SCONJ")) for r in dictionary.entries[headword]):
            out.append("gramform\t" + headword)
    for kind, value, text in idioms:
        out.append("idiom\t%d\t%d\t%s" % (kind, value, text))
    with open(path, "wb") as f:
        f.write(("\n".join(out) + "\n").encode("cp932"))


MARK_KIND = {".": 0, "?": 1, "!": 2, "-": 3, '"': 4, "'": 5, ")": 6, "]": 7}


def read_idioms(path):
    """Idioms one a line, the mark that does not end a sentence in brackets:
    Yahoo[!] -> (kind 2, offset 5, "Yahoo!")."""
    idioms = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            open_at = line.find("[")
            if open_at < 0 or line[open_at + 2:open_at + 3] != "]" or line[open_at + 1] not in MARK_KIND:
                raise LexiconError("%s:%d" % (path, number), "an idiom marks its punctuation as [.]")
            text = line[:open_at] + line[open_at + 1] + line[open_at + 3:]
            offset = len(line[:open_at].encode("cp932"))
            idioms.append((MARK_KIND[line[open_at + 1]], offset, text))
    return idioms


def report(dictionary):
    sources = collections.Counter(dictionary.headword_source.values())
    readings = collections.Counter()
    translations = collections.Counter()
    inflected = 0
    for entries in dictionary.entries.values():
        for r in entries:
            readings[r.source] += 1
            translations[r.source] += len(r.translations)
            inflected += r.base is not None
    lines = ["system dictionary: %d headwords, %d readings (%d inflected forms linked to their base)"
             % (len(dictionary.entries), sum(readings.values()), inflected)]
    for source in ("core", "freedict", "edict", "compdic", "wordnet"):
        lines.append("  %-9s %7d headwords %8d readings %8d translations"
                     % (source, sources[source], readings[source], translations[source]))
    for why, count in sorted(dictionary.added.items()):
        lines.append("  %7d  %s" % (count, why))
    lines.append("  dropped:")
    for why, count in sorted(dictionary.dropped.items()):
        lines.append("    %7d  %s" % (count, why))
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser()
    for name in ("lexicon", "edict", "compdic", "freedict-index", "freedict-dict", "wordnet", "categories",
                 "idioms", "domains", "domain-words", "output"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--report")
    parser.add_argument("--affix-rules", help="the morphology's affix rules (affix_rules.txt)")
    args = parser.parse_args(argv[1:])
    for name in ("edict", "compdic", "freedict_index", "freedict_dict", "categories", "idioms", "domains", "domain_words"):
        if not os.path.isfile(getattr(args, name)):
            sys.stderr.write("build_system_dictionary: missing input %s\n" % getattr(args, name))
            return 1
    if not os.path.isfile(os.path.join(args.wordnet, "index.noun")):
        sys.stderr.write("build_system_dictionary: no WordNet data in %s\n" % args.wordnet)
        return 1

    categories = Categories(args.categories)
    domain_names = read_domain_names(args.domains)
    edict_lines = list(sysdict_sources.read_edict(args.edict))
    compdic_lines = list(sysdict_sources.read_edict(args.compdic))
    common = {w for line in edict_lines if line.common for w in (line.kanji, line.kana) if w}
    guide = ConjugationGuide()
    for line in edict_lines:
        tags = set().union(*(s[0] for s in line.senses)) if line.senses else set()
        rank = (not line.common, line.number)
        for word in (line.kanji, line.kana):
            if word:
                guide.add(word, tags, rank)
    for line in compdic_lines:
        tags = set().union(*(s[0] for s in line.senses)) if line.senses else set()
        for word in (line.kanji, line.kana):
            if word:
                guide.add(word, tags, (True, len(edict_lines) + line.number))
    wordnet = sysdict_sources.WordNet(args.wordnet)
    dictionary = Dictionary()
    dictionary.common_japanese = common
    try:
        files = sorted(glob.glob(os.path.join(args.lexicon, "*.txt")))
        lexicon = list(read_lexicon(files))
        add_core(dictionary, lexicon, categories, guide, wordnet, domain_names)
        dictionary.irregular_participles = irregular_participles(lexicon)
        dictionary.participle_of = participles_of(lexicon)
        order_core_readings(dictionary, wordnet)
        idioms = read_idioms(args.idioms)
    except LexiconError as error:
        sys.stderr.write("build_system_dictionary: %s\n" % error)
        return 1
    add_freedict(dictionary, sysdict_sources.read_freedict(args.freedict_index, args.freedict_dict),
                 guide, categories, wordnet)
    add_edict(dictionary, edict_candidates(edict_lines, dictionary), guide, categories, wordnet)
    add_glossary(dictionary, edict_candidates(compdic_lines, dictionary, COMPUTERS), guide, categories, wordnet,
                 common, COMPUTERS)
    add_derived_adverbs(dictionary, lexicon, categories)
    add_adverbs_of_source_adjectives(dictionary, categories, wordnet)
    add_wordnet_only(dictionary, wordnet, read_prefix_rules(args.affix_rules))
    try:
        add_domain_words(dictionary, args.domain_words, domain_names)
    except LexiconError as error:
        sys.stderr.write("build_system_dictionary: %s\n" % error)
        return 1
    mark_classifying_adjectives(dictionary, categories)
    add_inflections(dictionary, wordnet)
    write_source(dictionary, idioms, args.output)
    text = report(dictionary)
    print(text)
    if args.report:
        with open(args.report, "w", encoding="utf-8") as f:
            f.write(text + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
