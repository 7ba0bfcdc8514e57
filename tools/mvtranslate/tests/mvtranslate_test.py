#!/usr/bin/env python3
"""Runs the mvtranslate program as a user does: text in, the engine's text out.

Usage: mvtranslate_test.py PATH/TO/mvtranslate
Every run gets a registry folder of its own.
"""
import base64
import html
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None


def translated(text):
    """What the engine makes of a text given as one argument: the reference
    the stdin cases are held to, so they test reading, not translation."""
    if not text:
        return b"\n"
    result = run((text.decode("utf-8"),))
    assert result.returncode == 0, result.stderr
    return result.stdout


def run(arguments=(), stdin=b""):
    with tempfile.TemporaryDirectory() as registry:
        env = dict(os.environ, MEROVANCE_REGISTRY=registry)
        return subprocess.run([PROGRAM, *arguments], input=stdin, capture_output=True, env=env, timeout=120)


class PlainText(unittest.TestCase):
    def translated_lines(self, text):
        result = run((), text)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode("utf-8").split("\n")

    def test_sentences_come_back_from_arguments_and_standard_input(self):
        cases = [
            ((), b"Hello there. How are you?\n\n", b"Hello there. How are you?"),
            (("Two words.", "Then more."), b"", b"Two words. Then more."),
            ((), b"  Indented line.\r\nSecond line.\n", b"  Indented line.\nSecond line."),
            ((), b"", b""),
        ]
        for arguments, text, expected in cases:
            with self.subTest(arguments=arguments, text=text):
                result = run(arguments, text)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, translated(expected))

    def test_options_are_read_and_mistakes_are_refused(self):
        for arguments, status, stream, expected in [
            (("--help",), 0, "stdout", b"usage: mvtranslate"),
            (("-h",), 0, "stdout", b"usage: mvtranslate"),
            (("--hlep", "Hello."), 2, "stderr", b"unknown option --hlep"),
            (("--user-dictionary",), 2, "stderr", b"a file name must follow --user-dictionary"),
        ]:
            with self.subTest(arguments=arguments):
                result = run(arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(expected, getattr(result, stream))
                if status:
                    self.assertEqual(result.stdout, b"")
        # After --, and as a sentence with blanks, such words are text.
        for arguments in (("--", "--help"), ("--help shows the options.",)):
            with self.subTest(arguments=arguments):
                result = run(arguments)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn(b"usage", result.stdout)

    def test_characters_split_between_reads_stay_whole(self):
        # Two-, three- and four-byte characters across the 64 KiB reads.
        for character in ("\u00e9", "\u65e5", "\U0001F600"):
            with self.subTest(character=character):
                encoded = character.encode("utf-8")
                filler = (b"Some words. " * 5462)[: 65536 - 1]
                text = filler + encoded * 3 + b" end."
                result = run((), text)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, translated(text))

    def test_base64_between_two_sentences_comes_back_whole(self):
        blob = base64.b64encode(random.Random(7).randbytes(300000))
        wrapped = b"\n".join(blob[i:i + 76] for i in range(0, len(blob), 76))
        for name, middle in (("one line", b" " + blob + b" "), ("wrapped", b"\n" + wrapped + b"\n")):
            with self.subTest(name):
                text = b"The first sentence is here." + middle + b"The last sentence is here."
                result = run((), text)
                self.assertEqual(result.returncode, 0, result.stderr)
                # Every line comes back; a blob on one line is no sentence and
                # comes back as it went in.
                self.assertEqual(result.stdout.count(b"\n"), middle.count(b"\n") + 1)
                if name == "one line":
                    self.assertIn(blob, result.stdout)

    def test_a_clause_broken_over_lines_keeps_its_closing_mark(self):
        # The line break inside a clause moves after its Japanese; the mark
        # that closes the clause must not open the next line.
        for text in (b"We use the\nlicense for our software; it applies to any work.\n",
                     b"Keep the files\nin one place; the program\nfinds them there.\n"):
            with self.subTest(text=text):
                lines = self.translated_lines(text)
                self.assertEqual(len(lines), text.count(b"\n") + 1, lines)
                for line in lines:
                    self.assertFalse(line.startswith(("\u3002", "\u3001")), lines)

    def test_list_items_are_sentences_of_their_own_and_options_keep_their_dashes(self):
        result = run((), b"Tools:\n* The cat sleeps on the bed\n  every day\n* The dog runs\n\n--verbose prints more.\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode("utf-8").split("\n")
        self.assertEqual(len(lines), 6, lines)
        self.assertEqual(lines[1], translated(b"* The cat sleeps on the bed every day").decode("utf-8").rstrip("\n"))
        self.assertEqual(lines[2], translated(b"* The dog runs").decode("utf-8").rstrip("\n"))
        # The mark of an item stays in front of the item's Japanese.
        for line in lines[1:3]:
            self.assertRegex(line, r"^\* [^ -~]", line)
        self.assertEqual(lines[4].count("-"), 2, lines[4])

    def test_separator_lines_code_lines_and_list_marks_come_back_as_they_are(self):
        text = (b"Installing the tool\n-----------------\n\n"
                b"Another option is to change your path, like\n\n"
                b"  export PATH=\"/usr/lib/tool:$PATH\"\n\n"
                b"Run these commands:\n\n"
                b"    CC=\"tool gcc\" ./configure\n    make install\n\tgcc -o binary objs/foo.o\n\n"
                b"- Install the package\n- Remove the old files\n\n"
                b"1. Open the file\n2. Close the file\n\n"
                b"Notes\n=====\n\n****\n")
        lines = self.translated_lines(text)
        for kept in ("-----------------", "  export PATH=\"/usr/lib/tool:$PATH\"", "    CC=\"tool gcc\" ./configure",
                     "    make install", "\tgcc -o binary objs/foo.o", "=====", "****"):
            self.assertIn(kept, lines)
        # Each list item is a line of its own behind its mark, in Japanese.
        items = [line for line in lines if line[:2] in ("- ", "1.", "2.")]
        self.assertEqual(len(items), 4, lines)
        for line in items:
            self.assertRegex(line, r"^(- |\d\. )[^ -~]", line)

    def test_fenced_code_blocks_come_back_as_they_are(self):
        text = (b"Build it with:\n\n```sh\nmake\nmake install\nThe dog runs in the park.\n```\n\n"
                b"The dog runs in the park.\n")
        lines = self.translated_lines(text)
        for kept in ("```sh", "make", "make install", "The dog runs in the park.", "```"):
            self.assertIn(kept, lines)
        # The prose after the closing fence is translated again.
        self.assertRegex(lines[-2], r"^[^ -~]+$", lines)

    def test_a_block_indented_after_a_blank_line_comes_back_as_it_is(self):
        text = (b"The program prints this:\n\n    Hello, world.\n    Done in 3 seconds.\n\n"
                b"Build it with\n\n  CC=cc ./configure\n\n"
                b"* An item of a list\n\n    A paragraph of the item goes on here.\n\n"
                b"The dog runs in the park.\n\n    The cat sleeps on the warm floor of the kitchen.\n")
        lines = self.translated_lines(text)
        for kept in ("    Hello, world.", "    Done in 3 seconds.", "  CC=cc ./configure"):
            self.assertIn(kept, lines)
        # A list item's own paragraph, and an indented sentence nothing announced, are prose.
        for prose in ("paragraph of the item", "The cat sleeps"):
            self.assertNotIn(prose, "\n".join(lines))

    def test_headings_are_noun_phrases(self):
        for heading in (b"# Getting started", b"## Getting started", b"Getting started\n===============",
                        b"Previous topic\n--------------", b"# Other resources"):
            with self.subTest(heading=heading):
                out = translated(heading).decode("utf-8")
                first = out.split("\n")[0]
                self.assertRegex(first, r"^(#+ )?[^ -~]+$", out)
                # No invented verb or imperative: no topic particle after a word, no polite ending.
                self.assertNotRegex(first, "[\u3041-\u30ff\u4e00-\u9fff]\u306f", out)
                for wrong in ("\u3057\u307e\u3059", "\u304f\u3060\u3055\u3044", "\u307e\u3059"):
                    self.assertNotIn(wrong, first)

    def test_function_names_letter_labels_and_reference_marks_stay_as_written(self):
        result = run(("When the program calls utime() on host A, the file on host B changes.",))
        self.assertEqual(result.returncode, 0, result.stderr)
        output = result.stdout.decode("utf-8")
        for kept in ("utime()", "A", "B"):
            self.assertIn(kept, output)
        for wrong in ("電話", "優", "（）"):
            self.assertNotIn(wrong, output)
        # Footnote and reference marks keep their own characters.
        output = translated(b"See the manual [1] and the note [a] for details.").decode("utf-8")
        for kept in ("[1]", "[a]"):
            self.assertIn(kept, output)

    def test_a_sentence_opening_with_an_english_name_opens_with_the_name(self):
        # Names kept in Latin letters are set off by blanks inside the Japanese,
        # but a translation never begins with one.
        for english in (b"Linux is fast.", b"GNU tools", b"Debian and Ubuntu are popular."):
            output = translated(english).decode("utf-8")
            self.assertEqual(output, output.lstrip(), english)
            self.assertTrue(output.startswith(english.split()[0].decode()), output)

    def test_nul_is_refused_and_the_text_before_it_is_kept(self):
        result = run((), b"First sentence. Second one.\0after the NUL.")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, translated(b"First sentence. Second one."))
        self.assertIn(b"NUL character at byte 27", result.stderr)


    def test_text_that_is_not_utf8_is_refused_and_the_text_before_it_is_kept(self):
        # (text, offset of the first byte that is not UTF-8)
        cases = [
            (b"I like caf\xe9 au lait.", 10),                            # Latin-1
            (b"Good day. \x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd", 10),  # code page 932
            (b"A stray \x80 byte.", 8),                                  # a lone continuation byte
            (b"Overlong \xc0\xaf slash.", 9),
            (b"A surrogate \xed\xa0\x80 here.", 12),
            (b"Cut at the end \xe6\x97", 15),
        ]
        for text, offset in cases:
            for through in ("standard input", "arguments"):
                with self.subTest(text=text, through=through):
                    result = run((), text) if through == "standard input" else run_with_byte_argument(text)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(b"not UTF-8", result.stderr)
                    self.assertIn(b"byte %d (0x%02X)" % (offset, text[offset]), result.stderr)
                    self.assertEqual(result.stdout, translated(text[:offset].rstrip()))


def run_with_byte_argument(argument):
    """Runs the program with one argument given as raw bytes."""
    with tempfile.TemporaryDirectory() as registry:
        env = dict(os.environ, MEROVANCE_REGISTRY=registry)
        return subprocess.run([PROGRAM.encode(), argument], capture_output=True, env=env, timeout=120)


class Html(unittest.TestCase):
    PAGE = b'<!DOCTYPE html>\n<html><body><p>I have a <b>red</b> book.</p><img alt="A cat" src="c.png"></body></html>'

    def test_tags_stay_and_the_text_between_them_is_translated(self):
        result = run(("--html",), self.PAGE)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout
        for tag in (b"<!DOCTYPE html>", b"<html><body><p>", b"<b>", b"</b>", b"</p>", b'src="c.png">', b"</body></html>"):
            self.assertIn(tag, out)
        self.assertNotIn(b"I have a", out)
        self.assertNotIn(b'alt="A cat"', out)  # the image's text is translated too

    def test_a_page_is_recognised_by_its_start(self):
        html = run(("--html",), self.PAGE).stdout
        for page in (self.PAGE, b"  <HTML>" + self.PAGE.split(b"<html>", 1)[1]):
            with self.subTest(page=page[:12]):
                result = run((), page)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(b"<b>", result.stdout)
        self.assertEqual(run((), self.PAGE).stdout, html)
        # Plain text that merely mentions a tag is no page.
        self.assertNotEqual(run(("--text",), self.PAGE).stdout, html)


    def test_inline_code_stays_in_its_sentence_and_as_written(self):
        page = (b"<html><body><p>Run <code>make install</code> as root to install the files.</p>"
                b"<p>Press <kbd>Ctrl+C</kbd> to stop the program.</p>"
                b"<p>Replace <var>file</var> with the name of your file.</p>"
                b"<p>The <tt>ls</tt> command lists the files.</p></body></html>")
        result = run(("--html",), page)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode("utf-8")
        for kept in ("<code>make install</code>", "<kbd>Ctrl+C</kbd>", "<var>file</var>", "<tt>ls</tt>"):
            self.assertIn(kept, out)
        # One sentence each: the Japanese ends once, after the words on both sides of the code.
        paragraphs = re.findall(r"<p>(.*?)</p>", out)
        self.assertEqual(len(paragraphs), 4, out)
        for paragraph in paragraphs:
            self.assertEqual(paragraph.count("\u3002"), 1, paragraph)
            self.assertTrue(paragraph.endswith("\u3002"), paragraph)
            # Outside the kept elements no English is left.
            prose = re.sub(r"<(code|kbd|var|tt)>.*?</\1>", "", paragraph)
            self.assertNotRegex(prose, r"[A-Za-z]{3,}", paragraph)


def foreign_runs(text):
    """The runs of characters outside ASCII in a text, in order."""
    runs, current = [], ""
    for character in text:
        if ord(character) >= 0x80 and not character.isspace():
            current += character
        elif current:
            runs.append(current)
            current = ""
    return runs + [current] if current else runs


class SentencesAhead(unittest.TestCase):
    """A run parses the sentences it has read ahead on several threads; a
    traced run parses them one at a time. Both must write the same text."""

    PARAGRAPHS = [
        "The kernel loads the module at boot. It mounts the root file system. Then it starts the first process.",
        "My sister reads a book every evening. The book is on the table. She likes the story very much.",
        "- Press the key to continue.\n- The program writes its output to the terminal.",
        "If the file does not exist, the command creates it; otherwise it appends the new lines to it. "
        "The mail server keeps the messages until the client fetches them.",
        "The weather was cold. The children played in the park all afternoon, and their parents watched them "
        "from a bench near the gate while the dogs ran around the old trees and the pond behind the school.",
        "Run make to build the program. Run make install as root. The manual page describes every option.",
    ]

    def both(self, arguments, text):
        ahead = run(arguments, text)
        self.assertEqual(ahead.returncode, 0, ahead.stderr)
        traced = run(("--trace-parse",) + arguments, text)
        self.assertEqual(traced.returncode, 0, traced.stderr)
        return ahead.stdout, traced.stdout

    def test_text_read_ahead_comes_out_as_one_sentence_at_a_time(self):
        text = "\n\n".join(self.PARAGRAPHS * 3).encode("utf-8")
        ahead, traced = self.both((), text)
        self.assertEqual(ahead.decode("utf-8"), traced.decode("utf-8"))

    def test_a_page_read_ahead_comes_out_as_one_sentence_at_a_time(self):
        body = "".join("<h2>Section %d</h2><p>%s</p>" % (i, html.escape(p)) for i, p in enumerate(self.PARAGRAPHS * 2))
        page = ("<html><head><title>A manual</title></head><body>%s</body></html>" % body).encode("utf-8")
        ahead, traced = self.both(("--html",), page)
        self.assertEqual(ahead.decode("utf-8"), traced.decode("utf-8"))


class EveryCharacterSurvives(unittest.TestCase):
    # Each text's characters outside ASCII come back exactly.
    MIXED = [
        "I drank a caf\u00e9 in Z\u00fcrich.",
        "The Stra\u00dfe in Espa\u00f1a is long.",
        "It costs 5 \u20ac and the book is \u00a9 2024.",
        "I saw the\u00a0dog.",
        "I like \U0001F600 very much.",
        "The name \U00020BB7\u91CE is rare.",
        "He said \ud55c\uad6d\uc5b4 and \u0420\u0443\u0441\u0441\u043a\u0438\u0439 to me.",
        "The word \u30c6\u30b9\u30c8 means test.",
        # Marks the engine renames as words: dashes, a minus, a bullet.
        "He said\u2014quietly\u2014that it was fine.",
        "The price is 5 \u20ac \u2014 cheap.",
        "Pages 10\u201320 and the range A \u2013 B.",
        "\u2022 Buy milk.",
    ]
    # Text without English comes back as it went in.
    UNCHANGED = [
        "\u30c6\u30b9\u30c8",
        "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002",
        "\u0420\u0443\u0441\u0441\u043a\u0438\u0439 \u044f\u0437\u044b\u043a.",
        "5 \u20ac",
        "\U0001F600",
    ]

    def check_runs(self, text, out):
        # Translation may reorder the words, never change these.
        for piece in foreign_runs(text):
            self.assertGreaterEqual(out.count(piece), foreign_runs(text).count(piece), "%r lost in %r" % (piece, out))

    def test_characters_outside_ascii_come_back_exactly(self):
        for text in self.MIXED:
            with self.subTest(text=text):
                result = run((text,))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.check_runs(text, result.stdout.decode("utf-8"))

    def test_text_without_english_comes_back_unchanged(self):
        for text in self.UNCHANGED:
            with self.subTest(text=text):
                result = run((), text.encode("utf-8"))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode("utf-8"), text + "\n")

    def test_the_parse_trace_shows_the_characters(self):
        text = "I drank a caf\u00e9 in Z\u00fcrich and \u65e5\u672c."
        result = run(("--trace-parse", text))
        self.assertEqual(result.returncode, 0, result.stderr)
        trace = result.stderr.decode("utf-8")
        for piece in foreign_runs(text):
            # In the parse tree, the generation tree's texts and its entry keys.
            self.assertGreaterEqual(trace.count(piece), 3, "%r in %s" % (piece, trace))

    def test_a_page_keeps_its_characters(self):
        page = "<html><body><p>%s</p><p>%s</p></body></html>" % (self.MIXED[0], self.UNCHANGED[1])
        result = run(("--html",), page.encode("utf-8"))
        self.assertEqual(result.returncode, 0, result.stderr)
        # A page may write a character as its reference: the same character.
        out = html.unescape(result.stdout.decode("utf-8"))
        self.check_runs(page, out)
        self.assertIn("<p>%s</p>" % self.UNCHANGED[1], out)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
