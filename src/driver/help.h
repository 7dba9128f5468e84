// The help command: the help text, and help NAME, which shows a definition
// in the pager (help.cpp). Owns no state.
#pragma once

#include "algebra/unitproduct.h"

int ishelpcommand(char *input, unitproduct *have);  // 1 handled, 0 not

// 0 when input is none of the commands of ishelpcommand ("?", quit, exit,
// search, help), told by its first byte alone: the loop asks this of every
// line before it calls ishelpcommand.
inline bool mayhelpcommand(const char *input)
{
  char c = input[0];
  return c == '?' || c == 'q' || c == 'e' || c == 's' || c == 'h';
}
