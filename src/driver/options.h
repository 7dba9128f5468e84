// Command-line options, the interactive commands and settings, and the
// version, information and usage texts. Reads and writes settings and the
// number format; owns no state of its own.
#pragma once

#include <cstddef>

#include "algebra/unitproduct.h"

struct promptsrecord;

int processargs(int argc, char **argv, char **havearg, char **wantarg);
[[noreturn]] void helphint();

int ishelpcommand(char *input, unitproduct *have);  // 1 handled, 0 not
int issetting(char *input, const char *comment, promptsrecord *p);
int definevariable(char *input, int column);
// The settings of the set command in the order their names are matched,
// each with its shortest accepted abbreviation; ends with a null name.
// Defined in settings.cpp (ORDER settingnames); constant, read by the set
// command and by completion.
struct settingname {
  const char *name;
  size_t minimum;
};
extern const settingname settingnames[];

// Forgets the type remembered by the exponential setting; for tests.
void resetcommands();

void printusage();
void showversion();
void printunitsfile();
