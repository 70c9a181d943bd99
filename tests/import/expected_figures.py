#!/usr/bin/env python3
"""An independent computation of what velkest reports for a mail store, with Python's
mailbox-free standard library (email, hashlib, os): per mailbox its bytes on disk and its
attachments, then the run's totals with duplicates matched by content (SHA-256 of the
decoded bytes, in walk order).

usage: expected_figures.py KIND:PATH...   (KIND: maildir, mbox or eml; in walk order)
prints: mailbox PATH BYTES ATTACHMENTS   one line per mailbox
        total KB ATTACHMENTS DUPLICATES   KB: the mailboxes' bytes / 1024, each truncated
"""
import hashlib
import os
import sys
from email import policy
from email.parser import BytesParser

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from expected_attachments import attachment_parts, split_mbox  # noqa: E402


def messages(kind, path):
    """The raw messages of a mailbox and its bytes on disk."""
    if kind == "mbox":
        with open(path, "rb") as f:
            data = f.read()
        return split_mbox(data), len(data)
    if kind == "maildir":
        files = [os.path.join(path, sub, n) for sub in ("cur", "new")
                 for n in os.listdir(os.path.join(path, sub)) if not n.startswith(".")]
    else:
        files = [os.path.join(path, n) for n in os.listdir(path) if n.lower().endswith(".eml")]
    raw = []
    for f in sorted(files, key=lambda p: os.path.basename(p).encode()):
        with open(f, "rb") as fh:
            raw.append(fh.read())
    return raw, sum(len(r) for r in raw)


def main():
    seen = set()
    kb = attachments = duplicates = 0
    out = []
    for arg in sys.argv[1:]:
        kind, path = arg.split(":", 1)
        raw, size = messages(kind, path)
        kb += size // 1024
        count = 0
        for data in raw:
            message = BytesParser(policy=policy.default).parsebytes(data)
            for _, payload in attachment_parts(message):
                digest = hashlib.sha256(payload).digest()
                count += 1
                if digest in seen:
                    duplicates += 1
                seen.add(digest)
        attachments += count
        out.append("mailbox %s %d %d" % (path, size, count))
    out.append("total %d %d %d" % (kb, attachments, duplicates))
    print("\n".join(out))


if __name__ == "__main__":
    main()
