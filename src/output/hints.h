// Hints for a person at a terminal after an input that failed or surprised:
// the names probably meant, how a side was read, and the usual slips of
// notation. Written to standard output only, never to the log; owns no
// state. The caller asks hintsallowed() first: piped and one-shot output
// never carries a hint.
#pragma once

#include "algebra/unitproduct.h"

// 1 in an interactive run (not check mode) whose standard output is a
// terminal, unless GORVA_HINTS is "0" in the environment.
int hintsallowed();

// After the error message of an input that did not parse or reduce, with
// its status: "Did you mean" for an unknown name, a scale written as a
// unit, a '-' between two names whose difference does not conform.
void printinputhints(const char *text, int status);

// After printconversion of the two sides: when they did not conform, how
// each side was read (where a name was split into a prefix and a unit or
// lost a plural ending) and whether strict mode refused a reciprocal; when
// the conversion is reciprocal, a fraction written in front of a unit.
// Prints nothing for a plain conversion.
void printconversionhints(const char *havestr, const unitproduct *have,
                          const char *wantstr, const unitproduct *want);
