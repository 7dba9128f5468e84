// Variables defined at the prompt (name = expression), kept in the unit
// table (variables.cpp). Owns no state.
#pragma once

int definevariable(char *input, int column);
