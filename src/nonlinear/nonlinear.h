// Evaluation of nonlinear functions and piecewise-linear tables, forward and
// inverse. Owns the parameter binding, which is set only while a function's
// definition is parsed and is restored afterwards.
#pragma once

#include "algebra/unitproduct.h"

struct funcentry;

extern const char *boundparameter;        // bound name, or null
extern const unitproduct *boundargument;  // its value while bound

enum { direction_forward = 0, direction_inverse = 1 };

// Replaces arg by the function's (or table's) value; status code. allerrors
// 1 reports every failure inside the definition as it is (check mode).
int applynonlinear(unitproduct *arg, funcentry *fun, int direction,
                   int allerrors);
