#!/usr/bin/env python3
"""Makes the inputs of the benchmark suite under bench/out/ (never committed):
the batch lists of conversions (everyday units, and compound ones) in the
three forms that Gorva, qalc and pint read, the pint scripts, and the synthetic databases of 2x, 4x and 8x the
bundled one. Touches nothing outside the output folder it is given.

The batch list is drawn with a fixed seed from a pool of units that all
three programs know under the spellings below; `validate` proves that by
converting every pool unit in all three and comparing the numbers."""

import argparse
import json
import os
import random
import re
import subprocess
import sys

SEED = 20240508
BATCH = 10000

# (quantity, base unit per program, units: (Gorva, qalc, pint) spellings).
# The base is what each unit is converted to in `validate`.
POOL = {
    "length": (("m", "m", "m"), [
        ("m", "m", "m"), ("km", "km", "km"), ("cm", "cm", "cm"),
        ("mm", "mm", "mm"), ("ft", "ft", "ft"), ("inch", "in", "inch"),
        ("yard", "yd", "yard"), ("mile", "mi", "mile"),
        ("nmi", "nautical_mile", "nautical_mile")]),
    "mass": (("kg", "kg", "kg"), [
        ("kg", "kg", "kg"), ("g", "g", "g"), ("mg", "mg", "mg"),
        ("lb", "lb", "lb"), ("oz", "oz", "oz"), ("tonne", "tonne", "tonne")]),
    "time": (("s", "s", "s"), [
        ("s", "s", "s"), ("ms", "ms", "ms"), ("min", "min", "minute"),
        ("hour", "h", "hour"), ("day", "d", "day"), ("week", "week", "week")]),
    "volume": (("m^3", "m^3", "m**3"), [
        ("liter", "L", "liter"), ("mL", "mL", "mL"),
        ("gallon", "gal", "gallon"), ("quart", "liquid_quart", "quart"),
        ("m^3", "m^3", "m**3")]),
    "speed": (("m/s", "m/s", "m/s"), [
        ("m/s", "m/s", "m/s"), ("km/hour", "km/h", "km/hour"),
        ("mile/hour", "mi/h", "mile/hour"), ("knot", "knot", "knot"),
        ("ft/s", "ft/s", "ft/s")]),
    "energy": (("J", "J", "J"), [
        ("J", "J", "J"), ("kJ", "kJ", "kJ"), ("kWh", "kWh", "kWh"),
        ("eV", "eV", "eV"), ("erg", "erg", "erg")]),
    "pressure": (("Pa", "Pa", "Pa"), [
        ("Pa", "Pa", "Pa"), ("kPa", "kPa", "kPa"), ("bar", "bar", "bar"),
        ("atm", "atm", "atm"), ("psi", "psi", "psi")]),
    "power": (("W", "W", "W"), [
        ("W", "W", "W"), ("kW", "kW", "kW"), ("MW", "MW", "MW")]),
    "area": (("m^2", "m^2", "m**2"), [
        ("m^2", "m^2", "m**2"),
        ("hectare", "ha", "hectare"), ("ft^2", "ft^2", "ft**2"),
        ("km^2", "km^2", "km**2")]),
    "force": (("N", "N", "N"), [
        ("N", "N", "N"), ("lbf", "lbf", "lbf"), ("dyne", "dyn", "dyne"),
        ("kN", "kN", "kN")]),
    "frequency": (("Hz", "Hz", "Hz"), [
        ("Hz", "Hz", "Hz"), ("kHz", "kHz", "kHz"), ("MHz", "MHz", "MHz")]),
}


# The compound batch: units defined through several others (a kWh is a
# kilo of W hr, a W is J/s, a J is N m, ...), so that each conversion takes
# many steps of reduction. Same layout as POOL.
COMPOUND = {
    "energy": (("J", "J", "J"), [
        ("kWh", "kWh", "kWh"), ("MJ", "MJ", "MJ"), ("Wh", "Wh", "Wh"),
        ("kJ", "kJ", "kJ"), ("J", "J", "J")]),
    "pressure": (("Pa", "Pa", "Pa"), [
        ("psi", "psi", "psi"), ("atm", "atm", "atm"), ("bar", "bar", "bar"),
        ("kPa", "kPa", "kPa"), ("MPa", "MPa", "MPa")]),
    "power": (("W", "W", "W"), [
        ("hp", "hp", "hp"), ("kW", "kW", "kW"), ("W", "W", "W"),
        ("MW", "MW", "MW")]),
    "speed": (("m/s", "m/s", "m/s"), [
        ("mph", "mph", "mph"), ("km/hour", "km/h", "km/hour"),
        ("knot", "knot", "knot"), ("ft/s", "ft/s", "ft/s")]),
}


def conversions(n, seed, pool=POOL):
    """n conversions (value text, quantity, from index, to index)."""
    rng = random.Random(seed)
    kinds = sorted(pool)
    out = []
    for _ in range(n):
        kind = rng.choice(kinds)
        units = pool[kind][1]
        a, b = rng.sample(range(len(units)), 2)
        value = "%.4g" % (10 ** rng.uniform(-2, 4))
        out.append((value, kind, a, b))
    return out


def write_lists(out, items, stem, pool=POOL):
    """The same conversions for each program; returns the file names."""
    gorva = os.path.join(out, stem + ".gorva.txt")
    qalc = os.path.join(out, stem + ".qalc.txt")
    pintlist = os.path.join(out, stem + ".pint.json")
    with open(gorva, "w") as g, open(qalc, "w") as q:
        for value, kind, a, b in items:
            units = pool[kind][1]
            g.write("%s %s\n%s\n" % (value, units[a][0], units[b][0]))
            q.write("%s %s to %s\n" % (value, units[a][1], units[b][1]))
    with open(pintlist, "w") as p:
        json.dump([["%s %s" % (value, pool[kind][1][a][2]),
                    pool[kind][1][b][2]] for value, kind, a, b in items], p)
    return gorva, qalc, pintlist


# The pint script of the batch: one registry, then every conversion parsed
# from its text and converted, each result printed like the other two.
PINT_BATCH = """import json, sys
import pint
ureg = pint.UnitRegistry()
out = []
for have, want in json.load(open(sys.argv[1])):
    q = ureg.parse_expression(have).to(want)
    out.append("%.8g" % q.magnitude)
sys.stdout.write("\\n".join(out) + "\\n")
"""

PINT_ONESHOT = """import pint
ureg = pint.UnitRegistry()
print("%.8g" % ureg.parse_expression("3 ft").to("m").magnitude)
"""


def logical_lines(path, depth=0):
    """The lines of a definitions file as the reader sees them: backslash
    continuations joined and every include directive replaced by the lines
    of the file it names (relative to the including file), so that the
    synthetic databases stand alone in another folder."""
    text = open(path, encoding="utf-8", errors="surrogateescape").read()
    text = text.replace("\r\n", "\n").replace("\\\n", "")
    out = []
    for line in text.split("\n"):
        words = line.split("#", 1)[0].split()
        if len(words) >= 2 and words[0] == "!include" and depth < 5:
            name = words[1]
            if not os.path.isabs(name):
                name = os.path.join(os.path.dirname(path), name)
            out += logical_lines(name, depth + 1)
        else:
            out.append(line)
    return out


def synthetic(source, factor, dest):
    """The bundled database followed by factor-1 copies of its unit lines,
    each copy's names given a suffix of its own (_dupb, _dupc, ...) so that
    they stay distinct and valid; names in a copy's definitions that the
    copy defines are renamed too, so every copy reduces like the original.
    Block directives are kept so that conditional units stay conditional;
    prefixes, functions, tables, lists and other directives stay single."""
    lines = logical_lines(source)
    names = set()
    for line in lines:
        text = line.split("#", 1)[0].strip()
        if not text or text.startswith("!"):
            continue
        name = text.split()[0].lstrip("+")
        if len(text.split()) > 1 and not name.endswith("-") and \
                "(" not in name and "[" not in name:
            names.add(name)
    blocks = ("var", "varnot", "endvar", "locale", "endlocale", "utf8",
              "endutf8")
    token = re.compile(r"[^\s+\-*/|^()~;,!]+")
    out = list(lines)
    for k in range(1, factor):
        suffix = "_dup" + chr(ord("a") + k)
        clash = [n for n in names if n + suffix in names]
        assert not clash, clash
        for line in lines:
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            if text.startswith("!"):
                if text[1:].split()[:1] and text[1:].split()[0] in blocks:
                    out.append(text)
                continue
            parts = text.split(None, 1)
            plus = "+" if parts[0].startswith("+") else ""
            name = parts[0].lstrip("+")
            if name not in names or len(parts) < 2:
                continue
            definition = token.sub(
                lambda m: m.group(0) + suffix if m.group(0) in names
                else m.group(0), parts[1])
            out.append("%s%s%s %s" % (plus, name, suffix, definition))
    with open(dest, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\n".join(out) + "\n")


def number(text):
    """The first number in a program's output line."""
    m = re.search(r"[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?", text)
    return float(m.group(0)) if m else None


def validate(gorva, qalc, python):
    """Converts 1 of every pool unit to its base in all three programs;
    returns the list of disagreements (empty when the pool is sound)."""
    bases = {k: POOL[k][0] for k in POOL}
    rows = [(kind, u) for kind in sorted(POOL) for u in POOL[kind][1]]
    for kind in sorted(COMPOUND):
        bases["compound " + kind] = COMPOUND[kind][0]
        rows += [("compound " + kind, u) for u in COMPOUND[kind][1]]
    gin = "".join("1 %s\n%s\n" % (u[0], bases[k][0]) for k, u in rows)
    g = subprocess.run([gorva, "-q", "-t"], input=gin, capture_output=True,
                       text=True).stdout.split("\n")
    qin = "".join("1 %s to %s\n" % (u[1], bases[k][1]) for k, u in rows)
    qpath = os.path.join(os.environ.get("TMPDIR", "/tmp"), "gorva-bench-q.txt")
    with open(qpath, "w") as f:
        f.write(qin)
    q = subprocess.run([qalc, "-t", "-f", qpath], capture_output=True,
                       text=True).stdout.split("\n")
    script = ("import pint,sys\nu=pint.UnitRegistry()\n" +
              "".join("print('%%.10g' %% u.parse_expression('1 %s')"
                      ".to('%s').magnitude)\n" % (u[2], bases[k][2])
                      for k, u in rows))
    p = subprocess.run([python, "-c", script], capture_output=True,
                       text=True).stdout.split("\n")
    bad = []
    for i, (kind, u) in enumerate(rows):
        vals = [number(x[i]) if i < len(x) else None for x in (g, q, p)]
        ok = all(v is not None for v in vals) and all(
            abs(v - vals[2]) <= 1e-6 * abs(vals[2]) for v in vals)
        if not ok:
            bad.append("%s %s: gorva %s, qalc %s, pint %s" % (
                kind, u, *(x[i] if i < len(x) else "-" for x in (g, q, p))))
    return bad


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--data", required=True, help="the bundled database")
    ap.add_argument("--validate", nargs=3, metavar=("GORVA", "QALC", "PY"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    if args.validate:
        bad = validate(*args.validate)
        for b in bad:
            print("pool disagreement:", b, file=sys.stderr)
        sys.exit(1 if bad else 0)
    write_lists(args.out, conversions(BATCH, SEED), "batch")
    write_lists(args.out, conversions(BATCH, SEED + 1, COMPOUND), "compound",
                COMPOUND)
    with open(os.path.join(args.out, "pint_batch.py"), "w") as f:
        f.write(PINT_BATCH)
    with open(os.path.join(args.out, "pint_oneshot.py"), "w") as f:
        f.write(PINT_ONESHOT)
    for factor in (2, 4, 8):
        synthetic(args.data, factor,
                  os.path.join(args.out, "synthetic%dx.gorva" % factor))


if __name__ == "__main__":
    main()
