"""Regular English inflection, for the forms the dictionary stores linked to
their base form. Irregular forms come from the core lexicon and WordNet's
exception lists and always win over these rules."""

VOWELS = set("aeiou")


def _consonant_y(word):
    return len(word) >= 2 and word.endswith("y") and word[-2] not in VOWELS


def third_singular(word):
    if word.endswith(("s", "x", "z", "ch", "sh")):
        return word + "es"
    if _consonant_y(word):
        return word[:-1] + "ies"
    if word.endswith("o") and len(word) >= 2 and word[-2] not in VOWELS:
        return word + "es"
    return word + "s"


def past(word):
    if word.endswith("e"):
        return word + "d"
    if _consonant_y(word):
        return word[:-1] + "ied"
    return word + "ed"


def present_participle(word):
    if word.endswith("ie"):
        return word[:-2] + "ying"
    if word.endswith("e") and not word.endswith(("ee", "ye", "oe")) and len(word) > 2:
        return word[:-1] + "ing"
    return word + "ing"


def plural_class(word):
    """The plural class of a noun that takes a regular plural: 6 when its
    plural turns y into ies, 1 otherwise."""
    return "6" if _consonant_y(word) else "1"


def comparative(word):
    if word.endswith("e"):
        return word + "r", word + "st"
    if _consonant_y(word):
        return word[:-1] + "ier", word[:-1] + "iest"
    if (len(word) >= 3 and word[-1] not in VOWELS and word[-1] not in "wxy"
            and word[-2] in VOWELS and word[-3] not in VOWELS):
        return word + word[-1] + "er", word + word[-1] + "est"
    return word + "er", word + "est"


def takes_er(word):
    """Whether a plain adjective compares with -er/-est (one syllable, or two
    ending in y or in a consonant and le: simpler, gentler)."""
    groups = 0
    previous = False
    for c in word:
        vowel = c in VOWELS or c == "y"
        if vowel and not previous:
            groups += 1
        previous = vowel
    if word.endswith("e") and groups > 1 and not word.endswith(("le", "ee")):
        groups -= 1
    return groups <= 1 or (groups == 2 and (word.endswith("y") or
                                            (word.endswith("le") and len(word) > 3 and word[-3] not in VOWELS)))


def split_verb(headword):
    """(verb, rest) of a verb headword: phrasal verbs inflect their first word."""
    if " " in headword:
        verb, rest = headword.split(" ", 1)
        return verb, " " + rest
    return headword, ""
