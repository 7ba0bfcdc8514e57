"""The bar's extension in headless Chromium: the side panel opens from an
extension page (with a user gesture, as Chromium requires), its page starts
the registered host over native messaging, and the host's answer reaches the
panel's DOM. Without a registered host the panel says it cannot work."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from devtools_pipe import Browser

# The build's signing key gives the id (the build names it to its tests).
EXTENSION_ID = os.environ["MV_BAR_EXTENSION_ID"]
HOST_NAME = "pilo.browser_bar"
UNAVAILABLE = "***このページでは処理できません。"


def start(chromium, extension, profile, log):
    return Browser(chromium, [
        "--headless=new", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
        f"--user-data-dir={profile}", f"--load-extension={extension}",
        f"--disable-extensions-except={extension}", "about:blank"], log)


def register_host(profile, host):
    """Registers the bar as the add-in manager does, into a scratch user's
    Chromium folder; this test's profile reads host manifests from its own
    folder, so the manifest is copied there. The packed extension's folder
    is the one to load."""
    config = os.path.join(profile, "config")
    subprocess.run([host, "/RegServer"], check=True, env={**os.environ, "CHROME_CONFIG_HOME": config})
    folder = os.path.join(profile, "NativeMessagingHosts")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(config, "chromium/NativeMessagingHosts", HOST_NAME + ".json"), folder)
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(host))), "extensions", "PiloBrowserBar")


def show_log_end(log):
    """The end of Chromium's log, for a failed run."""
    log.flush()
    with open(log.name, encoding="utf-8", errors="replace") as written:
        sys.stderr.write(written.read()[-4000:])


def wait_for_target(browser, url_part, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for target in browser.send("Target.getTargets")["targetInfos"]:
            if url_part in target["url"]:
                return target
        time.sleep(0.05)
    raise TimeoutError(f"no target {url_part}")


def wait_for(browser, session, expression, timeout=10):
    deadline = time.monotonic() + timeout
    value = None
    while time.monotonic() < deadline:
        value = browser.evaluate(session, expression)
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"{expression} stayed {value!r}")


def open_side_panel(browser):
    """The panel of the current window, opened from an extension page with a
    user gesture; the DevTools session of the panel's page."""
    # Any page of the extension's origin has its API; this one starts no host.
    opener = browser.send("Target.createTarget", {"url": f"chrome-extension://{EXTENSION_ID}/bar_port.js"})
    session = browser.send("Target.attachToTarget", {"targetId": opener["targetId"], "flatten": True})["sessionId"]
    wait_for(browser, session, "typeof chrome !== 'undefined' && !!chrome.sidePanel")
    browser.evaluate(session, "chrome.windows.getCurrent().then(w => chrome.sidePanel.open({windowId: w.id}))",
                     user_gesture=True)
    panel = wait_for_target(browser, f"chrome-extension://{EXTENSION_ID}/bar204.html")
    return browser.send("Target.attachToTarget", {"targetId": panel["targetId"], "flatten": True})["sessionId"]


def run(chromium, extension, host, registered):
    with tempfile.TemporaryDirectory() as profile, open(os.path.join(profile, "chromium.log"), "w") as log:
        if registered:
            extension = register_host(profile, host)
        browser = start(chromium, extension, profile, log)
        try:
            panel = open_side_panel(browser)
            if registered:
                layout = wait_for(browser, panel, "document.body && document.body.dataset.layout")
                assert layout == "0", layout
            else:
                text = wait_for(browser, panel, "document.body && document.body.dataset.host && document.getElementById('result').textContent")
                assert text == UNAVAILABLE, text
        except BaseException:
            show_log_end(log)
            raise
        finally:
            browser.close()


def main():
    chromium, extension, host = sys.argv[1:4]
    run(chromium, extension, host, registered=True)
    run(chromium, extension, host, registered=False)
    print("the host's answer reached the side panel; without the host the panel says so")


if __name__ == "__main__":
    main()
