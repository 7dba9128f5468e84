#!/usr/bin/env python3
"""Gorva driven as a coprocess over a two-way pipe: the driver writes one
line, then waits for the answer before it writes the next. Standard output
is a pipe, so Gorva buffers it; the answer must still arrive before Gorva
blocks in its next read, or the two programs would wait for each other.

Run 1 answers at the prompts: after each have line the driver waits for the
want prompt, after each want line for the answer and the next have prompt.
Run 2 does the same with -q (no prompts): each answer on its own.
Run 3 writes all its lines at once, with standard error merged into the
same pipe: an error of the set command between two conversions must come
out between their answers, not before the first.

Every wait has a generous timeout (slow machines, sanitizer builds): a
missing flush shows as a wait that never ends.
Usage: coprocess_test.py --program PATH --fixtures DIR
"""

import argparse
import os
import select
import subprocess
import sys
import time

TIMEOUT = 30.0  # seconds for one awaited text


class Failure(Exception):
    pass


class Coprocess:
    def __init__(self, program, args, stderr=subprocess.PIPE):
        self.proc = subprocess.Popen([program] + args, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=stderr,
                                     env=dict(os.environ, LC_ALL="C"))
        self.seen = b""

    def send(self, text):
        self.proc.stdin.write(text.encode())
        self.proc.stdin.flush()

    def expect(self, text):
        """Reads until the output seen so far ends with text; returns what
        came since the last expect."""
        want = text.encode()
        fd = self.proc.stdout.fileno()
        deadline = time.monotonic() + TIMEOUT
        while not self.seen.endswith(want):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise Failure("waited %gs for %r; got %r" %
                              (TIMEOUT, text, self.seen))
            chunk = os.read(fd, 4096)
            if not chunk:
                raise Failure("output ended before %r; got %r" %
                              (text, self.seen))
            self.seen += chunk
        got, self.seen = self.seen.decode(), b""
        return got

    def finish(self):
        self.proc.stdin.close()
        rest = self.proc.stdout.read().decode()
        err = self.proc.stderr.read().decode() if self.proc.stderr else ""
        status = self.proc.wait(timeout=TIMEOUT)
        return rest, err, status


CONVERSIONS = [("3 ft", "inch", "\t* 36\n\t/ 0.027777778\n"),
               ("2 mile", "ft", "\t* 10560\n\t/ 9.469697e-05\n"),
               ("1 hour", "s", "\t* 3600\n\t/ 0.00027777778\n")]


def prompts(program, db):
    c = Coprocess(program, ["-f", db])
    c.expect("You have: ")
    for have, want, answer in CONVERSIONS:
        c.send(have + "\n")
        c.expect("You want: ")
        c.send(want + "\n")
        got = c.expect("You have: ")
        if got != answer + "You have: ":
            raise Failure("%s to %s: got %r" % (have, want, got))
    rest, err, status = c.finish()
    if (rest, err, status) != ("\n", "", 0):
        raise Failure("at the end: %r, %r, status %d" % (rest, err, status))


def quiet(program, db):
    c = Coprocess(program, ["-q", "-f", db])
    for have, want, answer in CONVERSIONS:
        c.send(have + "\n" + want + "\n")
        got = c.expect(answer)
        if got != answer:
            raise Failure("%s to %s: got %r" % (have, want, got))
    rest, err, status = c.finish()
    if (rest, err, status) != ("", "", 0):
        raise Failure("at the end: %r, %r, status %d" % (rest, err, status))


def merged(program, db):
    c = Coprocess(program, ["-q", "-f", db], stderr=subprocess.STDOUT)
    c.send("3 ft\ninch\nset nosuch=1\n1 hour\ns\n")
    rest, _, status = c.finish()
    want = ("\t* 36\n\t/ 0.027777778\ninvalid setting (nosuch)\n"
            "\t* 3600\n\t/ 0.00027777778\n")
    if (rest, status) != (want, 0):
        raise Failure("merged streams: %r, status %d" % (rest, status))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--fixtures", required=True)
    args = ap.parse_args()
    db = os.path.join(args.fixtures, "convert", "conv.gorva")
    failed = 0
    for run in (prompts, quiet, merged):
        try:
            run(args.program, db)
            print("pass: %s" % run.__name__)
        except Failure as e:
            failed += 1
            print("FAIL: %s: %s" % (run.__name__, e))
    print("%d passed, %d failed" % (3 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
