#!/usr/bin/env python3
"""Writes a deterministic Maildir of COUNT small messages for the reader benchmark: two
thirds single-part text/plain, a third multipart with a small base64 attachment; about
3.5 KB per message on average.

usage: gen_maildir.py OUT COUNT [SEED]
"""
import base64
import os
import random
import sys

WORDS = ("the budget meeting report draft please review attached figures quarter team "
         "update schedule thanks regards project client invoice").split()


def text(rng, size):
    out = []
    n = 0
    while n < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 12)))
        out.append(line)
        n += len(line) + 1
    return "\n".join(out) + "\n"


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    for n in range(count):
        head = ("From: Sender %d <sender%d@example.org>\nTo: you@example.org\n"
                "Subject: message %d\nDate: Mon, 01 Jan 2024 00:00:00 +0000\n"
                "Message-ID: <%d@example.org>\nMIME-Version: 1.0\n" % (n, n, n, n))
        if n % 3 == 2:
            body = base64.encodebytes(rng.randbytes(rng.randint(1200, 2800))).decode()
            msg = (head + 'Content-Type: multipart/mixed; boundary="b"\n\n--b\n'
                   "Content-Type: text/plain; charset=utf-8\n\n" + text(rng, 600) +
                   '--b\nContent-Type: application/pdf; name="doc%d.pdf"\n'
                   'Content-Disposition: attachment; filename="doc%d.pdf"\n'
                   "Content-Transfer-Encoding: base64\n\n%s--b--\n" % (n, n, body))
        else:
            msg = head + "Content-Type: text/plain; charset=utf-8\n\n" + text(rng, rng.randint(1500, 4500))
        name = "%d.M%dP1.bench:2,S" % (1700000000 + n, n)
        with open(os.path.join(out, "cur", name), "w") as f:
            f.write(msg)


if __name__ == "__main__":
    main()
