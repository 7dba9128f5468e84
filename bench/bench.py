#!/usr/bin/env python3
"""Runs the workloads of the benchmark suite on Gorva, qalc and pint back to
back on this machine and prints one table of medians, min-max spreads,
ratios and goals. Writes only under the output folder (JSON of every run,
table.md); reads the inputs that gen.py made there. Timing is hyperfine's
for whole processes and Google Benchmark's for code-level figures; peak
memory comes from wait4 for each run."""

import argparse
import json
import math
import os
import re
import shlex
import statistics
import subprocess
import sys

MiB = 1024 * 1024


def median_range(values):
    return statistics.median(values), min(values), max(values)


class Runner:
    def __init__(self, args):
        self.a = args
        self.out = args.out

    def path(self, name):
        return os.path.join(self.out, name)

    def hyperfine(self, name, commands, runs, warmup=3, shell=False,
                  rounds=1):
        """Times each command; returns {label: [seconds of every run]}.
        With rounds > 1 the commands take turns, runs each per round, so
        that a change of machine load during the measurement falls on all
        of them alike instead of on whichever ran last."""
        labels = [label for label, _ in commands]
        times = {label: [] for label in labels}
        print("  hyperfine %s: %s" % (name, ", ".join(labels)), flush=True)
        for k in range(rounds):
            result = self.path("hf_%s%s.json" % (
                name, "_%d" % k if rounds > 1 else ""))
            cmd = ["hyperfine", "--style", "none", "--runs", str(runs),
                   "--warmup", str(warmup), "--export-json", result]
            if not shell:
                cmd.append("-N")
            for label, command in commands:
                cmd += ["--command-name", label, command]
            with open(self.path("hyperfine.log"), "a") as log:
                subprocess.run(cmd, check=True, stdout=log, stderr=log)
            for r in json.load(open(result))["results"]:
                times[r["command"]] += r["times"]
        return times

    def maxrss(self, argv, runs, stdin=None):
        """Peak resident set of each of runs runs, in bytes. Through
        /usr/bin/time: a child forked from this Python process would report
        the interpreter's own peak, which the kernel carries over exec.
        stdin: a file to read standard input from."""
        peaks = []
        report = self.path("maxrss.txt")
        for _ in range(runs):
            with open(stdin or os.devnull) as f:
                subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] +
                               argv, stdin=f, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True)
            peaks.append(int(open(report).read().split()[-1]) * 1024)
        return peaks

    def micro(self, name, runs):
        """Google Benchmark repetitions: {benchmark: [seconds per op]}."""
        exe = os.path.join(self.a.build, "bench", name)
        result = self.path("gb_%s.json" % name)
        print("  google benchmark %s" % name, flush=True)
        with open(self.path("benchmark.log"), "a") as log:
            subprocess.run([exe, "--benchmark_repetitions=%d" % runs,
                            "--benchmark_out=" + result,
                            "--benchmark_out_format=json"], check=True,
                           stdout=log, stderr=log)
        per = {}
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
        for b in json.load(open(result))["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            key = b["run_name"] + (" (%s)" % b["label"] if b.get("label")
                                   else "")
            per.setdefault(key, []).append(
                b["real_time"] * scale[b["time_unit"]])
        return per


def ms(values):
    m, lo, hi = median_range(values)
    return "%.2f ms (%.2f–%.2f)" % (m * 1e3, lo * 1e3, hi * 1e3)


def rate(values, n):
    rates = [n / t for t in values]
    m, lo, hi = median_range(rates)
    return m, "%s/s (%s–%s)" % (human(m), human(lo), human(hi))


def human(x):
    if x >= 1e6:
        return "%.2fM" % (x / 1e6)
    if x >= 1e3:
        return "%.0fk" % (x / 1e3)
    return "%.0f" % x


def mib(values):
    m, lo, hi = median_range(values)
    return "%.1f MiB (%.1f–%.1f)" % (m / MiB, lo / MiB, hi / MiB)


def verdict(ok):
    return "pass" if ok else "MISS"


def first_numbers(lines):
    out = []
    for line in lines:
        m = re.search(r"[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?", line)
        out.append(float(m.group(0)) if m else None)
    return out


def agree(a, b):
    return a is not None and b is not None and \
        abs(a - b) <= 1e-6 * max(abs(a), abs(b))


def gorva_against_pint(r, gorva, py, stem):
    """Gorva's and pint's answers to one batch: (agreeing, all, pint's)."""
    g = subprocess.run([gorva, "-q"], stdin=open(r.path(stem + ".gorva.txt")),
                       capture_output=True, text=True).stdout.splitlines()
    gvals = first_numbers(g[0::2])
    p = subprocess.run([py, r.path("pint_batch.py"),
                        r.path(stem + ".pint.json")],
                       capture_output=True, text=True).stdout.splitlines()
    pvals = first_numbers(p)
    return sum(agree(a, b) for a, b in zip(gvals, pvals)), len(pvals), pvals


def check_results(r, gorva, qalc, py):
    """Runs each batch once untimed and compares every answer with pint's.
    qalc gets the first 300 conversions of the main batch only (it sleeps
    between lines)."""
    gok, n, pvals = gorva_against_pint(r, gorva, py, "batch")
    cok, cn, _ = gorva_against_pint(r, gorva, py, "compound")
    lines = open(r.path("batch.qalc.txt")).read().splitlines()[:300]
    with open(r.path("batch300.qalc.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    q = subprocess.run([qalc, "-t", "-f", r.path("batch300.qalc.txt")],
                       capture_output=True, text=True).stdout.splitlines()
    qvals = first_numbers(q)
    mixed = sum(" + " in line for line in q)
    qok = sum(agree(a, b) or (a is not None and b is not None and
                              abs(a - b) <= 1e-4 * max(abs(a), abs(b)))
              for a, b in zip(qvals, pvals[:300]))
    return "batch answers checked against pint's: Gorva %d of %d agree " \
        "(compound batch %d of %d); qalc %d of the first %d, and %d more " \
        "that qalc shows as a sum of units (such as 1 h + 28 min + 21.6 s)" % (
            gok, n, cok, cn, qok, min(300, n), mixed)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--python", required=True, help="a python with pint")
    ap.add_argument("--qalc-batch-runs", type=int, default=3)
    args = ap.parse_args()
    r = Runner(args)
    gorva = os.path.abspath(os.path.join(args.build, "gorva"))
    floor = os.path.abspath(os.path.join(args.build, "bench", "gorva_floor"))
    qalc = "qalc"
    py = args.python
    q = shlex.quote
    rows = []
    notes = []

    print("checking answers", flush=True)
    notes.append(check_results(r, gorva, qalc, py))

    # 1. One-shot.
    print("1. one-shot", flush=True)
    t = r.hyperfine("oneshot_fast", [
        ("floor", floor), ("gorva", "%s '3 ft' m" % q(gorva))], runs=30,
        warmup=10, rounds=20)
    t.update(r.hyperfine("oneshot_qalc", [("qalc", "qalc -t '3 ft to m'")],
                         runs=30, warmup=3))
    t.update(r.hyperfine("oneshot_pint", [
        ("pint", "%s %s" % (q(py), q(r.path("pint_oneshot.py"))))],
        runs=15, warmup=2))
    fl, g1, q1, p1 = (statistics.median(t[k])
                      for k in ("floor", "gorva", "qalc", "pint"))
    ok = g1 <= 2 * fl and q1 / g1 >= 50
    rows.append(["1 one-shot `gorva '3 ft' m` (floor %s)" % ms(t["floor"]),
                 ms(t["gorva"]), ms(t["qalc"]), ms(t["pint"]),
                 "Gorva/floor %.2f×; qalc/Gorva %.0f×; pint/Gorva %.0f×" % (
                     g1 / fl, q1 / g1, p1 / g1),
                 "≤ 2× floor, ≥ 50× qalc", verdict(ok)])

    # 2. Batch of 10,000 conversions, each whole process.
    print("2. batch", flush=True)
    n = 10000
    t = r.hyperfine("batch_gorva", [
        ("gorva", "%s -q < %s" % (q(gorva), q(r.path("batch.gorva.txt"))))],
        runs=30, warmup=3, shell=True)
    t.update(r.hyperfine("batch_pint", [
        ("pint", "%s %s %s" % (q(py), q(r.path("pint_batch.py")),
                               q(r.path("batch.pint.json"))))],
        runs=5, warmup=1, shell=True))
    t.update(r.hyperfine("batch_qalc", [
        ("qalc", "qalc -t -f %s" % q(r.path("batch.qalc.txt")))],
        runs=args.qalc_batch_runs, warmup=0, shell=True))
    gr, gtext = rate(t["gorva"], n)
    qr, qtext = rate(t["qalc"], n)
    pr, ptext = rate(t["pint"], n)
    rows.append(["2 batch: 10,000 conversions, whole process",
                 gtext, qtext, ptext,
                 "Gorva/pint %.0f×; Gorva/qalc %.0f×" % (gr / pr, gr / qr),
                 "≥ 500,000/s (moonshot 1,000,000/s), ≥ 100× pint",
                 verdict(gr >= 500000 and gr / pr >= 100) +
                 (" (moonshot met)" if gr >= 1000000 else "")])

    # 2b. The compound batch (qalc would take minutes a run: left out).
    t = r.hyperfine("compound_gorva", [
        ("gorva", "%s -q < %s" % (q(gorva), q(r.path("compound.gorva.txt"))))],
        runs=30, warmup=3, shell=True)
    t.update(r.hyperfine("compound_pint", [
        ("pint", "%s %s %s" % (q(py), q(r.path("pint_batch.py")),
                               q(r.path("compound.pint.json"))))],
        runs=5, warmup=1, shell=True))
    cr, ctext = rate(t["gorva"], n)
    cpr, cptext = rate(t["pint"], n)
    rows.append(["2b compound batch: 10,000 conversions (kWh, psi, hp, mph, "
                 "atm, ...), whole process", ctext, "—", cptext,
                 "Gorva/pint %.0f×" % (cr / cpr), "≥ 500,000/s",
                 verdict(cr >= 500000)])

    # 3. Conformable listing, 4. check mode.
    print("3, 4. conformable listing, check mode", flush=True)
    t = r.hyperfine("lists", [
        ("conformable", "%s --conformable m" % q(gorva)),
        ("check", "%s -c" % q(gorva))], runs=60, warmup=5)
    c = statistics.median(t["conformable"])
    rows.append(["3 `gorva --conformable m`", ms(t["conformable"]), "—", "—",
                 "", "≤ 3 ms", verdict(c <= 0.003)])
    c = statistics.median(t["check"])
    rows.append(["4 check mode `gorva -c`", ms(t["check"]), "—", "—", "",
                 "≤ 8 ms", verdict(c <= 0.008)])

    # 5. Peak memory of the one-shot run.
    print("5. peak memory", flush=True)
    mem = {
        "floor": r.maxrss([floor], 20),
        "gorva": r.maxrss([gorva, "3 ft", "m"], 20),
        "qalc": r.maxrss(["qalc", "-t", "3 ft to m"], 10),
        "pint": r.maxrss([py, r.path("pint_oneshot.py")], 5),
    }
    gm = statistics.median(mem["gorva"])
    rows.append(["5 peak memory, one-shot (floor %s)" % mib(mem["floor"]),
                 mib(mem["gorva"]), mib(mem["qalc"]), mib(mem["pint"]),
                 "qalc/Gorva %.1f×; pint/Gorva %.1f×" % (
                     statistics.median(mem["qalc"]) / gm,
                     statistics.median(mem["pint"]) / gm),
                 "≤ 3 MiB", verdict(gm <= 3 * MiB)])
    batchmem = r.maxrss([gorva, "-q"], 20, stdin=r.path("batch.gorva.txt"))
    compmem = r.maxrss([gorva, "-q"], 20, stdin=r.path("compound.gorva.txt"))
    bm = max(statistics.median(batchmem), statistics.median(compmem))
    rows.append(["5b peak memory, batch; compound batch",
                 "%s; %s" % (mib(batchmem), mib(compmem)), "—", "—", "",
                 "≤ 4 MiB", verdict(bm <= 4 * MiB)])

    # 6. Growth on synthetic databases.
    print("6. growth", flush=True)
    dbs = [(1, os.path.abspath(os.path.join(os.path.dirname(gorva),
                                            "definitions.gorva")))]
    dbs += [(k, os.path.abspath(r.path("synthetic%dx.gorva" % k)))
            for k in (2, 4, 8)]
    growth = {}
    for k, db in dbs:
        t = r.hyperfine("growth%d" % k, [
            ("start", "%s -f %s '3 ft' m" % (q(gorva), q(db))),
            ("check", "%s -c -f %s" % (q(gorva), q(db)))], runs=40, warmup=3)
        units = subprocess.run([gorva, "-f", db], input="", capture_output=True,
                               text=True).stdout.split(" ")[0]
        growth[k] = (units, t["start"], t["check"])
    base_s = statistics.median(growth[1][1])
    base_c = statistics.median(growth[1][2])
    for k, (units, s, c) in growth.items():
        ms_s, ms_c = statistics.median(s), statistics.median(c)
        expo = ""
        if k > 1:
            expo = "; exponent start %.2f, check %.2f" % (
                math.log((ms_s - fl) / (base_s - fl)) / math.log(k),
                math.log(ms_c / base_c) / math.log(k))
        rows.append(["6 growth %d× (%s derar): start-up, check" % (k, units),
                     "%s; %s" % (ms(s), ms(c)), "—", "—",
                     "start %.2f×, check %.2f× the 1×%s" % (
                         ms_s / base_s, ms_c / base_c, expo),
                     "report", "—"])

    # Code-level figures.
    print("code-level benchmarks", flush=True)
    micro = {}
    for name in ("readunits_bench", "reduce_bench", "listing_bench",
                 "suggest_bench"):
        micro.update(r.micro(name, 7))

    table = ["| workload | Gorva | qalc | pint | ratios | goal | result |",
             "|---|---|---|---|---|---|---|"]
    table += ["| " + " | ".join(row) + " |" for row in rows]
    table.append("")
    table.append("Code-level (Google Benchmark, 7 repetitions: median "
                 "(min–max) per operation):")
    table.append("")
    table.append("| benchmark | time |")
    table.append("|---|---|")
    for key, values in micro.items():
        m, lo, hi = median_range(values)
        unit, s = ("µs", 1e6) if m < 1e-3 else ("ms", 1e3)
        table.append("| %s | %.2f %s (%.2f–%.2f) |" % (key, m * s, unit,
                                                      lo * s, hi * s))
    table.append("")
    table += ["- " + n for n in notes]
    text = "\n".join(table) + "\n"
    with open(r.path("table.md"), "w") as f:
        f.write(text)
    print()
    print(text)


if __name__ == "__main__":
    main()
