#!/usr/bin/env python3
"""Writes the example-sentence files (code page 932, CR LF line ends).

    generate_example_files.py <examples.txt> <system> <user> <memo> [<collection.tsv>...]
    generate_example_files.py --count N [--one-category] <system>

The first form turns the readable source into the system, user and memo
files, with the examples of each collection among the system ones; the second writes a system file of N made-up examples, filed under
every tab (or all in one subcategory), for measurements.
"""
import sys

TABS = ("ひな形", "場面別", "表現別", "メール", "重要語", "ユーザ")


def fail(message):
    sys.exit(f"generate_example_files: {message}")


def escape(text):
    return text.replace("\r\n", "<CRLF>").replace("\t", "<TAB>")


def text_value(value):
    return value.replace("\\t", "\t")


def blocks(path):
    block, start = [], 0
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("#"):
                continue
            if not line.strip():
                if block:
                    yield start, block
                block = []
                continue
            if ":" not in line:
                fail(f"{path}:{number}: 'key: value' expected")
            key, value = line.split(":", 1)
            if not block:
                start = number
            block.append((key.strip(), value.strip()))
    if block:
        yield start, block


def filing(path, number, value):
    parts = [p.strip() for p in value.split("/")]
    if len(parts) != 3 or parts[0] not in TABS:
        fail(f"{path}:{number}: 'tab / main / sub' with a known tab expected")
    return parts


def write(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            f.write((line + "\r\n").encode("cp932"))


def category_line(tab, main, sub, title_e, title_j, ident):
    return "\t".join(("カテゴリー", tab, main, sub, title_e, title_j, ident))


def collection(path, ids):
    """System examples and their category lines from a collection file."""
    examples, rows = [], []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3 or not all(field.strip() for field in fields):
                fail(f"{path}:{number}: 'tab / main / sub<TAB>English<TAB>Japanese' expected")
            place, english, japanese = (field.strip() for field in fields)
            ident = f"C{len(examples) + 1:04d}"
            if ident in ids:
                fail(f"{path}:{number}: the id {ident} is taken")
            ids.add(ident)
            examples.append("\t".join(("事例文", "System", ident, english, japanese, english, japanese)))
            rows.append(category_line(*filing(path, number, place), english, japanese, ident))
    return examples, rows


def from_source(source, system_path, user_path, memo_path, *collections):
    system_examples, system_rows, user_examples, user_rows, memos = [], [], [], [], []
    ids = set()
    for number, block in blocks(source):
        values = {}
        for key, value in block:
            values.setdefault(key, []).append(value)
        one = lambda key, default=None: values.get(key, [default])[0]  # noqa: E731
        if "template" in values:
            main_sub = [p.strip() for p in one("template").split("/")]
            if len(main_sub) != 2:
                fail(f"{source}:{number}: 'template: main / sub' expected")
            parts = one("parts", "").split()
            for p in parts:
                if p != "<tab>" and p not in ids:
                    fail(f"{source}:{number}: unknown part {p}")
            ident = "".join(p + "\t" for p in parts)
            system_rows.append(category_line("ひな形", *main_sub, one("title-e", ""), one("title-j", ""), ident))
            continue
        ident = one("id")
        if not ident or ident in ids:
            fail(f"{source}:{number}: a new id expected")
        ids.add(ident)
        kind = one("source", "System")
        if kind not in ("System", "User") or (kind == "User") != ident.startswith("#User-"):
            fail(f"{source}:{number}: a user example has a #User- ID, a system example not")
        title_e, title_j = one("title-e", ""), one("title-j", "")
        text_e = "\r\n".join(text_value(v) for v in values.get("text-e", []))
        text_j = "\r\n".join(text_value(v) for v in values.get("text-j", []))
        line = "\t".join(("事例文", kind, ident, title_e, title_j, escape(text_e), escape(text_j)))
        (system_examples if kind == "System" else user_examples).append(line)
        rows = [category_line(*filing(source, number, v), title_e, title_j, ident) for v in values.get("file", [])]
        (system_rows if kind == "System" else user_rows).extend(rows)
        if "memo" in values:
            memos.append(ident + "\t" + escape(text_value(one("memo"))))
    for path in collections:
        examples, rows = collection(path, ids)
        system_examples.extend(examples)
        system_rows.extend(rows)
    write(system_path, system_examples + system_rows)
    write(user_path, user_examples + user_rows)
    write(memo_path, memos)


def made_up(count, system_path, one_category=False):
    examples, rows = [], []
    for i in range(count):
        ident = f"G{i:07d}"
        if one_category:
            tab, main, sub = TABS[1], "分類0", "小分類0"
        else:
            tab, main, sub = TABS[1 + i % 5], f"分類{i % 50}", f"小分類{i % 7}"
        examples.append("\t".join(("事例文", "System", ident, f"Example {i}", f"例文{i}",
                                   f"This is example number {i}.<CRLF>It has two lines.",
                                   f"これは{i}番目の例文です。<CRLF>二行あります。")))
        rows.append(category_line(tab, main, sub, f"Example {i}", f"例文{i}", ident))
    write(system_path, examples + rows)


def main(argv):
    if len(argv) == 3 and argv[0] == "--count":
        made_up(int(argv[1]), argv[2])
    elif len(argv) == 4 and argv[0] == "--count" and argv[2] == "--one-category":
        made_up(int(argv[1]), argv[3], one_category=True)
    elif len(argv) >= 4 and not argv[0].startswith("--"):
        from_source(*argv)
    else:
        fail(__doc__.strip())


if __name__ == "__main__":
    main(sys.argv[1:])
