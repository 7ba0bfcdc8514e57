#!/usr/bin/env python3
"""Turns data/token_types.txt into the token-type constants and the
registration tables of the token-type registry.

usage: generate_token_types.py <table> <out header> <out source>
"""
import sys


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) != 5:
                sys.exit(f"{path}:{number}: expected 5 fields, got {len(fields)}")
            ident, constant, name, group, code = fields
            ident = int(ident)
            if not 0 <= ident <= 255:
                sys.exit(f"{path}:{number}: id {ident} is not a type byte")
            if group not in ("base", "standard", "postag", "markup"):
                sys.exit(f"{path}:{number}: unknown group {group}")
            if group == "postag" and code == "-":
                sys.exit(f"{path}:{number}: a part-of-speech tag needs its code")
            rows.append((ident, constant, None if name == "-" else name, group,
                         None if code == "-" else int(code, 16)))
    ids = [r[0] for r in rows]
    if ids != list(range(len(rows))):
        sys.exit(f"{path}: ids must run from 0 without gaps")
    return rows


def write_header(rows, path):
    out = ["// Generated from data/token_types.txt by generate_token_types.py; do not edit.",
           "#pragma once",
           "",
           "#include <cstdint>",
           "",
           "namespace mv::tokentype {",
           ""]
    for ident, constant, _, _, _ in rows:
        out.append(f"inline constexpr std::uint32_t {constant} = {ident};")
    out.append("")
    out.append(f"inline constexpr std::uint32_t LastFixedId = {rows[-1][0]};")
    out.append("")
    out.append("}  // namespace mv::tokentype")
    out.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def write_source(rows, path):
    def entries(group):
        return [(ident, name, code) for ident, _, name, g, code in rows
                if g == group and name is not None]

    out = ["// Generated from data/token_types.txt by generate_token_types.py; do not edit.",
           '#include "engine/pipeline/token_type_table.h"',
           "",
           "namespace mv {",
           ""]
    for group, var in (("base", "kBaseTokenTypes"), ("standard", "kStandardTokenTypes"),
                       ("postag", "kPOSTagTokenTypes")):
        rows_of_group = entries(group)
        out.append(f"const TokenTypeTableEntry {var}[] = {{")
        for ident, name, code in rows_of_group:
            out.append(f'    {{"{name}", {ident}, 0x{code or 0:04X}}},')
        out.append("};")
        out.append(f"const std::size_t {var}Count = {len(rows_of_group)};")
        out.append("")
    codes = {ident: code for ident, _, _, g, code in rows if g == "postag"}
    first, last = min(codes), max(codes)
    out.append(f"const std::uint32_t kFirstPOSTagType = {first};")
    out.append(f"const std::uint32_t kLastPOSTagType = {last};")
    out.append(f"const std::uint16_t kPOSCodesOfTagTypes[] = {{")
    for ident in range(first, last + 1):
        out.append(f"    0x{codes[ident]:04X},  // {ident}")
    out.append("};")
    out.append("")
    out.append("}  // namespace mv")
    out.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    rows = read_table(sys.argv[1])
    write_header(rows, sys.argv[2])
    write_source(rows, sys.argv[3])


if __name__ == "__main__":
    main()
