#!/usr/bin/env python3
"""The import benchmark's baseline: what an administrator would write with Python's
standard email package. Reads an mbox message by message, walks every message's parts like
zdx import (leaf parts marked as attachments, naming a file or not text), decodes each
attachment and takes its size and SHA-256. Prints the counts.

usage: import_walk.py MBOX
"""
import hashlib
import mailbox
import sys


def main():
    messages = attachments = 0
    box = mailbox.mbox(sys.argv[1], create=False)
    for message in box:
        messages += 1
        for part in message.walk():
            if part.is_multipart():
                continue
            if part.get_filename() or part.get_content_disposition() == "attachment" or \
                    part.get_content_maintype() != "text":
                data = part.get_payload(decode=True) or b""
                hashlib.sha256(data).digest()
                attachments += 1
    print("%d messages, %d attachments" % (messages, attachments))


if __name__ == "__main__":
    main()
