// The parse entry of the expression language and the parser's record pool.
// Owns poolcount (shared by nested parses), poolpeak, parsecontextreads,
// parsemodereads, quietskips and the previous result that '_' stands for.
#pragma once

#include "algebra/unitproduct.h"
#include "support/state.h"

// The bytes that end a unit name in an expression (besides the terminator),
// and those that begin and continue a number. Shared with the hints, which
// point at the names of an input the way the lexer cuts them.
inline constexpr char namedelimiters[] = "~;+-*/|\t\n^ ()";
inline constexpr char numberchars[] = ".,0123456789";

// Live pool records across all nested parses; at most maxpoolrecords.
extern int poolcount;
enum { maxpoolrecords = 100 };

// What '_' stands for: the quantity of the last completed conversion. The
// driver's loop replaces it (its names owned here) after each conversion;
// the lexer copies it.
extern unitproduct previousresult;
extern int previousresultset;  // 1 once a conversion completed

// The most pool records live at once since a caller last set it (getnewunit
// raises it). Reduction's memo learns from it how many records parsing a
// definition takes, and uses a remembered value only where the parse itself
// would have found room.
extern int poolpeak;

// Raised each time a parse reads something besides its text, the tables,
// the settings and the parameter binding: the previous result, or a byte it
// reports skipping (which also prints). A parse that leaves it unchanged
// gives the same value, and prints nothing, whenever it runs again on the
// same tables and settings.
extern unsigned long parsecontextreads;

// 1 while the bytes a parse skips are not to be printed (parsecontextreads
// still rises for each): set by the conformable listing's walk over the
// memo's steps (algebra/dimension.h), which leaves any such text to
// reduction, where the message comes as it always does. 0 otherwise.
extern int quietskips;

// Raised each time the lexer reads a '-' or a '*', whose tokens depend on
// the parse mode below: a parse that leaves it unchanged gives the same
// value in every mode.
extern unsigned long parsemodereads;

// The settings that change how a text is read (the meaning of '-' and of
// '*'), as a number from 0 to 3. Two parses of one text with the same tables,
// parameter binding and mode give the same value.
enum { parsemodes = 4 };
inline int parsemode()
{
  return (settings.minus ? 2 : 0) + (settings.oldstar ? 1 : 0);
}

// A pool record set to 1, or null when the pool is full.
unitproduct *getnewunit();
// releasenames, free the record, lower poolcount.
void freeunit(unitproduct *u);

// Parses text into dest (which must hold no names: it is reset first).
// On failure dest is 1, *message (if given) the message and *position (if
// given) the byte offset where the parse stopped. Returns a status code.
int parseexpr(unitproduct *dest, const char *text, const char **message,
              int *position);
