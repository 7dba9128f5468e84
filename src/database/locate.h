// Locating the program's directory, the main definitions file, the home
// directory, the personal file and the locale map. Owns no state; writes
// localename (remaplocale) and reads progdir, datadir, homedir.
#pragma once

#include <cstdio>

// The file names looked for beside the program and in the data folder.
inline constexpr char unitsfilename[] = "definitions.gorva";
inline constexpr char localemapname[] = "locale_map.txt";

// Modes of findunitsfile and findlocalemap.
enum { locate_report = 0, locate_quiet = 1, locate_trace = 2 };

// The file at path opened for reading by openreadfile (platform/files.h):
// close-on-exec, never blocking, only a regular file; the mode is not used.
// Null with errno set (fileerrortext gives its text).
FILE *openunlessdir(const char *path, const char *mode);
char *getprogdir(const char *argv0, char **fullpath);
// getprogdir's fallback when the system cannot name the program: argv0
// itself when it holds a separator, else the first PATH entry holding it.
// A new text, or null when PATH is unset or empty or no entry has the program.
char *findprogrampath(const char *argv0);
// The same with the suffix that programs carry given ("" for none, ".exe"
// where a bare name is tried with it too); findprogrampath passes the
// platform's programsuffix.
char *findprogrampath(const char *argv0, const char *suffix);
char *findunitsfile(int mode);
char *findhome(char **errortext);
char *personalfile(const char *envname, const char *filename, int quiet,
                   int *found);
char *findlocalemap(int mode);
void remaplocale(const char *mappath);
void tracecandidate(int errnum, const char *path);
