"""Headless Chromium on the proxy's side-bar tab, driven over DevTools.

side_bar_browser.py DEVTOOLS_DIR PROXY_PORT PROFILE_DIR SHOT_PREFIX ACTION...

Actions, run in order, each followed by one JSON line on stdout with what
the page then shows:
  load          opens http://127.0.0.1/SideBar.htm
  click:NAME=V  clicks the form's input NAME (of value V) with the mouse and
                waits for the form's own submission to load
  open:URL      opens URL and reports its text
  shot:NAME     saves a screenshot as SHOT_PREFIX + NAME + ".png"
"""

import base64
import json
import sys
import time

sys.path.insert(0, sys.argv[1])
import devtools_pipe  # noqa: E402

SIDE_BAR = "http://127.0.0.1/SideBar.htm"

STATE = """(() => {
  const form = document.forms.formA;
  const checked = (name) => Array.from(document.getElementsByName(name))
      .filter((e) => e.checked).map((e) => e.value);
  return {url: location.href, title: document.title,
          text: document.body ? document.body.innerText : "",
          switch: form ? form.type.checked : null,
          radios: document.querySelectorAll('input[type=radio]').length,
          mode: checked('mode'), init: checked('init')};
})()"""


def wait_for(browser, session, expression, limit=60):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            if browser.evaluate(session, expression):
                return
        except RuntimeError:
            pass  # the page is being replaced
        time.sleep(0.1)
    raise TimeoutError(expression)


def mark_and_wait_for_next_page(browser, session, act):
    browser.evaluate(session, "window.sideBarOld = true")
    act()
    wait_for(browser, session, "window.sideBarOld === undefined && document.readyState === 'complete'")


def click(browser, session, name, value):
    box = browser.evaluate(session, f"""(() => {{
      const e = Array.from(document.getElementsByName('{name}')).find((x) => x.value === '{value}');
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return {{x: r.left + r.width / 2, y: r.top + r.height / 2}};
    }})()""")
    if box is None:
        raise RuntimeError(f"no input {name}={value}")
    for kind in ("mousePressed", "mouseReleased"):
        browser.send("Input.dispatchMouseEvent", {"type": kind, "x": box["x"], "y": box["y"], "button": "left",
                                                  "clickCount": 1}, session=session)


def main():
    _, devtools_dir, port, profile, shots, *actions = sys.argv
    arguments = ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--window-size=320,520",
                 f"--user-data-dir={profile}", f"--proxy-server=http://127.0.0.1:{port}",
                 "--proxy-bypass-list=<-loopback>", "about:blank"]
    browser = devtools_pipe.Browser("/usr/bin/chromium", arguments, sys.stderr)
    try:
        pages = []
        deadline = time.monotonic() + 30
        while not pages and time.monotonic() < deadline:
            pages = [t for t in browser.send("Target.getTargets")["targetInfos"] if t["type"] == "page"]
            time.sleep(0.1)
        session = browser.send("Target.attachToTarget", {"targetId": pages[0]["targetId"], "flatten": True})
        session = session["sessionId"]
        browser.send("Page.enable", session=session)
        for action in actions:
            verb, _, argument = action.partition(":")
            if verb in ("load", "open"):
                url = SIDE_BAR if verb == "load" else argument
                mark_and_wait_for_next_page(
                    browser, session, lambda: browser.send("Page.navigate", {"url": url}, session=session))
            elif verb == "click":
                name, _, value = argument.partition("=")
                mark_and_wait_for_next_page(browser, session, lambda: click(browser, session, name, value))
            elif verb == "shot":
                data = browser.send("Page.captureScreenshot", session=session)["data"]
                with open(shots + argument + ".png", "wb") as out:
                    out.write(base64.b64decode(data))
                continue
            print(json.dumps(browser.evaluate(session, STATE), ensure_ascii=False), flush=True)
    finally:
        browser.close()


if __name__ == "__main__":
    main()
