"""Makes the extension's bar pages 203 (horizontal) and 204 (vertical) from
the one page source: the page number on the root element, and the bridge's
scripts ahead of the page's own."""

import sys

PAGE_SCRIPT = '<script src="bar_page.js"></script>'
BRIDGE_SCRIPTS = ('<script src="bar_port.js"></script>\n<script src="bar_menu.js"></script>\n'
                  '<script src="bar_bridge.js"></script>\n')


def make_page(source, number):
    if source.count(PAGE_SCRIPT) != 1 or source.count("<html>") != 1:
        raise SystemExit("the page source lost its script tag or its root element")
    # The bar is a translation already: Chromium offers no translation of its own.
    page = source.replace("<html>", f'<html lang="ja" translate="no" data-page="{number}">')
    return page.replace(PAGE_SCRIPT, BRIDGE_SCRIPTS + PAGE_SCRIPT)


def main():
    source_path, output_folder = sys.argv[1:3]
    with open(source_path, encoding="utf-8") as f:
        source = f.read()
    for number in (203, 204):
        with open(f"{output_folder}/bar{number}.html", "w", encoding="utf-8") as f:
            f.write(make_page(source, number))


if __name__ == "__main__":
    main()
