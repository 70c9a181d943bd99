#!/usr/bin/env python3
"""Runs the examples of the README and docs/ and compares them with the real output.

An example is a fenced block whose lines start with "$ ": each such line is a command,
the lines after it (up to the next "$ " line or the end of the block) its expected
standard output. Standard error is not compared unless the command redirects it
(2>&1). A line "..." in the expected output stands for any number of lines; blank lines
before and after the output, trailing blanks and the time in a data file's name
(VELKEST_<date>_<time>.csv) are not compared, and the scratch directory's path is shown
as $PWD.

The blocks of one document run in order in one scratch directory, so an example can use
what an earlier one made (a generated server, a data file). Two HTML comments steer the
test; they are invisible on a rendered page:
  <!-- examples: fresh -->    the next examples start in a new, empty scratch directory
  <!-- examples: not run (why) -->  the next fenced block is not run (a production
                              server, sudo, a cluster); blocks without "$ " lines are
                              not run either

Usage: run_examples.py BUILD_DIR FILE.md...
The commands run with BUILD_DIR first on PATH, nothing of the caller's velkest settings
in the environment, and the repository's tests/ linked into the scratch directory, so
"tests/docs/make-mail-store mail" works there as it does in the repository.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(```|~~~)")
# Data file names carry the time of the run.
STAMP = re.compile(r"VELKEST_\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d(_\d+)?\.csv")


def normalise(line, scratch):
    line = line.replace(scratch, "$PWD")
    return STAMP.sub("VELKEST_<date>_<time>.csv", line.rstrip())


def examples(path):
    """Yields ("fresh", line) and ("block", line, commands) in document order, where
    commands is a list of (command, expected lines)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    skip_next = False
    i = 0
    while i < len(lines):
        text = lines[i].strip()
        if text == "<!-- examples: fresh -->":
            yield ("fresh", i + 1)
        elif text.startswith("<!-- examples: not run"):
            skip_next = True
        elif FENCE.match(text):
            start = i
            body = []
            i += 1
            while i < len(lines) and not FENCE.match(lines[i].strip()):
                body.append(lines[i])
                i += 1
            commands = []
            for line in body:
                if line.startswith("$ "):
                    commands.append((line[2:], []))
                elif commands:
                    commands[-1][1].append(line)
            if commands and not skip_next:
                yield ("block", start + 1, commands)
            elif commands:
                yield ("skipped", start + 1)
            skip_next = False
        i += 1


def matches(expected, actual):
    """Expected lines against actual lines; "..." matches any run of lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and matches(expected[1:], actual[1:])


def trimmed(lines, scratch):
    """Normalised lines without the blank lines that open or close them."""
    lines = [normalise(l, scratch) for l in lines]
    while lines and not lines[-1]:
        lines.pop()
    while lines and not lines[0]:
        lines.pop(0)
    return lines


def main():
    build = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("VELKEST_", "ZDX_"))}
    env["PATH"] = os.pathsep.join([build, env.get("PATH", "")])
    tests = os.path.dirname(here)

    def new_scratch():
        path = tempfile.mkdtemp(prefix="velkest-docs-")
        os.symlink(tests, os.path.join(path, "tests"))
        return path

    env["LC_ALL"] = "C.UTF-8"
    env["ZDX_LOG"] = "/dev/null"
    ran = skipped = failed = commands_run = 0
    for doc in sys.argv[2:]:
        name = os.path.relpath(doc)
        scratch = new_scratch()
        try:
            for item in examples(doc):
                if item[0] == "fresh":
                    shutil.rmtree(scratch)
                    scratch = new_scratch()
                    continue
                if item[0] == "skipped":
                    skipped += 1
                    continue
                _, line, commands = item
                ran += 1
                for command, expected in commands:
                    commands_run += 1
                    done = subprocess.run(["bash", "-c", command], cwd=scratch, env=env,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          timeout=300)
                    actual = trimmed(done.stdout.decode("utf-8", "replace").split("\n"), scratch)
                    want = trimmed(expected, scratch)
                    if not matches(want, actual):
                        failed += 1
                        print(f"{name}:{line}: $ {command}")
                        print("  expected:\n    " + "\n    ".join(want))
                        print("  actual:\n    " + "\n    ".join(actual))
                        err = done.stderr.decode("utf-8", "replace").strip()
                        if err:
                            print("  standard error:\n    " + err.replace("\n", "\n    "))
                        break
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    print(f"examples: {ran} run ({commands_run} commands), {skipped} marked not run, "
          f"{failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
