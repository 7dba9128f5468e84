// Name lookup (exact names, English plurals, one prefix) and the reduction
// of a unitproduct's names to primitive derar by parsing their definitions.
// Owns unknownname and lookupbuffer. Reads the unit and prefix tables;
// never changes them. Each step of a reduction is taken from the memo
// (algebra/memo.h) when it holds the name, and remembered when it may.
#include "algebra/reduce.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "algebra/memo.h"
#include "algebra/names.h"
#include "algebra/work.h"
#include "database/nameindex.h"
#include "database/tables.h"
#include "expr/parse.h"
#include "support/status.h"
#include "support/support.h"

char *unknownname = nullptr;
char *lookupbuffer = nullptr;
int lookupbuffersize = 0;

namespace {

// Names longer than this many bytes are found only exactly. Plural and
// prefix forms are tried by stripping and re-looking-up, which costs the
// cube of the length in the worst case; no real unit name comes near it.
enum { maxlookupname = 255 };

// Lookups per pass over one list: the guard against circular definitions.
enum { maxreducesteps = 1000 };

// Passes of reducenames: two units defined as each other's reciprocal move
// their names from one list to the other, one lookup per pass, and would
// never reach the step limit of a single pass.
enum { maxreducepasses = 1000 };

// Writes a, then b (a null b writes nothing more) into lookupbuffer.
const char *storelookup(const char *a, size_t alen, const char *b, size_t blen)
{
  size_t need = alen + blen + 2;
  while (lookupbuffersize < 0 || static_cast<size_t>(lookupbuffersize) < need)
    growbuffer(&lookupbuffer, &lookupbuffersize);
  memcpy(lookupbuffer, a, alen);
  if (b) {
    lookupbuffer[alen] = ' ';
    memcpy(lookupbuffer + alen + 1, b, blen);
    lookupbuffer[alen + 1 + blen] = 0;
  } else {
    lookupbuffer[alen] = 0;
  }
  return lookupbuffer;
}

// lookupunit for a name of len bytes (at most maxlookupname) that does not
// lie in lookupbuffer. Candidates are built in stack buffers: the recursion
// is at most len deep and allocates nothing.
const char *findname(const char *name, size_t len, int prefixes)
{
  if (unitentry *u = findunit(name))
    return u->definition;
  // A name of at most 2 bytes is at most 2 columns wide: no plural.
  if (len > 2 && name[len - 1] == 's' && strwidth(name) > 2) {
    char copy[maxlookupname + 1];
    size_t n = len - 1;
    memcpy(copy, name, n);
    copy[n] = 0;
    int found = findname(copy, n, prefixes) != nullptr;
    if (!found && n > 2 && copy[n - 1] == 'e') {
      copy[--n] = 0;
      found = findname(copy, n, prefixes) != nullptr;
    }
    if (!found && n > 2 && copy[n - 1] == 'i') {
      copy[n - 1] = 'y';
      found = findname(copy, n, prefixes) != nullptr;
    }
    if (found)
      return storelookup(copy, n, nullptr, 0);
  }
  if (!prefixes)
    return nullptr;
  prefixentry *p = findprefix(name);
  if (!p || static_cast<size_t>(p->length) > len)
    return nullptr;
  const char *rest = name + p->length;
  size_t restlen = len - static_cast<size_t>(p->length);
  if (*rest && !findname(rest, restlen, 0))
    return nullptr;
  return storelookup(p->definition, strlen(p->definition), rest, restlen);
}

int inlookupbuffer(const char *s)
{
  return lookupbuffer && s >= lookupbuffer &&
         s < lookupbuffer + lookupbuffersize;
}

// Parses a definition text into local. A text in lookupbuffer is parsed
// from a private copy: the parse may reach lookupunit again (a sum or a
// function in a prefix's definition) and overwrite or move the buffer.
int parsedefinition(unitproduct *local, const char *text)
{
  if (!inlookupbuffer(text))
    return parseexpr(local, text, nullptr, nullptr);
  char small[maxlookupname + 1];
  size_t n = strlen(text);
  char *copy = n < sizeof small ? small : dupstr(text, "(reduceproduct)");
  if (copy == small)
    memcpy(small, text, n + 1);
  int st = parseexpr(local, copy, nullptr, nullptr);
  if (copy != small)
    free(copy);
  return st;
}

// parsedefinition that also tells how many parser records the parse held
// at most beyond those live before it, keeping poolpeak right for a parse
// around this one.
int parsecounted(unitproduct *local, const char *text, int *poolneed)
{
  int before = poolcount;
  int outerpeak = poolpeak;
  poolpeak = poolcount;
  int st = parsedefinition(local, text);
  *poolneed = poolpeak - before;
  if (outerpeak > poolpeak)
    poolpeak = outerpeak;
  return st;
}

// The parse of text, the definition lookupunit found for name, into local
// as reduction parses it on meeting the name, kept as the name's step in
// the memo when it may be. Status.
int parsestep(const char *name, const char *text, unitproduct *local)
{
  unsigned long reads = parsecontextreads;
  unsigned long modereads = parsemodereads;
  int poolneed = 0;
  int st = parsecounted(local, text, &poolneed);
  if (st == status_ok && parsecontextreads == reads && memousable())
    memovalue(name, local, poolneed, parsemodereads == modereads);
  return st;
}

// One step taken from the memo: u's factor and lists change exactly as
// parsing the definition again and multiplying it in (dividing, for the
// denominator) would change them, the value's names shared rather than
// copied (they are stable names); poolpeak and errno are left as that
// parse would leave them (a successful parse ends with errno 0). The
// parse's nested reductions would have cleared unknownname, which is
// already clear here: reduction stops at the first name it sets. Status.
int applymemo(unitproduct *u, int list, const memoentry *m)
{
  if (poolcount + m->poolneed > poolpeak)
    poolpeak = poolcount + m->poolneed;
  errno = 0;
  int st;
  if (list == 0) {
    u->factor *= m->factor;
    st = appendshared(u->numerator, m->numerator);
    if (st == status_ok)
      st = appendshared(u->denominator, m->denominator);
  } else {
    u->factor /= m->factor;
    st = appendshared(u->numerator, m->denominator);
    if (st == status_ok)
      st = appendshared(u->denominator, m->numerator);
  }
  return st;
}

}  // namespace

const char *lookupunit(const char *name, int prefixesallowed)
{
  size_t len = strlen(name);
  if (len > maxlookupname) {
    unitentry *u = findunit(name);
    return u ? u->definition : nullptr;
  }
  if (inlookupbuffer(name)) {
    char copy[maxlookupname + 1];
    memcpy(copy, name, len + 1);
    return findname(copy, len, prefixesallowed);
  }
  return findname(name, len, prefixesallowed);
}

int reduceproduct(unitproduct *u, int list)
{
  char **names = list ? u->denominator : u->numerator;
  int result = reduce_nothing;
  int steps = 0;
  int mode = parsemode();
  int usable = memousable();
  for (char **slot = names; *slot; slot++) {
    while (**slot) {
      if (++steps > maxreducesteps)
        return reduce_steplimit;
      if (!countwork())
        return reduce_error;  // normalizeunit turns it into status_work_limit
      char *name = *slot;
      const memoentry *m = usable ? findmemostep(name, mode) : nullptr;
      if (m && !m->primitive && poolcount + m->poolneed > maxpoolrecords)
        m = nullptr;  // the parse would run out of records: let it fail
      if (m) {
        if (m->primitive)
          break;
        *slot = nullname;
        freename(name);
        if (applymemo(u, list, m) != status_ok)
          return reduce_error;
        result = reduce_replaced;
        continue;
      }
      const char *text = lookupunit(name, 1);
      if (!text) {
        if (!unknownname)
          unknownname = dupstr(name, "(reduceproduct)");
        return reduce_error;
      }
      if (strchr(text, '!')) {
        if (memousable())
          memoprimitive(name);
        break;
      }
      *slot = nullname;
      unitproduct local;
      int st = parsestep(name, text, &local);
      freename(name);
      if (st != status_ok)
        return reduce_error;
      // A name of the denominator brings its value in upside down.
      st = list == 0 ? unitmul(u, &local) : unitdiv(u, &local);
      releasenames(&local);
      if (st != status_ok)
        return reduce_error;
      result = reduce_replaced;
    }
  }
  return result;
}

int peekstep(const char *name, unitproduct *local, int *poolneed)
{
  const char *text = lookupunit(name, 1);
  return text ? peekdefinition(text, local, poolneed) : 0;
}

int peekdefinition(const char *text, unitproduct *local, int *poolneed)
{
  if (strchr(text, '!'))
    return 2;
  unsigned long reads = parsecontextreads;
  if (parsecounted(local, text, poolneed) != status_ok)
    return 0;
  if (parsecontextreads != reads) {
    releasenames(local);
    return 0;
  }
  return 1;
}

int parseunitdefinition(unitproduct *u, const unitentry *unit,
                        const char **message)
{
  int mode = parsemode();
  // The unit's name, a text of its entry, is looked for in the store once:
  // its stable copy, where there is one, is the name the memo keeps the
  // step under; where there is none, only the memo's index can hold it.
  const char *key = unit->name;
  unsigned hash = 0;
  const memoentry *m = nullptr;
  if (memousable()) {
    hash = namehash(unit->name);
    if (char *s = findstabletext(unit->name, hash)) {
      key = s;
      m = findmemo(s, mode);
    } else {
      m = findmemounlinked(unit->name, hash, mode);
    }
  }
  if (m && !m->primitive && poolcount + m->poolneed <= maxpoolrecords) {
    resetunit(u);
    int st = applymemo(u, 0, m);  // the empty record times the value
    if (message)
      *message = nullptr;
    return st;
  }
  unsigned long reads = parsecontextreads;
  unsigned long modereads = parsemodereads;
  int before = poolcount;
  int outerpeak = poolpeak;
  poolpeak = poolcount;
  size_t store = stablestoresize();
  int st = parseexpr(u, unit->definition, message, nullptr);
  int poolneed = poolpeak - before;
  if (outerpeak > poolpeak)
    poolpeak = outerpeak;
  if (st == status_ok && parsecontextreads == reads && memousable()) {
    int allmodes = parsemodereads == modereads;
    // The parse may have made the name's stable copy (the definition names
    // the unit itself): then the store is asked again.
    if (key == unit->name && stablestoresize() == store)
      memovalueunlinked(unit->name, hash, u, poolneed, allmodes);
    else
      memovalue(key, u, poolneed, allmodes);
  }
  return st;
}

int reducenames(unitproduct *u)
{
  free(unknownname);
  unknownname = nullptr;
  for (int pass = 0; pass < maxreducepasses; pass++) {
    int r = reduceproduct(u, 0);
    if (!(r & reduce_error))
      r |= reduceproduct(u, 1);
    if (r & reduce_error)
      return unknownname ? status_unknown_unit : status_reduce;
    if (r & reduce_steplimit)
      return status_circular;
    if (!(r & reduce_replaced))
      return status_ok;
  }
  return status_circular;
}

void resetreduce()
{
  resetwork();
  free(unknownname);
  unknownname = nullptr;
  free(lookupbuffer);
  lookupbuffer = nullptr;
  lookupbuffersize = 0;
}

int reducetoprimitive(unitproduct *u, const char *text)
{
  if (parseexpr(u, text, nullptr, nullptr) != status_ok)
    return 1;
  if (normalizeunit(u) != status_ok)
    return 1;
  for (char *const *list : {u->numerator, u->denominator})
    for (int i = 0; list[i]; i++)
      if (list[i] != nullname && !skip_primitive(list[i]))
        return 1;
  return 0;
}
