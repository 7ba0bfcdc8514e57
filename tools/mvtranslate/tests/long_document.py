#!/usr/bin/env python3
"""Streams a long made-up English document through mvtranslate and checks
that it all comes back and that the program's memory stays bounded.

Usage: long_document.py PATH/TO/mvtranslate [--megabytes N] [--limit-mb M] [--fast]

Two runs: 1 MB, then N MB (default 16: more tokens than 24-bit serials can
number at once). Each must exit 0 and give every line of the document back. The long run's peak memory must stay under the limit and within
a fixed margin of the short run's, so that nothing grows with the document.
With --fast every sentence holds a word too long for the analysis, which keeps
a run short enough for every test run.
"""
import argparse
import os
import random
import resource
import subprocess
import sys
import tempfile
import threading
import time

SENTENCES = [
    "The committee met on Monday to review the annual budget.",
    "Mr. Smith said the results were \"better than expected\" this year.",
    "Sales rose 12.5% to $1,250,000 in the third quarter, see fig. 3 for details.",
    "Call (555) 123-4567 or write to info@example.com for a copy.",
    "The report (pages 12-34) covers the U.S. market only!",
    "Did J. R. Miller really say that?",
    "It's the team's best result since '99, isn't it?",
    "Visit http://www.example.com/docs/index.html, then read the 2nd chapter.",
    "At 5 p.m. GMT the well-known speaker began; the hall was full.",
    "I live in the U.S. The weather is nice.",
    "We walked home slowly because the rain had stopped.",
    "She asked whether the train would leave on time.",
]


# Words of sentences the analysis turns down at once: each holds a word longer
# than any the engine translates, so it passes untranslated, a long document
# runs fast and still goes through every stage, with the tokens stages make
# and drop on the way.
WORDS = ("the", "team's", "10km", "run", "isn't", "over,", "and", "J.", "Smith's", "12.5%", "of", "it", "ran")
OVERLONG = "x" * 81


def long_sentence(rng):
    words = [rng.choice(WORDS) for _ in range(130)]
    words.insert(rng.randrange(len(words)), OVERLONG)
    return " ".join(words) + "."


def document(megabytes, seed=1, fast=False):
    """Yields the document in pieces; it ends with a full stop."""
    rng = random.Random(seed)
    target = megabytes * 1024 * 1024
    produced = 0
    while produced < target:
        parts = []
        for _ in range(2000):
            sentence = long_sentence(rng) if fast else rng.choice(SENTENCES)
            gap = rng.choice((" ", " ", " ", "\n", "\n\n"))
            parts.append(sentence + gap)
        piece = "".join(parts).encode("utf-8")
        produced += len(piece)
        yield piece
    yield b"The end."


def run(program, megabytes, fast):
    with tempfile.TemporaryDirectory() as registry:
        env = dict(os.environ, MEROVANCE_REGISTRY=registry)
        child = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=env)
        sent_lines = [0]

        def feed():
            for piece in document(megabytes, fast=fast):
                sent_lines[0] += piece.count(b"\n")
                child.stdin.write(piece)
            child.stdin.close()

        errors = []
        reader = threading.Thread(target=lambda: errors.append(child.stderr.read()))
        reader.start()
        writer = threading.Thread(target=feed)
        writer.start()
        received_lines = 0
        while True:
            chunk = child.stdout.read(1 << 16)
            if not chunk:
                break
            received_lines += chunk.count(b"\n")
        writer.join()
        status = child.wait()
        reader.join()
        # Every line comes back (the program ends its output with a line break).
        return status, received_lines == sent_lines[0] + 1, errors[0].decode("utf-8", "replace")


def peak_kilobytes_of(program, megabytes, fast):
    # The children's peak only ever grows, so each size runs in its own process.
    script = os.path.abspath(__file__)
    result = subprocess.run([sys.executable, script, program, "--one", str(megabytes)] + (["--fast"] if fast else []),
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(result.stdout + result.stderr)
    return int(result.stdout.split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--megabytes", type=int, default=16)
    parser.add_argument("--limit-mb", type=int, default=300)
    parser.add_argument("--margin-mb", type=int, default=32)
    parser.add_argument("--fast", action="store_true", help="sentences the analysis turns down")
    parser.add_argument("--one", type=int, help=argparse.SUPPRESS)
    arguments = parser.parse_args()

    if arguments.one is not None:
        started = time.monotonic()
        status, every_line, errors = run(arguments.program, arguments.one, arguments.fast)
        elapsed = time.monotonic() - started
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        if status != 0 or not every_line:
            print(f"{arguments.one} MB: exit {status}, every line back: {every_line}\n{errors}")
            return 1
        print(f"{arguments.one} MB in {elapsed:.1f} s, peak {peak // 1024} MB: {peak}")
        return 0

    small = peak_kilobytes_of(arguments.program, 1, arguments.fast)
    large = peak_kilobytes_of(arguments.program, arguments.megabytes, arguments.fast)
    print(f"peak memory: 1 MB document {small // 1024} MB, {arguments.megabytes} MB document {large // 1024} MB")
    if large > arguments.limit_mb * 1024:
        print(f"FAILED: more than {arguments.limit_mb} MB")
        return 1
    if large - small > arguments.margin_mb * 1024:
        print(f"FAILED: memory grew with the document by more than {arguments.margin_mb} MB")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
