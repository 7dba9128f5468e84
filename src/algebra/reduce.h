// Unit name lookup through plurals and prefixes, and reduction of a
// unitproduct to primitive derar. Owns unknownname and lookupbuffer.
#pragma once

#include "algebra/unitproduct.h"

// Copy of the first name that reduction could not resolve, or null.
// Cleared by reducenames at its start; set by reduceproduct when null.
extern char *unknownname;

// Holds the last singular name or prefixed definition that lookupunit
// returned; written only by lookupunit, grown in steps of 100 bytes (growing
// may move it). Null until first use; kept for the run.
extern char *lookupbuffer;
extern int lookupbuffersize;  // capacity of lookupbuffer in bytes

// Definition text for a name (exact, plural, one prefix), or null. The text
// is a table entry's definition or the contents of lookupbuffer, valid until
// the next lookupunit call.
const char *lookupunit(const char *name, int prefixesallowed);

// What one pass of reduceproduct over a list did: bits that reducenames
// combines over both lists.
enum {
  reduce_replaced = 1,   // a name was replaced by its definition
  reduce_nothing = 2,    // nothing was left to replace
  reduce_error = 4,      // a name is unknown or its definition failed
  reduce_steplimit = 8,  // more than maxreducesteps replacements
};

// Reduces one list (0 numerator, 1 denominator); one of the values above.
int reduceproduct(unitproduct *u, int list);

// status_ok, status_unknown_unit, status_reduce or status_circular.
int reducenames(unitproduct *u);

// Parses text into u and reduces it to sorted, cancelled primitive derar,
// printing nothing. 0 on success; 1 when parsing or reduction failed or a
// name that is not primitive is left. u must hold no names.
int reducetoprimitive(unitproduct *u, const char *text);

// The step reduction takes on meeting name when the memo has none for it,
// without keeping it: 1 with local (holding no names before) the value,
// the parse of the definition lookupunit finds, and *poolneed the parser
// records the parse held at most; 2 when name is primitive; 0, local
// empty, where reduction would stop at the name (unknown, or its
// definition fails) and where the value is not the same at every meeting
// (the parse read the previous result or skipped a byte).
int peekstep(const char *name, unitproduct *local, int *poolneed);
// peekstep for a name whose definition text lookupunit gives is known: a
// unit's own name in the unit table (the table holds one entry a name,
// and lookupunit tries the exact name first), without the lookup.
int peekdefinition(const char *text, unitproduct *local, int *poolneed);

// parseexpr of a unit's definition (no position), done as reduction does it
// when it meets the unit's name: the value comes from the memo when the
// name's step is there, and a successful parse is kept as that step, so
// that reducing the name later costs no parse. Same result as parseexpr.
struct unitentry;
int parseunitdefinition(unitproduct *u, const unitentry *unit,
                        const char **message);

// Frees unknownname and lookupbuffer; for tests.
void resetreduce();
