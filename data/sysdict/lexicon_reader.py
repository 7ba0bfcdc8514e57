"""Reader of the core lexicon: one entry a line, four fields separated by "|":

    headword | class | translations | options

headword     a word or phrase; (a/b/c) in it makes one line per word (keep (me/us) posted).
class        n, pn (proper noun), adj, adv, v:FRAMES, prep, prep.adj, conj, pron,
             art, det, num, interj, or a part-of-speech name; NAME<base makes the
             line an inflected form of the first reading of base with that name.
FRAMES       comma-separated: i t dt that inf oinf ger obare opred wh link prep
             tprep tpart ipart (see README.md).
translations Japanese words in dictionary form, the usual one first, separated
             by "/"; word:TAG forces the conjugation (v1, v5k, vs, i, na, n, ...)
             and word:@Name stores the word with the Japanese category Name;
             word[computers,email] marks a translation used in those subject
             domains (the names of engine/generation/data/subject_domains.txt).
options      blank-separated key=value pairs or flags (see README.md).
"""

import re

FRAMES = {"i", "t", "dt", "that", "inf", "oinf", "ger", "obare", "opred", "wh", "link", "prep",
          "tprep", "tpart", "ipart"}
SHORT_CLASSES = {"prep": ("PREP", "prep"), "conj": ("CONJ", "conj"), "pron": ("PRN", "pron"),
                 "art": ("ART", "art"), "det": ("DET", "det"), "num": ("NUMBER", "num"),
                 "interj": ("INTERJ", "interj")}


class LexiconError(Exception):
    def __init__(self, where, what):
        super().__init__("%s: %s" % (where, what))
        self.where = where


class LexiconItem:
    __slots__ = ("headword", "klass", "pos", "frames", "base", "translations", "domains", "options", "where")


def parse_line(line, where):
    fields = [f.strip() for f in line.split("|")]
    if len(fields) < 3 or len(fields) > 4:
        raise LexiconError(where, "expected: headword | class | translations | options")
    item = LexiconItem()
    item.where = where
    item.headword = fields[0]
    if not item.headword:
        raise LexiconError(where, "empty headword")
    item.base = None
    item.pos = None
    item.frames = []
    klass = fields[1]
    options = {}
    for token in (fields[3].split() if len(fields) == 4 else []):
        key, _, value = token.partition("=")
        options[key] = value.replace(",", " ") if key in ("sem", "subj", "obj") else value
    if klass.startswith("v:"):
        stray = [t for t in (fields[3].split() if len(fields) == 4 else [])
                 if "=" not in t and t in item.headword.split()[1:]]
        if stray:
            # past=let us know reads as past=let and the flags us, know
            raise LexiconError(where, "a phrase's verb forms name its first word only (past=kept), not "
                               + " ".join(stray))
        item.klass = "v"
        item.frames = klass[2:].split(",")
        for frame in item.frames:
            if frame not in FRAMES:
                raise LexiconError(where, "unknown verb frame " + frame)
    elif klass in ("n", "pn", "adj", "adv"):
        item.klass = klass
    elif klass in ("prep", "prep.adj"):
        item.klass, item.pos = "prep", "PREP"
        if klass == "prep.adj":
            options["adj"] = ""
    elif klass in SHORT_CLASSES:
        item.pos, item.klass = SHORT_CLASSES[klass]
    elif klass[:1].isupper() or klass[:1].isdigit():
        item.pos, _, base = klass.partition("<")
        item.base = base or None
        item.klass = "adv" if item.pos.startswith("ADV") else None
    else:
        raise LexiconError(where, "unknown class " + klass)
    item.translations = []
    item.domains = []  # per translation: the names of its subject domains
    for text in fields[2].split("/"):
        text = text.strip()
        if not text:
            continue
        names = []
        if text.endswith("]"):
            open_at = text.find("[")
            if open_at < 0:
                raise LexiconError(where, "a translation's domains are written word[name,name]")
            names = [n.strip() for n in text[open_at + 1:-1].split(",") if n.strip()]
            text = text[:open_at].strip()
        word, _, tag = text.partition(":")
        item.translations.append((word.strip(), tag.strip() or None))
        item.domains.append(names)
    item.options = options
    return item


def read_lexicon(paths):
    items = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if not line.strip() or line.lstrip().startswith("#"):
                    continue
                for expanded in expand_alternatives(line):
                    items.append(parse_line(expanded, "%s:%d" % (path, number)))
    return items


def expand_alternatives(line):
    """keep (me/us/you) posted: one line per word in the brackets of the headword,
    for a phrase whose inner object or possessive varies."""
    headword, bar, rest = line.partition("|")
    match = re.search(r"\(([^)]*)\)", headword)
    if not match:
        return [line]
    return [line for word in match.group(1).split("/")
            for line in expand_alternatives(headword[:match.start()] + word.strip() + headword[match.end():] + bar + rest)]
