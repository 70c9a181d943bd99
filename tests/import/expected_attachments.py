#!/usr/bin/env python3
"""An independent reading of mail for the import tests, with Python's standard email
package: prints, for every message of the mailbox, its attachments as
NOTE<TAB>DECODED-SIZE<TAB>NAME lines (NOTE counts messages from 1).

usage: expected_attachments.py mbox FILE
       expected_attachments.py files FILE...
       expected_attachments.py digests FILE...   (files, with NOTE<TAB>SIZE<TAB>SHA-256<TAB>NAME)

An attachment is a leaf part (multiparts and message/rfc822 parts are walked into) that
is marked as an attachment, names a file or is not text/*; parts that describe a message or
its delivery rather than carry a file (NOT_FILES) are never attachments, nor is anything
inside them. An mbox message starts after
each line beginning with "From "; a blank line before such a line belongs to no message.
"""
import hashlib
import sys
from email import policy
from email.parser import BytesParser


def split_mbox(data):
    messages, start, pos = [], None, 0
    lines = data.splitlines(keepends=True)
    for line in lines:
        if line.startswith(b"From "):
            if start is not None:
                end = pos
                body = data[start:end]
                if body.endswith(b"\r\n\r\n"):
                    end -= 2
                elif body.endswith(b"\n\n") or body == b"\n":
                    end -= 1
                messages.append(data[start:end])
            start = pos + len(line)
        pos += len(line)
    if start is not None:
        messages.append(data[start:])
    return messages


NOT_FILES = {
    "message/delivery-status", "message/disposition-notification", "message/external-body",
    "message/global-delivery-status", "message/global-disposition-notification",
    "message/global-headers", "text/rfc822-headers",
}


def attachment_parts(message):
    """(name, decoded bytes) of every attachment of the message, in order."""
    found = []

    def walk(part):
        if part.get_content_type() in NOT_FILES:
            return
        if part.is_multipart():
            for child in part.get_payload():
                walk(child)
            return
        name = part.get_filename() or ""
        if name or part.get_content_disposition() == "attachment" or \
                part.get_content_maintype() != "text":
            found.append((name, part.get_payload(decode=True) or b""))

    walk(message)
    return found


def attachments(message):
    """(name, decoded size, SHA-256 in hex) of every attachment of the message."""
    return [(name, len(payload), hashlib.sha256(payload).hexdigest())
            for name, payload in attachment_parts(message)]


def main():
    mode, paths = sys.argv[1], sys.argv[2:]
    if mode == "mbox":
        with open(paths[0], "rb") as f:
            raw = split_mbox(f.read())
    else:
        raw = []
        for path in paths:
            with open(path, "rb") as f:
                raw.append(f.read())
    out = sys.stdout.buffer
    for note, data in enumerate(raw, start=1):
        message = BytesParser(policy=policy.default).parsebytes(data)
        for name, size, digest in attachments(message):
            name = name.encode("utf-8", "surrogateescape")
            if mode == "digests":
                out.write(b"%d\t%d\t%s\t%s\n" % (note, size, digest.encode(), name))
            else:
                out.write(b"%d\t%d\t%s\n" % (note, size, name))


if __name__ == "__main__":
    main()
