#!/usr/bin/env python3
"""Writes a UTF-8 text file as Shift_JIS (code page 932) with a NUL at its end.

usage: to_shift_jis.py <input> <output>
"""
import sys

with open(sys.argv[1], encoding="utf-8") as source:
    text = source.read()
with open(sys.argv[2], "wb") as target:
    target.write(text.encode("cp932") + b"\0")
