// The memo of reduction steps and of whole inputs: steps linked from their
// names' stable texts (a hash index per parse mode for the names that have
// none) and inputs in hash indexes per parse mode, all dropped together
// whenever the tables change. Owns
// memoactive, the indexes, the inputs seen once, the list of entries and
// the generation they were filled in.
// Never changes a table.
#include "algebra/memo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "algebra/names.h"
#include "algebra/reduce.h"
#include "database/nameindex.h"
#include "database/tables.h"
#include "expr/parse.h"
#include "nonlinear/nonlinear.h"
#include "support/support.h"

unsigned long memoepoch = 1;
unsigned long memogeneration = 0;

#ifdef GORVA_NO_MEMO
int memoactive = 0;
#else
int memoactive = 1;
#endif

namespace {

// Entries kept at most, over all modes. Names that reduction meets are the
// database's names and their plural and prefixed forms, so a session could
// name a great many; past this many the memo starts again empty rather
// than grow without bound. Check mode of a database several times the
// bundled one stays well below it.
enum { maxmemoentries = 1 << 17 };

// Store size (bytes) up to which the names that steps start from become
// stable names: they are typed names, plural and prefixed forms included,
// of which a long session could name many.
constexpr size_t maxkeybytes = 1024 * 1024;

// Store size past which no step or input is kept any more (every name a
// kept value holds becomes a stable name). The bundled database's check
// mode fills well under 1 MiB.
constexpr size_t maxstorebytes = 16 * 1024 * 1024;

// Entries are carved from chunks of this many bytes (one larger entry gets
// a chunk of its own): a malloc and a free for each of the thousands of
// steps that a listing or check mode keeps cost more than the step's use.
enum : size_t { memochunksize = 64 * 1024 };

// A chunk of entries. Each entry is the record, then its name pointers,
// then its name's text. The names it points at are stable names
// (algebra/names.h), which outlive the entry: the records that took them
// from it may still hold them.
struct memochunk {
  memochunk *next;  // the chunk begun before this one
  size_t used;      // bytes carved after this header
  size_t size;      // bytes after this header
};

static_assert(sizeof(stableinfo::entry) / sizeof(stableinfo::entry[0]) ==
                  parsemodes,
              "a stable name links one entry per parse mode");

nameindex<memoentry> memoindex[parsemodes];   // names with no stable text
nameindex<memoentry> inputindex[parsemodes];  // whole inputs, per mode
int inputcount = 0;                           // entries in inputindex

// Inputs kept at most: the distinct want lines of a session, and the have
// lines that come again.
enum { maxinputmemos = 4096 };

// The hashes of inputs that succeeded once, by hash modulo the size: an
// input is kept when it succeeds again. A collision only delays a text.
enum { seensize = 4096 };
unsigned seeninputs[seensize];
// Whether a slot of seeninputs may be set: clearing the 16 KiB only then
// keeps a run that never records an input from faulting in its four pages.
bool seenwritten = false;
memochunk *memochunks = nullptr;  // every chunk, newest first
int memocount = 0;                // entries carved from memochunks

memoentry *newmemo(const char *name, int nnames)
{
  // A stable name outlives every entry: the entry points at it instead of
  // holding a copy.
  bool stable = isstablename(name);
  size_t namelen = stable ? 0 : strlen(name) + 1;
  nnames += 2;  // the terminators
  const size_t align = alignof(memoentry);
  size_t bytes =
      (sizeof(memoentry) + static_cast<size_t>(nnames) * sizeof(char *) +
       namelen + align - 1) &
      ~(align - 1);
  memochunk *c = memochunks;
  if (!c || c->size - c->used < bytes) {
    size_t size = bytes > memochunksize ? bytes : memochunksize;
    c = static_cast<memochunk *>(
        allocmem(sizeof(memochunk) + size, "(memovalue)"));
    c->next = memochunks;
    c->used = 0;
    c->size = size;
    memochunks = c;
  }
  memoentry *e =
      reinterpret_cast<memoentry *>(reinterpret_cast<char *>(c + 1) + c->used);
  c->used += bytes;
  memocount++;
  memset(e, 0, sizeof *e);
  e->numerator = reinterpret_cast<char **>(e + 1);
  if (stable) {
    e->name = const_cast<char *>(name);
  } else {
    e->name = reinterpret_cast<char *>(e->numerator + nnames);
    memcpy(e->name, name, namelen);
  }
  return e;
}

// Points a stable name's link at its entry of this mode; a link left from
// a dropped memo is emptied first.
void linkmemo(stableinfo *l, int mode, const memoentry *e)
{
  if (l->epoch != memoepoch) {
    l->epoch = memoepoch;
    for (const memoentry *&x : l->entry)
      x = nullptr;
  }
  l->entry[mode] = e;
}

// The record of the stable copy of an owned name's text (hash is its
// namehash), or null when the store lacks the text.
stableinfo *textrecord(const char *name, unsigned hash)
{
  char *s = findstabletext(name, hash);
  return s ? stablerecord(s) : nullptr;
}

// Keeps a finished entry under the current parse mode; makeroom has made
// sure that its name has none there yet. The name a step starts from
// becomes a stable name (up to maxkeybytes of store) and the entry is found
// through its link, in every mode when allmodes is 1; only an entry whose
// name has no stable text (past that size, a name typed once stays an
// owned copy) goes into the index, which findmemo asks when a link does
// not answer.
void addmemo(const char *name, memoentry *e, int allmodes)
{
  int current = parsemode();
  stableinfo *l = stablerecord(name);
  if (!l && stablestoresize() < maxkeybytes)
    l = stablerecord(stablename(name, strlen(name)));
  if (!l) {
    memoindex[current].add(e);
    return;
  }
  linkmemo(l, current, e);
  if (allmodes)
    for (const memoentry *&x : l->entry)
      if (!x)
        x = e;
}

// Room for one more entry of name: 0 when it has one already in the
// current mode, linked or indexed (a parse that ran because the remembered
// value could not be used). A memo of other tables, or a full one, starts
// again empty. unlinkedhash, when given, is the namehash of an owned name
// whose text has no stable copy: only the index can hold its entry.
int makeroom(const char *name, const unsigned *unlinkedhash = nullptr)
{
  if (memogeneration != tablegeneration || memocount >= maxmemoentries)
    dropmemos();
  // The stable names are never freed: a run that keeps defining new names
  // (variables at the prompt) stops keeping steps once they fill
  // maxstorebytes, and goes on parsing as without the memo.
  if (stablestoresize() >= maxstorebytes)
    return 0;
  int mode = parsemode();
  if (unlinkedhash)
    return memoindex[mode].find(name, *unlinkedhash) == nullptr;
  if (const stableinfo *l = stablerecord(name))
    return !(l->epoch == memoepoch && l->entry[mode]) &&
           memoindex[mode].find(name) == nullptr;
  unsigned hash = namehash(name);
  if (memoindex[mode].find(name, hash))
    return 0;
  const stableinfo *l = textrecord(name, hash);
  return !(l && l->epoch == memoepoch && l->entry[mode]);
}

int countnames(char *const *list)
{
  int n = 0;
  for (; *list; list++)
    if (*list != nullname)
      n++;
  return n;
}

// Stores the stable names of list (nullname slots left out) and a
// terminator in the entry's block at slot; returns the slot after them.
char **storenames(char *const *list, char **slot)
{
  for (; *list; list++)
    if (*list != nullname)
      *slot++ = isstablename(*list) ? *list : stablename(*list, strlen(*list));
  *slot++ = nullptr;
  return slot;
}

// Stores the names of list as they stand, nullname slots included, stable
// copies for the others, and a terminator at slot; returns the slot after.
char **storeslots(char *const *list, char **slot)
{
  for (; *list; list++)
    *slot++ = *list == nullname || isstablename(*list)
                  ? *list
                  : stablename(*list, strlen(*list));
  *slot++ = nullptr;
  return slot;
}

int listslots(char *const *list)
{
  int n = 0;
  while (list[n])
    n++;
  return n;
}

// Whether a lookup may use the memo now: it is on and usable, and its
// steps were taken from the tables as they stand. Steps of tables since
// changed are dropped here, so the lookup that notices finds nothing.
bool memocurrent()
{
  if (!memousable())
    return false;
  if (memogeneration != tablegeneration) {
    dropmemos();
    return false;
  }
  return true;
}

}  // namespace

const memoentry *findinputmemo(const char *text)
{
  return findinputmemo(text, namehash(text));
}

const memoentry *findinputmemo(const char *text, unsigned hash)
{
  if (!memocurrent())
    return nullptr;
  return inputindex[parsemode()].find(text, hash);
}

void takeinputmemo(unitproduct *u, const memoentry *m)
{
  resetunit(u);
  u->factor = m->factor;
  copypointers(u->numerator, m->numerator);  // stable names: shared
  copypointers(u->denominator, m->denominator);
  free(unknownname);
  unknownname = nullptr;
  errno = 0;
}

void memoinput(const char *text, const unitproduct *u)
{
  memoinput(text, u, namehash(text));
}

void memoinput(const char *text, const unitproduct *u, unsigned h)
{
  if (memogeneration != tablegeneration || memocount >= maxmemoentries)
    dropmemos();
  if (inputcount >= maxinputmemos || stablestoresize() >= maxstorebytes)
    return;
  unsigned &seen = seeninputs[h % seensize];
  if (seen != h + 1) {  // + 1: an empty slot is 0
    seen = h + 1;
    seenwritten = true;
    return;
  }
  int mode = parsemode();
  if (inputindex[mode].find(text, h))
    return;
  memoentry *e =
      newmemo(text, listslots(u->numerator) + listslots(u->denominator));
  e->factor = u->factor;
  e->denominator = storeslots(u->numerator, e->numerator);
  storeslots(u->denominator, e->denominator);
  inputindex[mode].add(e, h);
  inputcount++;
}

const memoentry *findmemo(const char *name, int mode)
{
  if (!memocurrent())
    return nullptr;
  if (stableinfo *l = stablerecord(name)) {
    if (l->epoch == memoepoch && l->entry[mode])
      return l->entry[mode];
    memoentry *e = memoindex[mode].find(name);
    if (e)
      linkmemo(l, mode, e);  // kept under an owned copy of the same text
    return e;
  }
  // An owned name: its step is kept in the index, or linked from the
  // stable copy of its text. The index answers first: past maxkeybytes
  // most owned names are kept there, and their texts have no stable copy.
  unsigned hash = namehash(name);
  if (memoentry *e = memoindex[mode].find(name, hash))
    return e;
  const stableinfo *l = textrecord(name, hash);
  return l && l->epoch == memoepoch ? l->entry[mode] : nullptr;
}

const memoentry *findmemounlinked(const char *name, unsigned hash, int mode)
{
  if (!memocurrent())
    return nullptr;
  return memoindex[mode].find(name, hash);
}

char *keyname(const char *s, size_t n)
{
  if (memousable() && stablestoresize() < maxkeybytes)
    return stablename(s, n);
  return findstablename(s, n);
}

void memoprimitive(const char *name)
{
  if (!makeroom(name))
    return;
  memoentry *e = newmemo(name, 0);
  e->primitive = 1;
  addmemo(name, e, 1);  // lookupunit does not depend on the mode
}

namespace {

// memovalue once makeroom has said yes.
void keepvalue(const char *name, const unitproduct *value, int poolneed,
               int allmodes)
{
  int nn = countnames(value->numerator);
  int nd = countnames(value->denominator);
  memoentry *e = newmemo(name, nn + nd);
  e->factor = value->factor;
  e->poolneed = poolneed;
  e->denominator = storenames(value->numerator, e->numerator);
  storenames(value->denominator, e->denominator);
  addmemo(name, e, allmodes);
}

}  // namespace

void memovalue(const char *name, const unitproduct *value, int poolneed,
               int allmodes)
{
  if (makeroom(name))
    keepvalue(name, value, poolneed, allmodes);
}

void memovalueunlinked(const char *name, unsigned hash,
                       const unitproduct *value, int poolneed, int allmodes)
{
  if (makeroom(name, &hash))
    keepvalue(name, value, poolneed, allmodes);
}

void dropmemos()
{
  for (nameindex<memoentry> &index : memoindex)
    index.clear();
  for (nameindex<memoentry> &index : inputindex)
    index.clear();
  inputcount = 0;
  if (seenwritten)
    memset(seeninputs, 0, sizeof seeninputs);
  seenwritten = false;
  while (memochunks) {
    memochunk *c = memochunks;
    memochunks = c->next;
    free(c);
  }
  memocount = 0;
  memoepoch++;
  memogeneration = tablegeneration;
}
