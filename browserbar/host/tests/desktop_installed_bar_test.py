"""The bar as a user meets it: the host's registration (what the add-in
manager runs) puts the packed extension into the user's own Chromium folder;
a plain Chromium start with its windows, on a display of the test's own with
a window manager, installs it. A real right click (xdotool) on the page's
selection opens Chromium's context menu and the keyboard chooses the bar's
entry "翻訳（横）バーで翻訳" (the last group before "Inspect", a submenu of the
extension's two entries): the bottom page opens along the bottom edge of the
browser window, as wide as it, with the translation of the selection over two
paragraphs side by side, each sentence whole in its own row. There the bar's
own menu is used from the keyboard (a real right click, then the arrows and
Enter choose a text size). A screenshot of the screen with the bar's menu
open is saved. Clicks and keys that a busy machine loses are tried again."""

import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from devtools_pipe import Browser
from headless_bar_test import SELECT, Pages, register_suite, rows_of
from headless_panel_test import EXTENSION_ID, show_log_end, wait_for, wait_for_target


def start_xvfb():
    """A fresh display; Xvfb names the number it took."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as answer:
        number = answer.readline().strip()
    if not number:
        server.terminate()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def png_of_xwd(data):
    """The screen's XWD dump (32 bits a pixel, TrueColor) as a PNG."""
    header = struct.unpack(">25I", data[:100])
    size, width, height, order, bpp, line, colours = header[0], header[4], header[5], header[7], header[11], \
        header[12], header[19]
    if bpp != 32:
        raise RuntimeError(f"unexpected XWD pixels of {bpp} bits")
    pixels = data[size + 12 * colours:]
    rows = []
    for y in range(height):
        row = pixels[y * line:y * line + 4 * width]
        if order == 0:  # least significant byte first: B G R X
            rgb = bytes(b for i in range(0, len(row), 4) for b in (row[i + 2], row[i + 1], row[i]))
        else:
            rgb = bytes(b for i in range(0, len(row), 4) for b in (row[i + 1], row[i + 2], row[i + 3]))
        rows.append(b"\0" + rgb)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def screenshot(display, path):
    dump = subprocess.run(["xwd", "-root", "-silent", "-display", display], check=True, capture_output=True).stdout
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_of_xwd(dump))


def key(*names):
    for name in names:
        subprocess.run(["xdotool", "key", name], check=True)
        time.sleep(0.3)


def wait_for_worker(browser, timeout=120):
    """The installed extension's worker, once the start has installed it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for target in browser.send("Target.getTargets", timeout=60)["targetInfos"]:
            if target["type"] == "service_worker" and EXTENSION_ID in target["url"]:
                return
        time.sleep(0.2)
    raise TimeoutError("the installed extension never ran")


def main():
    chromium, host = sys.argv[1:3]
    programs = dict(zip(["engine", "mvregsvr", "locator", "helper", "infostore", "bar"], sys.argv[3:9]))
    shot = sys.argv[9]
    for program in ("openbox", "xdotool", "xwd"):
        if subprocess.run(["sh", "-c", f"command -v {program}"], capture_output=True).returncode != 0:
            print(f"{program} is missing (tools/setup installs it)")
            sys.exit(77)
    xvfb, display = start_xvfb()
    os.environ["DISPLAY"] = display
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Chromium's last helper processes may still write into the profile while it goes.
        with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as folder:
            os.makedirs(os.path.join(folder, "registry"))
            os.environ["MEROVANCE_REGISTRY"] = os.path.join(folder, "registry")
            os.environ["MEROVANCE_COM_RUNTIME"] = os.path.join(folder, "com")
            config = os.path.join(folder, "config")
            os.environ["CHROME_CONFIG_HOME"] = config
            data = os.path.join(config, "chromium")
            register_suite(programs)
            subprocess.run([host, "/RegServer"], check=True)
            os.makedirs(os.path.join(folder, "pages"))
            pages = Pages(os.path.join(folder, "pages"))
            log = open(os.path.join(folder, "chromium.log"), "w")
            # No extension on the command line: the start installs what the registration named.
            browser = Browser(chromium, ["--no-sandbox", "--no-first-run", "--no-default-browser-check",
                                         f"--user-data-dir={data}", "about:blank"], log)
            try:
                wait_for_worker(browser)
                page = wait_for_target(browser, "about:blank", timeout=60)
                session = browser.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                       timeout=60)["sessionId"]
                browser.send("Page.enable", session=session, timeout=60)
                window = browser.send("Browser.getWindowForTarget", {"targetId": page["targetId"]})["windowId"]
                browser.send("Browser.setWindowBounds",
                             {"windowId": window, "bounds": {"left": 0, "top": 0, "width": 1200, "height": 800}})
                browser.send("Page.navigate", {"url": pages.url("paragraphs.html")}, session=session, timeout=60)
                wait_for(browser, session, "document.readyState === 'complete' && !!document.getElementById('text')",
                         timeout=60)
                target = None
                for _ in range(5):
                    assert browser.evaluate(session, f"{SELECT}(window)")
                    # The selection's place on the screen: the page's origin lies below the window's bars.
                    x, y = browser.evaluate(session, "(function () { const b = document.getElementById('text')"
                                                     ".getBoundingClientRect(); return [window.screenX +"
                                                     " (window.outerWidth - window.innerWidth) / 2 + b.left + 20,"
                                                     " window.screenY + window.outerHeight - window.innerHeight +"
                                                     " b.top + b.height / 2]; })()")
                    subprocess.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y)), "click", "3"],
                                   check=True)
                    time.sleep(1)
                    # Up: "Inspect"; up again: the extension's submenu; its first entry.
                    key("Up", "Up", "Right", "Return")
                    try:
                        target = wait_for_target(browser, f"chrome-extension://{EXTENSION_ID}/bar203.html?window=",
                                                 timeout=30)
                        break
                    except TimeoutError:
                        # The menu came late or went: close whatever is open and again.
                        key("Escape", "Escape")
                assert target, "the bar's entry never opened the bottom page"
                bottom = browser.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                                      timeout=60)["sessionId"]
                # Side by side, one row per sentence: each paragraph's sentence whole in its own
                # row, whatever the paragraph break between them, with its translation beside it.
                cells = rows_of(browser, bottom, 2)
                sources = [c[2:].strip() for c in cells if c.startswith("E:")]
                assert sources == ["We will meet tomorrow.", "Please bring the report."], cells
                assert all(c[2:].strip() for c in cells if c.startswith("J:")), cells
                assert browser.evaluate(bottom, "document.getElementById('checksidebyside').checked") is True
                # Along the bottom edge of its browser window, as wide as it (give or take
                # the window manager's border, which moves the window a little).
                own = browser.send("Browser.getWindowForTarget", {"targetId": target["targetId"]})["bounds"]
                main = browser.send("Browser.getWindowForTarget", {"targetId": page["targetId"]})["bounds"]

                def near(a, b):
                    return abs(a - b) <= 8
                assert near(own["left"], main["left"]) and near(own["width"], main["width"]), (own, main)
                assert 32 <= own["height"] < main["height"], (own, main)
                assert near(own["top"] + own["height"], main["top"] + main["height"]), (own, main)
                # The bar's own menu from the keyboard: a real right click beside the table,
                # then up to "文字サイズ", into its submenu, and its first size.
                for _ in range(5):
                    subprocess.run(["xdotool", "mousemove", "--sync", str(own["left"] + own["width"] - 300),
                                    str(own["top"] + own["height"] - 40), "click", "3"], check=True)
                    try:
                        wait_for(browser, bottom, "!!document.querySelector('.barMenu')", timeout=30)
                        key("Up", "Up", "Right")
                        wait_for(browser, bottom, "document.querySelectorAll('.barMenu').length === 2", timeout=30)
                        break
                    except AssertionError:
                        key("Escape", "Escape")
                time.sleep(0.5)
                screenshot(display, shot)
                key("Down", "Return")
                wait_for(browser, bottom, "Rules()[0].style.fontSize === '8pt' && !document.querySelector('.barMenu')",
                         timeout=30)
            except BaseException:
                show_log_end(log)
                raise
            finally:
                browser.close()
                log.close()
                pages.close()
    finally:
        manager.terminate()
        manager.wait()
        xvfb.terminate()
        xvfb.wait()
    print("the installed bar's entry in Chromium's own context menu showed the translation")


if __name__ == "__main__":
    main()
