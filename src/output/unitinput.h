// One typed or command-line expression turned into a reduced quantity, with
// the display of its fault: the caret under the place the parse stopped, or
// the expression quoted when there is no input column. Owns no state.
#pragma once

#include "algebra/unitproduct.h"

// The end of an error line on standard output: message, or the status
// code's own message when message is null, then the name that reduction
// could not resolve (" 'name'") for status_unknown_unit, then the line end.
void printstatus(int status, const char *message);

// column spaces, then "^", on standard output; nothing when column < 0.
void printcaret(int column);

// Parses and reduces text into u. On a fault prints its message (after a
// caret at column + the width of the text read, or after "Error in 'text':
// " when column < 0) and returns 1, u then holding no names; 0 on success.
// A ';' is refused while unit lists are on. text is restored as it was.
int processunitinput(unitproduct *u, char *text, int column);
// 1, after its message, when unit lists are on and text holds a ';': a
// unit list is not a quantity. processunitinput asks this first.
int refuseunitlist(const char *text);
// processunitinput for a text that refuseunitlist has passed (the loop
// knows of a want line's ';' already), given hash = namehash(text)
// (database/nameindex.h): the loop hashes a line once for all the tables
// it asks. On success *shared is 1 when u's names are all shared ones
// (the quantity came from the memo of inputs), which the caller may drop
// without releasenames, else 0.
int processunitinput(unitproduct *u, char *text, int column, unsigned hash,
                     int *shared);
