// Whether a parsed quantity reduces to the dimension of another, worked out
// from the steps of its reduction without carrying it out: the conformable
// listing asks it of every name in the tables. Owns no process-wide state
// beyond the marks it sets on stable names while one set of dimensions
// lives (algebra/names.h); reads the memo, the tables and the work budget.
#pragma once

#include "algebra/unitproduct.h"

struct dimensions;

// The dimensions to compare with have, a reduced quantity (normalizeunit
// succeeded on it), for one listing under the settings now in force. Null
// where the walk cannot be used (the memo is off or not usable now, or one
// of have's names has no stable text): the caller then reduces every
// quantity itself. At most one set lives at a time.
dimensions *newdimensions(const unitproduct *have);

// For u, a quantity just parsed (its names as the parse left them): 1 when
// normalizeunit(u) would succeed and leave u conformable with have
// (conformableunits), 0 when it would succeed and leave it not
// conformable, -1 when the walk cannot tell (the caller then reduces u,
// which gives the answer and any message as before). u is not changed.
// Besides the answer the walk leaves what the reduction would leave that
// the listing can see (errno and unknownname clear after an answer, poolpeak
// raised as its steps would raise it, nothing printed), but it keeps no
// step in the memo: a later reduction of the same names parses their
// definitions again, to the same values.
int walkconforms(dimensions *d, const unitproduct *u);

// walkconforms for the quantity of e's own name alone (a unit of the
// table, whose name is one name as the parser reads it: isonename), as
// the listing evaluates each unit, with e's definition taken as the one
// lookupunit gives the name. Same answer and the same state left.
struct unitentry;
int walkunit(dimensions *d, const unitentry *e);

// Clears the marks and frees d; null is allowed.
void freedimensions(dimensions *d);
