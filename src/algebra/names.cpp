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
nameindex<storedname> storeindex;

unsigned hashof(const char *s, size_t n)
{
  unsigned h = 0;
  for (size_t i = 0; i < n; i++)
    h = namehashstep(h, s[i]);
  return h;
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

// Looks a name up without a terminator: the index compares terminated
// texts, so a name of the store is compared here by length and bytes.
char *lookup(const char *s, size_t n, unsigned h)
{
  char small[256];
  if (n < sizeof small) {
    memcpy(small, s, n);
    small[n] = 0;
    storedname *r = storeindex.find(small, h);
    return r ? r->name : nullptr;
  }
  char *copy = dupnstr(s, n, "(stablename)");
  storedname *r = storeindex.find(copy, h);
  free(copy);
  return r ? r->name : nullptr;
}

}  // namespace

size_t stablestoresize() { return storesize; }

char *findstablename(const char *s, size_t n)
{
  return lookup(s, n, hashof(s, n));
}

char *findstabletext(const char *s, unsigned hash)
{
  storedname *r = storeindex.find(s, hash);
  return r ? r->name : nullptr;
}

char *stablename(const char *s, size_t n)
{
  unsigned h = hashof(s, n);
  if (char *found = lookup(s, n, h))
    return found;
  storedname *r = carve(n);
  r->name = reinterpret_cast<char *>(r + 1);
  r->info = stableinfo{};
  memcpy(r->name, s, n);
  r->name[n] = 0;
  storeindex.add(r, h);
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
  storeindex.clear();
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
