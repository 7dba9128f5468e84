// The set command (settings.cpp): its one table of settings, the command
// itself and the reset for tests. Changes settings and the number format.
#pragma once

#include <cstddef>

#include "support/state.h"

struct promptsrecord;

// 1 when input is a set command (carried out or refused with a message),
// 0 when it is not one.
int issetting(char *input, const char *comment, promptsrecord *p);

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
  size_t minimum;  // bytes of the shortest abbreviation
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
