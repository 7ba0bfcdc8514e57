#!/usr/bin/env python3
"""POP3 sessions against the mail server and through the proxy, for the
proxy's tests: pop3_sessions.py PHASE SERVER_PORT PROXY_PORT FOLDER; Python's
poplib is the mail program, or fetchmail in the phases named after it."""
import email
import hashlib
import email.policy
import os
import poplib
import random
import re
import socket
import subprocess
import sys
import time


def transcript(port, commands, plain=None):
    """The raw bytes a server sends for each command, one session; whether
    an answer has many lines is judged from `plain`, the commands written
    with single blanks."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=20)
    reader = sock.makefile("rb")
    out = [reader.readline()]
    for command, written in zip(commands, plain or commands):
        sock.sendall(command.encode() + b"\r\n")
        first = reader.readline()
        out.append(first)
        multi = written.split()[0] in ("RETR", "TOP") or written in ("LIST", "UIDL")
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
    capabilities = proxy.capa()
    if "USER" not in capabilities or "UIDL" not in capabilities or {"SASL", "PIPELINING", "STLS"} & set(capabilities):
        sys.exit("capabilities %r" % capabilities)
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


def fetchmail(proxy_port, folder, name, timeout=60):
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
                          capture_output=True, text=True, timeout=timeout)
    if done.returncode not in (0, 1):
        sys.exit("fetchmail %d: %s %s" % (done.returncode, done.stdout[-2000:], done.stderr[-2000:]))
    mails = []
    for entry in sorted(os.listdir(out)):
        with open(os.path.join(out, entry), "rb") as f:
            mails.append(f.read())
    return mails


def normalized(data):
    return data.replace(b"\r\n", b"\n").rstrip(b"\n")


def fetchmail_one(server_port, proxy_port, folder, name="one", timeout=60):
    """Relayed: fetchmail gets every mail as the server has it."""
    mails = fetchmail(proxy_port, folder, name, timeout)
    originals = []
    for i in range(1, 100):
        try:
            with open("%s/original-%d.eml" % (folder, i), "rb") as f:
                originals.append(f.read())
        except FileNotFoundError:
            break
    if [normalized(m) for m in mails] != [normalized(o) for o in originals]:
        sys.exit("fetchmail got %d mails, not the %d originals: %r" % (len(mails), len(originals), mails[:1][:200]))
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


def blanks(server_port, proxy_port, folder):
    """200 commands with blanks scattered between and after their arguments:
    through the proxy every answer belongs to its command, as the same
    commands written plainly get them straight from the server."""
    rng = random.Random(1939)
    words = ["STAT", "LIST", "UIDL", "LIST %d", "UIDL %d", "TOP %d %d", "NOOP", "RETR %d", "DELE %d", "RSET"]
    plain = []
    for _ in range(200):
        word = rng.choice(words)
        plain.append(word % tuple(rng.randint(-1, 8) for _ in range(word.count("%d"))))
    scattered = []
    for command in plain:
        parts = command.split(" ")
        line = parts[0]
        for part in parts[1:]:
            line += " " * rng.randint(1, 3) + part
        scattered.append(line + " " * rng.choice([0, 0, 1, 2, 5]))
    login = ["USER alice", "PASS secret"]
    expected = transcript(server_port, login + plain + ["QUIT"])
    seen = transcript(proxy_port, login + scattered + ["QUIT"], plain=login + plain + ["QUIT"])
    if expected != seen:
        for command, a, b in zip([""] + login + plain, expected, seen):
            if a != b:
                sys.exit("after %r: %r != %r" % (command, a, b))
        sys.exit("differs in length: %d != %d" % (len(expected), len(seen)))
    print("%d replies in step" % len(seen))


def dropped(server_port, proxy_port, folder, translated):
    """A served session that drops after its first mail delivers nothing:
    the next one gets every translation, each once, and QUIT ends them."""
    first = poplib.POP3("127.0.0.1", proxy_port, timeout=20)
    first.user("alice")
    first.pass_("secret")
    if first.stat()[0] != translated:
        sys.exit("first session: %r" % (first.stat(),))
    first.retr(1)
    first.sock.shutdown(socket.SHUT_RDWR)  # gone without QUIT
    first.close()
    for _ in range(100):
        second = poplib.POP3("127.0.0.1", proxy_port, timeout=20)
        if second.getwelcome().startswith(b"+OK Welcome"):
            break
        second.quit()  # the dropped session has not given its mails back yet
        time.sleep(0.05)
    else:
        sys.exit("the dropped session's mails never came back")
    second.user("alice")
    second.pass_("secret")
    count = second.stat()[0]
    ids = []
    for number in range(1, count + 1):
        message = email.message_from_bytes(b"\r\n".join(second.retr(number)[1]), policy=email.policy.default)
        if not str(message["Subject"]).startswith("TR: "):
            sys.exit("subject %r" % message["Subject"])
        ids.append(message["Message-ID"])
    second.quit()
    if len(ids) != translated or len(set(ids)) != translated:
        sys.exit("second session: %r" % ids)
    session_three(server_port, proxy_port, folder)
    print("%d translations delivered once" % translated)


def unreachable(server_port, proxy_port, folder):
    """The mail server cannot be reached: poplib hears why."""
    try:
        poplib.POP3("127.0.0.1", proxy_port, timeout=20)
    except poplib.error_proto as error:
        if not str(error).startswith("b'-ERR cannot connect to mail server"):
            sys.exit("answer %r" % error)
        print(error)
        return
    sys.exit("greeted")


def digests(port, count=None):
    """MD5 digest of each of alice's mails as poplib receives it."""
    session = poplib.POP3("127.0.0.1", port, timeout=60)
    session.user("alice")
    session.pass_("secret")
    total = session.stat()[0]
    result = [hashlib.md5(b"\r\n".join(session.retr(i)[1])).hexdigest() for i in range(1, total + 1)]
    session.quit()
    return result


def large(server_port, proxy_port, folder):
    """Mails of many megabytes reach poplib whole through the proxy."""
    started = time.monotonic()
    expected = digests(server_port)
    direct = time.monotonic() - started
    seen = digests(proxy_port)
    print("poplib: %.1f s direct, %.1f s relayed" % (direct, time.monotonic() - started - direct))
    if expected != seen:
        sys.exit("digests differ: %r != %r" % (expected, seen))
    print("%d large mails relayed whole" % len(seen))


def fetchmail_large(server_port, proxy_port, folder):
    """The same with fetchmail as the mail program."""
    save_originals(server_port, proxy_port, folder)
    started = time.monotonic()
    fetchmail_one(server_port, proxy_port, folder, "large", timeout=300)
    print("fetchmail: %.1f s" % (time.monotonic() - started))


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
    elif phase == "dropped":
        dropped(server_port, proxy_port, folder, int(sys.argv[5]))
    elif phase == "unreachable":
        unreachable(server_port, proxy_port, folder)
    elif phase == "blanks":
        blanks(server_port, proxy_port, folder)
    elif phase == "large":
        large(server_port, proxy_port, folder)
    elif phase == "fetchmail-large":
        fetchmail_large(server_port, proxy_port, folder)
    elif phase == "fetchmail-two":
        fetchmail_two(server_port, proxy_port, folder, int(sys.argv[5]))
    else:
        session_three(server_port, proxy_port, folder)
