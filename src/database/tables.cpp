// The unit, prefix and unit-list tables: their buckets, lookups and the
// creation operations that guard unit names. Owns unittable, prefixtable,
// aliaslist and the built-in name lists; functable belongs to functions.cpp
// (resettables empties it too). Reads settings.checkmode and progname; never
// parses a definition text.
#include "database/tables.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "driver/state.h"
#include "support/status.h"
#include "support/support.h"

unitentry *unittable[unithashsize];
prefixentry *prefixtable[prefixhashsize];
aliasentry *aliaslist;
aliasentry *aliaslisttail;

// ORDER reservedfunctions
const char *const reservedfunctions[] = {
    "sin",  "cos",   "tan",   "ln",    "log",   "exp",  "acos",
    "atan", "asin",  "sqrt",  "cuberoot", "per", "sinh", "cosh",
    "tanh", "asinh", "atanh", "acosh", nullptr};
// ORDER reservedfunctions
static_assert(sizeof reservedfunctions / sizeof reservedfunctions[0] == 19,
              "eighteen reserved names and the terminator");

// ORDER commandwords
const char *const commandwords[] = {"quit", "exit", "help", "search",
                                    "set",  "?",    nullptr};
// ORDER commandwords
static_assert(sizeof commandwords / sizeof commandwords[0] == 7,
              "six command words and the terminator");

namespace {
const char *nameforerrors()
{
  return progname ? progname : "gorva";
}

// Messages print the file of an entry; an interactive variable has none.
const char *shown(const char *file)
{
  return file ? file : "";
}
}  // namespace

unsigned unithash(const char *name)
{
  // Bytes are taken as signed char on purpose: the bucket of a name is part
  // of the traversal order that listings show.
  unsigned h = 0;
  for (const char *p = name; *p; p++)
    h = h * 31u + static_cast<unsigned>(static_cast<int>(static_cast<signed char>(*p)));
  return h % unithashsize;
}

int prefixhash(const char *name)
{
  return static_cast<signed char>(name[0]) & 0x7F;
}

namespace {
// A second index of the unit table, for findunit alone: open addressing
// with linear probing over a power-of-two array kept at most half full.
// The buckets of unittable keep their order for the walks of listings and
// check mode, but with a fixed 101 of them their chains grow with the
// database; through this index a lookup costs one hash and about one
// comparison at any size. Holds every entry of unittable (entries are never
// removed); resettables empties it.
struct indexentry {
  size_t hash;      // indexhash of the entry's name
  unitentry *unit;  // null when the slot is empty
};
indexentry *unitindex;  // unitindexsize slots
size_t unitindexsize;   // 0 or a power of two
size_t unitindexcount;  // entries held

size_t indexhash(const char *name)
{
  size_t h = 14695981039346656037u;  // FNV-1a, 64 bits
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
       *p; p++)
    h = (h ^ *p) * 1099511628211u;
  return h;
}

// The slot holding the name of this hash, or the empty slot where it would
// go. Names are compared only where the whole hashes agree.
indexentry *indexslot(const char *name, size_t hash)
{
  size_t mask = unitindexsize - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    indexentry *slot = &unitindex[i];
    if (!slot->unit ||
        (slot->hash == hash && strcmp(slot->unit->name, name) == 0))
      return slot;
  }
}

void indexunit(unitentry *u)
{
  if (2 * (unitindexcount + 1) > unitindexsize) {
    indexentry *old = unitindex;
    size_t oldsize = unitindexsize;
    // The first size holds the few thousand units of a whole database
    // without rehashing on the way.
    unitindexsize = oldsize ? 2 * oldsize : 8192;
    unitindex = static_cast<indexentry *>(
        allocmem(unitindexsize * sizeof *unitindex, "(newunit)"));
    memset(unitindex, 0, unitindexsize * sizeof *unitindex);
    for (size_t i = 0; i < oldsize; i++)
      if (old[i].unit)
        *indexslot(old[i].unit->name, old[i].hash) = old[i];
    free(old);
  }
  size_t hash = indexhash(u->name);
  *indexslot(u->name, hash) = indexentry{hash, u};
  unitindexcount++;
}

// Frees a unit's definition unless it is the first one, which lives in
// the entry's own block right after the name.
void freedefinition(unitentry *u)
{
  if (u->definition != u->name + strlen(u->name) + 1)
    free(u->definition);
}
}  // namespace

unitentry *findunit(const char *name)
{
  // The hot path of reduction: no allocation, one hash, a short probe.
  return unitindexsize ? indexslot(name, indexhash(name))->unit : nullptr;
}

prefixentry *findprefix(const char *text)
{
  prefixentry *best = nullptr;
  int bestlength = 0;
  for (prefixentry *p = prefixtable[prefixhash(text)]; p; p = p->next)
    if (p->length > bestlength && strncmp(p->name, text, p->length) == 0) {
      best = p;
      bestlength = p->length;
    }
  return best;
}

aliasentry *findalias(const char *name)
{
  // Asked for every input line: the first two bytes settle most lists.
  for (aliasentry *a = aliaslist; a; a = a->next)
    if (a->name[0] == name[0] && (!name[0] || a->name[1] == name[1]) &&
        strcmp(a->name, name) == 0)
      return a;
  return nullptr;
}

int checkunitname(const char *name, int line, const char *file, FILE *errfile)
{
  const char *bad = strpbrk(name, "~;+-*/|^)");
  if (bad) {
    if (errfile)
      fprintf(errfile,
              "%s: unit '%s' in derar file '%s' on line %d ignored.  It "
              "contains invalid character '%c'\n",
              nameforerrors(), name, shown(file), line, *bad);
    return 1;
  }
  if (!*name || strchr("0123456789.,", *name)) {
    if (errfile)
      fprintf(errfile,
              "%s: unit '%s' in derar file '%s' on line %d ignored.  It "
              "starts with a digit\n",
              nameforerrors(), name, shown(file), line);
    return 1;
  }
  // The first byte is compared before the call: every unit of a database
  // passes through here.
  for (int i = 0; reservedfunctions[i]; i++)
    if (*name == *reservedfunctions[i] &&
        strcmp(name, reservedfunctions[i]) == 0) {
      if (errfile)
        fprintf(errfile,
                "%s: redefinition of built-in function '%s' in file '%s' on "
                "line %d ignored.\n",
                nameforerrors(), name, shown(file), line);
      return 1;
    }
  for (int i = 0; commandwords[i]; i++)
    if (*name == *commandwords[i] && strcmp(name, commandwords[i]) == 0 &&
        errfile)
      fprintf(errfile,
              "%s: unit name '%s' in file '%s' on line %d may be hidden by "
              "command with the same name.\n",
              nameforerrors(), name, shown(file), line);
  return 0;
}

int newunit(const char *name, const char *definition, int *count, int line,
            char *file, FILE *errfile, int redefine, int underscore)
{
  size_t len = strlen(name);
  if ((name[0] == '_' && !underscore) || (len && name[len - 1] == '_')) {
    if (errfile)
      fprintf(errfile,
              "%s: unit '%s' on line %d of '%s' ignored.  It starts or ends "
              "with '_'\n",
              nameforerrors(), name, line, shown(file));
    return status_file_errors;
  }
  // A trailing number other than 0 or 1 reads as an exponent (m2 is m^2),
  // so such a name is only usable with an underscore before the number.
  if (len && strchr(".,23456789", name[len - 1])) {
    size_t i = len;
    while (i > 0 && strchr("0123456789.,", name[i - 1]))
      i--;
    if (i == 0 || name[i - 1] != '_') {
      if (errfile)
        fprintf(errfile, "%s: unit '%s' on line %d of '%s' ignored.  %s\n",
                nameforerrors(), name, line, shown(file),
                statusmessage(status_unit_ends_digit));
      return status_file_errors;
    }
  }
  if (checkunitname(name, line, file, errfile))
    return status_file_errors;

  unitentry *u = findunit(name);
  if (u) {
    if (settings.checkmode && errfile && !redefine)
      fprintf(errfile,
              "%s: unit '%s' defined on line %d of '%s' is redefined on line "
              "%d of '%s'.\n",
              nameforerrors(), name, u->line, shown(u->file), line,
              shown(file));
    freedefinition(u);
    u->definition = dupstr(definition, "(newunit)");
  } else {
    // The entry, its name and its first definition in one block: one
    // allocation for every unit that start-up reads. A later definition
    // gets a block of its own (freedefinition tells the two apart).
    size_t dlen = strlen(definition);
    u = static_cast<unitentry *>(
        allocmem(sizeof *u + len + 1 + dlen + 1, "(newunit)"));
    u->name = reinterpret_cast<char *>(u + 1);
    memcpy(u->name, name, len + 1);
    u->definition = u->name + len + 1;
    memcpy(u->definition, definition, dlen + 1);
    unsigned h = unithash(name);
    u->next = unittable[h];
    unittable[h] = u;
    indexunit(u);
    if (count)
      (*count)++;
  }
  u->line = line;
  u->file = file;
  return status_ok;
}

int newprefix(char *name, const char *definition, int *count, int line,
              char *file, FILE *errfile, int redefine)
{
  size_t len = strlen(name);
  if (len && name[len - 1] == '-')
    name[--len] = '\0';
  if (checkunitname(name, line, file, errfile))
    return status_file_errors;

  prefixentry *p = findprefix(name);
  if (p && static_cast<size_t>(p->length) == len) {
    if (settings.checkmode && errfile && !redefine)
      fprintf(errfile,
              "%s: prefix '%s-' defined on line %d of '%s' is redefined on "
              "line %d of '%s'.\n",
              nameforerrors(), name, p->line, shown(p->file), line,
              shown(file));
    free(p->definition);
  } else {
    p = static_cast<prefixentry *>(allocmem(sizeof *p, "(newprefix)"));
    p->name = dupstr(name, "(newprefix)");
    p->length = static_cast<int>(len);
    int h = prefixhash(name);
    p->next = prefixtable[h];
    prefixtable[h] = p;
    if (count)
      (*count)++;
  }
  p->definition = dupstr(definition, "(newprefix)");
  p->line = line;
  p->file = file;
  return status_ok;
}

int newalias(const char *name, const char *definition, int line, char *file,
             FILE *errfile)
{
  if (!strchr(definition, ';')) {
    if (errfile)
      fprintf(errfile, "%s: unit list missing '%c' on line %d of '%s'\n",
              nameforerrors(), ';', line, shown(file));
    return status_file_errors;
  }
  aliasentry *a = findalias(name);
  if (a) {
    if (settings.checkmode && errfile)
      fprintf(errfile,
              "%s: unit list '%s' defined on line %d of '%s' is redefined on "
              "line %d of '%s'.\n",
              nameforerrors(), name, a->line, shown(a->file), line,
              shown(file));
    free(a->definition);
  } else {
    a = static_cast<aliasentry *>(allocmem(sizeof *a, "(newalias)"));
    a->name = dupstr(name, "(newalias)");
    a->next = nullptr;
    if (aliaslisttail)
      aliaslisttail->next = a;
    else
      aliaslist = a;
    aliaslisttail = a;
  }
  a->definition = dupstr(definition, "(newalias)");
  a->line = line;
  a->file = file;
  return status_ok;
}

void stripblanks(char *s)
{
  if (!*s)
    return;
  size_t len = strlen(s);
  while (len > 0 && s[len - 1] == ' ')
    len--;
  s[len] = '\0';
  size_t lead = strspn(s, " ");
  if (lead)
    memmove(s, s + lead, len - lead + 1);
}

int comparenospace(const char *a, const char *b)
{
  while (*a && *b) {
    while (isspace(static_cast<unsigned char>(*a)))
      a++;
    while (isspace(static_cast<unsigned char>(*b)))
      b++;
    if (!*a && !*b)
      return 0;
    if (*a != *b)
      return static_cast<signed char>(*a) - static_cast<signed char>(*b);
    a++;
    b++;
  }
  return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

void resettables()
{
  free(unitindex);
  unitindex = nullptr;
  unitindexsize = 0;
  unitindexcount = 0;
  for (unitentry *&head : unittable)
    while (head) {
      unitentry *u = head;
      head = u->next;
      freedefinition(u);
      free(u);  // and the name, which lives in the same block
    }
  for (prefixentry *&head : prefixtable)
    while (head) {
      prefixentry *p = head;
      head = p->next;
      free(p->name);
      free(p->definition);
      free(p);
    }
  while (aliaslist) {
    aliasentry *a = aliaslist;
    aliaslist = a->next;
    free(a->name);
    free(a->definition);
    free(a);
  }
  aliaslisttail = nullptr;
  for (funcentry *&head : functable)
    while (head) {
      funcentry *f = head;
      head = f->next;
      freefunction(f);
      free(f->name);
      free(f);
    }
}
