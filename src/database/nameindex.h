// A hash index from names to table entries, for the tables whose lists are
// walked in their own order elsewhere (listings and check mode walk the
// buckets and lists) but are also asked for by name on the hot path: the
// units (every name reduction meets), the unit lists (every line typed)
// and the functions (every name the lexer reads). Open addressing with
// linear probing over a power-of-two table kept at most three quarters
// full, so a lookup costs one hash and about two probes at any size; the
// index owns only its slots, never the entries. The slots are two arrays,
// 12 bytes a slot in all: at start-up every page of memory touched costs
// about as much as reading a dozen definitions.
#pragma once

#include <cstdlib>
#include <cstring>

#include "support/support.h"

// The hash of a name that the unit table's buckets (the hash modulo 101)
// and the indexes use: h * 31 + byte. Bytes are taken as signed char on
// purpose: the bucket of a name is part of the traversal order that
// listings show. Inline: every lookup of reduction and of the lexer hashes.
inline unsigned namehashstep(unsigned h, char c)
{
  return h * 31u +
         static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c)));
}

inline unsigned namehash(const char *name)
{
  unsigned h = 0;
  for (const char *p = name; *p; p++)
    h = namehashstep(h, *p);
  return h;
}

// namehash of the length bytes at name (none of them NUL), for a text whose
// length is known, four bytes a step: h*31^4 + c0*31^3 + c1*31^2 + c2*31 +
// c3 is, modulo 2^32, four steps of namehashstep, with a shorter chain of
// multiplications.
inline unsigned namehash(const char *name, size_t length)
{
  auto c = [name](size_t i) {
    return static_cast<unsigned>(
        static_cast<int>(static_cast<signed char>(name[i])));
  };
  unsigned h = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4)
    h = h * 923521u + c(i) * 29791u + c(i + 1) * 961u + c(i + 2) * 31u +
        c(i + 3);
  for (; i < length; i++)
    h = namehashstep(h, name[i]);
  return h;
}

// strcmp(a, b) == 0 for the short names of the tables, where a loop here
// costs less than the call (an index compares names only when their hashes
// agree, so nearly every comparison is of two equal names).
inline bool samename(const char *a, const char *b)
{
  while (*a && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

// entry: any table entry with a `char *name`. firstsize: the slots made
// at the first add (a power of two).
template <typename entry, size_t firstsize = 64>
class nameindex {
 public:
  // The entry of this name, or null; hash is namehash(name).
  entry *find(const char *name, unsigned hash) const
  {
    return size_ ? entries_[slot(name, hash)] : nullptr;
  }
  entry *find(const char *name) const
  {
    return size_ ? find(name, namehash(name)) : nullptr;
  }

  // Adds an entry whose name the index does not hold yet; hash is
  // namehash(e->name).
  void add(entry *e, unsigned hash)
  {
    if (4 * (count_ + 1) > 3 * size_)
      grow();
    size_t i = slot(e->name, hash);
    entries_[i] = e;
    hashes_[i] = hash;
    count_++;
  }
  void add(entry *e) { add(e, namehash(e->name)); }

  // find() for a name that is to be added when absent, probing once for
  // both: the entry, or null with *where set for insert(). Makes room for
  // one more entry first, so that *where stays good until insert().
  entry *findforadd(const char *name, unsigned hash, size_t *where)
  {
    if (4 * (count_ + 1) > 3 * size_)
      grow();
    *where = slot(name, hash);
    return entries_[*where];
  }
  // Adds e, whose name findforadd did not find, at the slot it gave.
  void insert(size_t where, entry *e, unsigned hash)
  {
    entries_[where] = e;
    hashes_[where] = hash;
    count_++;
  }

  // Forgets every entry (the entries themselves are the caller's).
  void clear()
  {
    free(entries_);
    free(hashes_);
    *this = nameindex();
  }

 private:
  // The slot holding the name, or the empty slot where it would go.
  size_t slot(const char *name, unsigned hash) const
  {
    size_t mask = size_ - 1;
    // Fibonacci hashing spreads the multiplicative hash over the table.
    size_t i = static_cast<unsigned>(hash * 2654435769u) >> shift_;
    for (;; i = (i + 1) & mask)
      if (!entries_[i] ||
          (hashes_[i] == hash && samename(entries_[i]->name, name)))
        return i;
  }

  void grow()
  {
    entry **oldentries = entries_;
    unsigned *oldhashes = hashes_;
    size_t oldsize = size_;
    static_assert(firstsize >= 2 && (firstsize & (firstsize - 1)) == 0,
                  "a power of two");
    size_ = oldsize ? 2 * oldsize : firstsize;
    shift_ = 32;
    for (size_t n = size_; n > 1; n /= 2)
      shift_--;
    // calloc: the slots a small table never uses stay untouched.
    entries_ = static_cast<entry **>(
        zeroallocmem(size_, sizeof *entries_, "(nameindex)"));
    hashes_ = static_cast<unsigned *>(
        allocmem(size_ * sizeof *hashes_, "(nameindex)"));
    for (size_t i = 0; i < oldsize; i++)
      if (oldentries[i]) {
        size_t j = slot(oldentries[i]->name, oldhashes[i]);
        entries_[j] = oldentries[i];
        hashes_[j] = oldhashes[i];
      }
    free(oldentries);
    free(oldhashes);
  }

  entry **entries_ = nullptr;   // size_ slots; null when empty
  unsigned *hashes_ = nullptr;  // namehash of each held entry's name
  size_t size_ = 0;             // 0 or a power of two
  int shift_ = 32;              // 32 - log2(size_)
  size_t count_ = 0;            // entries held
};
