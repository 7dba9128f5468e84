// The store of stable unit names: texts carved from 1 MiB chunks that are
// never freed while the program runs, and a hash index over them. Owns the
// chunks (stablechunks), the index and the free space of the newest chunk.
// A name enters when the reduction memo keeps a step that produces it or
// starts from it, so the store holds names of the database's definitions
// and their plural and prefixed forms: its size is bounded by the database
// (and variables defined at run time); the memo stops adding the names it
// starts from at 1 MiB, and keeps nothing more at 16 MiB.
#include "algebra/names.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "algebra/unitproduct.h"
#include "database/nameindex.h"
#include "support/support.h"

stablechunk *stablechunks = nullptr;
int nstablechunks = 0;

namespace {

// A chunk is large enough for the names of a database several times the
// bundled one, so that isstablename nearly always compares with one chunk;
// only the pages the names fill are ever touched.
enum : size_t { chunksize = 1024 * 1024 };

int chunkcapacity = 0;
char *nextfree = nullptr;  // free space of the newest chunk
size_t storesize = 0;      // bytes carved
char *chunkend = nullptr;
// The hash index of the store, as database/nameindex.h lays one out (open
// addressing, linear probing, a power-of-two table at most three quarters
// full, records and hashes in two arrays), but compared by length: the
// lexer asks for a name inside a text, with no terminator after it, and a
// copy to terminate it cost more than the probe.
struct textindex {
  storedname **records;  // size slots; null when empty
  unsigned *hashes;      // namehash of each held record's text
  size_t size;           // 0 or a power of two
  int shift;             // 32 - log2(size)
  size_t count;          // records held
};
textindex storeindex = {nullptr, nullptr, 0, 32, 0};

// Whether the stored text t is the n bytes at s (which hold no NUL).
inline bool sametext(const char *t, const char *s, size_t n)
{
  for (size_t i = 0; i < n; i++)
    if (t[i] != s[i])
      return false;
  return t[n] == '\0';
}

size_t firstslot(unsigned h)
{
  return static_cast<unsigned>(h * 2654435769u) >> storeindex.shift;
}

// The slot of the n bytes at s, whose hash is h, or the empty slot where
// they would go. The table is not empty.
size_t findslot(const char *s, size_t n, unsigned h)
{
  const textindex &x = storeindex;
  size_t mask = x.size - 1;
  for (size_t i = firstslot(h);; i = (i + 1) & mask)
    if (!x.records[i] ||
        (x.hashes[i] == h && sametext(x.records[i]->name, s, n)))
      return i;
}

void growindex()
{
  textindex old = storeindex;
  textindex &x = storeindex;
  x.size = old.size ? 2 * old.size : 64;
  x.shift = 32;
  for (size_t n = x.size; n > 1; n /= 2)
    x.shift--;
  // calloc: the slots a small table never uses stay untouched.
  x.records = static_cast<storedname **>(
      zeroallocmem(x.size, sizeof *x.records, "(stablename)"));
  x.hashes = static_cast<unsigned *>(
      allocmem(x.size * sizeof *x.hashes, "(stablename)"));
  size_t mask = x.size - 1;
  for (size_t i = 0; i < old.size; i++)
    if (old.records[i]) {
      size_t j = firstslot(old.hashes[i]);
      while (x.records[j])
        j = (j + 1) & mask;
      x.records[j] = old.records[i];
      x.hashes[j] = old.hashes[i];
    }
  free(old.records);
  free(old.hashes);
}

// A block for a record and n+1 bytes of text, aligned for the record.
storedname *carve(size_t n)
{
  const size_t align = alignof(storedname);
  size_t bytes = (sizeof(storedname) + n + 1 + align - 1) & ~(align - 1);
  if (!nextfree || static_cast<size_t>(chunkend - nextfree) < bytes) {
    size_t size = bytes > chunksize ? bytes : chunksize;
    if (nstablechunks == chunkcapacity) {
      chunkcapacity = chunkcapacity ? 2 * chunkcapacity : 8;
      stablechunks = static_cast<stablechunk *>(
          reallocmem(stablechunks,
                     static_cast<size_t>(chunkcapacity) * sizeof *stablechunks,
                     "(stablename)"));
    }
    char *block = static_cast<char *>(allocmem(size, "(stablename)"));
    stablechunks[nstablechunks++] = {reinterpret_cast<uintptr_t>(block), size};
    nextfree = block;
    chunkend = block + size;
  }
  storedname *r = reinterpret_cast<storedname *>(nextfree);
  nextfree += bytes;
  storesize += bytes;
  return r;
}

// The stable text of the n bytes at s, whose hash is h, or null.
char *lookup(const char *s, size_t n, unsigned h)
{
  if (!storeindex.size)
    return nullptr;
  storedname *r = storeindex.records[findslot(s, n, h)];
  return r ? r->name : nullptr;
}

}  // namespace

size_t stablestoresize() { return storesize; }

char *findstablename(const char *s, size_t n)
{
  return lookup(s, n, namehash(s, n));
}

char *findstabletext(const char *s, unsigned hash)
{
  const textindex &x = storeindex;
  if (!x.size)
    return nullptr;
  size_t mask = x.size - 1;
  for (size_t i = firstslot(hash);; i = (i + 1) & mask) {
    storedname *r = x.records[i];
    if (!r)
      return nullptr;
    if (x.hashes[i] == hash && samename(r->name, s))
      return r->name;
  }
}

char *stablename(const char *s, size_t n)
{
  unsigned h = namehash(s, n);
  textindex &x = storeindex;
  size_t i = 0;
  if (x.size) {
    i = findslot(s, n, h);
    if (x.records[i])
      return x.records[i]->name;
  }
  if (4 * (x.count + 1) > 3 * x.size) {
    growindex();
    i = findslot(s, n, h);  // the empty slot of the larger table
  }
  storedname *r = carve(n);
  r->name = reinterpret_cast<char *>(r + 1);
  r->info = stableinfo{};
  memcpy(r->name, s, n);
  r->name[n] = 0;
  x.records[i] = r;
  x.hashes[i] = h;
  x.count++;
  return r->name;
}

char *copyname(char *s, const char *caller)
{
  if (s == nullname || isstablename(s))
    return s;
  return dupstr(s, caller);
}

void resetnames()
{
  free(storeindex.records);
  free(storeindex.hashes);
  storeindex = {nullptr, nullptr, 0, 32, 0};
  for (int i = 0; i < nstablechunks; i++)
    free(reinterpret_cast<void *>(stablechunks[i].begin));
  free(stablechunks);
  stablechunks = nullptr;
  nstablechunks = 0;
  chunkcapacity = 0;
  nextfree = nullptr;
  chunkend = nullptr;
  storesize = 0;
}
