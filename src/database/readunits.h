// The definitions file reader with its directives and includes, and the two
// line helpers the driver also uses. Writes promptstart (driver/state.h),
// the process environment (set directive) and the tables (tables.h).
#pragma once

#include <cstdio>

// Reads one definitions file into the tables: status_ok,
// status_cannot_open, status_file_errors or status_memory. Counts (each may
// be null) receive this file's counts when it was read to its end.
int readunits(const char *path, FILE *errfile, int *unitcount,
              int *prefixcount, int *funccount, int depth);

// Frees the file name copies that entries point to; only after
// resettables() has emptied the tables. For tests and the fuzz targets.
void resetfilenames();

// Reads one logical line (backslash-joined) into buf; returns buf, or null
// at end of file. *linecount counts physical lines.
char *readlogicalline(char *buf, int capacity, FILE *file, int *linecount);

// Rewrites typographic characters (dashes, times, division, Unicode spaces)
// in place.
void replacechars(char *s);

// Sets the environment variable NAME to VALUE unless overwrite is 0 and NAME
// is already set; 0 on success (also when nothing changed).
int setenvvalue(const char *name, const char *value, int overwrite);
