// The sorted listing of conformable derar ("?" at "You want:", the
// conformable option) and of names containing a search text.
// Owns no state beyond the one listing being built, whose entries point into
// the database tables; the tables are only read. Output never reaches the log.
#include "output/listing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/dimension.h"
#include "algebra/reduce.h"
#include "database/tables.h"
#include "expr/parse.h"
#include "expr/simpleparse.h"
#include "platform/pager.h"
#include "support/state.h"
#include "support/support.h"

namespace {

const char *const primitivetext = "<primitive unit>";
const char *const nonlineartext = "<nonlinear>";
const char *const tabletext = "<piecewise linear>";

enum { listingstep = 100 };  // entries added each time the listing is full

struct listingentry {
  uint64_t key;             // the name's first 8 bytes, big-endian, zeros
                            // after its end: orders as namecmp does
  const char *name;         // points into the database
  const char *description;  // into the database, or a fixed text above
};

struct listing {
  listingentry *entries;  // allocmem block of capacity entries
  int count;
  int capacity;
  unitproduct *have;   // conformable mode: the reduced quantity
  dimensions *walk;    // conformable mode: have's dimensions, or null
  const char *search;  // search mode: the text names must contain
};

void storeentry(listing *l, const char *name, const char *description)
{
  if (l->count == l->capacity) {
    l->capacity += listingstep;
    l->entries = static_cast<listingentry *>(reallocmem(
        l->entries, l->capacity * sizeof(listingentry), "(addtolist)"));
  }
  uint64_t key = 0;
  const char *p = name;
  for (int i = 0; i < 8; i++) {
    key = key << 8 | static_cast<unsigned char>(*p);
    if (*p)
      p++;
  }
  l->entries[l->count].key = key;
  l->entries[l->count].name = name;
  l->entries[l->count].description =
      strchr(description, '!') ? primitivetext : description;
  l->count++;
}

// The order of the listing: namecmp's (strcmp's), the first 8 bytes
// compared at once.
bool before(const listingentry &a, const listingentry &b)
{
  if (a.key != b.key)
    return a.key < b.key;
  return namecmp(a.name, b.name) < 0;
}

// Whether text, the text to evaluate of the entry name (for a unit, its name
// itself, and unit its entry), evaluates to a quantity conformable with the
// listing's quantity. Faulty texts do not conform; nothing is printed.
int conformswith(const listing *l, const char *text, const unitentry *unit)
{
  // A unit's own name, which parses to itself: walked from the table's
  // text and entry, without the parse's record and stable copy (no step
  // keeps the name, and most units are named by no definition).
  if (l->walk && unit && isonename(text)) {
    int r = walkunit(l->walk, unit);
    if (r >= 0)
      return r;
  }
  localunit u;
  if (parseexpr(u.get(), text, nullptr, nullptr) != 0)
    return 0;
  if (l->walk) {
    int r = walkconforms(l->walk, u.get());
    if (r >= 0)
      return r;
  }
  return normalizeunit(u.get()) == 0 && conformableunits(l->have, u.get());
}

// Adds name when it qualifies: its text to evaluate conforms (conformable
// mode) or the name contains the search text (search mode). A name without
// a text to evaluate never qualifies. unit is the entry of a unit evaluated
// by its own name, else null.
void addtolist(listing *l, const char *name, const char *evaltext,
               const char *description, const unitentry *unit = nullptr)
{
  if (!evaltext)
    return;
  if (l->have ? conformswith(l, evaltext, unit)
              : strstr(name, l->search) != nullptr)
    storeentry(l, name, description);
}

// Appends the description with every run of blanks written as one blank.
void adddescription(std::string &line, const char *s)
{
  int blank = 0;
  for (; *s; s++) {
    if (*s == ' ' || *s == '\t') {
      blank = 1;
      continue;
    }
    if (blank)
      line += ' ';
    blank = 0;
    line += *s;
  }
  if (blank)
    line += ' ';
}

}  // namespace

void tryallunits(unitproduct *have, const char *search)
{
  listing l{};
  l.capacity = listingstep;
  l.entries = static_cast<listingentry *>(
      allocmem(l.capacity * sizeof(listingentry), "(tryallunits)"));
  l.have = have;
  l.walk = have ? newdimensions(have) : nullptr;
  l.search = search ? search : "";

  for (int i = 0; i < unithashsize; i++)
    for (unitentry *u = unittable[i]; u; u = u->next) {
      // The entries lie in the order of the file, the buckets' chains do
      // not: the next entry (its fields, name and definition) is asked for
      // while this one is evaluated, so that reaching it costs no wait.
      const unitentry *next = u->next                ? u->next
                              : i + 1 < unithashsize ? unittable[i + 1]
                                                     : nullptr;
      if (next) {
        __builtin_prefetch(next);
        __builtin_prefetch(reinterpret_cast<const char *>(next) + 64);
      }
      addtolist(&l, u->name, u->name, u->definition, u);
    }
  for (int i = 0; i < funchashsize; i++)
    for (funcentry *f = functable[i]; f; f = f->next) {
      if (f->table)
        addtolist(&l, f->name, f->tableunit, tabletext);
      else
        addtolist(&l, f->name, f->inverse.derar, nonlineartext);
    }
  for (aliasentry *a = aliaslist; a; a = a->next) {
    char *firstelement =
        dupnstr(a->definition, strcspn(a->definition, ";"), "(tryallunits)");
    addtolist(&l, a->name, firstelement, a->definition);
    free(firstelement);
  }

  freedimensions(l.walk);

  std::stable_sort(l.entries, l.entries + l.count, before);

  if (l.count == 0) {
    printf("No matching derar found.\n");
    free(l.entries);
    return;
  }
  int describe = settings.verbose > 0 || settings.interactive;
  // The names' widths, for the descriptions' column.
  std::vector<int> widths;
  int widest = 0;
  if (describe)
    for (int i = 0; i < l.count; i++) {
      widths.push_back(strwidth(l.entries[i].name));
      if (widths.back() > widest)
        widest = widths.back();
    }
  FILE *out = openpager(l.count);
  // Each line is laid out whole and written at once: the padding and the
  // description's bytes one call each cost more than the rest of a line.
  std::string line;
  for (int i = 0; i < l.count; i++) {
    const listingentry &e = l.entries[i];
    line = e.name;
    if (describe) {
      int width = widths[static_cast<size_t>(i)];
      int pad = widest - (width > 0 ? width : 0) + 1;  // at least 1
      line.append(static_cast<size_t>(pad), ' ');
      adddescription(line, e.description);
    }
    line += '\n';
    fwrite(line.data(), 1, line.size(), out);
  }
  closepager(out);
  free(l.entries);
}
