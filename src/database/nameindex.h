// A hash index from names to table entries, for the tables whose lists are
// walked in their own order elsewhere but are also asked for by name on the
// hot path: the unit lists (every line typed) and the functions (every name
// the lexer reads). Open addressing with linear probing over a power-of-two
// table kept at most three quarters full; the index owns only its slots,
// never the entries.
#pragma once

#include <cstdlib>
#include <cstring>

#include "support/support.h"

// The hash of a name that the unit table's buckets and indexes use.
unsigned namehash(const char *name);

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

template <typename entry>  // any table entry with a `char *name`
class nameindex {
 public:
  // The entry of this name, or null.
  entry *find(const char *name) const
  {
    if (!size_)
      return nullptr;
    return entries_[slot(name, namehash(name))];
  }

  // Adds an entry whose name the index does not hold yet.
  void add(entry *e)
  {
    if (4 * (count_ + 1) > 3 * size_)
      grow();
    unsigned hash = namehash(e->name);
    size_t i = slot(e->name, hash);
    entries_[i] = e;
    hashes_[i] = hash;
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
    size_ = oldsize ? 2 * oldsize : 64;
    shift_ = 32;
    for (size_t n = size_; n > 1; n /= 2)
      shift_--;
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

  entry **entries_ = nullptr;  // size_ slots; null when empty
  unsigned *hashes_ = nullptr;  // namehash of each held entry's name
  size_t size_ = 0;             // 0 or a power of two
  int shift_ = 32;              // 32 - log2(size_)
  size_t count_ = 0;            // entries held
};
