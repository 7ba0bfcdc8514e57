"""The key that signs the packed browser bar belongs to the build (or to whoever
packs an installation), never to the sources. Chromium derives the extension's
id from its public half, so the host's checks and the manifest follow the key."""

import base64
import hashlib
import os
import subprocess


def ensure_private_key(path):
    """Makes an RSA key at `path` when there is none, readable by its owner only."""
    if os.path.exists(path):
        return
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    temporary = path + ".new"
    old_mask = os.umask(0o077)
    try:
        subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                        "-out", temporary], check=True, capture_output=True)
    finally:
        os.umask(old_mask)
    os.replace(temporary, path)


def public_der(path):
    """The public half as DER SubjectPublicKeyInfo, as the manifest and the CRX carry it."""
    return subprocess.run(["openssl", "pkey", "-in", path, "-pubout", "-outform", "DER"],
                          check=True, capture_output=True).stdout


def sign_sha256(path, message):
    """An RSA PKCS#1 v1.5 signature over SHA-256 of `message`."""
    return subprocess.run(["openssl", "dgst", "-sha256", "-sign", path], input=message,
                          check=True, capture_output=True).stdout


def manifest_key(der):
    return base64.b64encode(der).decode()


def extension_id(der):
    digest = hashlib.sha256(der).hexdigest()[:32]
    return "".join(chr(ord("a") + int(c, 16)) for c in digest)
