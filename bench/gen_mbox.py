#!/usr/bin/env python3
"""Writes a deterministic mbox of about SIZE_MB megabytes for the import benchmark:
messages with a short text body and 0-3 base64 attachments of mixed sizes (2 KB to 8 MB,
log-uniform), a third of which repeat an earlier attachment, half of those renamed.

usage: gen_mbox.py OUT SIZE_MB [SEED]
"""
import base64
import random
import sys

NAMES = ["report.pdf", "image001.png", "logo.png", "budget.xlsx", "scan.pdf", "photo.jpg",
         "minutes.docx", "slides.pptx", "archive.zip", "invoice.pdf"]


def main():
    out, size_mb = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    target = size_mb << 20
    seen = []  # (name, encoded body) of earlier attachments
    written = 0
    n = 0
    with open(out, "wb") as f:
        while written < target:
            n += 1
            parts = []
            for _ in range(rng.choice([0, 1, 1, 2, 2, 3])):
                if seen and rng.random() < 1 / 3:
                    name, body = rng.choice(seen)
                    if rng.random() < 0.5:
                        name = rng.choice(NAMES)
                else:
                    size = int(2048 * (4096 ** rng.random()))
                    body = base64.encodebytes(rng.randbytes(size))
                    name = "%d-%s" % (n, rng.choice(NAMES))
                    if len(seen) < 2000:
                        seen.append((name, body))
                    else:
                        seen[rng.randrange(len(seen))] = (name, body)
                parts.append(
                    b"--b\nContent-Type: application/octet-stream; name=\"%s\"\n"
                    b"Content-Disposition: attachment; filename=\"%s\"\n"
                    b"Content-Transfer-Encoding: base64\n\n%s" % (name.encode(), name.encode(), body))
            msg = (b"From sender%d@example.org Mon Jan  1 00:00:00 2024\n"
                   b"From: Sender %d <sender%d@example.org>\nTo: you@example.org\n"
                   b"Subject: message %d\nDate: Mon, 01 Jan 2024 00:00:00 +0000\n"
                   b"MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
                   b"--b\nContent-Type: text/plain; charset=utf-8\n\nHello, see attached.\n"
                   % (n, n, n, n)) + b"".join(parts) + b"--b--\n\n"
            f.write(msg)
            written += len(msg)
    print("%s: %d messages, %.1f MB" % (out, n, written / 1048576))


if __name__ == "__main__":
    main()
