"""The extension's context-menu entries in headless Chromium: with the
entries the add-in manager wrote under the browser's MenuExt key, the
extension makes exactly those, in their letters' order, with their contexts
(its own record, read from its worker over DevTools); foreign keys are left
out."""

import os
import subprocess
import sys
import tempfile
import time

from devtools_pipe import Browser
from headless_panel_test import EXTENSION_ID, register_host, show_log_end, start

MENU_KEY = r"HKCU\Software\Microsoft\Internet Explorer\MenuExt"
SETTINGS = "テンゾ英和！(&B) ルリズ翻訳の設定"
BAR = "テンゾ英和！(&A) 翻訳（横）バーで翻訳"


def write_entry(mvreg, name, script, contexts):
    key = MENU_KEY + "\\" + name
    subprocess.run([mvreg, "add", key, "/ve", "/d", script, "/f"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([mvreg, "add", key, "/v", "Contexts", "/t", "REG_DWORD", "/d", str(contexts), "/f"],
                   check=True, stdout=subprocess.DEVNULL)


def worker_entries(browser, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for target in browser.send("Target.getTargets")["targetInfos"]:
            if target["type"] == "service_worker" and EXTENSION_ID in target["url"]:
                session = browser.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True})["sessionId"]
                entries = browser.evaluate(session, "self.createdMenuEntries || null")
                if entries is not None:
                    return entries
        time.sleep(0.1)
    raise TimeoutError("the worker made no entries")


def main():
    chromium, host, mvreg = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as profile, open(os.path.join(profile, "chromium.log"), "w") as log:
        os.environ["MEROVANCE_REGISTRY"] = os.path.join(profile, "registry")
        extension = register_host(profile, host)
        write_entry(mvreg, SETTINGS, "res:///opt/tenzo/PiloAddinSetup/166", 16)
        write_entry(mvreg, BAR, "res:///opt/tenzo/PiloBrowserBarHost/205", 63)
        write_entry(mvreg, "Other(&A) x", "res://other/1", 63)
        browser = start(chromium, extension, profile, log)
        try:
            entries = worker_entries(browser)
            expected = [
                {"id": "bar-horizontal", "title": BAR,
                 "contexts": ["page", "image", "editable", "selection", "link"]},
                {"id": "page-166", "title": SETTINGS, "contexts": ["selection"]},
            ]
            assert entries == expected, entries
        except BaseException:
            show_log_end(log)
            raise
        finally:
            browser.close()
    print("the extension made exactly the entries the add-in manager wrote")


if __name__ == "__main__":
    main()
