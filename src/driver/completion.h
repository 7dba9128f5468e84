// Tab completion of what is typed at either prompt: command words, the
// setting names after "set ", and the names of the derar tables. Reads
// unittable, prefixtable, functable and aliaslist; never parses, reduces or
// prints, so a Tab stays instant with thousands of derar. Owns no state.
#pragma once

#include <string>
#include <vector>

// The characters that end a name being completed: the lexer's name
// delimiters, and '=' and '#' of variable definitions and comments.
extern const char completionbreaks[];

// Fills matches, sorted and without repeats, with every completion of the
// word line[start, end) in its context (the text before start):
// - in a comment (a '#' before the word): nothing;
// - the first word of the line: the commands help, search, set, quit and
//   exit, and every name below;
// - the first word after "set": the setting names; later words of a set
//   command: nothing;
// - anywhere else: unit, function, table, built-in function and unit-list
//   names that begin with the word; when no unit name does, a prefix that
//   begins the word joined to the unit names that begin the rest (kilom
//   gives kilometer). Digits before a name (3kilom) are kept in front.
void completeinput(const char *line, int start, int end,
                   std::vector<std::string> *matches);
