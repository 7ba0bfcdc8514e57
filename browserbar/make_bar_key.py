#!/usr/bin/env python3
"""The browser bar's signing key and what follows from it.

  make_bar_key.py header KEY OUT.h       makes KEY when missing, writes the
                                          extension id and origin it gives and
                                          prints the id
  make_bar_key.py manifest KEY MANIFEST  puts KEY's public half into an
                                          assembled manifest
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bar_key  # noqa: E402


def write_if_changed(path, text):
    # An unchanged header keeps its time, so nothing rebuilds for it.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".new", path)


def header(key_path, output):
    bar_key.ensure_private_key(key_path)
    identity = bar_key.extension_id(bar_key.public_der(key_path))
    write_if_changed(output, (
        "#pragma once\n"
        "// Made from the build's signing key of the browser bar.\n\n"
        "#include <string_view>\n\n"
        "namespace mv::browserbar::host {\n\n"
        f'inline constexpr std::string_view kExtensionId = "{identity}";\n'
        f'inline constexpr std::string_view kExtensionOrigin = "chrome-extension://{identity}/";\n\n'
        "}  // namespace mv::browserbar::host\n"))
    print(identity)


def manifest(key_path, manifest_path):
    with open(manifest_path, encoding="utf-8") as f:
        data = json.load(f)
    data["key"] = bar_key.manifest_key(bar_key.public_der(key_path))
    with open(manifest_path + ".new", "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=2)
        f.write("\n")
    os.replace(manifest_path + ".new", manifest_path)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("header", "manifest"):
        sys.exit(__doc__)
    (header if sys.argv[1] == "header" else manifest)(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
