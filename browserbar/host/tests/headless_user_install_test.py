"""The bar as a user gets it: the host's registration (what the add-in
manager runs) writes only into the user's Chromium folder; a plain start of
Chromium on that folder installs the packed extension, whose worker reaches
the host over native messaging; after the registration's removal the next
start uninstalls the extension again."""

import json
import os
import subprocess
import sys
import tempfile
import time

from devtools_pipe import Browser
from headless_panel_test import EXTENSION_ID, HOST_NAME, show_log_end, wait_for


def start(chromium, data, log):
    # No extension named on the command line: Chromium finds it itself.
    return Browser(chromium, ["--headless=new", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                              f"--user-data-dir={data}", "about:blank"], log)


def worker(browser, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        # A busy machine's first start, which installs the extension, may be slow to answer.
        for target in browser.send("Target.getTargets", timeout=60)["targetInfos"]:
            if target["type"] == "service_worker" and EXTENSION_ID in target["url"]:
                return browser.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                                    timeout=60)["sessionId"]
        time.sleep(0.1)
    raise TimeoutError("the extension's worker never ran")


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names)


def main():
    chromium, host = sys.argv[1:3]
    # Chromium's last helper processes may still write into the profile while it goes.
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as scratch, \
            open(os.path.join(scratch, "chromium.log"), "w") as log:
        config = os.path.join(scratch, "config")
        data = os.path.join(config, "chromium")
        environment = {**os.environ, "CHROME_CONFIG_HOME": config,
                       "MEROVANCE_REGISTRY": os.path.join(scratch, "registry")}
        subprocess.run([host, "/RegServer"], check=True, env=environment)
        written = files_under(config)
        assert written == [f"chromium/External Extensions/{EXTENSION_ID}.json",
                           f"chromium/NativeMessagingHosts/{HOST_NAME}.json"], written
        with open(os.path.join(data, "External Extensions", EXTENSION_ID + ".json"), encoding="utf-8") as f:
            assert os.path.isfile(json.load(f)["external_crx"])

        browser = start(chromium, data, log)
        try:
            session = worker(browser)
            wait_for(browser, session, "typeof chrome !== 'undefined' && !!chrome.runtime", timeout=30)
            answer = browser.evaluate(session, f"chrome.runtime.sendNativeMessage('{HOST_NAME}', {{kind: 'entries'}})")
            assert answer["group"]["caption"] == "選択文翻訳", answer
        except BaseException:
            show_log_end(log)
            raise
        finally:
            browser.close()
        assert os.path.isdir(os.path.join(data, "Default", "Extensions", EXTENSION_ID))

        subprocess.run([host, "/UnregServer"], check=True, env=environment)
        assert not os.path.exists(os.path.join(data, "External Extensions", EXTENSION_ID + ".json"))
        assert not os.path.exists(os.path.join(data, "NativeMessagingHosts", HOST_NAME + ".json"))
        browser = start(chromium, data, log)
        try:
            # The start uninstalls what no provider names any more.
            installed = os.path.join(data, "Default", "Extensions", EXTENSION_ID)

            def ours():
                return [t for t in browser.send("Target.getTargets", timeout=60)["targetInfos"] if EXTENSION_ID in t["url"]]

            deadline = time.monotonic() + 60
            while (os.path.exists(installed) or ours()) and time.monotonic() < deadline:
                time.sleep(0.1)
            assert not os.path.exists(installed), "the extension stayed installed"
            assert not ours(), ours()
        except BaseException:
            show_log_end(log)
            raise
        finally:
            browser.close()
    print("installed into the user's own Chromium folder, ran there, and left again")


if __name__ == "__main__":
    main()
