// The process-wide settings and start-up state that every layer reads: the
// lowest layer holds them so that nothing below the driver includes it.
// Written at start-up by the driver (main, processargs); the settings also
// by the "set" command; startup.promptstart by the reader's prompt
// directive. Defined in support/state.cpp. What only the driver uses
// (the prompts, the typed quantities, the command-line expressions) stays
// in driver/state.h.
#pragma once

#include <cstdio>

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

// What start-up finds out about the program, its environment and its files.
// Set once by main and processargs before the database is read; only
// logfile changes later (closed at exit, hidden during one display).
struct startuprecord {
  char *progname;                     // name that begins every diagnostic
  char *progdir;                      // directory of the program file, or null
  char *datadir;                      // installation data directory, or null
  int utf8active;                     // 1 when input and output are UTF-8
  char *localename;                   // locale compared by locale blocks
  char *homedir;                      // home directory, or null
  const char *pager;                  // PAGER, or "more"
  char *datafiles[maxdatafiles + 1];  // files to read, null-terminated
  int datafilecount;                  // entries used in datafiles
  FILE *logfile;                      // open log file, or null
  char *promptstart;                  // set by a prompt directive, or null
};

extern startuprecord startup;  // the one start-up record

// The name that begins every diagnostic: startup.progname, or "gorva"
// before start-up has set it. Cannot fail.
const char *nameforerrors();
