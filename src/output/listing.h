// The sorted listing of conformable derar and of names matching a search.
// Owns no state beyond one listing while it is built.
#pragma once

#include "algebra/unitproduct.h"

// With a reduced product: every conformable name; otherwise every name that
// contains search (null: every name).
void tryallunits(unitproduct *have, const char *search);
