// Process-wide start-up state and the settings record, read by almost every
// subsystem. Written at start-up by main (driver/main.cpp); the settings also
// by processargs (options) and issetting (the "set" command); promptstart by
// readunits (the prompt directive). Defined in driver/state.cpp.
#pragma once

#include <cstdio>

#include "algebra/unitproduct.h"

// The record of user options. Every field is an int; defaults are set by
// resetsettings() as the first step of start-up.
struct settingsrecord {
  int interactive;  // 1 for check mode and interactive runs, 0 one-shot
  int unitlists;    // 1: targets containing ';' are unit lists (default 1)
  int oneline;      // 1: print only the first line of a conversion
  int quiet;        // 1: no prompts, counts or message-directive texts
  int round;        // 1: round the last element of a unit-list result
  int conformable;  // 1: a one-shot run lists conformable derar
  int showfactor;   // 1: show a non-unity factor before a 1|x unit
  int strict;       // 1: no reciprocal conversion
  int checkmode;    // 0 none, 1 check, 2 check listing each unit
  int verbose;      // 0 compact, 1 normal (default), 2 verbose
  int oldstar;      // 1: '*' binds tighter than '/'
  int minus;        // 1: infix '-' subtracts (default); 0: it multiplies
};

extern settingsrecord settings;  // the options in force
void resetsettings();            // defaults; also used by tests

enum { maxdatafiles = 25 };  // the file option may name at most this many

// The two prompts and their display widths, rebuilt by setprompts().
struct promptsrecord {
  char *haveprompt;  // "You have: " (with promptstart), "" when quiet
  char *wantprompt;  // "You want: " (blanks for promptstart), "" when quiet
  int havewidth;     // strwidth(haveprompt)
  int wantwidth;     // strwidth(wantprompt)
};

extern char *progname;       // name that begins every diagnostic
extern char *progdir;        // directory of the program file, or null
extern char *progpath;       // full path of the program file, or null
extern char *datadir;        // installation data directory, or null
extern int utf8active;       // 1 when input and output are UTF-8
extern char *localename;     // locale compared by locale blocks
extern char *homedir;        // home directory, or null
extern char *homeerror;      // why there is no usable home, or null
extern const char *personalname;  // "unitdef.gorva"
extern const char *pager;    // PAGER, or "more"
extern char *datafiles[maxdatafiles + 1];  // files to read, null-terminated
extern int datafilecount;    // entries used in datafiles
extern char *logfilename;    // the log option's file, or null
extern FILE *logfile;        // open log file, or null
extern char *promptstart;    // set by a prompt directive, or null
extern promptsrecord prompts;  // setprompts: start-up, set quiet/terse
extern unitproduct haveunit;        // quantity typed at "You have:"
extern unitproduct wantunit;        // quantity typed at "You want:"
extern unitproduct previousresult;  // what '_' stands for
extern int previousresultset;       // 1 once a conversion completed
extern char *havearg;        // first command-line expression, or null
extern char *wantarg;        // second command-line expression (own copy)
