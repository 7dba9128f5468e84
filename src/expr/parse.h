// The parse entry of the expression language, the parser's record pool and
// the built-in numeric functions. Owns poolcount (shared by nested parses)
// and the previous result that '_' stands for.
#pragma once

#include "algebra/unitproduct.h"

// Live pool records across all nested parses; at most maxpoolrecords.
extern int poolcount;
enum { maxpoolrecords = 100 };

// What '_' stands for: the quantity of the last completed conversion. The
// driver's loop replaces it (its names owned here) after each conversion;
// the lexer copies it.
extern unitproduct previousresult;
extern int previousresultset;  // 1 once a conversion completed

// A pool record set to 1, or null when the pool is full.
unitproduct *getnewunit();
// releasenames, free the record, lower poolcount.
void freeunit(unitproduct *u);

// Parses text into dest (which must hold no names: it is reset first).
// On failure dest is 1, *message (if given) the message and *position (if
// given) the byte offset where the parse stopped. Returns a status code.
int parseexpr(unitproduct *dest, const char *text, const char **message,
              int *position);

struct builtinfunc {
  const char *name;
  double (*func)(double);
  int kind;  // 0 dimensionless, 1 dimensionless or angle, 2 result an
             // angle, 3 dimensionless non-negative integer
};
// Row of the built-in function of exactly this name, or null.
const builtinfunc *findbuiltin(const char *name);

// A built-in function applied to u in place (kinds as above); on failure u
// is left as far as it got and the caller releases it. Status code.
int funcunit(unitproduct *u, const builtinfunc *fun);
// The logarithm of the dimensionless u to an integer base of 2 or more, in
// place. Status code; status_bad_argument when the C library sets errno.
int logunit(unitproduct *u, int base);
