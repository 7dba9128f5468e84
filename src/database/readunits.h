// The definitions file reader with its directives and includes, and the two
// line helpers the driver also uses. Writes startup.promptstart
// (support/state.h), the database's own variables (set directive, derar option)
// and the tables (tables.h).
#pragma once

#include <cstdio>

// The longest logical line a definitions file or typed input may have: a
// longer one is reported ("line too long"), skipped to its end, and
// reading goes on. 16 MiB is far beyond any real line, and keeps a file
// without line ends (/dev/zero's like) from growing a buffer without end.
enum : size_t { maxlinebytes = 16 * 1024 * 1024 };

// Reads one definitions file into the tables: status_ok,
// status_cannot_open, status_file_errors or status_memory. Counts (each may
// be null) receive this file's counts when it was read to its end. Only a
// regular file is read (openreadfile, platform/files.h), or also a pipe when
// allowpipe is 1: a file named on the command line may be a process
// substitution. Included files are always regular files. A file with a NUL
// byte in its first 4 KiB is no definitions file: one message, not read
// (status_cannot_open). The first 100 faulty lines of a file are reported
// one by one, the rest counted in one line at the end of the file.
int readunits(const char *path, FILE *errfile, int *unitcount, int *prefixcount,
              int *funccount, int depth, int allowpipe = 0);

// Frees the file name copies that entries point to; only after
// resettables() has emptied the tables. For tests and the fuzz targets.
void resetfilenames();

// Reads one logical line (backslash-joined) into buf; returns buf, or null
// at end of file. *linecount counts physical lines.
char *readlogicalline(char *buf, int capacity, FILE *file, int *linecount);

// Rewrites typographic characters (dashes, times, division, Unicode spaces)
// in place.
void replacechars(char *s);

// Sets the database variable NAME to VALUE unless overwrite is 0 and NAME
// is already set, as a database variable or in the environment. Returns 0
// (also when nothing changed). The process environment is never changed:
// the variable is seen only by getenvvalue, that is by the var and varnot
// directives.
int setenvvalue(const char *name, const char *value, int overwrite);
// The value of NAME for the definitions files: a database variable, else
// the environment's value, else null.
const char *getenvvalue(const char *name);
// Forgets every database variable; for tests and the fuzz targets.
void resetenvvalues();
