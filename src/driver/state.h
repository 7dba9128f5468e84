// Process-wide state that only the driver uses: the prompts, the quantities
// typed at the two prompts, the command-line expressions and the start-up
// facts no lower layer reads. Written at start-up by main (driver/main.cpp)
// and processargs, the quantities by the loop. Defined in driver/state.cpp.
// The settings and the start-up record that lower layers read are in
// support/state.h.
#pragma once

#include <cstdio>

#include "algebra/unitproduct.h"
#include "support/state.h"

// The two prompts and their display widths, rebuilt by setprompts().
struct promptsrecord {
  char *haveprompt;  // "You have: " (with promptstart), "" when quiet
  char *wantprompt;  // "You want: " (blanks for promptstart), "" when quiet
  int havewidth;     // strwidth(haveprompt)
  int wantwidth;     // strwidth(wantprompt)
};

extern char *progpath;            // full path of the program file, or null
extern char *homeerror;           // why there is no usable home, or null
extern const char *personalname;  // "unitdef.gorva"
extern char *logfilename;         // the log option's file, or null
extern promptsrecord prompts;     // setprompts: start-up, set quiet/terse
extern unitproduct haveunit;      // quantity typed at "You have:"
extern unitproduct wantunit;      // quantity typed at "You want:"
extern char *havearg;             // first command-line expression, or null
extern char *wantarg;             // second command-line expression (own copy)
