// A parser of the common simple expressions (numbers, unit names, their
// products, '*', '/', '|' and '^'), which the grammar would otherwise parse
// at several times the cost: most definitions and typed lines are of this
// form. Internal to src/expr. Owns simpleparseactive.
#pragma once

struct parsestate;
struct unitproduct;

// 1 (the default) while parseexpr tries parsesimple before the grammar;
// tests set 0 to compare the two.
extern int simpleparseactive;

// Parses state->text as yyparse would, when the text is a simple
// expression: the same tokens read in the same order, the same operations
// on the same pool records in the same order, so the result (factor bit for
// bit, names and their slots), the status, the stop position, errno, the
// pool counts and the lexer's counters are what yyparse leaves. Returns 1
// with *failed set as yyparse's result would be, or 0, having read nothing
// and changed nothing, for any other text (the grammar then parses it).
int parsesimple(parsestate *state, int *failed);

// parsesimple for parseexpr, whose dest (reset, holding no names) receives
// the result: for a text of one unit name whose text is stable (the
// commonest of all) it returns 2 with dest holding what multiplying the
// name's record into it would leave (factor 1, the stable name in as many
// slots as it stands) and poolpeak raised as taking the record would raise
// it, but no record taken. For any other simple text without '^' it returns
// 3 with dest holding, in the same way, what the result's record would
// have held (its factor may be infinite or NaN, which parseexpr turns into
// the failure the record's would give), and poolpeak raised as the parse's
// records would raise it. Otherwise as parsesimple, dest untouched.
int parsesimpleinto(parsestate *state, int *failed, unitproduct *dest);

// 1 when text is one unit name alone, no blank, standing once (no exponent
// digit), as the parser reads it: parseexpr would give that name's stable
// text or a copy of it, factor 1. Reads what the scan of parsesimple reads;
// changes nothing.
int isonename(const char *text);
