// Variables defined at the prompt (name = expression), kept in the unit
// table (variables.cpp). Owns no state.
#pragma once

#include <cstring>

// 1 when input is a variable definition (carried out, or refused with a
// message), 0 when it is not one (it holds no '=').
int definevariable(char *input, int column);

// 0 when input cannot be a variable definition: the loop asks this of every
// line, and definevariable only of the few that hold a '='.
inline bool mayvariable(const char *input)
{
  return strchr(input, '=') != nullptr;
}
