#!/usr/bin/env python3
"""Packs the assembled bar extension into a signed CRX3 file.

Chromium installs an extension that a user's "External Extensions" folder
names only from a packed file; its id is derived from the signing key, which
is the key whose public half the manifest carries (see bar_key.py).

usage: make_bar_crx.py <extension folder> <private key (PEM)> <output.crx>
"""

import hashlib
import io
import os
import struct
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bar_key  # noqa: E402


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def field(number, payload):
    """A length-delimited protobuf field."""
    return varint(number << 3 | 2) + varint(len(payload)) + payload


def archive(folder):
    """The folder as a zip with fixed times and order, so a build repeats byte for byte."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as zf:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(root, name)
                info = zipfile.ZipInfo(os.path.relpath(path, folder), (1980, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                with open(path, "rb") as f:
                    zf.writestr(info, f.read())
    return data.getvalue()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder, key_file, output = sys.argv[1:]
    public = bar_key.public_der(key_file)
    signed_data = field(1, hashlib.sha256(public).digest()[:16])
    zipped = archive(folder)
    message = b"CRX3 SignedData\x00" + struct.pack("<I", len(signed_data)) + signed_data + zipped
    signature = bar_key.sign_sha256(key_file, message)
    header = field(2, field(1, public) + field(2, signature)) + field(10000, signed_data)
    temporary = output + ".new"
    with open(temporary, "wb") as f:
        f.write(b"Cr24" + struct.pack("<II", 3, len(header)) + header + zipped)
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
