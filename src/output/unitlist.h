// Conversion into unit lists (ft;in), the expansion of unit-list names and
// the check of a unit-list text. Owns no state.
#pragma once

#include "algebra/unitproduct.h"

int printlistconversion(const char *havestr, unitproduct *have,
                        char *liststr);         // 0, or 1 after an error
int replacealias(char **text, int *capacity);   // 0, or 1 when invalid
int verifyunitlist(char *liststr, int column);  // 0 valid, 1 not
