#!/usr/bin/env python3
"""POP3 sessions against the mail server and through the proxy, for the
proxy's tests: pop3_sessions.py PHASE SERVER_PORT PROXY_PORT FOLDER; Python's
poplib is the mail program, or fetchmail in the phases named after it."""
import email
import email.policy
import os
import poplib
import re
import socket
import subprocess
import sys


def transcript(port, commands):
    """The raw bytes a server sends for each command, one session."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=20)
    reader = sock.makefile("rb")
    out = [reader.readline()]
    for command in commands:
        sock.sendall(command.encode() + b"\r\n")
        first = reader.readline()
        out.append(first)
        multi = command.split()[0] in ("RETR", "TOP") or command in ("LIST", "UIDL")
        if multi and first.startswith(b"+OK"):
            while True:
                line = reader.readline()
                out.append(line)
                if line in (b".\r\n", b""):
                    break
    sock.close()
    return out


def session_one(server_port, proxy_port, folder):
    direct = poplib.POP3("127.0.0.1", server_port)
    direct.user("alice")
    direct.pass_("secret")
    count = direct.stat()[0]
    originals = [b"\r\n".join(direct.retr(i)[1]) for i in range(1, count + 1)]
    direct.quit()
    commands = ["USER alice", "PASS secret", "STAT", "LIST", "UIDL", "LIST 1", "UIDL 2", "TOP 2 3"]
    commands += ["RETR %d" % i for i in range(1, count + 1)] + ["QUIT"]
    expected = transcript(server_port, commands)
    seen = transcript(proxy_port, commands)
    if expected != seen:
        for a, b in zip(expected, seen):
            if a != b:
                sys.exit("differs: %r != %r" % (a, b))
        sys.exit("differs in length: %d != %d" % (len(expected), len(seen)))
    for i, original in enumerate(originals, 1):
        with open("%s/original-%d.eml" % (folder, i), "wb") as f:
            f.write(original)
    print("session 1: %d replies equal" % len(seen))


def session_other_user(server_port, proxy_port, folder):
    proxy = poplib.POP3("127.0.0.1", proxy_port)
    proxy.user("bob")
    proxy.pass_("secret")
    if proxy.stat() != (0, 0):
        sys.exit("bob sees %r" % (proxy.stat(),))
    proxy.quit()


def session_two(server_port, proxy_port, folder, translated):
    proxy = poplib.POP3("127.0.0.1", proxy_port)
    if proxy.getwelcome() != b"+OK Welcome to the MV POP3 Proxy Server":
        sys.exit("welcome %r" % proxy.getwelcome())
    proxy.user("alice")
    proxy.pass_("secret")
    count, total = proxy.stat()
    if count != translated:
        sys.exit("%d mails, %d translated" % (count, translated))
    sizes = dict(tuple(map(int, entry.split())) for entry in proxy.list()[1])
    for entry in proxy.uidl()[1]:
        number, uid = entry.split()
        if not re.fullmatch(rb"[0-9a-f]{32}", uid):
            sys.exit("uid %r" % uid)
    if sum(sizes.values()) != total:
        sys.exit("STAT %d, LIST %d" % (total, sum(sizes.values())))
    originals = {}
    for i in range(1, 100):
        try:
            with open("%s/original-%d.eml" % (folder, i), "rb") as f:
                message = email.message_from_bytes(f.read(), policy=email.policy.default)
                originals[message["Message-ID"]] = message
        except FileNotFoundError:
            break
    for number in range(1, count + 1):
        lines, sent = proxy.retr(number)[1:]
        if sent != sizes[number]:
            sys.exit("mail %d: LIST %d, RETR %d" % (number, sizes[number], sent))
        message = email.message_from_bytes(b"\r\n".join(lines), policy=email.policy.default)
        if not str(message["Subject"]).startswith("TR: "):
            sys.exit("subject %r" % message["Subject"])
        original = originals[message["Message-ID"]]
        if message.defects:
            sys.exit("defects %r" % message.defects)
        kept = [p for p in original.walk() if not p.is_multipart() and p.get_content_maintype() != "text"]
        served = [p for p in message.walk() if not p.is_multipart() and p.get_content_maintype() != "text"]
        if [p.get_payload(decode=True) for p in kept] != [p.get_payload(decode=True) for p in served]:
            sys.exit("attachments changed in %r" % message["Subject"])
        for part in message.walk():
            if part.is_multipart() or part.get_content_maintype() != "text":
                continue
            if part.get_content_charset() != "iso-2022-jp":
                sys.exit("charset %r" % part.get_content_charset())
            text = part.get_content()
            if part.defects or (part.get_content_subtype() == "plain" and "|" not in text):
                sys.exit("text part %r %r" % (part.defects, text[:80]))
    proxy.quit()
    print("session 2: %d translated mails" % count)


def session_three(server_port, proxy_port, folder):
    proxy = poplib.POP3("127.0.0.1", proxy_port)
    if not proxy.getwelcome().startswith(b"+OK Dovecot"):
        sys.exit("not relayed: %r" % proxy.getwelcome())
    proxy.quit()


def save_originals(server_port, proxy_port, folder):
    """alice's mails straight from the server, for later comparison."""
    direct = poplib.POP3("127.0.0.1", server_port)
    direct.user("alice")
    direct.pass_("secret")
    count = direct.stat()[0]
    for i in range(1, count + 1):
        with open("%s/original-%d.eml" % (folder, i), "wb") as f:
            f.write(b"\r\n".join(direct.retr(i)[1]))
    direct.quit()
    print("%d originals" % count)


def deliver(out):
    """fetchmail's delivery agent: the mail on stdin, numbered in order."""
    number = len(os.listdir(out)) + 1
    with open(os.path.join(out, "%03d.eml" % number), "wb") as f:
        f.write(sys.stdin.buffer.read())


def fetchmail(proxy_port, folder, name):
    """alice's mails fetched through the proxy by fetchmail, as parsed messages."""
    home = os.path.join(folder, "fetchmail-" + name)
    out = os.path.join(home, "mails")
    os.makedirs(out)
    rc = os.path.join(home, "fetchmailrc")
    with open(rc, "w") as f:
        f.write("set no syslog\nset no bouncemail\nset invisible\n"
                "poll 127.0.0.1 with protocol pop3 port %d auth password\n"
                "  user \"alice\" there with password \"secret\" is \"%s\" here\n"
                "  options keep fetchall no rewrite sslproto \"\"\n"
                "  mda \"python3 %s deliver %s\"\n"
                % (proxy_port, os.environ.get("USER", "root"), os.path.abspath(__file__), out))
    os.chmod(rc, 0o600)
    env = dict(os.environ, HOME=home, FETCHMAILHOME=home)
    done = subprocess.run(["fetchmail", "-v", "-f", rc, "--pidfile", os.path.join(home, "pid")], env=env,
                          capture_output=True, text=True, timeout=60)
    if done.returncode not in (0, 1):
        sys.exit("fetchmail %d: %s %s" % (done.returncode, done.stdout[-2000:], done.stderr[-2000:]))
    mails = []
    for entry in sorted(os.listdir(out)):
        with open(os.path.join(out, entry), "rb") as f:
            mails.append(f.read())
    return mails


def normalized(data):
    return data.replace(b"\r\n", b"\n").rstrip(b"\n")


def fetchmail_one(server_port, proxy_port, folder):
    """Relayed: fetchmail gets every mail as the server has it."""
    mails = fetchmail(proxy_port, folder, "one")
    originals = []
    for i in range(1, 100):
        try:
            with open("%s/original-%d.eml" % (folder, i), "rb") as f:
                originals.append(f.read())
        except FileNotFoundError:
            break
    if [normalized(m) for m in mails] != [normalized(o) for o in originals]:
        sys.exit("fetchmail got %d mails, not the %d originals: %r" % (len(mails), len(originals), mails[:1]))
    print("fetchmail session 1: %d mails relayed unchanged" % len(mails))


def fetchmail_two(server_port, proxy_port, folder, translated):
    """Served by the proxy: fetchmail gets the translated copies."""
    mails = fetchmail(proxy_port, folder, "two")
    if len(mails) != translated:
        sys.exit("fetchmail got %d mails, %d translated" % (len(mails), translated))
    for data in mails:
        message = email.message_from_bytes(data, policy=email.policy.default)
        if not str(message["Subject"]).startswith("TR: ") or message.defects:
            sys.exit("mail %r %r" % (message["Subject"], message.defects))
    print("fetchmail session 2: %d translated mails" % len(mails))


if __name__ == "__main__":
    if sys.argv[1] == "deliver":
        deliver(sys.argv[2])
        sys.exit(0)
    phase, server_port, proxy_port, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    if phase == "one":
        session_one(server_port, proxy_port, folder)
    elif phase == "other":
        session_other_user(server_port, proxy_port, folder)
    elif phase == "two":
        session_two(server_port, proxy_port, folder, int(sys.argv[5]))
    elif phase == "originals":
        save_originals(server_port, proxy_port, folder)
    elif phase == "fetchmail-one":
        fetchmail_one(server_port, proxy_port, folder)
    elif phase == "fetchmail-two":
        fetchmail_two(server_port, proxy_port, folder, int(sys.argv[5]))
    else:
        session_three(server_port, proxy_port, folder)
