#!/usr/bin/env python3
"""The merge script on small sources of its own: precedence of the sources,
stored forms, inflected forms with their links, dropped entries, failures.

    build_script_test.py <data/sysdict folder>
"""

import gzip
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT_DIR = None

LEXICON = """\
go | v:i | 行く | past=went pp=gone
learn | v:t | 覚える:v1 | past=learned,learnt pp=learned,learnt
work | v:i | 働く:v5k
book | n | 本
book | v:t | 予約する
quickly | adv | 速く | kind=M
even | adv | さえ | kind=D
here | adv | ここに | kind=P
the | art | その:det | art=D,C cannotEnd
and | conj | と
as | prep | として
sew | v:t | 縫い付ける:v1 | pp=sewn
in | prep | で
come back | v:ipart | 戻る:v5r
check in | v:ipart | 泊まる:v5r
ready | adj | 準備ができた:no | pred prep=for
beautiful | adj | 美しい
happy | adj | 幸せな:na
quick | adj | 速い
simple | adj | 簡単な:na
tree | n | 木
sheep | n | 羊 | pl=sheep
number | n | 数
use | v:t | 用いる:v1
tire | v:t | 疲れさせる:v1
parcel | n | 小包 / パーセル[computers]
Snake | pn | =
travel | v:i | 旅行する
"""

# A glossary of the computing field, in EDICT's layout.
COMPDIC = """\
パーセル /(n) parcel/
ツリー /(n) tree/
ブート /(n) boot/
オクテット /(n) octet/
"""

DOMAINS = "# number: name\n1: technical\n20: computers\n78: email\n"
DOMAIN_WORDS = "# words\ncomputers:3 | octet, Snake\ncomputers:1 | parcel, nowhere\n"

EDICT = """\
\u3000\uff1f\uff1f\uff1f /sample/
本 [ほん] /(n) book/volume/(P)/
冊子 [さっし] /(n) book/
犬 [いぬ] /(n) dog/(P)/
行く [いく] /(v5k-s,vi) to go/(P)/
狗 [いぬ] /(n) (arch) dog/
走る [はしる] /(v5r,vi) to run/(P)/
走行 [そうこう] /(n,vs) traveling/running/(P)/
静か [しずか] /(adj-na) quiet/(P)/
家庭的 [かていてき] /(adj-na) home/
不可 [ふか] /(n) not allowed/
食べる [たべる] /(v1,vt) to eat/(P)/
予約 [よやく] /(n,vs) reservation/(P)/
ブーツ /(n) boot/(P)/
グヌー /(n) (comp) Gnux (computer OS)/
エックスワイゼット /(n) XYZ/
"""

FREEDICT_ENTRIES = [
    ("cat", "cat //kæt// <n>\n猫, ネコ\nsmall animal\n"),
    ("dog", "dog //dɒɡ// <n>\n1. 犬\nanimal\n"),
    ("eat", "eat //iːt// <v>\n1. 食べる, 食う\nto consume\n"),
    ("book", "book //bʊk// <n>\n1. ブック\nbound pages\n"),
    ("café", "café //kæˈfeɪ// <n>\nカフェ\nplace\n"),
    ("in", "in //ɪn// <n>\nイン\ninning\n"),
    ("sewn", "sewn //səʊn// <adj>\n縫製の\nstitched\n"),
    ("numb", "numb //nʌm// <adj>\n無感覚な\nwithout feeling\n"),
    ("used", "used //juːzd// <adj>\n中古の\nsecond-hand\n"),
    ("tired", "tired //taɪəd// <adj>\n疲れた\nweary\n"),
    ("homely", "homely //ˈhəʊmli// <adj>\n素朴な\nplain\n"),
    ("and", "and //ænd// <n>\nアンド\nthe word and\n"),
    ("a", "a //eɪ// <n>\nエー\nthe letter a\n"),
    ("even", "even //ˈiːvən// <n>\nエヴェン\nevening\n"),
    ("here", "here //hɪə// <n>\nここ\nthis place\n"),
    ("to go", "to go //tə ɡəʊ// <adj>\n持ち帰り\ntake-away\n"),
    ("to cat", "to cat //tə kæt// <adv>\n猫のように\nlike a cat\n"),
    ("about to", "about to //əˈbaʊt tə// <n>\nところ\nabout to happen\n"),
]

WORDNET = {
    "index.noun": "  1 licence\nantidog n 1 0 1 0 02121621  \ncat n 1 0 1 0 02121620  \ndog n 1 0 1 0 02084071  \n"
                  "book n 1 0 1 0 02870092  \nzebu n 1 0 1 0 02870093  \n",
    "index.verb": "eat v 1 0 1 0 01168468  \nrun v 1 0 1 0 01926311  \nswim v 1 0 1 0 01960911  \n",
    "index.adj": "quiet a 1 0 1 0 00000001  \n",
    "index.adv": "quickly r 1 0 1 0 00000002  \n",
    "noun.exc": "", "verb.exc": "ate eat\neaten eat\nsewn sew\nswam swim\nswum swim\ntravelled travel\ntravelling travel\nwrought work\n", "adj.exc": "", "adv.exc": "",
    "cntlist.rev": "dog%1:05:00:: 1 40\nuse%2:34:01:: 1 600\nused%3:00:00:: 1 6\n"
                   "tire%2:29:00:: 1 6\ntired%3:00:00:: 1 9\neven%4:02:00:: 1 80\nhere%4:02:00:: 1 90\n",
    "data.verb": "01168468 34 v 01 eat 0 000 01 + 08 00 | take in food\n",
}

CATEGORIES = "0: <<BAD>>\n2: ADJ\n49: ADV\n73: CONJ\n77: DET\n97: INTERJ\n134: N\n136: NAna\n138: NAno\n" \
             "151: PostP\n183: VCk\n182: VCik\n186: VCr\n192: VV\n194: Vsu\n"


def b64(number):
    digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    text = ""
    while True:
        text = digits[number % 64] + text
        number //= 64
        if number == 0:
            return text


class BuildScript(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        os.mkdir(os.path.join(root, "lexicon"))
        os.mkdir(os.path.join(root, "wordnet"))
        self.write("lexicon/core.txt", LEXICON)
        with open(os.path.join(root, "edict"), "wb") as f:
            f.write(EDICT.encode("euc_jp"))
        data, index = b"", ""
        for word, text in FREEDICT_ENTRIES:
            raw = text.encode("utf-8")
            index += "%s\t%s\t%s\n" % (word, b64(len(data)), b64(len(raw)))
            data += raw
        with gzip.open(os.path.join(root, "fd.dict.dz"), "wb") as f:
            f.write(data)
        self.write("fd.index", index)
        for name, text in WORDNET.items():
            self.write("wordnet/" + name, text)
        with open(os.path.join(root, "compdic"), "wb") as f:
            f.write(COMPDIC.encode("euc_jp"))
        self.write("domains.txt", DOMAINS)
        self.write("domain_words.txt", DOMAIN_WORDS)
        self.write("categories.txt", CATEGORIES)
        self.write("idioms.txt", "Yahoo[!]\n")
        self.write("affix_rules.txt", "prefix 1 noun_affix N N anti - +反\nprefix 1 verb_prefix V13 = re - +再び\n")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.dir.name, name), "w", encoding="utf-8") as f:
            f.write(text)

    def run_script(self, **changes):
        root = self.dir.name
        args = {"lexicon": "lexicon", "edict": "edict", "compdic": "compdic", "domains": "domains.txt",
                "domain-words": "domain_words.txt", "freedict-index": "fd.index", "freedict-dict": "fd.dict.dz",
                "wordnet": "wordnet", "categories": "categories.txt", "idioms": "idioms.txt", "output": "out.txt",
                "affix-rules": "affix_rules.txt"}
        args.update(changes)
        command = [sys.executable, os.path.join(SCRIPT_DIR, "build_system_dictionary.py")]
        for name, value in args.items():
            command += ["--" + name, os.path.join(root, value)]
        result = subprocess.run(command, capture_output=True, text=True)
        output = None
        if result.returncode == 0:
            with open(os.path.join(root, "out.txt"), "rb") as f:
                output = f.read().decode("cp932")
        return result, output

    def entry(self, output, headword):
        lines = output.split("\n")
        start = lines.index("entry\t" + headword)
        block = []
        for line in lines[start + 1:]:
            if line.startswith("entry\t") or line.startswith(("gramform", "idiom")):
                break
            block.append(line.split("\t"))
        return block

    def test_sources_in_order_of_precedence(self):
        result, output = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        book = self.entry(output, "book")
        # The core lexicon's noun and verb; FreeDict's and EDICT's book are not used.
        self.assertEqual([f[1] for f in book if f[0] == "pos"], ["N", "VT01"])
        self.assertEqual([f[1] for f in book if f[0] == "tr"], ["{本}", "{予約}su-"])
        # FreeDict before EDICT for a word the core lexicon lacks.
        dog = self.entry(output, "dog")
        self.assertEqual([f[1] for f in dog if f[0] == "tr"], ["{犬}"])
        cat = self.entry(output, "cat")
        self.assertEqual([f[1] for f in cat if f[0] == "tr"], ["{猫}", "{ネコ}"])
        # EDICT fills what neither has, in the stored form of its class.
        self.assertIn(["tr", "{静か}", "class=136"], [f[:3] for f in self.entry(output, "quiet")])
        self.assertIn(["tr", "{走}r-", "class=186"], [f[:3] for f in self.entry(output, "run")])
        self.assertIn(["tr", "{食べ}-", "class=192"], [f[:3] for f in self.entry(output, "eat")])
        # WordNet gives a reading to a word nobody translates.
        self.assertTrue(any(f[0] == "pos" and f[1] == "VI01" for f in self.entry(output, "swim")))

    def test_subject_domains_of_translations_and_readings(self):
        result, output = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)

        def translations(headword):
            return [(f[1], next((x for x in f if x.startswith("domains=")), "")) for f in self.entry(output, headword)
                    if f[0] == "tr"]

        def tags(headword):
            return [next((x for x in f if x.startswith("tags=")), "") for f in self.entry(output, headword)
                    if f[0] == "pos"]
        # The lexicon marks a sense; the word is weak evidence of its domain.
        self.assertEqual(translations("parcel"), [("{小包}", ""), ("{パーセル}", "domains=20")])
        self.assertEqual(tags("parcel"), ["tags=20:1"])
        # A glossary loanword joins another source's reading as its computing
        # sense, after the everyday ones; a word the glossary alone gives points to the domain.
        self.assertEqual(translations("boot"), [("{ブーツ}", ""), ("{ブート}", "domains=20")])
        self.assertEqual(translations("tree"), [("{木}", "")])  # the core lexicon's words keep theirs
        self.assertEqual(translations("octet"), [("{オクテット}", "domains=20")])
        self.assertEqual(tags("octet"), ["tags=20:3"])
        # Names the field writes in Latin letters keep the English word: a
        # capitalised name of the computing field, an acronym, the lexicon's "=".
        self.assertEqual(translations("Gnux"), [("zxqUSE_SURFACE_FORM", "domains=20")])
        self.assertEqual(translations("XYZ"), [("zxqUSE_SURFACE_FORM", "domains=20")])
        self.assertEqual(translations("Snake"), [("zxqUSE_SURFACE_FORM", "")])
        self.assertEqual(tags("Snake"), ["tags=20:3"])
        self.assertIn("domain words: not in the dictionary", result.stdout)

    def test_unknown_subject_domain_fails(self):
        self.write("lexicon/more.txt", "crate | n | 木箱[nosuchdomain]\n")
        result, _ = self.run_script()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("unknown subject domain nosuchdomain", result.stderr)

    def test_untranslated_words_a_prefix_rule_derives_are_left_out(self):
        # "antidog" would hide the reading the prefix rule derives from the
        # translated "dog"; "zebu" has no such base and keeps its reading.
        result, output = self.run_script()
        self.assertNotIn("entry\tantidog\n", output)
        self.assertIn("wordnet: a prefix rule derives it from a translated word", result.stdout)
        self.assertTrue(any(f[0] == "pos" and f[1] == "N" for f in self.entry(output, "zebu")))

    def test_inflected_forms_link_to_their_base(self):
        _, output = self.run_script()
        went = self.entry(output, "went")
        self.assertEqual(len(went), 1)
        self.assertTrue(went[0][3].startswith("codes=C2____"))
        self.assertTrue(any(f.startswith("base=") for f in went[0]))
        ate = self.entry(output, "ate")  # from WordNet's exception list
        self.assertTrue(any(f.startswith("base=") for f in ate[0]))
        self.assertTrue(any(f[0] == "pos" for f in self.entry(output, "goes")))
        self.assertTrue(any(f[0] == "pos" for f in self.entry(output, "booked")))

    def test_every_past_form_of_a_verb_is_a_word(self):
        _, output = self.run_script()
        # two forms given for past and participle are two words, never one with a comma
        for form in ("learned", "learnt"):
            self.assertTrue(any(f.startswith("base=") for f in self.entry(output, form)[0]), form)
        self.assertNotIn("entry\tlearned,learnt\n", output)
        # an old form in the exception list leaves the regular past in place
        for form in ("wrought", "worked"):
            self.assertTrue(any(f.startswith("base=") for f in self.entry(output, form)[0]), form)
        # only an irregular participle given: the regular past is a word too (sewed, sewn)
        for form in ("sewed", "sewn"):
            self.assertTrue(any(f.startswith("base=") for f in self.entry(output, form)[0]), form)

    def test_a_phrase_verb_inflects_its_first_word_and_keeps_the_rest(self):
        # keep (you/us) posted: one entry per inner object, each inflected before it
        self.write("lexicon/core.txt", LEXICON + "keep (you/us) posted | v:i | 随時知らせる:v1 | past=kept pp=kept\n"
                   "let us know | v:t | 知らせる:v1 | past=let pp=let ing=letting\n")
        result, output = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        for form in ("keep you posted", "kept you posted", "kept us posted", "keeping us posted",
                     "keeps us posted", "let us know", "letting us know", "lets us know"):
            self.assertTrue(any(f[0] == "pos" for f in self.entry(output, form)), form)
        for wrong in ("keep (you", "kept us posted us posted", "let us know us know", "letting us know us know"):
            self.assertNotIn("entry\t%s\n" % wrong, output)

    def test_a_phrase_verb_form_that_repeats_the_phrase_fails(self):
        self.write("lexicon/core.txt", LEXICON + "let us know | v:t | 知らせる:v1 | past=let us know pp=let us know\n")
        result, _ = self.run_script()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("core.txt:%d" % (LEXICON.count("\n") + 1), result.stderr)
        self.assertIn("first word only", result.stderr)

    def test_a_doubled_l_form_is_also_a_word_with_one_l(self):
        # travelling in the exception list: traveling is the same form of travel, and another
        # source's noun for it (走行) does not stand in for the verb
        result, output = self.run_script()
        for form in ("travelling", "traveling", "travelled", "traveled"):
            self.assertTrue(any(f.startswith("base=") for f in self.entry(output, form)[0]), form)
        self.assertNotIn(["tr", "{走行}"], [f[:2] for f in self.entry(output, "traveling")])
        self.assertIn("a noun namesake of a verb form spelt with one l", result.stdout)

    def test_a_particle_verb_names_its_particle_only_when_a_preposition_does(self):
        # the look-up drops a reading whose particle code nothing else in the sentence names
        _, output = self.run_script()
        codes = {e: [f for f in self.entry(output, e)[0] if f.startswith("codes=")][0] for e in ("come back", "check in")}
        self.assertTrue(codes["come back"].split("|")[1] == "", codes)
        self.assertEqual(codes["check in"].split("|")[1], "in")

    def test_an_adjective_with_a_preposition_also_stands_alone(self):
        # ready for ... names "for"; are you ready? needs a reading that names nothing
        _, output = self.run_script()
        codes = [f for reading in self.entry(output, "ready") for f in reading if f.startswith("codes=")]
        seconds = sorted(c.split("|")[1] for c in codes)
        self.assertEqual(seconds, ["", "for"])

    def test_a_preposition_gets_no_noun_namesake(self):
        result, output = self.run_script()
        self.assertEqual([f[1] for f in self.entry(output, "in") if f[0] == "pos"], ["PREP"])
        self.assertIn("freedict: a namesake of a preposition", result.stdout)

    def test_an_infinitive_gets_no_adjective_namesake(self):
        # want to go fishing: the infinitive of go, not another source's adjective 持ち帰り;
        # to followed by a word no source knows as a verb keeps its entry
        result, output = self.run_script()
        self.assertNotIn("entry\tto go", output.split("\n"))
        self.assertEqual([f[1] for f in self.entry(output, "to cat") if f[0] == "pos"], ["ADV"])
        self.assertIn("freedict: an infinitive's namesake", result.stdout)

    def test_no_noun_ends_in_to_or_than(self):
        # is about to leave: about and the infinitive, not another source's noun ところ
        result, output = self.run_script()
        self.assertNotIn("entry\tabout to", output.split("\n"))
        self.assertIn("freedict: a noun ending in to or than", result.stdout)

    def test_the_lexicons_nouns_store_their_plurals(self):
        # a capitalised first word is looked up only as stored: Trees grow.
        _, output = self.run_script()
        self.assertEqual([f[1] for f in self.entry(output, "trees") if f[0] == "pos"], ["N"])

    def test_a_noun_with_one_form_for_both_numbers_is_of_either(self):
        # these sheep, this sheep: the determiner agrees with either number; tree stays singular
        _, output = self.run_script()
        codes = {w: [f[3] for f in self.entry(output, w) if f[:2] == ["pos", "N"]] for w in ("sheep", "tree")}
        self.assertTrue(codes["sheep"][0].startswith("codes=CCCC"), codes["sheep"])
        self.assertTrue(codes["tree"][0].startswith("codes=SSSC"), codes["tree"])

    def test_an_untranslated_ly_adverb_says_its_adjective(self):
        # beautifully, happily: the adjective's adverbial form; quickly keeps the lexicon's own
        _, output = self.run_script()
        translations = {w: [f[1] for f in self.entry(output, w) if f[0] == "tr"] for w in ("beautifully", "happily", "quickly")}
        self.assertEqual(translations["beautifully"], ["{美しく}"])
        self.assertEqual(translations["happily"], ["{幸せに}"])
        self.assertEqual(translations["quickly"], ["{速く}"])

    def test_an_adjective_only_the_sources_translate_lends_its_adverb(self):
        # quietly: 静かに from the source's adjective; homely is an adjective of its own, never home's adverb
        _, output = self.run_script()
        self.assertEqual([f[1] for f in self.entry(output, "quietly") if f[0] == "tr"], ["{静かに}"])
        self.assertEqual([f[1] for f in self.entry(output, "homely") if f[0] == "pos"], ["ADJ"])

    def test_a_negated_phrase_is_no_noun(self):
        # are not allowed to: the grammar's not, never the noun 不可
        result, output = self.run_script()
        self.assertNotIn("entry\tnot allowed", output.split("\n"))
        self.assertIn("edict: a negated phrase as one word", result.stdout)

    def test_an_adverb_gets_no_rare_noun_namesake(self):
        # even after: never a noun エヴェン; here, a word of place, keeps its noun (from here)
        result, output = self.run_script()
        self.assertEqual([f[1] for f in self.entry(output, "even") if f[0] == "pos"], ["ADV"])
        self.assertIn("N", [f[1] for f in self.entry(output, "here") if f[0] == "pos"])
        self.assertIn("freedict: a rare noun namesake of an adverb", result.stdout)

    def test_an_irregular_participle_gets_no_adjective_namesake(self):
        # it was sewn by hand: the passive of sew, not another source's adjective
        result, output = self.run_script()
        self.assertNotIn("ADJ", [f[1] for f in self.entry(output, "sewn") if f[0] == "pos"])
        self.assertIn("freedict: an adjective namesake of a participle", result.stdout)

    def test_a_frequent_verbs_participle_gets_no_adjective_namesake(self):
        # it is used: the passive of use, never the adjective 中古の; tired, a participle used
        # as an adjective about as often as its verb, keeps the adjective
        result, output = self.run_script()
        self.assertNotIn("ADJ", [f[1] for f in self.entry(output, "used") if f[0] == "pos"])
        self.assertIn("ADJ", [f[1] for f in self.entry(output, "tired") if f[0] == "pos"])
        self.assertIn("freedict: a namesake of a frequent verb's participle", result.stdout)

    def test_a_glossary_loanword_gets_no_noun_namesake_of_a_verb(self):
        # use the file: the verb, never a noun ユーズ that the glossary alone gives; a word
        # no source knows as a verb still gets the glossary's noun
        with open(os.path.join(self.dir.name, "compdic"), "ab") as f:
            f.write("ユーズ /(n) use/\n".encode("euc_jp"))
        result, output = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("N", [f[1] for f in self.entry(output, "use") if f[0] == "pos"])
        self.assertIn("N", [f[1] for f in self.entry(output, "octet") if f[0] == "pos"])
        self.assertIn("compdic: a loanword noun namesake of a verb", result.stdout)

    def test_a_conjunction_or_preposition_gets_no_noun_namesake_nor_plural(self):
        # precious and: never アンド; as: never the plural of the letter a (エー)
        result, output = self.run_script()
        self.assertEqual([f[1] for f in self.entry(output, "and") if f[0] == "pos"], ["CONJ"])
        self.assertEqual([f[1] for f in self.entry(output, "as") if f[0] == "pos"], ["PREP"])
        self.assertIn("N", [f[1] for f in self.entry(output, "a") if f[0] == "pos"])

    def test_a_word_of_the_lexicon_stands_before_a_compared_form(self):
        # the number: the lexicon's noun, not numb + er
        result, output = self.run_script()
        self.assertEqual([f[1] for f in self.entry(output, "number") if f[0] == "pos"], ["N"])
        self.assertIn("freedict: a compared form spelt like a word of the lexicon", result.stdout)
        self.assertTrue(self.entry(output, "numbest"))

    def test_two_syllables_in_consonant_and_le_compare_with_er(self):
        # simpler, simplest; never "simpleer"
        _, output = self.run_script()
        self.assertTrue(self.entry(output, "simpler"))
        self.assertTrue(self.entry(output, "simplest"))

    def test_lists_idioms_and_grammatical_forms(self):
        _, output = self.run_script()
        self.assertIn("idiom\t2\t5\tYahoo!", output)
        self.assertIn("gramform\tthe", output)
        self.assertIn("cannotEnd", self.entry(output, "the")[0])

    def test_report_counts_sources_and_drops(self):
        result, _ = self.run_script()
        self.assertIn("core", result.stdout)
        self.assertIn("freedict: headword outside code page 932", result.stdout)
        self.assertIn("edict: archaic, rare or vulgar sense", result.stdout)

    def test_missing_source_fails_with_a_message(self):
        result, _ = self.run_script(edict="no-such-file")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("missing", result.stderr)

    def test_bad_lexicon_line_names_its_place(self):
        self.write("lexicon/core.txt", LEXICON + "walk | v:sideways | 歩く\n")
        result, _ = self.run_script()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("core.txt:%d" % (LEXICON.count("\n") + 1), result.stderr)


if __name__ == "__main__":
    SCRIPT_DIR = sys.argv.pop(1)
    unittest.main()
