// The table of nonlinear functions and piecewise-linear tables: its
// entries, its lookup and the operations that create, copy or free one.
// Owns functable (functions.cpp). The creation operations follow the rules
// of those in database/tables.h: status_ok or status_file_errors (newtable
// also status_memory), errfile null for silence, counts raised only for new
// entries, out of memory fatal.
#pragma once

#include <cstdio>

// One direction of a nonlinear function. Null pointers mean absent.
// Ownership: the texts and bounds of a function, its name and a table's
// unit are carved from the entry chunks (allocentry, database/tables.h) and
// stay there until resettables, also when a redefinition or a faulty line
// drops them (at most the size of the lines read); a table's points are a
// block of their own, freed by freefunction.
struct functype {
  char *param;        // parameter name (inverse: the function's name)
  char *definition;   // text before ';' (inverse: after it, maybe empty)
  char *derar;        // declared derar of the parameter, or null
  double *domainmin;  // lower bound (inverse: of the range), or null
  double *domainmax;  // upper bound, or null
  int domainminopen;  // 1: lower end excluded
  int domainmaxopen;  // 1: upper end excluded
};

struct tablepoint {
  double location;  // the argument
  double value;     // the result, in tableunit
};

struct funcentry {
  char *name;         // without "(param)" or "[unit]"
  functype forward;   // unused for a table
  functype inverse;   // unused for a table
  tablepoint *table;  // non-null makes this a table; increasing locations
  int tablesize;      // points in table
  char *tableunit;    // unit of a table's values
  funcentry *next;    // next in the functable bucket
  int noerror;        // 1 when defined with "noerror "
  int line;
  char *file;  // shared, not owned
};

enum { funchashsize = 128 };

// Filled by readunits at start-up; the buckets use the hash of unit names.
extern funcentry *functable[funchashsize];

funcentry *findfunction(const char *name);
// The same, given hash = namehash(name) (database/nameindex.h).
funcentry *findfunction(const char *name, unsigned hash);

int newfunction(char *name, char *definition, int *count, int line, char *file,
                FILE *errfile, int redefine);
int copyfunction(const char *name, char *source, int *count, int line,
                 char *file, FILE *errfile);
void copyfunctype(functype *dest, const functype *src);
int newtable(char *name, char *definition, int *count, int line, char *file,
             FILE *errfile, int redefine);
void freefunction(funcentry *fun);

// Empties the function index; resettables calls it once it has freed the
// functions.
void forgetfunctions();
