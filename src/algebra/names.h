// Stable unit names: one copy of each name text that the reduction memo
// hands out, kept for the whole run, so that a quantity can hold a pointer
// to it instead of a copy of its own. Owns the store of those texts
// (stablechunks, nstablechunks; defined in names.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "algebra/unitproduct.h"

// The stable copy of the name of n bytes at s (no terminator needed),
// made on first use. Never null; out of memory is fatal. The text lives
// until resetnames(), which only tests call.
char *stablename(const char *s, size_t n);

// Bytes the store has taken so far.
size_t stablestoresize();

// The stable copy of the name of n bytes at s if there is one, else null.
char *findstablename(const char *s, size_t n);
// The same for a terminated text whose namehash is known.
char *findstabletext(const char *s, unsigned hash);

// The blocks the stable texts are carved from, oldest first; written only
// by stablename and resetnames. Inline readers below test every name a
// record frees or copies against them.
struct stablechunk {
  uintptr_t begin;  // first byte of the block
  uintptr_t size;   // its bytes
};
extern stablechunk *stablechunks;
extern int nstablechunks;

// 1 when s is a text of the store. A record never frees such a name and
// copies it by pointer (algebra/unitproduct.h); nullname is not one.
// Compared as integers: ordering pointers into different blocks is not
// defined for the pointers themselves.
inline int isstablename(const char *s)
{
  uintptr_t p = reinterpret_cast<uintptr_t>(s);
  const stablechunk *c = stablechunks;
  for (int i = nstablechunks; i > 0; i--, c++)
    if (p - c->begin < c->size)
      return 1;
  return 0;
}

// A slot's name freed as its record's owner would: nothing for nullname
// or a stable name, free() for any other.
inline void freename(char *s)
{
  if (s != nullname && !isstablename(s))
    free(s);
}
// A name for another slot: the same pointer for nullname or a stable
// name, a fresh copy of any other (caller names itself for the failure
// message).
char *copyname(char *s, const char *caller);

// What is kept beside a stable text for the code that meets it most: the
// reduction memo's entries for the name, one per parse mode, valid while
// epoch is the memo's own (algebra/memo.cpp writes and reads them); and
// whether the unit table holds the name as a dimensionless primitive,
// valid while dimgeneration is tablegeneration + 1 (skip_dimensionless);
// and the conformable listing's record of the name (algebra/dimension.cpp:
// its index plus one while a listing runs, 0 otherwise; the listing clears
// the marks it set). The store only keeps these fields.
struct memoentry;
struct stableinfo {
  unsigned long epoch;
  const memoentry *entry[4];
  unsigned long dimgeneration;
  int dimensionless;
  unsigned walk;  // in the padding after dimensionless: no byte more
};
// One text of the store: this record, then the text's bytes, terminated,
// so that the record of a stable text lies just before it.
struct storedname {
  char *name;       // the text just after this record
  stableinfo info;  // what the memo and skip_dimensionless keep for it
};

// The record of s, or null when s is not a stable name.
inline stableinfo *stablerecord(const char *s)
{
  if (!isstablename(s))
    return nullptr;
  return &(reinterpret_cast<storedname *>(const_cast<char *>(s)) - 1)->info;
}

// Frees the store; for tests. No record may hold a stable name then.
void resetnames();
