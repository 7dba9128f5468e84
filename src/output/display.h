// Layout of conversions, conformability errors, definitions and the
// descriptions of functions, tables and unit lists. Owns definitionprefix.
// Everything is written through the tee writers (support/tee.h).
#pragma once

#include "algebra/unitproduct.h"

struct funcentry;
struct functype;
struct aliasentry;

// "        Definition: ", made empty at start-up when verbose is 0.
extern const char *definitionprefix;

// 1 when a unit text begins with a number (a digit, '.' or ',').
int beginsnumber(const char *s);
int printconversion(const char *havestr, unitproduct *have, const char *wantstr,
                    unitproduct *want);
// printconversion returns 0; -1 when not conformable; 1 when the answer
// would not be a finite number (5 m into 0 m, 0 m into ft): a message then
// stands in its place, never an answer line holding inf or nan.
void printconformerror(const char *havestr, unitproduct *have,
                       const char *wantstr, unitproduct *want);
void printproduct(const unitproduct *u);
char *buildunitstr(const unitproduct *u);  // caller frees
void printfactorunit(double value, const char *unitstr, int printnumber);
int printfuncconversion(const char *havestr, unitproduct *have,
                        funcentry *fun);  // 0, or 1 after an error
void showdefinition(const char *havestr, unitproduct *have);
void printfunction(funcentry *fun, int inverse);
void printfunctype(const functype *ft);
void printtable(funcentry *fun, int inverse);
void printunitlist(aliasentry *alias);
