#!/usr/bin/env python3
"""mvtranslate --local-server against the registered engine program, in
processes of its own: two clients share one engine, the engine leaves when
the last client has gone, also when a client is killed mid-run.

Usage: local_server_test.py PATH/TO/mvtranslate PATH/TO/TenzoEngine
"""
import os
import fcntl
import signal
import subprocess
import sys
import struct
import tempfile
import termios
import time
import unittest

PROGRAM = None
ENGINE = None


def engine_processes(runtime):
    """Engine processes started for this test's folder."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().split(b"\0")
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
            with open(f"/proc/{pid}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
        except OSError:
            continue
        if state == b"Z":
            continue
        if command and command[0] == ENGINE.encode() and b"-Embedding" in command and \
                f"MEROVANCE_COM_RUNTIME={runtime}".encode() in environment:
            found.append(int(pid))
    return found


def sockets_of(pid):
    """How many sockets the process holds open."""
    try:
        return sum(1 for fd in os.listdir(f"/proc/{pid}/fd")
                   if os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:"))
    except OSError:
        return 0


def unread_bytes(pipe):
    """Bytes written into the pipe and not yet read by the other end."""
    return struct.unpack("i", fcntl.ioctl(pipe.fileno(), termios.FIONREAD, b"\0" * 4))[0]


def wait_until(predicate, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


class LocalServer(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        registry = os.path.join(self.folder.name, "registry")
        self.runtime = os.path.join(self.folder.name, "com")
        os.makedirs(registry)
        self.env = dict(os.environ, MEROVANCE_REGISTRY=registry, MEROVANCE_COM_RUNTIME=self.runtime)
        registered = subprocess.run([ENGINE, "/RegServer"], env=self.env, capture_output=True, timeout=60)
        self.assertEqual(registered.returncode, 0, registered.stderr)

    def tearDown(self):
        for pid in engine_processes(self.runtime):
            os.kill(pid, signal.SIGKILL)
        self.folder.cleanup()

    def translate(self, *arguments, stdin=b""):
        return subprocess.run([PROGRAM, *arguments], input=stdin, capture_output=True, env=self.env, timeout=120)

    def test_translates_like_the_engine_in_process_and_the_engine_leaves(self):
        text = "I have a book. The dog runs."
        apart = self.translate("--local-server", text)
        self.assertEqual(apart.returncode, 0, apart.stderr)
        inside = self.translate(text)
        self.assertEqual(apart.stdout, inside.stdout)
        self.assertTrue(wait_until(lambda: not engine_processes(self.runtime)), "the engine did not leave")

    def test_two_clients_share_one_engine_and_a_killed_one_leaves_nothing_behind(self):
        # The first client streams from a pipe that stays open: its run is going on.
        first = subprocess.Popen([PROGRAM, "--local-server"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=self.env)
        first.stdin.write(b"The first client writes. ")
        first.stdin.flush()
        self.assertTrue(wait_until(lambda: len(engine_processes(self.runtime)) == 1))
        second = self.translate("--local-server", "The second client writes too.")
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertNotEqual(second.stdout.strip(), b"")
        self.assertEqual(len(engine_processes(self.runtime)), 1)
        first.kill()
        first.wait()
        first.stdin.close()
        first.stdout.close()
        first.stderr.close()
        self.assertTrue(wait_until(lambda: not engine_processes(self.runtime)), "the engine kept running")

    def start_streaming_client(self, text):
        """A client whose input stays open: its run goes on until stdin closes."""
        client = subprocess.Popen([PROGRAM, "--local-server"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=self.env)
        client.stdin.write(text)
        client.stdin.flush()
        return client

    def test_many_clients_at_once_share_one_engine_and_get_their_own_text(self):
        texts = [f"The client number {n} has {n} books. The dog runs." for n in range(16)]
        expected = [self.translate(text).stdout for text in texts]
        for count in (8, 16):
            with self.subTest(clients=count):
                clients = [subprocess.Popen([PROGRAM, "--local-server", texts[n]], stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, env=self.env) for n in range(count)]
                for n, client in enumerate(clients):
                    out, err = client.communicate(timeout=120)
                    self.assertEqual(client.returncode, 0, err)
                    self.assertEqual(out, expected[n])
                self.assertTrue(wait_until(lambda: not engine_processes(self.runtime)), "the engine kept running")

    def test_clients_of_an_engine_that_dies_end_with_an_error_at_once(self):
        clients = [self.start_streaming_client(f"Client {n} writes a sentence. ".encode() * 50) for n in range(4)]
        self.assertTrue(wait_until(lambda: len(engine_processes(self.runtime)) == 1))
        engine = engine_processes(self.runtime)[0]
        # Every client's run is under way: the engine has asked each for its
        # text, so each has read all of it. (A client still starting when the
        # engine dies rightly starts another one.)
        self.assertTrue(wait_until(lambda: all(unread_bytes(client.stdin) == 0 for client in clients)),
                        "a client's text was never asked for")
        os.kill(engine, signal.SIGKILL)
        killed = time.monotonic()
        for client in clients:
            try:
                client.wait(timeout=max(0.1, killed + 2 - time.monotonic()))
            except subprocess.TimeoutExpired:
                client.kill()
                self.fail("a client kept waiting for the dead engine")
            finally:
                client.stdin.close()
            self.assertEqual(client.returncode, 1)
            error = client.stderr.read()
            self.assertIn(b"engine process ended", error)
            self.assertIn(b"0x80010108", error)
            client.stdout.close()
            client.stderr.close()

    def test_a_client_killed_as_its_engine_starts_leaves_no_engine(self):
        client = self.start_streaming_client(b"")
        self.assertTrue(wait_until(lambda: len(engine_processes(self.runtime)) == 1))
        client.kill()
        client.wait()
        for stream in (client.stdin, client.stdout, client.stderr):
            stream.close()
        self.assertTrue(wait_until(lambda: not engine_processes(self.runtime), seconds=10),
                        "the engine kept running without a client")

    def test_a_runtime_folder_too_long_for_a_socket_is_named(self):
        runtime = os.path.join(self.folder.name, "r" * 110)
        env = dict(self.env, MEROVANCE_COM_RUNTIME=runtime)
        started = time.monotonic()
        result = subprocess.run([PROGRAM, "--local-server", "Hello."], capture_output=True, env=env, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"too long", result.stderr)
        self.assertIn(runtime.encode(), result.stderr)
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(engine_processes(runtime), [])

    def test_an_unregistered_engine_gives_a_clear_failure(self):
        subprocess.run([ENGINE, "/UnregServer"], env=self.env, capture_output=True, timeout=60)
        result = self.translate("--local-server", "Hello.")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"could not be created", result.stderr)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    ENGINE = os.path.realpath(sys.argv.pop(1))
    unittest.main()
