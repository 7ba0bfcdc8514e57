#!/usr/bin/env python3
"""Runs the grammar compiler on small sources: each bad source must fail
naming its file and line; the good one must compile with its rule numbers."""
import os
import subprocess
import sys
import tempfile

compiler, root = sys.argv[1], sys.argv[2]
features = os.path.join(root, "engine", "analysis", "data")
pos = os.path.join(features, "pos_names.txt")
atoms = os.path.join(root, "engine", "dictionary", "data", "semantic_atoms.txt")

BAD = [
    ("rule NP -> NOUNZ\n", 1, "unknown category NOUNZ"),
    ("rule NP -> N\n  d1 XNP1: number=Q\n", 2, "unknown value Q of feature number"),
    ("rule NP -> N\n  d1 XNP1: colour=S\n", 2, "unknown feature colour of XNP1"),
    ("rule NP -> N\n  d1 XVP: agreement=S\n", 2, "category has no XVP segment"),
    ("rule PP -> PREP NP\n  d1 FREE: notaword\n", 2, "unknown free value notaword"),
    ("\n# comment\nrule S -> NP VP\n  sem match d1.N d2.NOSLOT\n", 4, "bad semantic slot d2.NOSLOT"),
    ("category Tail XNP9 - -\n", 1, "unknown segment type XNP9"),
    ("rule NP -> N\n  frobnicate\n", 2, "unknown rule line frobnicate"),
]
GOOD = """category Rest XNP1 - -
rule S -> NP VP
  agree d1.XNP1.number d2.XVP.agreement
  gen NP'(1 Nom) 2
rule NP -> N
  copy 0 <- d1.0
  d1 XNP1: number&S count^M
rule Rest -> CMA NP
"""

failures = 0
with tempfile.TemporaryDirectory() as folder:
    for text, line, message in BAD:
        source = os.path.join(folder, "bad.grammar")
        with open(source, "w") as f:
            f.write(text)
        run = subprocess.run([sys.executable, compiler, "F", source, features, pos, atoms,
                              os.path.join(folder, "out.cpp")], capture_output=True, text=True)
        expected = f"{source}:{line}: {message}"
        if run.returncode == 0 or expected not in run.stderr:
            print(f"FAIL: expected '{expected}', got rc={run.returncode} '{run.stderr.strip()}'")
            failures += 1
    source = os.path.join(folder, "good.grammar")
    with open(source, "w") as f:
        f.write(GOOD)
    listing = os.path.join(folder, "rules.tsv")
    run = subprocess.run([sys.executable, compiler, "F", source, features, pos, atoms,
                          os.path.join(folder, "out.cpp"), listing], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"FAIL: good grammar: {run.stderr}")
        failures += 1
    else:
        rows = [line.split("\t") for line in open(listing) if not line.startswith("#")]
        # Sorted by first daughter: CMA (14), N (22), NP (26).
        numbers = [(r[0], r[3]) for r in rows]
        wanted = [("1", "rule Rest -> CMA NP"), ("2", "rule NP -> N"), ("3", "rule S -> NP VP")]
        if numbers != wanted or rows[2][4].strip() != "gen NP'(1 Nom) 2":
            print(f"FAIL: rule listing {rows}")
            failures += 1
print(f"{len(BAD) + 1 - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
