"""The extension's manifest: its public key gives the id the host checks and
the host manifest allows, and no web page can reach the extension."""

import base64
import hashlib
import json
import re
import sys


def extension_id(key):
    digest = hashlib.sha256(base64.b64decode(key)).hexdigest()[:32]
    return "".join(chr(ord("a") + int(c, 16)) for c in digest)


def main():
    manifest_path, origin_header = sys.argv[1:3]
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    with open(origin_header, encoding="utf-8") as f:
        header = f.read()
    wanted = re.search(r'kExtensionId = "([a-p]{32})"', header).group(1)
    assert extension_id(manifest["key"]) == wanted, (extension_id(manifest["key"]), wanted)
    assert f'kExtensionOrigin = "chrome-extension://{wanted}/"' in header
    assert manifest["manifest_version"] == 3
    assert set(manifest["permissions"]) == {"nativeMessaging", "sidePanel", "contextMenus", "scripting",
                                            "activeTab", "clipboardRead", "clipboardWrite"}
    for reachable in ("host_permissions", "externally_connectable", "web_accessible_resources", "content_scripts"):
        assert reachable not in manifest, reachable
    print("manifest id", wanted)


if __name__ == "__main__":
    main()
