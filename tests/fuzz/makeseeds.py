#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the project's own cases.

  python3 tests/fuzz/makeseeds.py [TARGET...]

With TARGET names, only those corpora are written. Sources: the stdin blocks and args lines of tests/e2e/*.cases (sessions,
expressions, argument vectors, number formats) and the definitions files
of tests/fixtures and data/ (cut into pieces of at most 4 KB at line ends,
1 KB for check mode, whose target reads no more).
Each seed is named by a hash of its content, so running this again only
adds what is new.
"""

import hashlib
import os
import re
import shlex
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
MAXLEN = 4096
CHECKMAXLEN = 1024  # the check target's -max_len in run.sh
ONLY = set(sys.argv[1:])


def cases():
    """(args text, [(kind, name, flags, text)]) for every case."""
    folder = os.path.join(SOURCE, "tests", "e2e")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".cases"):
            continue
        args, blocks, block = [], [], None
        with open(os.path.join(folder, name), encoding="utf-8", errors="surrogateescape") as f:
            for line in f.read().split("\n"):
                if line.startswith("==="):
                    if args or blocks:
                        yield " ".join(args), blocks
                    args, blocks, block = [], [], None
                elif line.startswith("---"):
                    words = line[3:].split()
                    block = [words[0] if words else "", words[1:], []]
                    blocks.append(block)
                elif block is None:
                    if line.startswith("args:"):
                        args.append(line[5:].strip())
                else:
                    block[2].append(line[1:] if line[:4] in ("\\---", "\\===") or line.startswith("\\\\") else line)
        if args or blocks:
            yield " ".join(args), blocks


# The fuzzers run in build-fuzz/, so the seeds name the checkout's files
# relative to it and stay valid in any clone.
def substitute(text):
    return (text.replace("$FIXTURES", "../tests/fixtures")
                .replace("$DATA", "../data")
                .replace("$SOURCE", "..").replace("$TMP", "/tmp")
                .replace("$HOME", "/tmp"))


def blocktext(flags, lines):
    """The block as bytes, or None for generated (eval) blocks."""
    if "eval" in flags:
        return None
    if "hex" in flags:
        return bytes.fromhex("".join("".join(lines).split()))
    while lines and lines[-1] == "":
        lines = lines[:-1]
    text = "\n".join(lines) + ("" if "-n" in flags else "\n")
    return substitute(text).encode("utf-8", "surrogateescape")


def write(target, data):
    if not data or len(data) > MAXLEN or (ONLY and target not in ONLY):
        return
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, hashlib.sha1(data).hexdigest()[:16])
    if not os.path.exists(path):
        with open(path, "wb") as f:
            f.write(data)


def pieces(data, maxlen=MAXLEN):
    """data cut at line ends into pieces of at most maxlen bytes."""
    piece = b""
    for line in data.splitlines(keepends=True):
        if len(piece) + len(line) > maxlen:
            yield piece
            piece = b""
        piece += line[:maxlen]
    if piece:
        yield piece


def writeargs(args):
    """Seeds from one argument vector: the vector, its expressions and its
    number formats."""
    try:
        words = [substitute(w) for w in shlex.split(args)]
    except ValueError:
        words = []
    if not words:
        return
    write("args", "\0".join(words).encode("utf-8", "surrogateescape"))
    for w in words:
        if not w.startswith("-"):
            write("expr", w.encode("utf-8", "surrogateescape"))
    for i, w in enumerate(words):
        if w in ("-o", "--output-format") and i + 1 < len(words):
            write("numformat", words[i + 1].encode())
        elif w.startswith("-o") and len(w) > 2:
            write("numformat", w[2:].encode())


def main():
    for args, blocks in cases():
        writeargs(args)
        for kind, flags, lines in blocks:
            if kind == "table":
                # Each row's arguments follow the case's own.
                for line in lines:
                    if "=>" in line and not line.lstrip().startswith("#"):
                        writeargs(args + " " + line.split("=>", 1)[0])
            if kind == "stdin":
                data = blocktext(flags, lines)
                if data is None:
                    continue
                write("session", data)
                for line in data.split(b"\n"):
                    line = line.strip()
                    if not line:
                        continue
                    write("expr", line)
                    m = re.match(rb"set\s+format\s*=?\s*(\S+)", line)
                    if m:
                        write("numformat", m.group(1))
            elif kind == "file" and flags and flags[0].endswith(".gorva"):
                data = blocktext(flags[1:], lines)
                if data is not None:
                    for piece in pieces(data):
                        write("readunits", piece)
                    for piece in pieces(data, CHECKMAXLEN):
                        write("check", piece)
    for root, _, files in os.walk(os.path.join(SOURCE, "tests")):
        for name in files:
            if name.endswith(".gorva"):
                with open(os.path.join(root, name), "rb") as f:
                    data = f.read()
                for piece in pieces(data):
                    write("readunits", piece)
                for piece in pieces(data, CHECKMAXLEN):
                    write("check", piece)
    with open(os.path.join(SOURCE, "data", "definitions.gorva"), "rb") as f:
        data = f.read()
    for piece in pieces(data):
        write("readunits", piece)
    for piece in pieces(data, CHECKMAXLEN):
        write("check", piece)
    for fmt in ("%.8g", "%g", "%e", "%.3f", "%+#10.4e", "%'.2f", "%a", "%.0G", "%08.3F"):
        write("numformat", fmt.encode())


if __name__ == "__main__":
    main()
