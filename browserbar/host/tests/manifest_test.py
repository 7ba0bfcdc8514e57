"""The extension's manifest: its public key gives the id the host checks and
the host manifest allows, the key that signs the packed extension is its
private half, the version is the one registration names, and no web page can
reach the extension."""

import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import bar_key  # noqa: E402


def main():
    manifest_path, id_header, origin_header, key_path = sys.argv[1:5]
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    with open(id_header, encoding="utf-8") as f:
        ids = f.read()
    with open(origin_header, encoding="utf-8") as f:
        origin = f.read()
    public = bar_key.public_der(key_path)
    wanted = bar_key.extension_id(public)
    assert manifest["key"] == bar_key.manifest_key(public), "the manifest carries another key"
    assert re.search(r'kExtensionId = "([a-p]{32})"', ids).group(1) == wanted
    assert f'kExtensionOrigin = "chrome-extension://{wanted}/"' in ids
    assert f'kExtensionVersion = "{manifest["version"]}"' in origin, manifest["version"]
    assert manifest["manifest_version"] == 3
    assert set(manifest["permissions"]) == {"nativeMessaging", "sidePanel", "contextMenus", "scripting",
                                            "activeTab", "clipboardRead", "clipboardWrite"}
    for reachable in ("host_permissions", "externally_connectable", "web_accessible_resources", "content_scripts"):
        assert reachable not in manifest, reachable
    # The private key is the build's: it is kept from everyone but its owner.
    assert os.stat(key_path).st_mode & 0o077 == 0, oct(os.stat(key_path).st_mode)
    print("manifest id", wanted)


if __name__ == "__main__":
    main()
