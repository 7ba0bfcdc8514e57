"""The extension's manifest: its public key gives the id the host checks and
the host manifest allows, the key that signs the packed extension is its
private half, the version is the one registration names, and no web page can
reach the extension."""

import base64
import hashlib
import json
import re
import sys

from cryptography.hazmat.primitives import serialization


def extension_id(key):
    digest = hashlib.sha256(base64.b64decode(key)).hexdigest()[:32]
    return "".join(chr(ord("a") + int(c, 16)) for c in digest)


def main():
    manifest_path, origin_header, key_path = sys.argv[1:4]
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    with open(origin_header, encoding="utf-8") as f:
        header = f.read()
    wanted = re.search(r'kExtensionId = "([a-p]{32})"', header).group(1)
    assert extension_id(manifest["key"]) == wanted, (extension_id(manifest["key"]), wanted)
    assert f'kExtensionOrigin = "chrome-extension://{wanted}/"' in header
    assert f'kExtensionVersion = "{manifest["version"]}"' in header, manifest["version"]
    with open(key_path, "rb") as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    public = key.public_key().public_bytes(serialization.Encoding.DER,
                                           serialization.PublicFormat.SubjectPublicKeyInfo)
    assert base64.b64encode(public).decode() == manifest["key"]
    assert manifest["manifest_version"] == 3
    assert set(manifest["permissions"]) == {"nativeMessaging", "sidePanel", "contextMenus", "scripting",
                                            "activeTab", "clipboardRead", "clipboardWrite"}
    for reachable in ("host_permissions", "externally_connectable", "web_accessible_resources", "content_scripts"):
        assert reachable not in manifest, reachable
    print("manifest id", wanted)


if __name__ == "__main__":
    main()
