// The built-in numeric functions of the expression language (sin, ln,
// Gamma, ...): their table, lookup by name, and their application to a
// quantity. Owns no state; the table is constant.
#pragma once

#include <cstddef>

#include "algebra/unitproduct.h"

// What a built-in function takes and gives.
enum builtinkind {
  builtin_number = 0,   // a dimensionless argument, a number
  builtin_angle = 1,    // a dimensionless argument or an angle
  builtin_toangle = 2,  // a dimensionless argument, an angle in radians
  builtin_count = 3,    // a dimensionless non-negative whole number
};

struct builtinfunc {
  const char *name;
  double (*func)(double);
  builtinkind kind;
};
// Row of the built-in function of exactly this name, or null.
const builtinfunc *findbuiltin(const char *name);
// Row i of the table (0, 1, ...), or null past its end.
const builtinfunc *builtinrow(size_t i);

// A built-in function applied to u in place (kinds as above); on failure u
// is left as far as it got and the caller releases it. Status code.
int funcunit(unitproduct *u, const builtinfunc *fun);
// The logarithm of the dimensionless u to an integer base of 2 or more, in
// place. Status code; status_bad_argument when the C library sets errno.
int logunit(unitproduct *u, int base);
