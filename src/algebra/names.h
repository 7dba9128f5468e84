// Stable unit names: one copy of each name text that the reduction memo
// hands out, kept for the whole run, so that a quantity can hold a pointer
// to it instead of a copy of its own. Owns the store of those texts.
#pragma once

#include <cstddef>

// The stable copy of the name of n bytes at s (no terminator needed),
// made on first use. Never null; out of memory is fatal. The text lives
// until resetnames(), which only tests call.
char *stablename(const char *s, size_t n);

// The stable copy of the name of n bytes at s if there is one, else null.
char *findstablename(const char *s, size_t n);

// 1 when s is a text of the store. A record never frees such a name and
// copies it by pointer (algebra/unitproduct.h); nullname is not one.
int isstablename(const char *s);

// A slot's name freed as its record's owner would: nothing for nullname
// or a stable name, free() for any other.
void freename(char *s);
// A name for another slot: the same pointer for nullname or a stable
// name, a fresh copy of any other (caller names itself for the failure
// message).
char *copyname(char *s, const char *caller);

// Where the reduction memo finds its entries for a stable name without a
// hash: one per parse mode, valid while epoch is the memo's own
// (algebra/memo.cpp writes and reads it; the store only keeps it).
struct memoentry;
struct memolink {
  unsigned long epoch;
  const memoentry *entry[4];
};
// The link of s, or null when s is not a stable name.
memolink *stablelink(const char *s);

// Frees the store; for tests. No record may hold a stable name then.
void resetnames();
