// Whether a parsed quantity reduces to the dimension of another, worked out
// from the memo's steps without carrying out the reduction: the conformable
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
// What the walk leaves besides the answer is what the reduction would
// leave that the listing can see: the memo holds the steps the reduction
// would have kept (a walk that cannot tell may have kept some of them
// first), errno and unknownname are clear after an answer, and nothing is
// printed.
int walkconforms(dimensions *d, const unitproduct *u);

// Clears the marks and frees d; null is allowed.
void freedimensions(dimensions *d);
