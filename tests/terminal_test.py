#!/usr/bin/env python3
"""Line editing at a real terminal: drives the built program inside tmux.

Run 1 types a conversion, recalls it with the up arrow and edits it, joins
a line ending in a backslash, completes partial names with Tab at both
prompts, uses a key bound in ~/.editrc and ends with the end of input. Run
2 recalls the lines of run 1 from the history file and is ended by the
interrupt signal, which must save its history and close the log. Run 3 has
a history file that cannot be written and must end as usual, with one line
on standard error. Run 4's history file is a symbolic link, which the save
replaces without touching its target; run 5 saves onto a full disk (a file
size limit) and must keep the old 300-line file whole; run 6's history is
/dev/zero, which is refused at once and never written.
Run 7 lists exactly as many derar as the terminal has rows, which must not
start the pager, and then one row fewer, which must. Runs 8 to 11 show the
hints after a failed or surprising conversion: each kind at a terminal, not
in the log, none with GORVA_HINTS=0 or in a one-shot run, and on the
bundled database. Run 12 shows a listing through a pager that waits:
Ctrl+C there ends only the pager, and the hang-up of closing the pane,
which the pager gets too, still saves the history once the pager has gone.

Each run gets its own tmux server (its socket in the temporary folder), a
temporary HOME and the fixture database; every wait polls capture-pane
until the text appears, with a generous timeout (slow machines, sanitizer
builds). Standard error goes to a file, which must hold exactly what the
run expects (mostly nothing).
Usage: terminal_test.py --program PATH --fixtures DIR
"""

import argparse
import fcntl
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

TIMEOUT = 30.0  # seconds for one awaited text
POLL = 0.05     # seconds between two looks at the screen


class Failure(Exception):
    pass


class Pane:
    """One program in a detached tmux session of its own server."""

    def __init__(self, socket, config, command, env, statusfile):
        # The options come from the configuration file, so that they are in
        # force before the program starts: a dead pane stays with its status.
        self.base = ["tmux", "-S", socket, "-f", config]
        self.statusfile = statusfile
        self.run("new-session", "-d", "-x", "100", "-y", "40", "-s", "t",
                 command, env=env)

    def run(self, *args, env=None):
        done = subprocess.run(self.base + list(args), capture_output=True,
                              text=True, env=env, stdin=subprocess.DEVNULL,
                              timeout=TIMEOUT)
        if done.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def screen(self):
        # The whole history of the pane, so nothing scrolls out of sight.
        return self.run("capture-pane", "-p", "-J", "-S", "-", "-t", "t")

    def keys(self, *keys):
        self.run("send-keys", "-t", "t", *keys)

    def text(self, text):
        self.run("send-keys", "-t", "t", "-l", text)

    def wait(self, predicate, what):
        end = time.monotonic() + TIMEOUT
        while True:
            shown = self.screen()
            if predicate(shown):
                return shown
            if time.monotonic() > end:
                raise Failure("timed out waiting for %s; the screen:\n%s" % (what, shown))
            time.sleep(POLL)

    def waitfor(self, text, count=1):
        """Waits until text is on the screen count times."""
        return self.wait(lambda s: s.count(text) >= count, repr(text))

    def waitline(self, line):
        """Waits until a screen line, without trailing blanks, is line."""
        return self.wait(lambda s: line in [l.rstrip() for l in s.splitlines()],
                         "the line %r" % line)

    def waitprompt(self, prompt):
        """Waits until the last line that is not blank is prompt alone."""
        def ready(shown):
            lines = [l.rstrip() for l in shown.splitlines() if l.strip()]
            return bool(lines) and lines[-1] == prompt
        return self.wait(ready, "the prompt %r" % prompt)

    def waitend(self):
        """The exit status the shell around the program wrote: a number, or
        128 plus the signal that ended it."""
        end = time.monotonic() + TIMEOUT
        while True:
            if os.path.exists(self.statusfile):
                with open(self.statusfile, encoding="utf-8") as f:
                    text = f.read()
                if text.endswith("\n"):
                    return text.strip()
            if time.monotonic() > end:
                raise Failure("the program did not end; the screen:\n" + self.screen())
            time.sleep(POLL)

    def close(self):
        subprocess.run(self.base + ["kill-server"], capture_output=True,
                       stdin=subprocess.DEVNULL)


def check(condition, message, pane=None):
    if not condition:
        raise Failure(message + ("; the screen:\n" + pane.screen() if pane else ""))


def command(program, database, home, errors, status, extra, history=None, shell="",
            pager=None, setenv=()):
    """The shell text that runs the program in the pane and then writes its
    exit status to the status file (tmux's own record of a dead pane's
    status is not reliable on a loaded machine). The shell ignores the
    interrupt key, which reaches its whole process group; the program sets
    its own handler at start-up, so it still gets the signal."""
    env = ["env", "-u", "GORVA_HISTORY", "-u", "EDITRC", "-u", "VIVIRUVED",
           "-u", "MYVIVIRUVED", "-u", "PAGER", "-u", "GORVA_HINTS", "HOME=" + home,
           "LANG=C.UTF-8", "LC_ALL=C.UTF-8"]
    if history is not None:
        env.append("GORVA_HISTORY=" + history)
    if pager is not None:
        env.append("PAGER=" + pager)
    env += list(setenv)
    # No database: the bundled one beside the program.
    words = env + [program] + (["-f", database] if database else []) + extra
    return ("trap '' INT; " + shell + " ".join(shlex.quote(w) for w in words) + " 2>>" + shlex.quote(errors)
            + "; echo $? >" + shlex.quote(status))


def firstrun(pane, histfile):
    pane.waitprompt("You have:")
    pane.text("3 ft")
    pane.keys("Enter")
    pane.waitprompt("You want:")
    pane.text("meter")
    pane.keys("Enter")
    pane.waitfor("* 0.9144")
    # Up twice recalls "3 ft"; to the start of the line, one to the right,
    # and a 0 makes it 30 ft.
    pane.waitprompt("You have:")
    pane.keys("Up")
    pane.waitline("You have: meter")
    pane.keys("Up")
    pane.waitline("You have: 3 ft")
    pane.keys("C-a", "Right")
    pane.text("0")
    pane.waitline("You have: 30 ft")
    pane.keys("Enter")
    pane.waitprompt("You want:")
    # Tab at the want prompt: a prefix and a unit.
    pane.text("kilom")
    pane.keys("Tab")
    pane.waitline("You want: kilometer")
    pane.keys("Enter")
    pane.waitfor("* 0.009144")
    # Tab at the have prompt, then a line continued with a backslash: the
    # rest is asked for with the same prompt and joined.
    pane.waitprompt("You have:")
    pane.text("2 fortn")
    pane.keys("Tab")
    pane.waitline("You have: 2 fortnight")
    pane.text("+ \\")
    pane.keys("Enter")
    pane.waitline("You have: 2 fortnight + \\")
    pane.waitprompt("You have:")
    pane.text("hour")
    pane.keys("Enter")
    pane.waitprompt("You want:")
    pane.text("hou")
    pane.keys("Tab")
    pane.waitline("You want: hour")
    pane.keys("Enter")
    pane.waitfor("* 673")
    # A comment alone asks again; then the key bound in ~/.editrc types a
    # whole unit name.
    pane.waitprompt("You have:")
    pane.text("# only a comment")
    pane.keys("Enter")
    pane.waitline("You have: # only a comment")
    pane.waitprompt("You have:")
    pane.text("5 ")
    pane.keys("C-y")
    pane.waitline("You have: 5 inch")
    pane.keys("Enter")
    pane.waitprompt("You want:")
    pane.text("centi meter")
    pane.keys("Enter")
    pane.waitfor("* 12.7")
    pane.waitprompt("You have:")
    pane.keys("C-d")
    status = pane.waitend()
    check(status == "0", "run 1 ended with status %r" % status, pane)
    saved = [l.rstrip() for l in historylines(histfile)]
    for line in ["3 ft", "30 ft", "kilometer", "2 fortnight + hour", "5 inch"]:
        check(line in saved, "%r is not in the history file: %r" % (line, saved))


def secondrun(pane, log, histfile):
    pane.waitprompt("You have:")
    # The newest lines of run 1 come back first.
    pane.keys("Up")
    pane.waitline("You have: centi meter")
    pane.keys("Up")
    pane.waitline("You have: 5 inch")
    pane.keys("Enter")
    pane.waitprompt("You want:")
    pane.text("ft")
    pane.keys("Enter")
    pane.waitfor("* 0.41666667")
    pane.waitprompt("You have:")
    pane.text("7 ft")
    pane.waitline("You have: 7 ft")
    pane.keys("C-c")
    status = pane.waitend()
    check(status == "130", "run 2 was not ended by the interrupt signal (status %r)" % status,
          pane)
    with open(log, encoding="utf-8") as f:
        text = f.read()
    check("From: 5 inch\nTo:   ft\n" in text and text.endswith("\n\n"),
          "the log of run 2 is not closed with a line end:\n" + text)
    saved = historylines(histfile)
    check(saved[-2:] == ["5 inch", "ft"],
          "run 2 did not save its history on the signal: %r" % saved)
    check("7 ft" not in saved, "a line never entered is in the history")


def shortrun(pane):
    """One definition shown, then the end of input: a session whose history
    (the line ft) is saved at exit."""
    pane.waitprompt("You have:")
    pane.text("ft")
    pane.keys("Enter")
    pane.waitprompt("You want:")
    pane.keys("Enter")
    pane.waitfor("Definition:")
    pane.waitprompt("You have:")
    pane.keys("C-d")
    status = pane.waitend()
    check(status == "0", "the run ended with status %r" % status, pane)


def thirdrun(pane, unwritable):
    shortrun(pane)
    check(not os.path.exists(os.path.dirname(unwritable)), "a folder was made for the history")


def linkrun(pane, link, victim):
    shortrun(pane)
    check(not os.path.islink(link), "the history's symbolic link is still there")
    check(historylines(link) == ["ft"], "the new history file: %r" % historylines(link))
    with open(victim, encoding="utf-8") as f:
        check(f.read() == "keep\n", "the link's target was changed")
    check(os.stat(victim).st_mode & 0o777 == 0o644, "the link's target was re-moded")


def fulldiskrun(pane, histfile, before):
    shortrun(pane)
    with open(histfile, encoding="utf-8") as f:
        check(f.read() == before, "the old history file was not kept whole")
    check(not [n for n in os.listdir(os.path.dirname(histfile)) if n != "full.history"],
          "the temporary file was left behind")


# The derar of the pager run's second database (beside the fixture, whose
# meter they use), all found by one search.
PAGERUNITS = 12


def pagerdatabase(path):
    with open(path, "w", encoding="utf-8") as f:
        for i in range(1, PAGERUNITS + 1):
            f.write("pagerunit%s %d meter\n" % (chr(ord("a") + i - 1), i))


def ttyrows(pane):
    """The rows of the pane's terminal as the program sees them."""
    tty = pane.run("display-message", "-p", "-t", "t", "#{pane_tty}").strip()
    fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY)
    try:
        size = fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8)
    finally:
        os.close(fd)
    return struct.unpack("HHHH", size)[0]


def pagerrun(pane):
    # A listing is paged only when it has more lines than the terminal has
    # rows: PAGERUNITS lines fit PAGERUNITS rows and not one row fewer.
    last = "pagerunit" + chr(ord("a") + PAGERUNITS - 1)
    for n, (rows, paged) in enumerate(((PAGERUNITS, False), (PAGERUNITS - 1, True)), 1):
        pane.run("resize-window", "-t", "t", "-y", str(rows))
        # tmux resizes the terminal a moment later: wait until the program's
        # own terminal has the rows.
        pane.wait(lambda s: ttyrows(pane) == rows, "a terminal of %d rows" % rows)
        pane.waitprompt("You have:")
        pane.text("search pagerunit")
        pane.keys("Enter")

        def listed(shown):
            # The n-th search has been answered and the prompt is back.
            parts = shown.split("You have: search pagerunit\n")
            lines = [l.rstrip() for l in parts[-1].splitlines() if l.strip()]
            return len(parts) == n + 1 and last in parts[-1] and lines[-1] == "You have:"
        answer = pane.wait(listed, "the answer to search %d" % n)
        answer = answer.split("You have: search pagerunit\n")[-1]
        check(("PAGER STARTED" in answer) == paged,
              "%d lines at a terminal of %d rows: the pager %s" %
              (PAGERUNITS, rows, "did not start" if paged else "started"), pane)
    pane.keys("C-d")
    status = pane.waitend()
    check(status == "0", "run 7 ended with status %r" % status, pane)


def convert(pane, have, want=None):
    """Types have, and want at the want prompt when given."""
    pane.waitprompt("You have:")
    pane.text(have)
    pane.keys("Enter")
    if want is not None:
        pane.waitprompt("You want:")
        pane.text(want)
        pane.keys("Enter")


# What each kind of hint looks like after the message that it follows.
HINTS = [
    (("fl oz", "cup"), ["conformability error"],
     "fl oz  is read as  femto liter * ounce"),
    (("lb-ft",), ["Invalid sum or difference of non-conformable derar"],
     "'-' subtracts here; for a product write lb ft"),
    (("20 Celsius",), ["Parse error"], "Celsius is a scale: write Celsius(20)"),
    (("3 °C",), ["Parse error"], "°C is a scale: write °C(3)"),
    (("Celsiuss",), ["Unknown unit 'Celsiuss'"], "Did you mean: Celsius?"),
    (("ft", "meterz"), ["Unknown unit 'meterz'"], "Did you mean: meter?"),
    (("1/2 cup", "tbsp"), ["\treciprocal conversion", "\t* 32"],
     "1/2 cup is read as 1/(2 cup); write 1|2 cup"),
    (("set strict=yes", None), [], None),
    (("Hz", "s"), ["conformability error"],
     "the two sides are reciprocal: strict mode refuses a reciprocal conversion"),
]


def hintsrun(pane, log, shown):
    """Types every input of HINTS; with shown, each hint must follow its
    message, otherwise no hint may appear anywhere. A hint never reaches
    the log."""
    for inputs, messages, hint in HINTS:
        if inputs[-1] is None:
            convert(pane, inputs[0])
        else:
            convert(pane, *inputs)
        for message in messages:
            pane.waitline(message.expandtabs())
        if hint and shown:
            pane.waitline(hint)
        if inputs[-1] == "meterz":
            # The have input is still pending: end the want stage.
            pane.waitprompt("You want:")
            pane.text("m")
            pane.keys("Enter")
    convert(pane, "ft", "m")
    pane.waitline("\t* 0.3048".expandtabs())
    pane.waitprompt("You have:")
    screen = pane.screen()
    for _, _, hint in HINTS:
        if hint:
            check((hint in screen) == shown, "hint %r %s" % (
                hint, "missing" if shown else "shown with GORVA_HINTS=0"), pane)
    pane.keys("C-d")
    status = pane.waitend()
    check(status == "0", "the hints run ended with status %r" % status, pane)
    if log:
        with open(log, encoding="utf-8") as f:
            text = f.read()
        check("conformability error" in text, "the log lacks the error:\n" + text)
        for _, _, hint in HINTS:
            check(not hint or hint not in text, "hint %r in the log" % hint)


def oneshotrun(pane):
    """A one-shot run at a terminal keeps its output as in a pipe."""
    status = pane.waitend()
    check(status == "1", "the one-shot run ended with status %r" % status, pane)
    screen = pane.screen()
    check("Unknown unit 'Celsiuss'" in screen, "no error", pane)
    check("Did you mean" not in screen, "a one-shot run hinted", pane)


def bundledrun(pane):
    """The bundled database: the slips the hints are made for."""
    convert(pane, "Celsiuss")
    pane.waitline("Unknown unit 'Celsiuss'")
    pane.wait(lambda s: any(l.startswith("Did you mean: ") and "Celsius" in l
                            for l in s.splitlines()), "the suggestions")
    convert(pane, "lb-ft")
    pane.waitline("'-' subtracts here; for a product write lb ft")
    convert(pane, "20 °C")
    pane.waitline("°C is a scale: write °C(20)")
    convert(pane, "fl oz", "cup")
    pane.waitline("fl oz  is read as  femto liter * ounce")
    convert(pane, "1/2 cup", "tbsp")
    pane.waitline("1/2 cup is read as 1/(2 cup); write 1|2 cup")
    pane.waitprompt("You have:")
    pane.keys("C-d")
    status = pane.waitend()
    check(status == "0", "the bundled run ended with status %r" % status, pane)


def signalpagerrun(pane, histfile):
    pane.run("resize-window", "-t", "t", "-y", str(PAGERUNITS - 1))
    pane.wait(lambda s: ttyrows(pane) == PAGERUNITS - 1, "a terminal of fewer rows")
    pane.waitprompt("You have:")
    pane.text("2 pagerunita")
    pane.keys("Enter")
    pane.waitprompt("You want:")
    pane.text("meter")
    pane.keys("Enter")
    pane.waitfor("* 2")
    pane.waitprompt("You have:")
    pane.text("search pagerunit")
    pane.keys("Enter")
    pane.waitfor("PAGER WAITING")
    pane.keys("C-c")
    # The program is still there: its prompt comes back after the echoed ^C.
    pane.wait(lambda shown: [l.rstrip() for l in shown.splitlines() if l.strip()][-1]
              .endswith("You have:"), "the prompt after Ctrl+C in the pager")
    pane.text("search pager")
    pane.keys("Enter")
    pane.waitfor("PAGER WAITING", 2)
    pane.run("kill-pane", "-t", "t")
    end = time.monotonic() + TIMEOUT
    want = ["2 pagerunita", "meter", "search pagerunit", "search pager"]
    while not (os.path.exists(histfile) and historylines(histfile)[-4:] == want):
        check(time.monotonic() < end, "the hang-up in the pager did not save the history: %r"
              % (historylines(histfile) if os.path.exists(histfile) else None))
        time.sleep(POLL)


def historylines(path):
    """The lines of a history file, with the octal escapes that libedit
    writes (\\040 for a blank) decoded; its header line is dropped."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    decoded = []
    for line in lines[1:]:
        out, i = "", 0
        while i < len(line):
            if line[i] == "\\" and line[i + 1:i + 4].isdigit() and len(line) >= i + 4:
                out += chr(int(line[i + 1:i + 4], 8))
                i += 4
            else:
                out += line[i]
                i += 1
        decoded.append(out)
    return decoded


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fixtures", required=True)
    args = parser.parse_args()
    if not shutil.which("tmux"):
        print("tmux is missing: scripts/deps test installs it", file=sys.stderr)
        return 1
    program = os.path.abspath(args.program)
    database = os.path.join(os.path.abspath(args.fixtures), "edit", "edit.gorva")
    hintsdb = os.path.join(os.path.abspath(args.fixtures), "hints", "hints.gorva")
    work = tempfile.mkdtemp(prefix="gorva-terminal-")
    hintslog = os.path.join(work, "hints-log.txt")
    home = os.path.join(work, "home")
    os.mkdir(home)
    with open(os.path.join(home, ".editrc"), "w", encoding="utf-8") as f:
        f.write("gorva:bind -s ^Y inch\n")
    errors = os.path.join(work, "stderr.txt")
    log = os.path.join(work, "log.txt")
    histfile = os.path.join(home, ".gorva_history")
    unwritable = os.path.join(work, "missing", "history")
    pagerdb = os.path.join(work, "pager.gorva")
    pagerdatabase(pagerdb)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
    config = os.path.join(work, "tmux.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write("set -g remain-on-exit on\nset -g history-limit 2000\n"
                "set -g default-terminal screen\nset -g default-shell /bin/sh\n")
    passed = failed = 0
    link = os.path.join(work, "link_history")
    victim = os.path.join(work, "victim_rc")
    with open(victim, "w", encoding="utf-8") as f:
        f.write("keep\n")
    os.chmod(victim, 0o644)
    os.symlink(victim, link)
    full = os.path.join(work, "fulldisk", "full.history")
    os.mkdir(os.path.dirname(full))
    before = "_HiStOrY_V2_\n" + "".join("%d\\040ft\n" % i for i in range(300))
    with open(full, "w", encoding="utf-8") as f:
        f.write(before)
    name = os.path.basename(program)
    waitingpager = os.path.join(work, "waitingpager.sh")
    with open(waitingpager, "w", encoding="utf-8") as f:
        f.write("echo PAGER WAITING\nwhile :; do sleep 0.05; done\n")
    pagerhistory = os.path.join(work, "pager_history")
    # Each run: title, extra arguments, history file, shell text before the
    # program, the test, the standard error expected, and maybe the keyword
    # arguments of command(): a pager, environment settings, another
    # database (None: the bundled one).
    runs = [
        ("run 1: editing, recall, completion", [], None, "",
         lambda p: firstrun(p, histfile), ""),
        ("run 2: history of run 1, interrupt", ["-L", log], None, "",
         lambda p: secondrun(p, log, histfile), ""),
        ("run 3: history file that cannot be written", [], unwritable, "",
         lambda p: thirdrun(p, unwritable),
         "%s: cannot save history file '%s': No such file or directory\n" % (name, unwritable)),
        ("run 4: history file that is a symbolic link", [], link, "",
         lambda p: linkrun(p, link, victim), ""),
        # A file size limit of 2 KiB stands for a full disk: the new file is
        # cut short (EFBIG, as SIGXFSZ is ignored) and must not replace the old.
        ("run 5: history saved onto a full disk", [], full, "trap '' XFSZ; ulimit -f 4; ",
         lambda p: fulldiskrun(p, full, before),
         "%s: cannot save history file '%s': File too large\n" % (name, full)),
        ("run 6: history file that is a device", [], "/dev/zero", "",
         shortrun, "%s: history file '/dev/zero' not used: not a regular file\n" % name),
        ("run 7: the pager for listings longer than the terminal", ["-f", pagerdb], None, "",
         pagerrun, "", {"pager": "echo PAGER STARTED; cat"}),
        ("run 8: hints at a terminal, not in the log", ["-L", hintslog], "", "",
         lambda p: hintsrun(p, hintslog, True), "", {"database": hintsdb}),
        ("run 9: no hints with GORVA_HINTS=0", [], "", "", lambda p: hintsrun(p, None, False),
         "", {"database": hintsdb, "setenv": ("GORVA_HINTS=0",)}),
        ("run 10: no hints in a one-shot run", ["Celsiuss", "K"], "", "", oneshotrun, "",
         {"database": hintsdb}),
        ("run 11: hints on the bundled database", [], "", "", bundledrun, "",
         {"database": None}),
        ("run 12: Ctrl+C and a hang-up in a pager", ["-f", pagerdb], pagerhistory, "",
         lambda p: signalpagerrun(p, pagerhistory), "", {"pager": "sh " + waitingpager}),
    ]
    for n, (title, extra, hist, shell, body, expected, *more) in enumerate(runs):
        options = dict(more[0]) if more else {}
        db = options.pop("database", database)
        pane = None
        # The server's socket lives in the temporary folder, which goes.
        socket = os.path.join(work, "tmux%d" % n)
        try:
            statusfile = os.path.join(work, "status%d" % n)
            if os.path.exists(errors):
                os.remove(errors)
            pane = Pane(socket, config,
                        command(program, db, home, errors, statusfile, extra, hist,
                                shell, **options),
                        env, statusfile)
            body(pane)
            with open(errors, encoding="utf-8", errors="replace") if os.path.exists(errors) \
                    else open(os.devnull, encoding="utf-8") as f:
                err = f.read()
            check(err == expected, "standard error is not %r:\n%s" % (expected, err))
            passed += 1
        except (Failure, subprocess.TimeoutExpired, OSError) as e:
            failed += 1
            print("FAIL %s\n%s\n" % (title, e))
        finally:
            if pane:
                pane.close()
    shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
