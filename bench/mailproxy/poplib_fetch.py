#!/usr/bin/env python3
"""One mail program session with Python's poplib, for the POP3 benchmarks:
poplib_fetch.py PORT USER fetches every mail the server lists and prints the
number of mails and the seconds the session took, from connecting to QUIT."""
import poplib
import sys
import time


def main():
    port, user = int(sys.argv[1]), sys.argv[2]
    start = time.perf_counter()
    session = poplib.POP3("127.0.0.1", port, timeout=30)
    session.user(user)
    session.pass_("secret")
    count = session.stat()[0]
    for number in range(1, count + 1):
        session.retr(number)
    session.quit()
    print(count, time.perf_counter() - start)


if __name__ == "__main__":
    main()
