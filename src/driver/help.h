// The help command: the help text, and help NAME, which shows a definition
// in the pager (help.cpp). Owns no state.
#pragma once

#include "algebra/unitproduct.h"

int ishelpcommand(char *input, unitproduct *have);  // 1 handled, 0 not
