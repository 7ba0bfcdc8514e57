#!/usr/bin/env python3
"""Turns dialog template sources into a C++ table of templates.

usage: generate_dialog_templates.py (--function NAME | --register) <dialogs.txt>... <out.cpp>

Each dialog of the sources becomes three templates, named "<number>+<language>*10000"
for the languages 0 (English), 1 (Japanese) and 2 (Spanish). With --function the
table is returned by `const DialogTemplateTable& NAME()`; with --register it joins
the program's templates when the program starts (a program's template of the
same name wins over the framework's). The source format is described at the top
of clientbase/qt/data/framework_dialogs.txt.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "tables"))
from table_text import c_bytes, data_lines, expand_code_points  # noqa: E402

ICONS = {"hand": 32513, "exclamation": 32515, "asterisk": 32516}
FIELD_KINDS = {"edit": "kEdit", "combo": "kComboBox", "hotkey": "kHotKey", "list": "kListBox"}
TEXT_KINDS = {"text": "kText", "check": "kCheckBox", "button": "kButton", "group": "kGroupBox"}
LANGUAGES = 3


def fail(message):
    sys.exit(f"generate_dialog_templates: {message}")


def literal(text):
    return c_bytes(expand_code_points(text).replace("\\n", "\n").encode("utf-8"))


def parse_id(where, text):
    try:
        return int(text)
    except ValueError:
        fail(f"{where}: control id '{text}' is not a number")


def read_dialogs(path):
    dialogs = []
    current = None
    for number, line in data_lines(path):
        where = f"{path}:{number}"
        fields = line.split("\t")
        kind = fields[0]
        if kind == "dialog":
            if len(fields) != 2:
                fail(f"{where}: expected 'dialog<TAB>number'")
            current = {"number": parse_id(where, fields[1]), "caption": None, "controls": [], "order": None}
            if any(d["number"] == current["number"] for d in dialogs):
                fail(f"{where}: dialog {current['number']} given twice")
            dialogs.append(current)
            continue
        if current is None:
            fail(f"{where}: a row before the first dialog")
        if kind == "caption":
            if len(fields) != 1 + LANGUAGES:
                fail(f"{where}: a caption needs three texts")
            current["caption"] = fields[1:]
        elif kind == "order":
            if len(fields) != 1 + LANGUAGES:
                fail(f"{where}: an order needs three id lists")
            current["order"] = [[parse_id(where, i) for i in ids.split()] for ids in fields[1:]]
        elif kind == "icon":
            if len(fields) != 3 or not (fields[2] in ICONS or fields[2].isdigit()):
                fail(f"{where}: expected 'icon<TAB>id<TAB>hand|exclamation|asterisk|<icon number>'")
            icon = ICONS[fields[2]] if fields[2] in ICONS else int(fields[2])
            current["controls"].append((parse_id(where, fields[1]), "kIcon", [""] * LANGUAGES, icon))
        elif kind in FIELD_KINDS:
            if len(fields) != 2:
                fail(f"{where}: expected '{kind}<TAB>id'")
            cpp = FIELD_KINDS[kind]
            current["controls"].append((parse_id(where, fields[1]), cpp, [""] * LANGUAGES, 0))
        elif kind in TEXT_KINDS:
            if len(fields) == 2:
                texts, style = [""] * LANGUAGES, 0
            elif len(fields) in (5, 6):
                texts = fields[2:5]
                style = 0
                if len(fields) == 6:
                    if fields[5] != "centred":
                        fail(f"{where}: unknown style '{fields[5]}'")
                    style = 1
            else:
                fail(f"{where}: expected '{kind}<TAB>id' and three texts")
            current["controls"].append((parse_id(where, fields[1]), TEXT_KINDS[kind], texts, style))
        else:
            fail(f"{where}: unknown row '{kind}'")
    return dialogs


def controls_for(dialog, language):
    # The dialog's buttons go last, in its row; a group's own buttons stay in
    # place, inside the group (OK and Cancel always belong to the dialog).
    controls, buttons = [], []
    in_group = False
    for c in dialog["controls"]:
        in_group = in_group or c[1] == "kGroupBox"
        if c[1] == "kButton" and not (in_group and c[0] not in (1, 2)):
            buttons.append(c)
        else:
            controls.append(c)
    if dialog["order"]:
        ids = dialog["order"][language]
        by_id = {c[0]: c for c in buttons}
        if sorted(ids) != sorted(by_id):
            fail(f"dialog {dialog['number']}: the order does not list its buttons")
        buttons = [by_id[i] for i in ids]
    return controls + buttons


def main(argv):
    if len(argv) < 4 or argv[1] not in ("--function", "--register"):
        fail("usage: (--function NAME | --register) <dialogs.txt>... <out.cpp>")
    if argv[1] == "--function":
        function, sources = argv[2], argv[3:-1]
    else:
        function, sources = None, argv[2:-1]
    output = argv[-1]
    dialogs = []
    for path in sources:
        for dialog in read_dialogs(path):
            if any(d["number"] == dialog["number"] for d in dialogs):
                fail(f"{path}: dialog {dialog['number']} given twice")
            dialogs.append(dialog)

    out = ["// Generated by generate_dialog_templates.py; do not edit.",
           '#include "clientbase/qt/dialog_template.h"', "",
           "namespace mv::client {", "namespace {", ""]
    rows = []
    for dialog in dialogs:
        for language in range(LANGUAGES):
            name = f"{dialog['number']}+{language}*10000"
            array = f"kControls_{dialog['number']}_{language}"
            controls = controls_for(dialog, language)
            out.append(f"const DialogControlTemplate {array}[] = {{")
            for control_id, kind, texts, style in controls:
                out.append(f"    {{{control_id}, DialogControlKind::{kind}, {literal(texts[language])}, {style}}},")
            if not controls:
                out.append("    {0, DialogControlKind::kText, \"\", 0},")
            out.append("};")
            caption = literal(dialog["caption"][language]) if dialog["caption"] else "nullptr"
            rows.append(f"    {{\"{name}\", {dialog['number']}, {language}, {caption}, {array}, "
                        f"{len(controls)}}},")
    out.append("")
    out.append("const DialogTemplate kTemplates[] = {")
    out.extend(rows)
    out.append("};")
    out.append("")
    if function:
        out.append("}  // namespace")
        out.append("")
        out.append(f"const DialogTemplateTable& {function}() {{")
        out.append("    static const DialogTemplateTable table{kTemplates, sizeof kTemplates / sizeof kTemplates[0]};")
        out.append("    return table;")
        out.append("}")
    else:
        out.append("const DialogTemplateRegistration kRegistration{{kTemplates, sizeof kTemplates / sizeof kTemplates[0]}};")
        out.append("")
        out.append("}  // namespace")
    out.append("")
    out.append("}  // namespace mv::client")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv)
