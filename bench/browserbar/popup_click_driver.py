"""Drives the bar in headless Chromium for the pop-up click benchmark.

Started once with: chromium host engine mvregsvr locator helper infostore bar
(the programs and libraries). It registers the suite on a scratch registry,
opens a page of twenty everyday sentences, selects them and opens the side
panel from the toolbar entry's pop-up; the first table warms the engine.
Then each line "click" on stdin clicks the pop-up's vertical button again
and answers, on stdout, the milliseconds from the click (the pop-up's own
clock) to the moment the panel's table holds its last row (the panel's
clock; both are wall-clock times of one machine). "ready" or "error …"
answers the start."""

import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../browserbar/host/tests"))

from headless_bar_test import EXTENSION_ID, Pages, PAGES, open_bar_on, register_suite  # noqa: E402
from headless_panel_test import register_host, start, wait_for, wait_for_target  # noqa: E402

SENTENCES = ["I have a book.", "She reads the letter.", "We like the garden.", "The dog runs in the park."] * 5
ROWS = 2 * len(SENTENCES)  # interlinear: a source row and a target row per sentence

# Resolves, with the panel's time, when a new table (after a clear) holds all its rows.
WATCH = ("window.lastRow = new Promise(function (resolve) {"
         " const result = document.getElementById('result'); let cleared = false;"
         " const observer = new MutationObserver(function () {"
         "  const rows = result.querySelectorAll('tr').length;"
         "  if (rows === 0) cleared = true;"
         f"  if (cleared && rows === {ROWS}) {{ observer.disconnect(); resolve(performance.timeOrigin + performance.now()); }}"
         " });"
         " observer.observe(result, {childList: true, subtree: true}); }); true")

CLICK = ("(function () { const at = performance.timeOrigin + performance.now();"
         " document.querySelector('button[data-bar=\"vertical\"]').click(); return at; })()")


def click_popup(browser, page_url):
    tabs = browser.send("Target.getTargets", {"filter": [{"type": "tab"}]})["targetInfos"]
    tab = next(t for t in tabs if t["url"] == page_url)
    browser.send("Extensions.triggerAction", {"id": EXTENSION_ID, "targetId": tab["targetId"]})
    popup = wait_for_target(browser, f"chrome-extension://{EXTENSION_ID}/popup.html")
    session = browser.send("Target.attachToTarget", {"targetId": popup["targetId"], "flatten": True})["sessionId"]
    wait_for(browser, session, "document.querySelectorAll('button').length === 2")
    return browser.evaluate(session, CLICK, user_gesture=True)


def main():
    chromium, host = sys.argv[1:3]
    programs = dict(zip(["engine", "mvregsvr", "locator", "helper", "infostore", "bar"], sys.argv[3:9]))
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "registry"))
        os.environ["MEROVANCE_REGISTRY"] = os.path.join(folder, "registry")
        os.environ["MEROVANCE_COM_RUNTIME"] = os.path.join(folder, "com")
        register_suite(programs)
        pages_folder = os.path.join(folder, "pages")
        os.makedirs(pages_folder)
        PAGES["twenty.html"] = ("<!DOCTYPE html><html><body><p id='text'>" + " ".join(SENTENCES) +
                                "</p></body></html>")
        pages = Pages(pages_folder)
        profile = tempfile.mkdtemp(dir=folder)
        log = open(os.path.join(profile, "chromium.log"), "w")
        browser = start(chromium, register_host(profile, host), profile, log)
        try:
            url = pages.url("twenty.html")
            panel = open_bar_on(browser, url, "window")
            wait_for(browser, panel, f"document.querySelectorAll('#result tr').length === {ROWS}", timeout=60)
            # The bar page ignores shows in its first moments.
            wait_for(browser, panel, "new Promise(r => setTimeout(() => r(true), 1600))")
            print("ready", flush=True)
            for line in sys.stdin:
                if line.strip() != "click":
                    continue
                browser.evaluate(panel, WATCH)
                clicked = click_popup(browser, url)
                shown = browser.evaluate(panel, "window.lastRow")
                print(json.dumps(shown - clicked), flush=True)
        except Exception as error:  # the benchmark reports it
            print("error " + str(error).replace("\n", " "), flush=True)
        finally:
            browser.close()
            log.close()
            pages.close()


if __name__ == "__main__":
    main()
