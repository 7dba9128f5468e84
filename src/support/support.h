// The helpers that nearly every file uses, in one include: the tee writers
// (support/tee.h), fatal allocation and text copies (support/memory.h) and
// the text helpers (support/text.h). Owns no state.
#pragma once

#include "support/memory.h"
#include "support/tee.h"
#include "support/text.h"
