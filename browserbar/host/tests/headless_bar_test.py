"""The bar end to end in headless Chromium: the toolbar entry (triggered over
DevTools, which grants the tab as a click does) opens its pop-up, whose
buttons open the side panel (page 204) or the bottom page (page 203); the
bar page starts the registered host; the host translates the tab's selection
through the helper, PiloEngine in its own process and the page-information
stand-in, and the panel shows the table. A screenshot is saved to look at."""

import base64
import functools
import json
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

from devtools_pipe import Browser
from headless_panel_test import EXTENSION_ID, register_host, show_log_end, start, wait_for, wait_for_target

PAGES = {
    "plain.html": "<!DOCTYPE html><html><body><p id='text'>I have a book. The dog runs fast.</p>"
                  "<p>Not this one.</p></body></html>",
    "markup.html": "<!DOCTYPE html><html><body>"
                   "<p id='text'>&lt;img src=x onerror=alert(1)&gt; and &lt;b&gt;x&lt;/b&gt;</p></body></html>",
    "paragraphs.html": "<!DOCTYPE html><html><body><div id='text'><p>We will meet tomorrow.</p>"
                       "<p>Please bring the report.</p></div></body></html>",
    "frames.html": "<!DOCTYPE html><html><frameset cols='50%,50%'>"
                   "<frame src='left.html'><frame src='right.html'></frameset></html>",
    "left.html": "<!DOCTYPE html><html><body><p id='text'>The cat sleeps.</p></body></html>",
    "right.html": "<!DOCTYPE html><html><body><p id='text'>I like apples.</p></body></html>",
    "chars.html": "<!DOCTYPE html><html><head><meta charset='utf-8'></head><body><p id='text'>"
                  "I drank a caf\u00e9 in Z\u00fcrich for 5\u00a0\u20ac \u2014 with \U0001F600, \U00020BB7,"
                  " \ud55c\uad6d\uc5b4 and \u0420\u0443\u0441\u0441\u043a\u0438\u0439.</p></body></html>",
}

# What the engine does not translate comes back exactly in the bar.
FOREIGN = ["caf\u00e9", "Z\u00fcrich", "\u20ac", "\u2014", "\U0001F600", "\U00020BB7", "\ud55c\uad6d\uc5b4",
           "\u0420\u0443\u0441\u0441\u043a\u0438\u0439"]

# Where the pop-up's screenshot goes (set by main).
POPUP_SHOT = None

SELECT = ("(function (w) { const r = w.document.createRange();"
          " r.selectNodeContents(w.document.getElementById('text'));"
          " w.getSelection().removeAllRanges(); w.getSelection().addRange(r); return true; })")


class Pages:
    """python3's http.server over a folder of the test pages."""

    def __init__(self, folder):
        for name, text in PAGES.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, name):
        return f"http://127.0.0.1:{self.server.server_address[1]}/{name}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


def register_suite(programs):
    """The engine, the helper and its locator, and the page-information stand-in."""
    run = functools.partial(subprocess.run, check=True, capture_output=True, timeout=120)
    run([programs["engine"], "/RegServer"])
    run([programs["mvregsvr"], programs["locator"]])
    run([programs["mvregsvr"], programs["helper"]])
    run([programs["infostore"], "/RegServer"])
    run([programs["mvregsvr"], programs["bar"]])


def open_bar_on(browser, url, selection_window, bar="vertical"):
    """Loads the page in the current tab, selects its text, clicks the
    toolbar entry and the bar's button in its pop-up; the DevTools session
    of the opened bar page."""
    page = wait_for_target(browser, "about:blank")
    session = browser.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})["sessionId"]
    browser.send("Page.enable", session=session)
    browser.send("Page.navigate", {"url": url}, session=session)
    wait_for(browser, session, f"document.readyState === 'complete' && {selection_window}.document &&"
                               f" {selection_window}.document.readyState === 'complete' &&"
                               f" !!{selection_window}.document.getElementById('text')")
    assert browser.evaluate(session, f"{SELECT}({selection_window})")
    tabs = browser.send("Target.getTargets", {"filter": [{"type": "tab"}]})["targetInfos"]
    tab = next(t for t in tabs if t["url"] == url)
    browser.send("Extensions.triggerAction", {"id": EXTENSION_ID, "targetId": tab["targetId"]})
    popup = wait_for_target(browser, f"chrome-extension://{EXTENSION_ID}/popup.html")
    popup_session = browser.send("Target.attachToTarget", {"targetId": popup["targetId"], "flatten": True})["sessionId"]
    captions = wait_for(browser, popup_session, "document.querySelectorAll('button').length === 2 &&"
                                                " [...document.querySelectorAll('#caption, button')].map(e => e.textContent)")
    assert captions == ["選択文翻訳", "翻訳（横）バー", "翻訳（縦）バー"], captions
    # The toolbar pictures 201 and 202 drawn in their buttons.
    wait_for(browser, popup_session, "[...document.querySelectorAll('button img')]"
                                     ".map(i => i.complete && i.naturalWidth).join() === '16,16'")
    if POPUP_SHOT and not os.path.exists(POPUP_SHOT):
        save_screenshot(browser, popup_session, POPUP_SHOT)
    browser.evaluate(popup_session, f"document.querySelector('button[data-bar=\"{bar}\"]').click()", user_gesture=True)
    page_name = "bar204.html" if bar == "vertical" else "bar203.html?window="
    target = wait_for_target(browser, f"chrome-extension://{EXTENSION_ID}/{page_name}")
    return browser.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True})["sessionId"]


def check_bottom_page(browser, page):
    # Side by side: one row per sentence, the box checked.
    cells = rows_of(browser, page, 2)
    assert [c[2:].strip() for c in cells if c.startswith("E:")] == ["I have a book.", "The dog runs fast."], cells
    assert browser.evaluate(page, "document.getElementById('checksidebyside').checked") is True


def rows_of(browser, panel, count):
    """Waits for `count` table rows in the panel; the texts of the source and target cells."""
    wait_for(browser, panel, f"document.querySelectorAll('#result tr').length === {count}", timeout=60)
    return browser.evaluate(panel, "[...document.querySelectorAll('#result td')].map(c => c.id + ':' + c.innerText)")


def check_plain(browser, panel):
    cells = rows_of(browser, panel, 4)
    sources = [c[2:] for c in cells if c.startswith("E:")]
    targets = [c[2:] for c in cells if c.startswith("J:")]
    assert [s.strip() for s in sources] == ["I have a book.", "The dog runs fast."], cells
    assert len(targets) == 2 and all(targets), cells
    # Interlinear, the box checked, the stop button hidden.
    assert browser.evaluate(panel, "document.getElementById('checksidebyside').checked") is True
    assert browser.evaluate(panel, "getComputedStyle(document.getElementById('StopButton')).display") == "none"
    return cells


def check_menu(browser, panel):
    """A right click in the table opens the host's menu; its size item sets the text size."""
    # On the row's number, away from any word.
    point = browser.evaluate(panel, "(() => { const r = document.querySelector('#result th').getBoundingClientRect();"
                                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    right_click(browser, panel, point[0], point[1])
    wait_for(browser, panel, "!!document.querySelector('.barMenu')")
    items = browser.evaluate(panel, "[...document.querySelectorAll('.barMenu .barMenuItem')].map(e => e.textContent)")
    assert any("印刷..." in item for item in items), items
    assert any("文字サイズ" in item for item in items), items
    browser.evaluate(panel, "[...document.querySelectorAll('.barMenuItem')].find(e => e.textContent.includes('文字サイズ'))"
                            ".click()")
    wait_for(browser, panel, "document.querySelectorAll('.barMenu').length === 2")
    checked = browser.evaluate(panel, "[...document.querySelectorAll('.barMenu')[1].children]"
                                      ".filter(e => e.textContent.startsWith('✓')).map(e => e.textContent)")
    assert checked == ["✓ 12 "], checked
    browser.evaluate(panel, "[...document.querySelectorAll('.barMenu')[1].children].find(e => e.textContent.endsWith(' 14 '))"
                            ".click()")
    wait_for(browser, panel, "document.styleSheets[0].cssRules[0].style.fontSize === '14pt' &&"
                             " !document.querySelector('.barMenu')")


def right_click(browser, panel, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        browser.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "right", "clickCount": 1},
                     session=panel)


def check_word(browser, panel, shots):
    """A right click on a translated word lights it and its counterpart and
    opens the word menu; an alternative changes only that row's target cell."""
    point = browser.evaluate(panel, "(() => { const l = [...document.querySelectorAll('#S0 td#E label')]"
                                    ".find(e => e.textContent === 'book'); const r = l.getBoundingClientRect();"
                                    " return [r.x + r.width / 2, r.y + r.height / 2, l.id]; })()")
    targets = "[...document.querySelectorAll('#result td#J')].map(c => c.innerText)"
    before = browser.evaluate(panel, f"window.targetsBefore = {targets}")
    right_click(browser, panel, point[0], point[1])
    wait_for(browser, panel, "!!document.querySelector('.barMenu')")
    lit = browser.evaluate(panel, f"[...document.querySelectorAll('#result label')].filter(e => e.style.color === 'red')"
                                  f".map(e => e.id + e.closest('td').id)")
    assert sorted(lit) == sorted([point[2] + "E", point[2] + "J"]), lit
    items = browser.evaluate(panel, "[...document.querySelectorAll('.barMenuItem')].map(e => e.dataset.command || '')")
    alternatives = [i for i in items if i and int(i) >= 32774]
    assert len(alternatives) >= 2, items
    if shots:
        save_screenshot(browser, panel, os.path.join(shots, "browserbar_word_menu.png"))
    browser.evaluate(panel, f"document.querySelector('.barMenuItem[data-command=\"{alternatives[1]}\"]').click()")
    wait_for(browser, panel, f"JSON.stringify({targets}) !== JSON.stringify(window.targetsBefore)")
    after = browser.evaluate(panel, targets)
    assert after[1:] == before[1:] and after[0] != before[0], (before, after)

    # The dialog of all alternatives lists them; its first entry applies the
    # first. The engine learnt the choice, so the word is asked about again.
    right_click(browser, panel, point[0], point[1])
    wait_for(browser, panel, "!!document.querySelector('.barMenu')")
    items = browser.evaluate(panel, "[...document.querySelectorAll('.barMenuItem')].map(e => e.dataset.command || '')")
    alternatives = [i for i in items if i and int(i) >= 32774]
    browser.evaluate(panel, "CloseBarMenus(); barBridge.Post({kind: 'command', command: 32872})")
    wait_for(browser, panel, "!!document.querySelector('.barDialog select')")
    entries = browser.evaluate(panel, "[...document.querySelectorAll('.barDialog option')].map(o => o.textContent)")
    assert len(entries) == len(alternatives), entries
    if shots:
        save_screenshot(browser, panel, os.path.join(shots, "browserbar_dialog_210.png"))
    browser.evaluate(panel, "document.querySelector('.barDialog select').selectedIndex = 0;"
                            " document.querySelector('.barDialog [data-control=\"1\"]').click()")
    wait_for(browser, panel, f"!document.querySelector('.barDialog') && {targets}[0].includes({json.dumps(entries[0])})")


def check_click(browser, panel):
    """A click on a word lights it and its counterpart; the word lit before goes out."""
    # Clicked until it holds: the host's renewed highlight of the replaced word may still be on its way.
    lit = wait_for(browser, panel, "(() => { [...document.querySelectorAll('#result td#E label')]"
                                   ".find(e => e.textContent === 'dog').click();"
                                   " const lit = [...document.querySelectorAll('#result label')]"
                                   ".filter(e => e.style.color === 'red').map(e => e.textContent);"
                                   " return lit.length === 2 && lit.includes('dog') && !lit.includes('book') && lit; })()")
    assert lit, lit


def check_edit(browser, panel):
    """Enter in an edited source cell translates that row again, in place."""
    browser.evaluate(panel, "window.targetBefore = document.querySelectorAll('#result td#J')[1].innerText")
    browser.evaluate(panel, "(() => { const d = document.getElementById('SRC1'); d.innerText = 'Cats sleep.';"
                            " d.dispatchEvent(new KeyboardEvent('keypress', {keyCode: 13, bubbles: true,"
                            " cancelable: true})); })()")
    wait_for(browser, panel, "[...document.querySelectorAll('#result td#E')].map(c => c.innerText.trim())"
                             ".join('|') === 'I have a book.|Cats sleep.' &&"
                             " document.querySelectorAll('#result td#J')[1].innerText !== window.targetBefore")


def check_translation_only(browser, panel):
    browser.evaluate(panel, "document.getElementById('checksidebyside').click()")
    wait_for(browser, panel, "document.querySelectorAll('#result tr').length === 2 &&"
                             " document.querySelectorAll('#result td#E').length === 0")


def check_markup(browser, panel):
    cells = rows_of(browser, panel, 2)
    assert any("<img src=x onerror=alert(1)>" in c for c in cells), cells
    assert browser.evaluate(panel, "document.querySelectorAll('#result img, #result b').length") == 0


def check_characters(browser, panel):
    cells = rows_of(browser, panel, 2)
    targets = "".join(c[2:] for c in cells if c.startswith("J:"))
    sources = "".join(c[2:] for c in cells if c.startswith("E:"))
    for piece in FOREIGN:
        assert piece in targets and piece in sources, (piece, cells)


def check_paragraphs(browser, panel):
    # Each row holds its own sentence, whatever the paragraph break between them.
    cells = rows_of(browser, panel, 4)
    sources = [c[2:].strip() for c in cells if c.startswith("E:")]
    assert sources == ["We will meet tomorrow.", "Please bring the report."], cells


def check_frames(browser, panel):
    cells = rows_of(browser, panel, 2)
    assert any(c == "E:I like apples." for c in cells), cells


def save_screenshot(browser, session, path):
    data = browser.send("Page.captureScreenshot", session=session)["data"]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(base64.b64decode(data))


def run_case(chromium, host, profile_root, url, selection_window, check, shot=None, bar="vertical"):
    profile = tempfile.mkdtemp(dir=profile_root)
    with open(os.path.join(profile, "chromium.log"), "w") as log:
        linked = register_host(profile, host)
        browser = start(chromium, linked, profile, log)
        try:
            panel = open_bar_on(browser, url, selection_window, bar)
            check(browser, panel)
            if shot:
                save_screenshot(browser, panel, shot)
        except BaseException:
            show_log_end(log)
            raise
        finally:
            browser.close()


def main():
    chromium, host = sys.argv[1:3]
    programs = dict(zip(["engine", "mvregsvr", "locator", "helper", "infostore"], sys.argv[3:8]))
    shots = sys.argv[8]
    programs["bar"] = sys.argv[9]
    global POPUP_SHOT
    POPUP_SHOT = os.path.join(shots, "browserbar_popup.png")
    if os.path.exists(POPUP_SHOT):
        os.remove(POPUP_SHOT)
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "registry")
        os.makedirs(registry)
        # Chromium passes its environment to the host it starts.
        os.environ["MEROVANCE_REGISTRY"] = registry
        os.environ["MEROVANCE_COM_RUNTIME"] = os.path.join(folder, "com")
        register_suite(programs)
        pages_folder = os.path.join(folder, "pages")
        os.makedirs(pages_folder)
        pages = Pages(pages_folder)
        try:
            def plain(browser, panel):
                check_plain(browser, panel)
                check_menu(browser, panel)
                check_word(browser, panel, shots)
                check_click(browser, panel)
                check_edit(browser, panel)
                check_translation_only(browser, panel)

            run_case(chromium, host, folder, pages.url("plain.html"), "window", check_plain,
                     os.path.join(shots, "browserbar_side_panel.png"))
            run_case(chromium, host, folder, pages.url("plain.html"), "window", plain)
            run_case(chromium, host, folder, pages.url("markup.html"), "window", check_markup)
            run_case(chromium, host, folder, pages.url("chars.html"), "window", check_characters)
            run_case(chromium, host, folder, pages.url("paragraphs.html"), "window", check_paragraphs,
                     os.path.join(shots, "browserbar_paragraphs.png"))
            run_case(chromium, host, folder, pages.url("frames.html"), "window.frames[1]", check_frames)
            run_case(chromium, host, folder, pages.url("plain.html"), "window", check_bottom_page,
                     os.path.join(shots, "browserbar_bottom_page.png"), bar="horizontal")
        finally:
            pages.close()
    print("the side panel showed the selection's translation")


if __name__ == "__main__":
    main()
