#!/usr/bin/env python3
"""End-to-end runner: runs the built program on the cases of *.cases files.

Each case gets its own empty working folder and an empty HOME, a fixed
locale and a cleaned environment (see README.md beside this file for the
format). Prints one report per failing case and a closing line
"N passed, N failed"; exits 1 when a case fails or a file cannot be read.
"""

import argparse
import concurrent.futures
import difflib
import fcntl
import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

# Variables that would change what the program finds or prints; removed
# from every case's environment unless the case sets them again.
REMOVED_VARIABLES = [
    "VIVIRUVED", "MYVIVIRUVED", "GORVALOCALEMAP", "GORVA_SYSTEM",
    "POSIXLY_CORRECT", "TERM", "PAGER", "HOMEDRIVE", "HOMEPATH",
    "USERPROFILE", "WT_SESSION", "LANG", "LANGUAGE", "COLUMNS", "LINES",
]
DEFAULT_VARIABLES = {"LANG": "C.UTF-8", "PAGER": "cat"}

# Texts that sanitizers write; any of them fails a case, expected or not.
SANITIZER_MARKS = ["ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                   "runtime error:", "ERROR: UndefinedBehaviorSanitizer"]

CASE_TIMEOUT = 60.0  # seconds; a case that runs longer has hung
BLOCK_KINDS = {"stdin", "stdout", "stderr", "status", "file", "expect-file", "table"}
# Blocks that a case with a table may hold besides its tables: what every
# row shares. The rows bring their own output, error and status.
TABLE_SHARED = {"stdin", "file", "table"}
FLAGS = {"-n", "contains", "regex", "hex", "eval"}


class CaseError(Exception):
    pass


class Block:
    def __init__(self, kind, name, flags, lineno):
        self.kind = kind        # one of BLOCK_KINDS
        self.name = name        # file name for file/expect-file blocks
        self.flags = flags      # subset of FLAGS
        self.lines = []
        self.lineno = lineno
        self.literal = False    # lines already final (a table row's): no unescape

    def text(self, subst):
        """The block's content as bytes, after substitutions."""
        lines = [subst(line if self.literal else unescape(line)) for line in self.lines]
        if "eval" in self.flags:
            value = eval("\n".join(lines), {"__builtins__": __builtins__})
            return value.encode("utf-8", "surrogateescape") if isinstance(value, str) else bytes(value)
        if "hex" in self.flags:
            return bytes.fromhex("".join("".join(lines).split()))
        if not lines:
            return b""
        body = "\n".join(lines)
        if "-n" not in self.flags:
            body += "\n"
        return body.encode("utf-8", "surrogateescape")


class Case:
    def __init__(self, path, title, lineno):
        self.path = path
        self.title = title
        self.lineno = lineno
        self.args = []          # raw args: texts (split after substitution)
        self.env = []           # ("set", name, value) or ("unset", name)
        self.signal = None      # (signal number, delay seconds)
        self.program = None
        self.posixonly = None   # why the case cannot hold on Windows, or None
        self.needsroot = None   # why the case needs root (it is skipped without), or None
        self.console = None     # "IN,OUT": code pages of a console (Wine only)
        self.terminal = None    # rows of the console that is standard output (Wine only)
        self.blocks = []


def unescape(line):
    """A block line beginning with a backslash followed by '---', '===' or
    another backslash loses the first backslash, so that such lines can be
    written in a block."""
    return line[1:] if line[:4] in ("\\---", "\\===") or line[:2] == "\\\\" else line


def parsesignal(words, where):
    if not words:
        raise CaseError(f"{where}: signal: needs a name")
    name = words[0].upper().removeprefix("SIG")
    if name not in ("TERM", "INT", "HUP", "QUIT"):
        raise CaseError(f"{where}: unknown signal {words[0]}")
    delay = float(words[1]) if len(words) > 1 else 0.5
    return (getattr(signal, "SIG" + name), delay)


def parsefile(path):
    """The cases of one file, in order."""
    cases = []
    case = None
    block = None
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()

    def closecase():
        # Blank lines before the next case separate cases; they belong to
        # no block.
        if case and case.blocks:
            last = case.blocks[-1]
            while last.lines and last.lines[-1].strip() == "":
                last.lines.pop()

    for n, line in enumerate(lines, 1):
        where = f"{path}:{n}"
        if line.startswith("==="):
            closecase()
            case = Case(path, line[3:].strip(), n)
            cases.append(case)
            block = None
            continue
        if case is None:
            if line.strip() and not line.startswith("#"):
                raise CaseError(f"{where}: text before the first case")
            continue
        if line.startswith("---"):
            words = line[3:].split()
            if not words or words[0] not in BLOCK_KINDS:
                raise CaseError(f"{where}: unknown block '{line}'")
            kind = words[0]
            rest = words[1:]
            name = None
            if kind in ("file", "expect-file"):
                if not rest:
                    raise CaseError(f"{where}: {kind} needs a name")
                name, rest = rest[0], rest[1:]
            flags = set(rest)
            if kind == "table" and flags:
                raise CaseError(f"{where}: a table takes no flags")
            unknown = flags - FLAGS
            if unknown:
                raise CaseError(f"{where}: unknown flag {' '.join(sorted(unknown))}")
            block = Block(kind, name, flags, n)
            case.blocks.append(block)
            continue
        if block is not None:
            block.lines.append(line)
            continue
        if not line.strip() or line.startswith("#"):
            continue
        key, sep, value = line.partition(":")
        if not sep:
            raise CaseError(f"{where}: expected a header line, got '{line}'")
        value = value.strip()
        if key == "args":
            case.args.append(value)
        elif key == "env":
            name, eq, val = value.partition("=")
            if not eq or not name:
                raise CaseError(f"{where}: env: needs NAME=VALUE")
            case.env.append(("set", name, val))
        elif key == "unset":
            case.env.append(("unset", value))
        elif key == "signal":
            case.signal = parsesignal(value.split(), where)
        elif key == "posix-only":
            if not value:
                raise CaseError(f"{where}: posix-only: needs the reason")
            case.posixonly = value
        elif key == "needs-root":
            if not value:
                raise CaseError(f"{where}: needs-root: needs the reason")
            case.needsroot = value
        elif key == "console":
            if not re.fullmatch(r"\d+,\d+", value):
                raise CaseError(f"{where}: console: needs INPUT,OUTPUT code pages")
            case.console = value
        elif key == "terminal":
            if not value.isdigit() or int(value) < 1:
                raise CaseError(f"{where}: terminal: needs the number of rows")
            case.terminal = int(value)
        elif key == "program":
            case.program = value
        else:
            raise CaseError(f"{where}: unknown header '{key}'")
    closecase()
    expanded = []
    for case in cases:
        expanded += expandtable(case) if any(b.kind == "table" for b in case.blocks) else [case]
    return expanded


def splitunescaped(text, sep):
    """TEXT cut at each SEP that no backslash precedes; backslashes stay."""
    parts, start, i = [], 0, 0
    while i < len(text):
        if text[i] == "\\":
            i += 2
        elif text.startswith(sep, i):
            parts.append(text[start:i])
            i += len(sep)
            start = i
        else:
            i += 1
    parts.append(text[start:])
    return parts


def rowunescape(text, where):
    """A row's line with its escapes (\\t, \\|, \\^, \\\\, and a backslash before
    any other character) resolved."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text):
                raise CaseError(f"{where}: a row ends in a lone backslash")
            nxt = text[i + 1]
            out.append("\t" if nxt == "t" else nxt)
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parserow(line, where):
    """One table row: (args, stdout lines, stderr lines, status text)."""
    args, arrow, expected = line.partition("=>")
    if not arrow:
        raise CaseError(f"{where}: a table row needs '=>' between the arguments and the lines")
    args = args.strip()
    out, err, status = [], [], None
    expected = expected.strip()
    for piece in (splitunescaped(expected, "|") if expected else []):
        piece = piece.strip()
        if not piece:
            raise CaseError(f"{where}: empty line in a table row (write ^ for an empty line)")
        if piece.startswith("status "):
            if status is not None:
                raise CaseError(f"{where}: two statuses in one row")
            status = piece[len("status "):].strip()
        elif piece.startswith("stderr:"):
            err.append(rowunescape(piece[len("stderr:"):].strip(), where))
        elif piece.startswith("^"):
            out.append(rowunescape(piece[1:], where))
        else:
            out.append("\t" + rowunescape(piece, where))
    return args, out, err, status


def expandtable(case):
    """A case with table blocks becomes one case per row: the case's
    headers, stdin and files, the row's arguments after the case's, and the
    row's expected output, standard error (empty unless given) and status
    (0 unless given)."""
    where = f"{case.path}:{case.lineno}"
    for block in case.blocks:
        if block.kind not in TABLE_SHARED:
            raise CaseError(f"{where}: a case with a table holds no '{block.kind}' block; "
                            "its rows give what the program prints")
    if case.signal:
        raise CaseError(f"{where}: a case with a table takes no signal")
    shared = [b for b in case.blocks if b.kind != "table"]
    rows = []
    for block in case.blocks:
        if block.kind != "table":
            continue
        for offset, line in enumerate(block.lines, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            lineno = block.lineno + offset
            args, out, err, status = parserow(line, f"{case.path}:{lineno}")
            row = Case(case.path, f"{case.title}: {args}", lineno)
            row.args = case.args + [args]
            row.env = case.env
            row.program = case.program
            row.posixonly = case.posixonly
            row.needsroot = case.needsroot
            row.console = case.console
            row.terminal = case.terminal
            row.blocks = list(shared)
            for kind, lines in (("stdout", out), ("stderr", err),
                                ("status", [status] if status else ["0"])):
                made = Block(kind, None, set(), lineno)
                made.lines = lines
                made.literal = True
                row.blocks.append(made)
            rows.append(row)
    if not rows:
        raise CaseError(f"{where}: a table without rows")
    return rows


def processstate(pid):
    """The state letter of /proc/PID/stat ('S' while blocked in a read)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def showbytes(data):
    return data.decode("utf-8", "replace")


def difftext(expected, actual, label):
    exp = showbytes(expected).splitlines(keepends=True)
    act = showbytes(actual).splitlines(keepends=True)
    lines = difflib.unified_diff(exp, act, f"expected {label}", f"actual {label}")
    out = []
    for line in lines:
        out.append(line if line.endswith("\n") else line + "\n\\ no line end\n")
    return "".join(out)


def compare(block, actual, subst, label, problems):
    expected = block.text(subst)
    if "contains" in block.flags:
        text = showbytes(actual)
        for want in showbytes(expected).splitlines():
            if want.strip() and want not in text:
                problems.append(f"{label} lacks the line: {want!r}\n--- actual {label}\n{text}")
    elif "regex" in block.flags:
        if not re.fullmatch(showbytes(expected), showbytes(actual)):
            problems.append(f"{label} does not match the pattern\n--- pattern\n"
                            f"{showbytes(expected)}--- actual {label}\n{showbytes(actual)}")
    elif expected != actual:
        problems.append(difftext(expected, actual, label))


# Variables that Wine does not hand to a Windows program as the runner set
# them (HOME and PATH it keeps for itself; the profile's three it sets to its
# own): the launcher sets or removes them in the program's environment.
WINE_HELD_VARIABLES = ["HOME", "USERPROFILE", "HOMEDRIVE", "HOMEPATH", "PATH"]


def windowspath(path):
    """A path of this machine as a Windows program under Wine names it."""
    return "Z:" + path.replace("/", "\\")


def winewrapper(options, folder):
    """A shell script that runs the Windows program through Wine and the
    launcher with the HOME and profile variables of its own environment:
    what $PROGRAM names in wine mode, for the cases whose own program (a
    shell script) starts it."""
    path = os.path.join(folder, "gorva")
    home = shlex.quote(os.environ.get("HOME", "/"))
    lines = ["#!/bin/sh", "set -- -- " + shlex.quote(options.program) + ' "$@"']
    for v in ("USERPROFILE", "HOMEDRIVE", "HOMEPATH", "HOME"):
        lines.append(f'if [ -n "${{{v}+set}}" ]; then set -- "{v}=${v}" "$@"; '
                     f'else set -- -u {v} "$@"; fi')
    lines.append(" ".join(["HOME=" + home, "exec", shlex.quote(options.wine),
                           shlex.quote(os.path.join(options.wintools, "launch.exe")),
                           shlex.quote("PATH=" + winepath(options)), '"$@"']))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.chmod(path, 0o755)
    return path


def winepath(options):
    """The PATH of a case's Windows program: the stand-ins for POSIX
    utilities first, then Windows."""
    return ";".join([windowspath(options.wintools), "C:\\windows\\system32", "C:\\windows"])


def utf8locale(env):
    """True when env's locale (LC_ALL, LC_CTYPE or LANG) has the UTF-8
    codeset."""
    name = env.get("LC_ALL") or env.get("LC_CTYPE") or env.get("LANG") or ""
    return re.search(r"utf-?8", name, re.IGNORECASE) is not None


def wineargs(args, env, case, options, stdinpath):
    """The command and environment that run args[0], a Windows program, with
    args[1:] and env through Wine and the launcher of tests/windows.

    A case whose locale is UTF-8 (the default one is) runs as Windows handles
    UTF-8: in Windows Terminal (WT_SESSION set) with both console code pages
    at 65001; its standard input then comes from stdinpath, since Wine gives
    a console only to a program whose standard input is a terminal. Any
    other locale runs without a console, so UTF-8 is off as it is there.
    signal: INT becomes Ctrl+C on the case's console (the C runtime then
    ends the program with status 3); no other signal has a Windows form.
    Returns the command, the environment and whether a terminal is needed."""
    console = None
    ctrlc = []
    if case.signal:
        # Only the interrupt has a Windows form: Ctrl+C on the console,
        # which the launcher presses after the delay.
        if case.signal[0] != signal.SIGINT:
            raise CaseError("under Wine only signal: INT can be sent (mark the case posix-only)")
        ctrlc = ["-ctrlc", str(int(case.signal[1] * 1000))]
    if case.console:
        console = case.console
    elif case.signal and not utf8locale(env):
        console = "437,437"  # Ctrl+C needs a console; UTF-8 stays off
    elif utf8locale(env):
        console = "65001,65001"
        if "WT_SESSION" not in env:
            env = dict(env, WT_SESSION="gorva-e2e")
    winenv = ["WT_SESSION=" + env["WT_SESSION"]] if "WT_SESSION" in env else []
    for name in WINE_HELD_VARIABLES:
        if name == "PATH" and name not in dict(i[1:] for i in case.env if i[0] == "set"):
            winenv.append("PATH=" + winepath(options))
        elif name in env:
            winenv.append(f"{name}={env[name]}")
        else:
            winenv += ["-u", name]
    if case.terminal and not console:
        console = "437,437"
    if console:
        conout = ["-conout"] if case.terminal else []
        winenv = ["-cp", console, "-in", windowspath(stdinpath)] + ctrlc + conout + winenv
    launcher = os.path.join(options.wintools, "launch.exe")
    wine = dict(env)
    for name in ("HOME", "PATH"):  # Wine's own, for Wine
        if name in os.environ:
            wine[name] = os.environ[name]
    return [options.wine, launcher] + winenv + ["--"] + args, wine, console is not None


def drain(fd):
    """Reads a terminal's master side until it ends, then closes it."""
    try:
        while os.read(fd, 65536):
            pass
    except OSError:
        pass
    os.close(fd)


def textmode(data, options):
    """Output as the case compares it: a Windows program writes its lines in
    text mode, with CR LF, which reads as LF."""
    return data.replace(b"\r\n", b"\n") if options.wine else data


def runwinecase(case, options):
    """runcase under Wine, and once more when it fails: on a heavily loaded
    machine Wine now and then fails to start a program or loses its status.
    A case that passes the second time is named on standard error, so that
    no fault of the program hides behind the second run; one that fails
    twice fails."""
    problems = runcase(case, options)
    if problems and not runcase(case, options):
        print(f"second run passed under Wine: {os.path.basename(case.path)}:{case.lineno}: "
              f"{case.title}; the first said: " + " | ".join(problems)[:500], file=sys.stderr)
        return []
    return problems


def runcase(case, options):
    """Runs one case; returns a list of problem texts (empty: passed)."""
    root = tempfile.mkdtemp(prefix="gorva-e2e-")
    try:
        work = os.path.join(root, "work")
        home = os.path.join(root, "home")
        os.mkdir(work)
        os.mkdir(home)
        names = {
            "$FIXTURES": options.fixtures, "$DATA": options.data,
            "$SOURCE": options.source, "$TMP": work, "$HOME": home,
            "$PROGRAM": options.programname,
        }
        if options.wine:
            # The same folders as a Windows program names them.
            names.update({"$WFIXTURES": windowspath(options.fixtures),
                          "$WTMP": windowspath(work), "$WHOME": windowspath(home),
                          "$WTOOLS": windowspath(options.wintools),
                          "$WPROGRAM": windowspath(options.program)})

        def subst(text):
            # Longest names first, so that no name is cut by a shorter one.
            for key in sorted(names, key=len, reverse=True):
                text = text.replace(key, names[key])
            return text

        env = {k: v for k, v in os.environ.items()
               if k not in REMOVED_VARIABLES and not k.startswith("LC_")}
        env.update(DEFAULT_VARIABLES)
        env["HOME"] = home
        for item in case.env:
            if item[0] == "set":
                env[item[1]] = subst(item[2])
            else:
                env.pop(item[1], None)

        stdin = b""
        status_block = None
        for block in case.blocks:
            if block.kind == "stdin":
                stdin = block.text(subst)
            elif block.kind == "file":
                target = os.path.join(work, subst(block.name))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(block.text(subst))
            elif block.kind == "status":
                status_block = block

        program = subst(case.program) if case.program else options.program
        args = [program]
        for text in case.args:
            args += shlex.split(subst(text))
        useterminal = False
        if options.wine and not case.program:
            stdinpath = os.path.join(root, "stdin")
            args, env, useterminal = wineargs(args, env, case, options, stdinpath)
            if useterminal:
                with open(stdinpath, "wb") as f:
                    f.write(stdin)
        elif case.console or case.terminal:
            raise CaseError("console: and terminal: are for the Windows build under Wine")

        outpath = os.path.join(root, "stdout")
        errpath = os.path.join(root, "stderr")
        with open(outpath, "wb") as out, open(errpath, "wb") as err:
            if useterminal:
                # The launcher's terminal; the program reads the input from
                # its file. What the console writes there is drained.
                terminal, child = os.openpty()
                if case.terminal:
                    fcntl.ioctl(child, termios.TIOCSWINSZ,
                                struct.pack("HHHH", case.terminal, 80, 0, 0))
                # Wine sizes the console by the terminal on its standard
                # output: with terminal: that is the case's terminal too.
                proc = subprocess.Popen(args, cwd=work, env=env, stdin=child,
                                        stdout=child if case.terminal else out, stderr=err)
                os.close(child)
                threading.Thread(target=drain, args=(terminal,), daemon=True).start()
                proc.stdin = open(os.devnull, "wb")
                stdin = b""
            else:
                proc = subprocess.Popen(args, cwd=work, env=env, stdin=subprocess.PIPE,
                                        stdout=out, stderr=err)
            try:
                if case.signal and not options.wine:
                    signum, delay = case.signal
                    try:
                        proc.stdin.write(stdin)
                        proc.stdin.flush()
                    except BrokenPipeError:
                        pass
                    time.sleep(delay)
                    # Wait until the program is blocked reading its input.
                    deadline = time.monotonic() + CASE_TIMEOUT
                    while proc.poll() is None and processstate(proc.pid) != "S" \
                            and time.monotonic() < deadline:
                        time.sleep(0.05)
                    if proc.poll() is None:
                        proc.send_signal(signum)
                    proc.wait(timeout=CASE_TIMEOUT)
                    proc.stdin.close()
                else:
                    try:
                        proc.stdin.write(stdin)
                    except BrokenPipeError:
                        pass
                    proc.stdin.close()
                    proc.wait(timeout=CASE_TIMEOUT)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                return [f"no end after {CASE_TIMEOUT:.0f} s: killed"]
        with open(outpath, "rb") as f:
            stdout = textmode(f.read(), options)
        with open(errpath, "rb") as f:
            stderr = textmode(f.read(), options)

        problems = []
        errtext = showbytes(stderr)
        if any(mark in errtext for mark in SANITIZER_MARKS):
            problems.append("sanitizer report:\n" + errtext)

        if status_block is not None:
            want = " ".join(status_block.text(subst).decode().split())
        elif case.signal:
            want = "signal " + signal.Signals(case.signal[0]).name.removeprefix("SIG")
        else:
            want = "0"
        if options.wine and want == "signal INT":
            want = "3"  # how the C runtime ends a program that raises SIGINT
        code = proc.returncode
        got = f"signal {signal.Signals(-code).name.removeprefix('SIG')}" if code < 0 else str(code)
        if want != got:
            problems.append(f"status: expected {want}, got {got}")

        for block in case.blocks:
            if block.kind == "stdout":
                compare(block, stdout, subst, "stdout", problems)
            elif block.kind == "stderr":
                compare(block, stderr, subst, "stderr", problems)
            elif block.kind == "expect-file":
                target = os.path.join(work, subst(block.name))
                try:
                    with open(target, "rb") as f:
                        content = textmode(f.read(), options)
                except OSError as e:
                    problems.append(f"file {block.name}: {e.strerror}")
                    continue
                compare(block, content, subst, f"file {block.name}", problems)
        if problems and options.verbose:
            problems.append(f"--- stdout\n{showbytes(stdout)}--- stderr\n{errtext}")
        return problems
    except CaseError as e:
        return [str(e)]
    except Exception as e:  # a faulty case must not stop the other cases
        return [f"runner error: {type(e).__name__}: {e}"]
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the program to run")
    parser.add_argument("--source", default=source, help="the checkout")
    parser.add_argument("--filter", default="", help="run only cases whose title contains this")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--wine", metavar="WINE", default=None,
                        help="run a Windows build through this wine (tests/windows/run.sh); "
                             "skips the posix-only cases")
    parser.add_argument("--wintools", default=None,
                        help="with --wine: the folder of launch.exe and the stand-ins "
                             "(default: wintools beside the program)")
    parser.add_argument("-v", "--verbose", action="store_true",
                        help="show the whole output of failing cases")
    parser.add_argument("files", nargs="+")
    options = parser.parse_args()
    options.program = os.path.abspath(options.program)
    options.source = os.path.abspath(options.source)
    options.fixtures = os.path.join(options.source, "tests", "fixtures")
    options.data = os.path.join(options.source, "data")
    options.programname = options.program
    if options.wine:
        options.wintools = os.path.abspath(options.wintools or os.path.join(
            os.path.dirname(options.program), "wintools"))
        wrapperfolder = tempfile.mkdtemp(prefix="gorva-wine-")
        options.programname = winewrapper(options, wrapperfolder)

    cases = []
    broken = 0
    for path in options.files:
        try:
            cases += [c for c in parsefile(path) if options.filter in c.title]
        except (OSError, CaseError, ValueError) as e:
            print(f"cannot read cases: {e}")
            broken += 1

    skipped = 0
    if options.wine:
        skipped = sum(1 for c in cases if c.posixonly)
        cases = [c for c in cases if not c.posixonly]
    notroot = 0
    if hasattr(os, "geteuid") and os.geteuid() != 0:
        notroot = sum(1 for c in cases if c.needsroot)
        cases = [c for c in cases if not c.needsroot]

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        results = list(pool.map(lambda c: runwinecase(c, options) if options.wine
                                else runcase(c, options), cases))
    if options.wine:
        shutil.rmtree(wrapperfolder, ignore_errors=True)

    passed = failed = 0
    for case, problems in zip(cases, results):
        if problems:
            failed += 1
            print(f"FAIL {os.path.basename(case.path)}:{case.lineno}: {case.title}")
            for p in problems:
                print("  " + p.rstrip("\n").replace("\n", "\n  "))
        else:
            passed += 1
    if skipped:
        print(f"{skipped} cases marked posix-only not run")
    if notroot:
        print(f"{notroot} cases marked needs-root not run: not running as root")
    print(f"{passed} passed, {failed + broken} failed")
    return 1 if failed or broken else 0


if __name__ == "__main__":
    sys.exit(main())
