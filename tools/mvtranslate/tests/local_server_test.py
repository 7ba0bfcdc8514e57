#!/usr/bin/env python3
"""mvtranslate --local-server against the registered engine program, in
processes of its own: two clients share one engine, the engine leaves when
the last client has gone, also when a client is killed mid-run.

Usage: local_server_test.py PATH/TO/mvtranslate PATH/TO/TenzoEngine
"""
import os
import signal
import subprocess
import sys
import tempfile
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

    def test_an_unregistered_engine_gives_a_clear_failure(self):
        subprocess.run([ENGINE, "/UnregServer"], env=self.env, capture_output=True, timeout=60)
        result = self.translate("--local-server", "Hello.")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"could not be created", result.stderr)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    ENGINE = os.path.realpath(sys.argv.pop(1))
    unittest.main()
