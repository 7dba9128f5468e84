// The walk over the steps of reduction that tells whether a parsed quantity
// reduces to a given dimension, for the conformable listing. Owns the
// records of one listing and the marks they set on stable names (cleared
// when the records go). Keeps nothing in the memo: a step the memo lacks is
// parsed as reduction would parse it, and what the listing needs of it is
// kept in the name's record, which every later meeting of the name uses.
//
// Reducing a name replaces it by its step's names, again and again, until
// only primitive names are left: the names it ends with are those of the
// tree of steps below it, whatever the order the reduction takes them in.
// Only the factor depends on that order (which is why the memo keeps steps
// and not reduced forms), and a listing reads no factor, only whether the
// reduction succeeds. The walk vouches for success only where no order
// can fail: every step of the tree is a success that gives the same value
// at every meeting, the tree is small enough that no list fills and no
// pass runs out of steps (maxnodes), and the factors are so bounded that
// no product of them in any order leaves the normal doubles (maxscale).
// Anything else it leaves to reduction.
#include "algebra/dimension.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "algebra/memo.h"
#include "algebra/names.h"
#include "algebra/reduce.h"
#include "algebra/work.h"
#include "database/nameindex.h"
#include "database/tables.h"
#include "expr/parse.h"

namespace {

// Names a reduction may meet in all, the quantity's own names included, for
// the walk to vouch for it. A list never holds more live names than the
// reduction has met, and grows past its end only when it has no emptied
// slot, so with at most this many its 99 slots cannot run out; nor can one
// pass take its 1,000 steps. Larger trees are left to reduction.
constexpr int maxnodes = 98;

// The most work (algebra/work.h) the reduction of a quantity the walk
// vouches for can take: an expansion and a parse for each of its at most
// maxnodes names, and a step for each primitive slot in each of its passes
// (at most maxnodes + 1: a pass ends each time names move between the
// lists). The walk counts names, not the reduction's steps, so it answers
// only where the budget (lowered for the fuzz targets) leaves this much.
constexpr long maxvouchedwork = (maxnodes + 1L) * (maxnodes + 2L);

// Bound on the sum, over the steps a reduction takes, of |e| + 1 where e is
// the binary exponent of the step's factor (frexp): every partial product
// or quotient of such factors, in whatever order, then lies between 2^-1000
// and 2^1000, inside the normal doubles, so the reduced factor is finite
// and the reduction succeeds whatever the order of its multiplications.
constexpr int maxscale = 1000;

// A primitive name (by the index of its record) raised to a power.
struct dimterm {
  uint32_t primitive;
  int32_t power;
};

// What the walk knows of one stable name: the tree of steps reducing it
// meets. A failed record only sends the quantities that meet it to
// reduction, so a record may fail for any reason; a known one is a fact of
// the tables and the memo's steps. 16 bytes: a listing makes one for each
// name the database's definitions hold.
struct dimrecord {
  const char *name;  // the stable name, whose mark points here; null for
                     // an owned name walked once; the name in its entry
                     // for a unit's own name (see ownedslots)
  uint32_t first;    // its terms: terms[first, first + count), sorted by
                     // primitive, no power 0 (the dimensionless left out)
  uint8_t count;
  uint8_t nodes;     // names its tree holds, itself included (1 to
                     // maxnodes); walking and failed mark the others
  uint8_t poolneed;  // the most parser records one of its steps needs
  uint8_t scale;     // the sum described at maxscale over its steps,
                     // divided by scalestep and rounded up
};

enum : uint8_t { walking = 0, failed = 255 };
constexpr int scalestep = 4;
static_assert(maxnodes < failed && maxscale / scalestep < 256,
              "a record's fields hold their bounds");

// Terms a record may hold: more only fails the record.
enum { maxterms = 255 };

}  // namespace

struct dimensions {
  std::vector<dimrecord> records;   // one per stable name met
  std::vector<dimterm> terms;       // the records' terms
  std::vector<dimterm> have;        // the quantity compared with, sorted
  std::vector<dimterm> scratch;     // a quantity's terms being summed
  std::vector<const char *> names;  // the values' names being walked
  std::vector<int> walked;          // a quantity's records, index + 1, negated
                                    // for the denominator
  // The records of the units whose own names were walked without a stable
  // text (walkunit), by the address of the name in the unit's entry (the
  // record's name): index + 1 in records, 0 for an empty slot; a
  // power-of-two size kept at most 3/4 full. A definition that names such
  // a unit later takes its tree from here instead of parsing its
  // definition again.
  std::vector<uint32_t> ownedslots;
  size_t nowned = 0;    // records indexed there
  unsigned long epoch;  // memoepoch when the records were made
  int mode;             // the parse mode of the listing
};

namespace {

void clearrecords(dimensions *d)
{
  // The marks lie in the store in no order: each is asked for a few
  // records ahead, so that clearing it costs no wait (the mark is next to
  // its text; an address in an entry, for a unit's own name, is only read).
  const size_t ahead = 8;
  size_t n = d->records.size();
  for (size_t i = 0; i < n; i++) {
    if (i + ahead < n && d->records[i + ahead].name)
      __builtin_prefetch(d->records[i + ahead].name - sizeof(unsigned), 1);
    if (stableinfo *info =
            stablerecord(d->records[i].name))  // not a unit's own
      info->walk = 0;
  }
  d->records.clear();
  d->terms.clear();
  d->ownedslots.clear();
  d->nowned = 0;
}

// The slot of ownedslots where the unit name at name is, or the empty one
// where it would go.
size_t ownedslot(const dimensions *d, const char *name)
{
  size_t mask = d->ownedslots.size() - 1;
  uint64_t key = reinterpret_cast<uintptr_t>(name);
  size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & mask;
  for (;; i = (i + 1) & mask) {
    uint32_t k = d->ownedslots[i];
    if (k == 0 || d->records[k - 1].name == name)
      return i;
  }
}

// The record of the unit whose own name, at name in its entry, was walked
// without a stable text, or null.
const dimrecord *findowned(const dimensions *d, const char *name)
{
  if (d->ownedslots.empty())
    return nullptr;
  uint32_t k = d->ownedslots[ownedslot(d, name)];
  return k ? &d->records[k - 1] : nullptr;
}

// Keeps r, the record of a unit's own name walked without a stable text
// (its name the name in the unit's entry), in records and ownedslots.
void addowned(dimensions *d, const dimrecord &r)
{
  if (4 * (d->nowned + 1) > 3 * d->ownedslots.size()) {
    d->ownedslots.assign(
        d->ownedslots.empty() ? 4096 : 2 * d->ownedslots.size(), 0);
    for (size_t i = 0; i < d->records.size(); i++)
      if (d->records[i].name && !isstablename(d->records[i].name))
        d->ownedslots[ownedslot(d, d->records[i].name)] =
            static_cast<uint32_t>(i + 1);
  }
  d->records.push_back(r);
  d->ownedslots[ownedslot(d, r.name)] =
      static_cast<uint32_t>(d->records.size());
  d->nowned++;
}

// Sorts the terms from start on by primitive, adds up the powers of each
// and drops those that come to 0; returns the count left, or -1 when more
// than maxterms are.
int mergeterms(std::vector<dimterm> &t, size_t start)
{
  size_t n = t.size();
  for (size_t i = start + 1; i < n; i++) {
    dimterm x = t[i];
    size_t j = i;
    for (; j > start && t[j - 1].primitive > x.primitive; j--)
      t[j] = t[j - 1];
    t[j] = x;
  }
  size_t out = start;
  for (size_t i = start; i < n;) {
    dimterm x = t[i++];
    while (i < n && t[i].primitive == x.primitive)
      x.power += t[i++].power;
    if (x.power != 0)
      t[out++] = x;
  }
  t.resize(out);
  return out - start > maxterms ? -1 : static_cast<int>(out - start);
}

// |e| + 1 for a factor f = m 2^e (0.5 <= |m| < 1), or -1 when f is 0 or not
// finite (a reduction that divides by it would not stay finite) or
// subnormal.
int factorscale(double f)
{
  // frexp's e read from the bits of a normal double; a subnormal (whose
  // scale is past maxscale anyway) fails like 0 and the non-finite.
  uint64_t bits;
  memcpy(&bits, &f, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0 || biased == 0x7ff)
    return -1;
  return std::abs(biased - 1022) + 1;
}

int fail(dimensions *d, int index)
{
  d->records[static_cast<size_t>(index)].nodes = failed;
  return -1;
}

// The value of name's step: its names pushed on d->names (numerator
// first), as they stand in the memo's step when it has one, else as the
// parse of the definition gives them, kept nowhere (the records keep what
// the listing needs of them). The definition is the one lookupunit gives
// for name, or null to look it up; an owned name (stable 0) is one whose
// text has no stable copy, hash its namehash. 1 for a primitive name, 0
// with *factor, *poolneed, *numerator and *denominator set, -1 when the
// walk cannot use the step (not a success, a name without a stable text),
// 3 with *known the record of the unit whose own name the stable name is,
// walked before without a stable text.
// Out of line: the value parsed into is large, and the walk recurses.
__attribute__((noinline)) int takevalue(dimensions *d, const char *name,
                                        int stable, unsigned hash,
                                        const char *definition, double *factor,
                                        int *poolneed, int *numerator,
                                        int *denominator,
                                        const dimrecord **known)
{
  *numerator = *denominator = 0;
  if (const memoentry *m = stable ? findmemostep(name, d->mode)
                                  : findmemounlinked(name, hash, d->mode)) {
    if (m->primitive)
      return 1;
    *factor = m->factor;
    *poolneed = m->poolneed;
    for (char *const *p = m->numerator; *p; p++, ++*numerator)
      d->names.push_back(*p);
    for (char *const *p = m->denominator; *p; p++, ++*denominator)
      d->names.push_back(*p);
    return 0;
  }
  if (stable && !definition)
    if (const unitentry *e = findunit(name)) {
      // The exact name first, as lookupunit tries it: the unit's own
      // definition, whose tree is known when the listing walked the unit
      // by its name before any definition named it.
      if ((*known = findowned(d, e->name)))
        return 3;
      definition = e->definition;
    }
  unitproduct local;
  int st = definition ? peekdefinition(definition, &local, poolneed)
                      : peekstep(name, &local, poolneed);
  if (st != 1)
    return st == 2 ? 1 : -1;
  *factor = local.factor;
  int ok = 1;
  for (int *count : {numerator, denominator})
    for (char *const *p = count == numerator ? local.numerator
                                             : local.denominator;
         *p; p++) {
      if (*p == nullname)
        continue;
      ok &= isstablename(*p);
      d->names.push_back(*p);
      ++*count;
    }
  if (!ok)
    releasenames(&local);  // stable names are never freed: nothing to do
  return ok ? 0 : -1;
}

int walkname(dimensions *d, const char *name, int depth,
             const char *definition = nullptr);

// The tree below name walked into r (its terms, nodes, scale and pool
// need; its terms pushed on d->terms, or a child's pointed at): name is
// a stable name whose record, marked as being walked, is
// d->records[index], or an owned name (index -1, hash its namehash)
// walked once without a record. definition as for takevalue. 0, or -1
// when the walk cannot vouch.
int walktree(dimensions *d, const char *name, int index, unsigned hash,
             const char *definition, int depth, dimrecord &r)
{
  size_t start = d->names.size();
  double factor = 1;
  int poolneed = 0, nnum = 0, nden = 0;
  const dimrecord *known = nullptr;
  int kind = takevalue(d, name, index >= 0, hash, definition, &factor,
                       &poolneed, &nnum, &nden, &known);
  if (kind == 3) {
    // The same tree: walking it again would meet each name below as a
    // known record, adding its nodes to the work done.
    r.first = known->first;
    r.count = known->count;
    r.nodes = known->nodes;
    r.scale = known->scale;
    r.poolneed = known->poolneed;
    workdone += known->nodes - 1;
    return workdone > worklimit ? -1 : 0;
  }
  // A primitive must be known by one record.
  if (kind < 0 || memoepoch != d->epoch || (kind == 1 && index < 0)) {
    d->names.resize(start);
    return -1;
  }
  if (kind == 1) {
    r.first = static_cast<uint32_t>(d->terms.size());
    r.count = 0;
    if (!skip_dimensionless(name)) {
      d->terms.push_back({static_cast<uint32_t>(index), 1});
      r.count = 1;
    }
    r.nodes = 1;
    return 0;
  }
  int scale = factorscale(factor);
  int nodes = 1;
  int k = 0;  // the last name's record; -1 once the walk cannot vouch
  size_t end = start + static_cast<size_t>(nnum + nden);
  if (scale < 0 || poolneed > maxpoolrecords)
    k = -1;
  for (size_t i = start; i < end && k >= 0; i++) {
    k = walkname(d, d->names[i], depth + 1);
    if (k < 0 || memoepoch != d->epoch) {
      k = -1;
      break;
    }
    const dimrecord &c = d->records[static_cast<size_t>(k)];
    nodes += c.nodes;
    scale += c.scale * scalestep;
    if (c.poolneed > poolneed)
      poolneed = c.poolneed;
    if (nodes > maxnodes || scale > maxscale)
      k = -1;
  }
  if (k < 0) {
    d->names.resize(start);
    return -1;
  }
  if (nnum == 1 && nden == 0) {
    // Defined as one other name (times a number): the same terms.
    r.first = d->records[static_cast<size_t>(k)].first;
    r.count = d->records[static_cast<size_t>(k)].count;
  } else {
    size_t first = d->terms.size();
    for (size_t i = start; i < end; i++) {
      int sign = i < start + static_cast<size_t>(nnum) ? 1 : -1;
      const dimrecord &c =
          d->records[static_cast<size_t>(stablerecord(d->names[i])->walk) - 1];
      for (uint32_t j = 0; j < c.count; j++) {
        dimterm t = d->terms[c.first + j];
        d->terms.push_back({t.primitive, sign * t.power});
      }
    }
    int count = mergeterms(d->terms, first);
    if (count < 0) {
      d->names.resize(start);
      return -1;
    }
    r.first = static_cast<uint32_t>(first);
    r.count = static_cast<uint8_t>(count);
  }
  d->names.resize(start);
  r.nodes = static_cast<uint8_t>(nodes);
  r.scale = static_cast<uint8_t>((scale + scalestep - 1) / scalestep);
  r.poolneed = static_cast<uint8_t>(poolneed);
  return 0;
}

// The record of the stable name, its tree walked (the steps the memo
// lacks parsed) if it was not yet, counting the names it meets in
// the work budget as reduction counts them; or -1 when the walk cannot
// vouch for it. depth is the number of names above it on the way down;
// definition as for takevalue.
int walkname(dimensions *d, const char *name, int depth, const char *definition)
{
  stableinfo *info = stablerecord(name);
  unsigned hash = 0;
  if (!info) {
    // An owned name of the quantity itself (a unit the listing starts from,
    // whose text no definition has named yet): walked under the stable
    // copy of its text if there is one, else once without a mark. Below
    // the quantity every name must be stable: a primitive is known by its
    // record, so one text must have one record.
    if (depth != 1)
      return -1;
    hash = namehash(name);
    if (char *s = findstabletext(name, hash))
      return walkname(d, s, depth, definition);
  }
  if (info && info->walk) {
    int index = static_cast<int>(info->walk) - 1;
    const dimrecord &r = d->records[static_cast<size_t>(index)];
    if (r.nodes == walking || r.nodes == failed)
      return -1;  // met again inside its own tree, or failed
    workdone += r.nodes;
    return workdone > worklimit ? -1 : index;
  }
  // Deeper than maxnodes, the tree above holds too many names.
  if (depth > maxnodes || !countwork())
    return -1;
  int index = static_cast<int>(d->records.size());
  d->records.push_back({info ? name : nullptr,
                        static_cast<uint32_t>(d->terms.size()), 0, walking, 0,
                        0});
  if (info)
    info->walk = static_cast<unsigned>(index) + 1;
  dimrecord r = d->records[static_cast<size_t>(index)];
  if (walktree(d, name, info ? index : -1, hash, definition, depth, r) < 0)
    return fail(d, index);
  d->records[static_cast<size_t>(index)] = r;
  return index;
}

// The terms of u's names (numerator +, denominator -), each walked, summed
// and merged: into d->scratch, or for a quantity of one name (as every
// unit of the listing is) the name's own terms; *terms and *count say
// where. Also the nodes, scale and pool need of the whole reduction. 0, or
// -1 when the walk cannot vouch.
int walkproduct(dimensions *d, const unitproduct *u, int *nodes, int *scale,
                int *poolneed, const dimterm **terms, int *count)
{
  int named = 0, only = -1;
  d->walked.clear();
  for (int sign : {1, -1})
    for (char *const *p = sign > 0 ? u->numerator : u->denominator; *p; p++) {
      if (*p == nullname)
        continue;
      int k = walkname(d, *p, 1);
      if (k < 0 || memoepoch != d->epoch)
        return -1;
      d->walked.push_back(sign * (k + 1));
      const dimrecord &c = d->records[static_cast<size_t>(k)];
      *nodes += c.nodes;
      *scale += c.scale * scalestep;
      if (c.poolneed > *poolneed)
        *poolneed = c.poolneed;
      if (*nodes > maxnodes || *scale > maxscale)
        return -1;
      only = named++ == 0 && sign > 0 ? k : -1;
    }
  if (only >= 0) {
    const dimrecord &c = d->records[static_cast<size_t>(only)];
    *terms = d->terms.data() + c.first;
    *count = c.count;
    return 0;
  }
  d->scratch.clear();
  for (int w : d->walked) {
    int sign = w > 0 ? 1 : -1;
    const dimrecord &c = d->records[static_cast<size_t>(w * sign - 1)];
    for (uint32_t i = 0; i < c.count; i++) {
      dimterm t = d->terms[c.first + i];
      d->scratch.push_back({t.primitive, sign * t.power});
    }
  }
  *count = mergeterms(d->scratch, 0);
  *terms = d->scratch.data();
  return *count < 0 ? -1 : 0;
}

// walkproduct for the quantity that is e's own name alone, factor 1, e's
// definition the one its name's step parses. A name whose text has no
// stable copy (no definition has named the unit yet) is walked under no
// mark, and its record kept (ownedslots) for a definition that names the
// unit later.
int walkunitname(dimensions *d, const unitentry *e, int *nodes, int *scale,
                 int *poolneed, const dimterm **terms, int *count)
{
  unsigned hash = namehash(e->name, strlen(e->name));
  dimrecord c;
  if (const char *s = findstabletext(e->name, hash)) {
    int k = walkname(d, s, 1, e->definition);
    if (k < 0 || memoepoch != d->epoch)
      return -1;
    c = d->records[static_cast<size_t>(k)];
  } else {
    // What walkname does for an owned name, without the record.
    if (!countwork())
      return -1;
    c = {e->name, static_cast<uint32_t>(d->terms.size()), 0, walking, 0, 0};
    if (walktree(d, e->name, -1, hash, e->definition, 1, c) < 0 ||
        memoepoch != d->epoch)
      return -1;
    addowned(d, c);
  }
  *nodes += c.nodes;
  *scale += c.scale * scalestep;
  if (c.poolneed > *poolneed)
    *poolneed = c.poolneed;
  if (*nodes > maxnodes || *scale > maxscale)
    return -1;
  *terms = d->terms.data() + c.first;
  *count = c.count;
  return 0;
}

// walkconforms for u, or for e's own name when e is given (u then null).
int conforms(dimensions *d, const unitproduct *u, const unitentry *e)
{
  if (!memousable() || parsemode() != d->mode ||
      memogeneration != tablegeneration || worklimit < maxvouchedwork)
    return -1;
  // The records count the work of a name met before as a memo hit, which
  // a dropped memo no longer gives: the rest of the listing is reduced.
  // The memo drops only when it holds its most entries.
  if (memoepoch != d->epoch)
    return -1;
  int scale = factorscale(e ? 1 : u->factor);
  if (scale < 0)
    return -1;
  int savedquiet = quietskips;
  quietskips = 1;
  beginwork();
  int nodes = 0;
  int poolneed = 0;
  const dimterm *terms = nullptr;
  int count = 0;
  int st = e ? walkunitname(d, e, &nodes, &scale, &poolneed, &terms, &count)
             : walkproduct(d, u, &nodes, &scale, &poolneed, &terms, &count);
  if (endwork(0) != 0)
    st = -1;
  quietskips = savedquiet;
  int r = -1;
  if (st >= 0 && poolcount + poolneed <= maxpoolrecords) {
    // What the reduction would have left: it clears unknownname as it
    // starts, and a success ends with errno clear and poolpeak raised to
    // the most records a step needed.
    if (unknownname) {
      free(unknownname);
      unknownname = nullptr;
    }
    errno = 0;
    if (poolcount + poolneed > poolpeak)
      poolpeak = poolcount + poolneed;
    r = static_cast<size_t>(count) == d->have.size();
    for (int i = 0; r && i < count; i++)
      r = terms[i].primitive == d->have[static_cast<size_t>(i)].primitive &&
          terms[i].power == d->have[static_cast<size_t>(i)].power;
  }
  return r;
}

}  // namespace

dimensions *newdimensions(const unitproduct *have)
{
  if (!memousable())
    return nullptr;
  dimensions *d = new dimensions;
  // Room for the bundled database's names at once: a block this large is
  // mapped fresh, and only the pages the records fill are touched, where
  // growing by doubling would touch each page of every smaller copy too.
  d->records.reserve(16384);
  d->terms.reserve(16384);
  d->epoch = memoepoch;
  d->mode = parsemode();
  beginwork();
  int ok = 1;
  for (int sign : {1, -1})
    for (char *const *p = sign > 0 ? have->numerator : have->denominator;
         ok && *p; p++) {
      if (*p == nullname || skip_dimensionless(*p))
        continue;
      const char *s = isstablename(*p) ? *p : findstablename(*p, strlen(*p));
      int k = s ? walkname(d, s, 1) : -1;
      // The listing compares have's names as they stand: each must be a
      // primitive, whose record's one term is itself.
      const dimrecord *r =
          k < 0 ? nullptr : &d->records[static_cast<size_t>(k)];
      if (!r || r->count != 1 ||
          d->terms[r->first].primitive != static_cast<uint32_t>(k))
        ok = 0;
      else
        d->have.push_back({static_cast<uint32_t>(k), sign});
    }
  int spent = endwork(0) != 0;
  if (!ok || spent || memoepoch != d->epoch || mergeterms(d->have, 0) < 0) {
    freedimensions(d);
    return nullptr;
  }
  return d;
}

int walkconforms(dimensions *d, const unitproduct *u)
{
  return conforms(d, u, nullptr);
}

int walkunit(dimensions *d, const unitentry *e)
{
  return conforms(d, nullptr, e);
}

void freedimensions(dimensions *d)
{
  if (!d)
    return;
  clearrecords(d);
  delete d;
}
