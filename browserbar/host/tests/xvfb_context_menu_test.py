"""Optional: the bar from Chromium's own context menu, with a real window
under Xvfb. A real right click (xdotool) on the page's selection opens
Chromium's context menu; the keyboard walks to the bar's entries (the last
group before "Inspect", a submenu of the extension's two entries) and
chooses "翻訳（横）バーで翻訳", the first. The bottom page opens along the
bottom edge of the browser window, as wide as it, with the selection's
translation side by side. There the bar's own menu is used from the keyboard
(a real right click, then the arrows and Enter choose a text size). A
screenshot of the screen with the bar's menu open is saved."""

import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from devtools_pipe import Browser
from headless_bar_test import EXTENSION_ID, SELECT, Pages, check_bottom_page, register_suite
from headless_panel_test import register_host, show_log_end, wait_for, wait_for_target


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


def main():
    chromium, host = sys.argv[1:3]
    programs = dict(zip(["engine", "mvregsvr", "locator", "helper", "infostore", "bar"], sys.argv[3:9]))
    shot = sys.argv[9]
    xvfb, display = start_xvfb()
    os.environ["DISPLAY"] = display
    try:
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "registry"))
            os.environ["MEROVANCE_REGISTRY"] = os.path.join(folder, "registry")
            os.environ["MEROVANCE_COM_RUNTIME"] = os.path.join(folder, "com")
            register_suite(programs)
            os.makedirs(os.path.join(folder, "pages"))
            pages = Pages(os.path.join(folder, "pages"))
            profile = tempfile.mkdtemp(dir=folder)
            log = open(os.path.join(profile, "chromium.log"), "w")
            extension = register_host(profile, host)
            browser = Browser(chromium, [
                "--no-sandbox", "--no-first-run", "--no-default-browser-check", f"--user-data-dir={profile}",
                f"--load-extension={extension}", f"--disable-extensions-except={extension}", "about:blank"], log)
            try:
                page = wait_for_target(browser, "about:blank")
                session = browser.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})["sessionId"]
                browser.send("Page.enable", session=session)
                # A size flag would apply to every window, the bottom page's too.
                window = browser.send("Browser.getWindowForTarget", {"targetId": page["targetId"]})["windowId"]
                browser.send("Browser.setWindowBounds",
                             {"windowId": window, "bounds": {"left": 0, "top": 0, "width": 1200, "height": 800}})
                url = pages.url("plain.html")
                browser.send("Page.navigate", {"url": url}, session=session)
                wait_for(browser, session, "document.readyState === 'complete' && !!document.getElementById('text')")
                assert browser.evaluate(session, f"{SELECT}(window)")
                # The selection's place on the screen: the page's origin lies below the window's bars.
                x, y = browser.evaluate(session, "(function () { const b = document.getElementById('text')"
                                                 ".getBoundingClientRect(); return [window.screenX +"
                                                 " (window.outerWidth - window.innerWidth) / 2 + b.left + 20,"
                                                 " window.screenY + window.outerHeight - window.innerHeight +"
                                                 " b.top + b.height / 2]; })()")
                time.sleep(1)
                subprocess.run(["xdotool", "mousemove", str(int(x)), str(int(y)), "click", "3"], check=True)
                time.sleep(1)
                # Up: "Inspect"; up again: the extension's submenu; its first entry.
                key("Up", "Up", "Right", "Return")
                target = wait_for_target(browser, f"chrome-extension://{EXTENSION_ID}/bar203.html?window=", timeout=20)
                bottom = browser.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True})["sessionId"]
                check_bottom_page(browser, bottom)
                # Along the bottom edge of its browser window, as wide as it.
                own = browser.send("Browser.getWindowForTarget", {"targetId": target["targetId"]})["bounds"]
                main = browser.send("Browser.getWindowForTarget", {"targetId": page["targetId"]})["bounds"]
                assert own["left"] == main["left"] and own["width"] == main["width"], (own, main)
                assert 32 <= own["height"] < main["height"], (own, main)
                assert own["top"] + own["height"] == main["top"] + main["height"], (own, main)
                # The bar's own menu from the keyboard: a real right click beside the table,
                # then up to "文字サイズ", into its submenu, and its first size.
                subprocess.run(["xdotool", "mousemove", str(own["left"] + own["width"] - 300),
                                str(own["top"] + own["height"] - 40), "click", "3"], check=True)
                wait_for(browser, bottom, "!!document.querySelector('.barMenu')")
                key("Up", "Up", "Right")
                wait_for(browser, bottom, "document.querySelectorAll('.barMenu').length === 2")
                time.sleep(0.5)
                screenshot(display, shot)
                key("Down", "Return")
                wait_for(browser, bottom, "Rules()[0].style.fontSize === '8pt' && !document.querySelector('.barMenu')")
            except BaseException:
                show_log_end(log)
                raise
            finally:
                browser.close()
                log.close()
                pages.close()
    finally:
        xvfb.terminate()
        xvfb.wait()
    print("Chromium's own context-menu entry opened the bottom page with the translation")


if __name__ == "__main__":
    main()
