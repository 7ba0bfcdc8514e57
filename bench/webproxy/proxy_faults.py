#!/usr/bin/env python3
"""The real proxy programs (PiloWebProxy, TenzoWebProxy) under hostile load,
each with its line's real engine in a process of its own, as a user's
machine runs them. For each proxy, with targets:

  crowd     1,000 idle connections and 64 that send one byte every few
            seconds are held (re-opened when the proxy drops them) while a
            normal client asks for pages one after another: the slowest page
            must come in under 1 s.
  nested    a page of 50,000 nested <div> translated: whole within 5 s.
  big       a 50 MB page translated while the browser reads it for a while
            and then leaves: the proxy's peak memory under 300 MB.
  dying     the engine process killed mid-page: the page ends with its note
            within 2 s, and the next page is translated again.
  pages     1,000 different manual pages translated one after another in
            the three translated displays: the proxy's memory at the end
            within 20 % of its memory after the first 100.

Usage: proxy_faults.py BUILD_DIR [--proxy pilo|tenzo] [--only NAME ...]
       [--big-seconds N]
Exits 1 when a target is missed.
"""
import argparse
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LINES = {
    "pilo": {
        "program": "PiloWebProxy",
        "engine": "PiloEngine",
        "registrations": [["PiloWebProxy", "-RegServer"], ["PiloEngine", "/RegServer"],
                          ["mvregsvr", "@libTenzoEngineLocator.so"], ["mvregsvr", "@libTenzoHelper.so"]],
        "selector": "English_toJapanese|",
    },
    "tenzo": {
        "program": "TenzoWebProxy",
        "engine": "TenzoEngine",
        "registrations": [["TenzoWebProxy", "-RegServer"], ["TenzoEngine", "/RegServer"],
                          ["mvregsvr", "@libTZTranslationEngineLocator.so"]],
        "selector": "English_to_Japanese|",
    },
}

SENTENCES = ["I see the new books.", "The house is big.", "She reads a long letter.",
             "We walk to the old station.", "They like the small garden."]
NOTE_MARK = b"<hr><p><strong>"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def long_page(paragraphs):
    return ("<HTML><BODY>" + "".join(f"<P>{SENTENCES[k % 5]}" for k in range(paragraphs)) +
            "</BODY></HTML>").encode()


def manual_page(number):
    """About 20 KB of a manual: headings, same-page links, lists, a table, code."""
    parts = [f"<HTML><HEAD><TITLE>Manual page {number}</TITLE></HEAD><BODY><H1>Part {number}</H1>"]
    for k in range(40):
        parts.append(f'<H2><A NAME="s{k}">Section {k} of {number}</A></H2>'
                     f'<P>{SENTENCES[(number + k) % 5]} <A HREF="#s{(k + 1) % 40}">{SENTENCES[k % 5]}</A> '
                     f'<B>{SENTENCES[(k + 2) % 5]}</B><UL><LI>{SENTENCES[(k + 3) % 5]}<LI>{SENTENCES[(k + 4) % 5]}</UL>'
                     f'<PRE>int ret = {number};\nret = fflush(fp);\n</PRE><TABLE><TR><TD>{SENTENCES[k % 5]}</TABLE>')
    return ("".join(parts) + "</BODY></HTML>").encode()


def nested_page(depth):
    return ("<html><body>" + "<div>" * depth + "<p>I see the new books.</p>" + "</div>" * depth +
            "</body></html>").encode()


class Origin:
    """A local origin server: /small, /nested, /long and /big (50 MB, made as it is sent)."""

    def __init__(self):
        pages = {"/small": b"<HTML><BODY><P>I see the new books.</P><P>" + b"x" * 10000 + b"</P></BODY></HTML>",
                 "/nested": nested_page(50000), "/long": long_page(20000)}

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = "/" + self.path.rsplit("/", 1)[-1]
                if path == "/big":
                    piece = long_page(2000)[12:-14]
                    total = 50 * 1024 * 1024
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.end_headers()
                    sent = 0
                    try:
                        self.wfile.write(b"<HTML><BODY>")
                        while sent < total:
                            self.wfile.write(piece)
                            sent += len(piece)
                        self.wfile.write(b"</BODY></HTML>")
                    except OSError:
                        pass
                    return
                body = manual_page(int(path[6:])) if path.startswith("/page-") else pages.get(path)
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def processes_of(program, registry):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                first = f.read().split(b"\0")[0]
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
            with open(f"/proc/{pid}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
        except OSError:
            continue
        if state != b"Z" and first.endswith(b"/" + program.encode()) and \
                f"MEROVANCE_REGISTRY={registry}".encode() in environment:
            found.append(int(pid))
    return found


def memory_mb(pid, field):
    """VmRSS or VmHWM of the process, in MB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


def cpu_seconds(pid):
    """User and system time the process has used."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def reset_peak(pid):
    # Writing 5 to clear_refs resets VmHWM to the present size.
    try:
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")
    except OSError:
        pass


class Proxy:
    def __init__(self, build, line, engine_apart):
        self.bin = os.path.join(build, "bin")
        self.line = LINES[line]
        self.folder = tempfile.mkdtemp(prefix=f"mv-proxy-faults-{line}-")
        self.registry = os.path.join(self.folder, "registry")
        os.makedirs(self.registry)
        self.port = free_port()
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(MEROVANCE_REGISTRY=self.registry, MEROVANCE_COM_RUNTIME=os.path.join(self.folder, "com"),
                        MEROVANCE_WEBPROXY_FIRST_PORT=str(self.port))
        if engine_apart:
            self.env["MEROVANCE_LOCAL_SERVERS"] = "process"
        for program, argument in self.line["registrations"]:
            if argument.startswith("@"):
                argument = os.path.join(self.bin, argument[1:])
            subprocess.run([os.path.join(self.bin, program), argument], env=self.env, check=True,
                           stdout=subprocess.DEVNULL, timeout=120)
        self.process = subprocess.Popen([os.path.join(self.bin, self.line["program"]), "-Startup"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError(f"{self.line['program']} did not start listening on {self.port}")
                time.sleep(0.1)

    def request(self, origin, path, command="TranslatePage|"):
        return (f"GET http://127.0.0.1:{self.port}/{self.line['selector']}{command}127.0.0.1:{origin.port}/d{path}"
                " HTTP/1.0\r\n\r\n").encode()

    def engines(self):
        return processes_of(self.line["engine"], self.registry)

    def close(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for pid in self.engines():
            os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.folder, ignore_errors=True)


def exchange(port, request, limit=60):
    with socket.create_connection(("127.0.0.1", port), timeout=limit) as s:
        s.sendall(request)
        got = bytearray()
        while True:
            piece = s.recv(65536)
            if not piece:
                return bytes(got)
            got += piece


def has_japanese(data):
    return any(0x3040 <= ord(c) <= 0x30ff or 0x4e00 <= ord(c) <= 0x9fff for c in data.decode("utf-8", "replace"))


# ---- the measures ---------------------------------------------------------------------


def crowd(proxy, origin, seconds=20):
    stop = threading.Event()
    held = {"idle": 0, "slow": 0, "dropped": 0}
    lock = threading.Lock()

    def connect():
        try:
            s = socket.create_connection(("127.0.0.1", proxy.port), timeout=5)
            s.setblocking(False)
            return s
        except OSError:
            return None

    def keep(kind, count, sends):
        clients = [connect() for _ in range(count)]
        while not stop.is_set():
            with lock:
                held[kind] = sum(1 for c in clients if c)
            for k, client in enumerate(clients):
                if client is None:
                    clients[k] = connect()
                    continue
                try:
                    if client.recv(1, socket.MSG_PEEK) == b"":
                        raise OSError("dropped")
                except BlockingIOError:
                    pass
                except OSError:
                    client.close()
                    clients[k] = connect()
                    with lock:
                        held["dropped"] += 1
                    continue
                if sends:
                    try:
                        client.send(b"G")
                    except OSError:
                        pass
            stop.wait(3 if sends else 1)
        for client in clients:
            if client:
                client.close()

    threads = [threading.Thread(target=keep, args=("idle", 1000, False)),
               threading.Thread(target=keep, args=("slow", 64, True))]
    for t in threads:
        t.start()
    time.sleep(2)
    slowest = 0.0
    failures = 0
    pages = 0
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        for command in ("UnTranslated|", "TranslatePage|"):
            started = time.monotonic()
            try:
                answer = exchange(proxy.port, proxy.request(origin, "/small", command), limit=30)
                ok = answer.startswith(b"HTTP/1.0 200")
            except OSError:
                ok = False
            took = time.monotonic() - started
            pages += 1
            failures += not ok
            slowest = max(slowest, took)
        time.sleep(0.2)
    stop.set()
    for t in threads:
        t.join()
    print(f"  crowd: {pages} pages beside {held['idle']} idle and {held['slow']} slow connections "
          f"({held['dropped']} dropped by the proxy and opened again): slowest {slowest:.3f} s, "
          f"{failures} failed (target < 1 s, none failed)")
    return slowest < 1.0 and failures == 0


def nested(proxy, origin):
    exchange(proxy.port, proxy.request(origin, "/small"))  # the engine is up
    started = time.monotonic()
    cpu = cpu_seconds(proxy.process.pid)
    answer = exchange(proxy.port, proxy.request(origin, "/nested"), limit=120)
    took = time.monotonic() - started
    cpu = cpu_seconds(proxy.process.pid) - cpu
    body = answer.split(b"\r\n\r\n", 1)[-1]
    whole = answer.startswith(b"HTTP/1.0 200") and has_japanese(body) and body.count(b"</div>") + \
        body.count(b"</DIV>") >= 50000
    # A busy machine stretches the wall clock: the processor time is shown beside it.
    print(f"  nested: 50,000 nested <div> translated in {took:.2f} s ({cpu:.2f} s of the proxy's processor time), "
          f"{len(body)} bytes, {'whole' if whole else 'NOT whole'} (target < 5 s)")
    return whole and took < 5


def big(proxy, origin, seconds):
    pid = proxy.process.pid
    exchange(proxy.port, proxy.request(origin, "/small"))
    before = memory_mb(pid, "VmRSS")
    reset_peak(pid)
    received = 0
    with socket.create_connection(("127.0.0.1", proxy.port), timeout=30) as s:
        s.sendall(proxy.request(origin, "/big"))
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            try:
                piece = s.recv(65536)
            except socket.timeout:
                continue
            if not piece:
                break
            received += len(piece)
    peak = memory_mb(pid, "VmHWM")
    time.sleep(3)
    after = memory_mb(pid, "VmRSS")
    ok = b"HTTP/1.0 200" in exchange(proxy.port, proxy.request(origin, "/small"))[:20]
    print(f"  big: 50 MB page, {received / 1e6:.1f} MB read in {seconds} s, proxy memory {before:.0f} MB before, "
          f"peak {peak:.0f} MB, {after:.0f} MB 3 s after the browser left (target peak < 300 MB)")
    return peak < 300 and ok


def dying(proxy, origin):
    with socket.create_connection(("127.0.0.1", proxy.port), timeout=60) as s:
        s.sendall(proxy.request(origin, "/long"))
        page = bytearray()
        deadline = time.monotonic() + 60
        while len(page) < 8000 and time.monotonic() < deadline:
            piece = s.recv(65536)
            if not piece:
                break
            page += piece
        engines = proxy.engines()
        if not engines or not has_japanese(bytes(page)):
            print(f"  dying: no engine process or no translation under way ({len(page)} bytes)")
            return False
        for pid in engines:
            os.kill(pid, signal.SIGKILL)
        killed = time.monotonic()
        s.settimeout(60)
        while True:
            piece = s.recv(65536)
            if not piece:
                break
            page += piece
        took = time.monotonic() - killed
    noted = NOTE_MARK in bytes(page[-2000:])
    again = has_japanese(exchange(proxy.port, proxy.request(origin, "/small")).split(b"\r\n\r\n", 1)[-1])
    print(f"  dying: the page ended {took:.2f} s after the engine was killed, "
          f"{'with' if noted else 'WITHOUT'} its note; next page {'translated' if again else 'NOT translated'} "
          f"(target < 2 s)")
    return noted and took < 2 and again


def engine_memory_mb(proxy):
    """VmRSS of the line's engine processes together, in MB."""
    total = 0.0
    for pid in proxy.engines():
        try:
            total += memory_mb(pid, "VmRSS")
        except OSError:
            pass
    return total


def pages(proxy, origin, count=1000):
    pid = proxy.process.pid
    commands = ["TranslatePage|", "TranslatePageInterlinear|", "TranslatePageHAndA|"]
    failures = 0
    early = 0.0
    started = time.monotonic()
    for number in range(count):
        answer = exchange(proxy.port, proxy.request(origin, f"/page-{number}", commands[number % 3]), limit=120)
        body = answer.split(b"\r\n\r\n", 1)[-1]
        failures += not (answer.startswith(b"HTTP/1.0 200") and has_japanese(body))
        if number + 1 == 100:
            early = memory_mb(pid, "VmRSS")
            early_engine = engine_memory_mb(proxy)
    late = memory_mb(pid, "VmRSS")
    late_engine = engine_memory_mb(proxy)
    took = time.monotonic() - started
    # An engine in its own process is shown beside the proxy and held to the same target.
    engine = f"; engine process {early_engine:.0f} MB, then {late_engine:.0f} MB" if early_engine else ""
    print(f"  pages: {count} manual pages translated in {took:.0f} s, {failures} failed; proxy memory "
          f"{early:.0f} MB after the first 100, {late:.0f} MB after all{engine} (target within 20 %, none failed)")
    return failures == 0 and late <= early * 1.2 and late_engine <= early_engine * 1.2


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--proxy", choices=sorted(LINES), action="append")
    parser.add_argument("--only", choices=["crowd", "nested", "big", "dying", "pages"], action="append")
    parser.add_argument("--big-seconds", type=int, default=60)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(max(soft, 8192), hard), hard))
    measures = args.only or ["crowd", "nested", "big", "dying", "pages"]
    origin = Origin()
    failed = []
    try:
        for line in args.proxy or ["pilo", "tenzo"]:
            # The engine as a user's proxy loads it, then in a process of its
            # own: the proxy's own memory, and an engine that can be killed.
            for apart, names in ((False, ["crowd", "nested", "big", "pages"]), (True, ["big", "dying", "pages"])):
                names = [name for name in names if name in measures]
                if not names:
                    continue
                proxy = Proxy(os.path.abspath(args.build), line, apart)
                print(f"{proxy.line['program']}, the engine {'in a process of its own' if apart else 'loaded inside'}")
                try:
                    for name in names:
                        run = {"crowd": lambda: crowd(proxy, origin), "nested": lambda: nested(proxy, origin),
                               "big": lambda: big(proxy, origin, args.big_seconds),
                               "dying": lambda: dying(proxy, origin), "pages": lambda: pages(proxy, origin)}[name]
                        try:
                            ok = run()
                        except OSError as e:
                            print(f"  {name}: failed: {e}")
                            ok = False
                        if not ok:
                            failed.append(f"{proxy.line['program']} {name}")
                finally:
                    proxy.close()
    finally:
        origin.close()
    if failed:
        print("targets missed: " + ", ".join(failed))
        return 1
    print("every target met")
    return 0


if __name__ == "__main__":
    sys.exit(main())
