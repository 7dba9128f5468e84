// Command-line options, the interactive commands and settings, and the
// version, information and usage texts. Reads and writes settings and the
// number format; owns no state of its own.
#pragma once

#include <cstddef>

#include "algebra/unitproduct.h"
#include "support/state.h"

struct promptsrecord;

int processargs(int argc, char **argv, char **havearg, char **wantarg);
[[noreturn]] void helphint();

int ishelpcommand(char *input, unitproduct *have);  // 1 handled, 0 not
int issetting(char *input, const char *comment, promptsrecord *p);
int definevariable(char *input, int column);
// What a setting of the set command holds, which decides how it is set,
// shown and listed.
enum settingkind {
  setting_flag,         // yes or no, in one field of settings
  setting_terse,        // yes or no over oneline, quiet, strict and verbose
  setting_compact,      // yes or no: verbose 0 or 1
  setting_verbose,      // 0, 1 or 2
  setting_digits,       // significant digits, or "max"
  setting_exponential,  // yes or no: the 'e' type of the number format
  setting_format,       // the printf format of numbers
};

// The one table of the set command's settings, in the order of their
// listing: it matches a name (any abbreviation of at least minimum bytes;
// no two settings share one), carries the setting out, lists it and
// completes its name. Ends with a null name. Defined in settings.cpp
// (ORDER settingnames); constant.
struct settingname {
  const char *name;
  size_t minimum;              // bytes of the shortest abbreviation
  settingkind kind;
  int settingsrecord::*field;  // setting_flag: its field, else null
  int defaultvalue;            // setting_flag: listed with '*' otherwise
  const char *choices;         // the listing's choices, or null
  const char *help;            // the listing's description
  const char *more;            // its second line, or null
};
extern const settingname settingnames[];

// Forgets the type remembered by the exponential setting; for tests.
void resetcommands();

void printusage();
void showversion();
void printunitsfile();
