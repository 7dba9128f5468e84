// The names nearest to an unknown one, for the "Did you mean" hint: units,
// prefixed and plural forms, functions and unit lists of the loaded tables.
// Owns no state; reads the tables and calls lookupunit (which overwrites
// lookupbuffer).
#pragma once

#include <string>
#include <vector>

// Up to max names that the user probably meant by name, best first. A
// candidate differs from name by case only, by one edit (a character
// inserted, removed, replaced, or two neighbours swapped; with or without
// case differences besides), or by a plural ending that names without a
// plural do not take. Ranked by edits, then case-only before case-changed,
// then names the database defines directly before plural forms before
// prefixed forms, then fewer characters, then byte order. Names shorter
// than three characters get case-only and plural candidates only: nearly
// every short name is one edit from dozens of others. Every name returned
// is typeable as one name and is understood as typed (lookupunit,
// findfunction or findalias accept it). Cannot fail; an empty result means
// nothing is near.
std::vector<std::string> suggestnames(const char *name, int max);
