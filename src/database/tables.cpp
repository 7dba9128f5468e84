// The unit, prefix and unit-list tables: their buckets, lookups and the
// creation operations that guard unit names. Owns unittable, prefixtable,
// aliaslist and the built-in name lists; functable belongs to functions.cpp
// (resettables empties it too). Reads settings.checkmode and progname; never
// parses a definition text.
#include "database/tables.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "database/nameindex.h"
#include "support/state.h"
#include "support/status.h"
#include "support/support.h"

unitentry *unittable[unithashsize];
prefixentry *prefixtable[prefixhashsize];
unsigned long tablegeneration = 0;
aliasentry *aliaslist;
aliasentry *aliaslisttail;

// ORDER reservedfunctions
const char *const reservedfunctions[] = {
    "sin",  "cos",   "tan",   "ln",       "log",  "exp",  "acos",
    "atan", "asin",  "sqrt",  "cuberoot", "per",  "sinh", "cosh",
    "tanh", "asinh", "atanh", "acosh",    nullptr};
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
// Messages print the file of an entry; an interactive variable has none.
const char *shown(const char *file) { return file ? file : ""; }
}  // namespace

void vfileerror(FILE *errfile, const char *format, va_list args)
{
  if (!errfile)
    return;
  fprintf(errfile, "%s: ", nameforerrors());
  vfprintf(errfile, format, args);
}

void fileerror(FILE *errfile, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  vfileerror(errfile, format, args);
  va_end(args);
}

unsigned unithash(const char *name) { return namehash(name) % unithashsize; }

int prefixhash(const char *name)
{
  return static_cast<signed char>(name[0]) & 0x7F;
}

namespace {
// Every unit by name, for findunit: the buckets of unittable keep their
// order for the walks of listings and check mode, but with a fixed 101 of
// them their chains grow with the database. The first size holds the few
// thousand units of a whole database without rehashing on the way.
//
// A one-shot conversion asks for a handful of names, so it does not build
// the index (48 KiB, twelve fresh pages: as much work as reading a fifth
// of the database) while it reads. Until the index is built a filter of
// one bit per key of the names' hashes (8 KiB) tells nearly every absent
// name at once, and a name that passes it is looked for in its bucket;
// the index is built once those bucket walks have taken as many steps as
// there are units (building it costs about that many) and indexpagesteps
// more (its fresh pages cost about that many: a small database's walks,
// a step or two each, never pay for them), or when a unit
// beyond filteredunits is created (the filter would then let too many
// names through to chains that grow with the database). Every other run
// (the interactive loop and a batch, check mode, a conformable listing)
// asks for thousands of names, and builds the index as it reads: building
// it afterwards would hash every name a second time.
nameindex<unitentry, 4096> unitindex;
bool unitindexed;  // unitindex holds every unit; the filter is idle
size_t unitcount;  // entries of unittable
size_t walked;     // bucket steps taken by findunit since the reset
enum : size_t { filteredunits = 4096 };
// Bucket steps that cost about as much as the index's fresh pages.
enum : size_t { indexpagesteps = 4096 };
uint64_t unitfilter[16 * filteredunits / 64];  // bit per key, see filterkey

unsigned filterkey(unsigned hash) { return (hash * 2654435769u) >> 16; }

bool infilter(unsigned hash)
{
  unsigned key = filterkey(hash);
  return (unitfilter[key / 64] >> (key % 64)) & 1;
}

// infilter, then sets the bit: newunit adds the name whether it was there
// or not.
bool testandadd(unsigned hash)
{
  unsigned key = filterkey(hash);
  uint64_t bit = uint64_t{1} << (key % 64);
  uint64_t &word = unitfilter[key / 64];
  bool present = word & bit;
  word |= bit;
  return present;
}

#if defined(__SSE2__)
// namehash of a name of at most 16 bytes, the 16 bytes from name readable,
// without a loop. Bytes past the name are taken as zero, so the sum of
// v[i] * 31^(15 - i) over all 16 is the name's hash times 31^(16 - length),
// and 31, being odd, has an inverse modulo 2^32 to take that factor out.
// Each power of 31 is split into two 16-bit halves for pmaddwd, which
// multiplies the sign-extended bytes exactly.
struct hashpowers {
  short low[16] = {};   // 31^(15 - i) modulo 2^32, low half as a signed short
  short high[16] = {};  // the rest, divided by 2^16
  unsigned inverse[17] = {};  // 31^-k modulo 2^32
  constexpr hashpowers()
  {
    unsigned p = 1;
    for (int i = 15; i >= 0; i--) {
      unsigned short lo = static_cast<unsigned short>(p & 0xFFFFu);
      low[i] = static_cast<short>(lo);
      // p = high * 2^16 + low, low taken signed, modulo 2^32.
      high[i] = static_cast<short>(static_cast<unsigned short>(
          (p - static_cast<unsigned>(low[i])) >> 16));
      p *= 31u;
    }
    // 31 * inv = 1 modulo 2^32: Newton's steps, each doubling the bits.
    unsigned inv = 31u;
    for (int i = 0; i < 5; i++)
      inv *= 2u - 31u * inv;
    unsigned q = 1;
    for (int k = 0; k <= 16; k++) {
      inverse[k] = q;
      q *= inv;
    }
  }
};
constexpr hashpowers powers;

unsigned hashshortname(const char *name, size_t length)
{
  const __m128i index =
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name));
  v = _mm_and_si128(
      v, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(length)), index));
  __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), v);
  __m128i first = _mm_unpacklo_epi8(v, sign);  // bytes 0..7 as shorts
  __m128i last = _mm_unpackhi_epi8(v, sign);   // bytes 8..15
  auto load = [](const short *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  };
  __m128i low = _mm_add_epi32(_mm_madd_epi16(first, load(powers.low)),
                              _mm_madd_epi16(last, load(powers.low + 8)));
  __m128i high = _mm_add_epi32(_mm_madd_epi16(first, load(powers.high)),
                               _mm_madd_epi16(last, load(powers.high + 8)));
  __m128i sum = _mm_add_epi32(low, _mm_slli_epi32(high, 16));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
  return static_cast<unsigned>(_mm_cvtsi128_si32(sum)) *
         powers.inverse[16 - length];
}
#else
unsigned hashshortname(const char *name, size_t length)
{
  return namehash(name, length);
}
#endif

// The unit of this name in bucket h, or null; adds the steps taken to
// walked.
unitentry *findinbucket(const char *name, unsigned h)
{
  size_t steps = 0;
  unitentry *u = unittable[h];
  for (; u; u = u->next) {
    steps++;
    if (u->name[0] == name[0] && samename(u->name, name))
      break;
  }
  walked += steps;
  return u;
}

// Whether the run is a one-shot conversion (see unitindex).
bool fewlookups() { return !settings.interactive && !settings.conformable; }

// Puts every unit into the index; from now on findunit and newunit use it.
void buildunitindex()
{
  for (unitentry *head : unittable)
    for (unitentry *u = head; u; u = u->next)
      unitindex.add(u, namehash(u->name, strlen(u->name)));
  unitindexed = true;
}

// Blocks for table entries (an entry with its name and first definition),
// carved from large chunks: start-up creates thousands of entries and
// frees none, and one malloc each was a tenth of its work. resettables
// frees the chunks. Under AddressSanitizer every block is a chunk of its
// own, so that a write past an entry is still caught.
struct entrychunk {
  entrychunk *next;
};
entrychunk *entrychunks;  // newest first
char *entrynext;          // free space of the newest chunk
char *entryend;

}  // namespace

namespace {
// The alignment of every entry but a unit's (which is packed), and of the
// other blocks allocentry gives.
enum : size_t { entryalign = 8 };
static_assert(entryalign >= alignof(prefixentry) &&
                  entryalign >= alignof(aliasentry) &&
                  entryalign >= alignof(funcentry) &&
                  entryalign >= alignof(double),
              "allocentry's blocks aligned for what they hold");

// Starts a new chunk with room for at least size bytes. Out of line: see
// newplainunit.
[[gnu::noinline]] void newchunk(size_t size)
{
  const size_t align = entryalign;
#if defined(__SANITIZE_ADDRESS__)
  const size_t chunksize = 0;
#else
  const size_t chunksize = 64 * 1024;
#endif
  const size_t header = (sizeof(entrychunk) + align - 1) & ~(align - 1);
  size_t bytes = size > chunksize ? size : chunksize;
  entrychunk *c =
      static_cast<entrychunk *>(allocmem(header + bytes, "(newunit)"));
  c->next = entrychunks;
  entrychunks = c;
  entrynext = reinterpret_cast<char *>(c) + header;
  entryend = entrynext + bytes;
}

// Makes the newest chunk hold at least size more bytes.
void makeroom(size_t size)
{
  if (static_cast<size_t>(entryend - entrynext) < size)
    newchunk(size);
}

// The bytes of a unit's entry, given the lengths of its name and
// definition.
size_t unitsize(size_t len, size_t dlen)
{
  return offsetof(unitentry, name) + len + 1 + dlen + 1;
}

// A block of size bytes for a unit's entry, at any alignment.
unitentry *allocunitentry(size_t size)
{
  makeroom(size);
  unitentry *u = reinterpret_cast<unitentry *>(entrynext);
  entrynext += size;
  return u;
}
}  // namespace

void *allocentry(size_t size)
{
  // A unit's entry before may have left the next free byte unaligned; a
  // fresh chunk starts aligned.
  const size_t align = entryalign;
  size = (size + align - 1) & ~(align - 1);
  size_t skip = (0 - reinterpret_cast<uintptr_t>(entrynext)) & (align - 1);
  if (static_cast<size_t>(entryend - entrynext) < skip + size) {
    newchunk(size);
    skip = 0;
  }
  entrynext += skip;
  void *block = entrynext;
  entrynext += size;
  return block;
}

namespace {

// Copies n bytes; the short texts of names and definitions (nearly all of
// them) without the call of memcpy, which costs more than the copy.
void copytext(char *to, const char *from, size_t n)
{
  if (n >= 8 && n <= 16) {
    uint64_t head, tail;
    memcpy(&head, from, 8);
    memcpy(&tail, from + n - 8, 8);
    memcpy(to, &head, 8);
    memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    memcpy(&head, from, 4);
    memcpy(&tail, from + n - 4, 4);
    memcpy(to, &head, 4);
    memcpy(to + n - 4, &tail, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; i++)
      to[i] = from[i];
  } else {
    memcpy(to, from, n);
  }
}

// Frees a unit's definition unless it is the first one, which lives in
// the entry's own block right after the name.
void freedefinition(unitentry *u)
{
  if (u->definition != u->name + strlen(u->name) + 1)
    free(u->definition);
}

// A block for an entry of size bytes followed by a copy of name (len
// bytes) and one of definition, as for a unit: a prefix and a unit list are
// made once and their names never change. *texts receives the name's copy,
// the definition's right after it.
void *allocwithtexts(size_t size, const char *name, size_t len,
                     const char *definition, char **texts)
{
  size_t dlen = strlen(definition);
  char *block = static_cast<char *>(allocentry(size + len + 1 + dlen + 1));
  *texts = block + size;
  copytext(*texts, name, len + 1);
  copytext(*texts + len + 1, definition, dlen + 1);
  return block;
}

// Frees a later definition; the first one is part of the entry's block.
void freelaterdefinition(char *definition, const char *name)
{
  if (definition != name + strlen(name) + 1)
    free(definition);
}
}  // namespace

unitentry *findunit(const char *name)
{
  // The hot path of reduction: no allocation, one hash, a short probe.
  if (unitindexed)
    return unitindex.find(name);
  unsigned hash = namehash(name);
  if (!infilter(hash))
    return nullptr;
  unitentry *u = findinbucket(name, hash % unithashsize);
  if (walked > unitcount + indexpagesteps)
    buildunitindex();
  return u;
}

namespace {
// Bytes a unit name may not hold anywhere.
struct bytetable {
  bool bad[256] = {};
  constexpr bytetable()
  {
    for (const char *p = "~;+-*/|^)"; *p; p++)
      bad[static_cast<unsigned char>(*p)] = true;
  }
};
constexpr bytetable invalidinname;

// A byte of a number: a digit or either decimal separator.
bool isnumberbyte(char c)
{
  return (c >= '0' && c <= '9') || c == '.' || c == ',';
}

// What tells the reserved names and command words apart from nearly all
// others: a 4096-bit filter over their hashes (namehash). A name whose bit
// is clear is none of them; the few others are compared. (A filter over
// the first two bytes and the length let one unit name in ten through.)
unsigned reservedkey(unsigned hash) { return (hash * 2654435769u) >> 20; }

struct namefilter {
  unsigned char present[4096 / 8] = {};
};

namefilter buildfilter()
{
  namefilter f;
  for (const char *const *list : {reservedfunctions, commandwords})
    for (int i = 0; list[i]; i++) {
      unsigned key = reservedkey(namehash(list[i]));
      f.present[key / 8] |= static_cast<unsigned char>(1u << (key % 8));
    }
  return f;
}

// Built before main from the two lists, which are constants.
const namefilter reservedfilter = buildfilter();

bool maybereserved(unsigned hash)
{
  unsigned key = reservedkey(hash);
  return (reservedfilter.present[key / 8] >> (key % 8)) & 1;
}

// The unit name checks, given the name's hash (namehash) and its first
// invalid byte (or null).
int checkname(const char *name, const char *bad, unsigned hash, int line,
              const char *file, FILE *errfile);

// One pass over a unit name gives all that newunit asks of it.
struct namescan {
  size_t length;
  const char *bad;  // first byte a unit name may not hold, or null
  unsigned hash;    // namehash
};

namescan scanname(const char *name, size_t length)
{
  // Four bytes a step: h*31^4 + v0*31^3 + v1*31^2 + v2*31 + v3 is, modulo
  // 2^32, the value of four steps of namehashstep, with a shorter chain of
  // multiplications.
  auto v = [&](size_t i) {
    return static_cast<unsigned>(
        static_cast<int>(static_cast<signed char>(name[i])));
  };
  auto bad = [&](size_t i) {
    return static_cast<unsigned>(
        invalidinname.bad[static_cast<unsigned char>(name[i])]);
  };
  unsigned hash = 0;
  unsigned anybad = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    hash = hash * 923521u + v(i) * 29791u + v(i + 1) * 961u + v(i + 2) * 31u +
           v(i + 3);
    anybad |= bad(i) | bad(i + 1) | bad(i + 2) | bad(i + 3);
  }
  for (; i < length; i++) {
    hash = namehashstep(hash, name[i]);
    anybad |= bad(i);
  }
  namescan n{length, nullptr, hash};
  if (anybad)
    for (const char *p = name; !n.bad; p++)
      if (invalidinname.bad[static_cast<unsigned char>(*p)])
        n.bad = p;
  return n;
}
}  // namespace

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

namespace {
// Every unit list by name: findalias is asked for every line typed.
nameindex<aliasentry> aliasindex;
}  // namespace

aliasentry *findalias(const char *name) { return aliasindex.find(name); }
aliasentry *findalias(const char *name, unsigned hash)
{
  return aliasindex.find(name, hash);
}

int checkunitname(const char *name, int line, const char *file, FILE *errfile)
{
  const char *bad = nullptr;
  unsigned hash = 0;
  for (const char *p = name; *p; p++) {
    if (!bad && invalidinname.bad[static_cast<unsigned char>(*p)])
      bad = p;
    hash = namehashstep(hash, *p);
  }
  return checkname(name, bad, hash, line, file, errfile);
}

namespace {
int checkname(const char *name, const char *bad, unsigned hash, int line,
              const char *file, FILE *errfile)
{
  if (bad) {
    fileerror(errfile,
              "unit '%s' in derar file '%s' on line %d ignored.  It "
              "contains invalid character '%c'\n",
              name, shown(file), line, *bad);
    return 1;
  }
  if (!*name || isnumberbyte(*name)) {
    fileerror(errfile,
              "unit '%s' in derar file '%s' on line %d ignored.  It "
              "starts with a digit\n",
              name, shown(file), line);
    return 1;
  }
  // Every unit of a database passes through here: the filter settles
  // nearly all names at once, the first byte most of the rest.
  if (!maybereserved(hash))
    return 0;
  for (int i = 0; reservedfunctions[i]; i++)
    if (*name == *reservedfunctions[i] &&
        strcmp(name, reservedfunctions[i]) == 0) {
      fileerror(errfile,
                "redefinition of built-in function '%s' in file '%s' on "
                "line %d ignored.\n",
                name, shown(file), line);
      return 1;
    }
  for (int i = 0; commandwords[i]; i++)
    if (*name == *commandwords[i] && strcmp(name, commandwords[i]) == 0 &&
        errfile)
      fileerror(errfile,
                "unit name '%s' in file '%s' on line %d may be hidden by "
                "command with the same name.\n",
                name, shown(file), line);
  return 0;
}

}  // namespace

int newunit(const char *name, const char *definition, int *count, int line,
            char *file, FILE *errfile, int redefine, int underscore)
{
  return newunit(name, strlen(name), definition, strlen(definition), count,
                 line, file, errfile, redefine, underscore);
}

namespace {
// newunit, given what scanname finds in the name. Inlined into both
// callers: a call costs a tenth of the work of a unit at start-up.
[[gnu::always_inline]] inline int addunit(const char *name, size_t len,
                                          const char *definition, size_t dlen,
                                          namescan scan, int *count, int line,
                                          char *file, FILE *errfile,
                                          int redefine, int underscore)
{
  tablegeneration++;
  if ((name[0] == '_' && !underscore) || (len && name[len - 1] == '_')) {
    fileerror(errfile,
              "unit '%s' on line %d of '%s' ignored.  It starts or ends "
              "with '_'\n",
              name, line, shown(file));
    return status_file_errors;
  }
  // A trailing number other than 0 or 1 reads as an exponent (m2 is m^2),
  // so such a name is only usable with an underscore before the number.
  if (len && isnumberbyte(name[len - 1]) && name[len - 1] != '0' &&
      name[len - 1] != '1') {
    size_t i = len;
    while (i > 0 && isnumberbyte(name[i - 1]))
      i--;
    if (i == 0 || name[i - 1] != '_') {
      fileerror(errfile, "unit '%s' on line %d of '%s' ignored.  %s\n", name,
                line, shown(file), statusmessage(status_unit_ends_digit));
      return status_file_errors;
    }
  }
  // Nearly every name passes all the checks; checkname says why one fails.
  bool plain =
      !scan.bad && *name && !isnumberbyte(*name) && !maybereserved(scan.hash);
  if (!plain && checkname(name, scan.bad, scan.hash, line, file, errfile))
    return status_file_errors;

  unsigned hash = scan.hash;
  unsigned h = hash % unithashsize;
  size_t slot = 0;
  unitentry *u;
  if (!unitindexed && (unitcount >= filteredunits || !fewlookups()))
    buildunitindex();
  if (unitindexed)
    u = unitindex.findforadd(name, hash, &slot);
  else
    u = testandadd(hash) ? findinbucket(name, h) : nullptr;
  if (u) {
    if (settings.checkmode && errfile && !redefine)
      fileerror(errfile,
                "unit '%s' defined on line %d of '%s' is redefined on line "
                "%d of '%s'.\n",
                name, u->line, shown(u->file), line, shown(file));
    freedefinition(u);
    u->definition = dupstr(definition, "(newunit)");
  } else {
    // The entry, its name and its first definition in one block: one
    // allocation for every unit that start-up reads. A later definition
    // gets a block of its own (freedefinition tells the two apart).
    u = allocunitentry(unitsize(len, dlen));
    copytext(u->name, name, len + 1);
    u->definition = u->name + len + 1;
    copytext(u->definition, definition, dlen + 1);
    u->next = unittable[h];
    unittable[h] = u;
    unitcount++;
    if (unitindexed)
      unitindex.insert(slot, u, hash);
    if (count)
      (*count)++;
  }
  u->line = line;
  u->file = file;
  return status_ok;
}
}  // namespace

int newunit(const char *name, size_t len, const char *definition, size_t dlen,
            int *count, int line, char *file, FILE *errfile, int redefine,
            int underscore)
{
  return addunit(name, len, definition, dlen, scanname(name, len), count, line,
                 file, errfile, redefine, underscore);
}

namespace {
// The first and last bytes of a name that send newplainunit the whole way
// (addunit): bit 1, a first byte '_' or of a number; bit 2, a last byte
// '_' or a digit other than 0 and 1 (a trailing number, which is refused
// unless an underscore comes before it).
struct edgetable {
  unsigned char flags[256] = {};
  constexpr edgetable()
  {
    for (const char *p = "_.,0123456789"; *p; p++)
      flags[static_cast<unsigned char>(*p)] |= 1;
    for (const char *p = "_23456789"; *p; p++)
      flags[static_cast<unsigned char>(*p)] |= 2;
  }
};
constexpr edgetable nameedges;

// Copies 16 bytes, whatever their length: see newplainunit.
void copysixteen(char *to, const char *from) { memcpy(to, from, 16); }

// newplainunit the whole way. Out of line, so that the short way needs
// none of the registers it saves.
[[gnu::noinline]] int addplainunit(const char *name, size_t len,
                                   const char *definition, size_t dlen,
                                   int line, const unitorigin &o)
{
  namescan scan{len, nullptr, namehash(name, len)};
  return addunit(name, len, definition, dlen, scan, o.count, line, o.file,
                 o.errfile, 0, 0);
}

// The entry of a new unit whose name passed every check, made by the short
// ways below: its name and definition copied 16 bytes at a time into the
// newest chunk, which the caller has found to hold size + 16 bytes (the
// 16 bytes of room past the entry that the copies may write, which the
// next entry overwrites), at the head of bucket hash % unithashsize.
[[gnu::always_inline]] inline unitentry *makeshortunit(
    const char *name, size_t len, const char *definition, size_t dlen,
    size_t size, unsigned hash, int line, const unitorigin &o)
{
  tablegeneration++;
  unitentry *u = reinterpret_cast<unitentry *>(entrynext);
  entrynext += size;
  copysixteen(u->name, name);
  u->name[len] = '\0';
  char *d = u->name + len + 1;
  for (size_t i = 0; i < dlen; i += 16)
    copysixteen(d + i, definition + i);
  d[dlen] = '\0';
  u->definition = d;
  unsigned h = hash % unithashsize;
  u->next = unittable[h];
  unittable[h] = u;
  unitcount++;
  if (o.count)
    (*o.count)++;
  u->line = line;
  u->file = o.file;
  return u;
}

// Whether the first or last byte of a name sends it the whole way.
unsigned nameedge(const char *name, size_t len)
{
  return (nameedges.flags[static_cast<unsigned char>(name[0])] & 1) |
         (nameedges.flags[static_cast<unsigned char>(name[len - 1])] & 2);
}

// Whether the newest chunk lacks room for an entry of size bytes and the
// 16 bytes past it that the short ways' copies write. Without room, the
// whole way starts the next chunk; under AddressSanitizer every entry is
// a chunk of its own, with those 16 bytes, so that the short ways are
// checked too.
bool noshortroom(size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
  makeroom(size + 16);
  return false;
#else
  return static_cast<size_t>(entryend - entrynext) < size + 16;
#endif
}

// newplainunit for a name of at most 16 bytes while the unit index is not
// built, which is every unit a one-shot's start-up reads.
[[gnu::noinline]] int addshortunit(const char *name, size_t len,
                                   const char *definition, size_t dlen,
                                   int line, const unitorigin &o)
{
  // Nearly every unit of a one-shot's start-up is a new name that passes
  // every check. It takes the short way, with addunit's result: no
  // message, a new entry at its bucket's head, its bit in the filter. Any
  // other goes the whole way, which does every check again.
  unsigned hash = hashshortname(name, len);
  size_t size = unitsize(len, dlen);
  unsigned key = filterkey(hash);
  uint64_t bit = uint64_t{1} << (key % 64);
  uint64_t &word = unitfilter[key / 64];
  if (nameedge(name, len) || (word & bit) || maybereserved(hash) ||
      noshortroom(size))
    return addplainunit(name, len, definition, dlen, line, o);
  word |= bit;
  makeshortunit(name, len, definition, dlen, size, hash, line, o);
  return status_ok;
}

// newplainunit for a name of at most 16 bytes once the unit index is
// built, which is every unit that the other runs' start-up reads: the
// same short way, the index probed once to tell a new name and to add it.
[[gnu::noinline]] int addindexedunit(const char *name, size_t len,
                                     const char *definition, size_t dlen,
                                     int line, const unitorigin &o)
{
  unsigned hash = hashshortname(name, len);
  size_t size = unitsize(len, dlen);
  size_t slot;
  if (nameedge(name, len) || maybereserved(hash) || noshortroom(size) ||
      unitindex.findforadd(name, hash, &slot))
    return addplainunit(name, len, definition, dlen, line, o);
  unitindex.insert(
      slot, makeshortunit(name, len, definition, dlen, size, hash, line, o),
      hash);
  return status_ok;
}
}  // namespace

int newplainunit(const char *name, size_t len, const char *definition,
                 size_t dlen, int line, const unitorigin &o)
{
  // Every way is a call in tail position: this part saves no register.
  if (len > 16)
    return addplainunit(name, len, definition, dlen, line, o);
  if (unitindexed)
    return addindexedunit(name, len, definition, dlen, line, o);
  // The first unit of a run that builds its index as it reads goes the
  // whole way, which builds it.
  if (!fewlookups() || unitcount >= filteredunits)
    return addplainunit(name, len, definition, dlen, line, o);
  return addshortunit(name, len, definition, dlen, line, o);
}

int newprefix(char *name, const char *definition, int *count, int line,
              char *file, FILE *errfile, int redefine)
{
  tablegeneration++;
  size_t len = strlen(name);
  if (len && name[len - 1] == '-')
    name[--len] = '\0';
  if (checkunitname(name, line, file, errfile))
    return status_file_errors;

  prefixentry *p = findprefix(name);
  if (p && static_cast<size_t>(p->length) == len) {
    if (settings.checkmode && errfile && !redefine)
      fileerror(errfile,
                "prefix '%s-' defined on line %d of '%s' is redefined on "
                "line %d of '%s'.\n",
                name, p->line, shown(p->file), line, shown(file));
    freelaterdefinition(p->definition, p->name);
    p->definition = dupstr(definition, "(newprefix)");
  } else {
    char *texts;
    p = static_cast<prefixentry *>(
        allocwithtexts(sizeof *p, name, len, definition, &texts));
    p->name = texts;
    p->definition = texts + len + 1;
    p->length = static_cast<int>(len);
    int h = prefixhash(name);
    p->next = prefixtable[h];
    prefixtable[h] = p;
    if (count)
      (*count)++;
  }
  p->line = line;
  p->file = file;
  return status_ok;
}

int newalias(const char *name, const char *definition, int line, char *file,
             FILE *errfile)
{
  tablegeneration++;
  if (!strchr(definition, ';')) {
    fileerror(errfile, "unit list missing '%c' on line %d of '%s'\n", ';', line,
              shown(file));
    return status_file_errors;
  }
  aliasentry *a = findalias(name);
  if (a) {
    if (settings.checkmode && errfile)
      fileerror(errfile,
                "unit list '%s' defined on line %d of '%s' is redefined on "
                "line %d of '%s'.\n",
                name, a->line, shown(a->file), line, shown(file));
    freelaterdefinition(a->definition, a->name);
    a->definition = dupstr(definition, "(newalias)");
  } else {
    char *texts;
    size_t len = strlen(name);
    a = static_cast<aliasentry *>(
        allocwithtexts(sizeof *a, name, len, definition, &texts));
    a->name = texts;
    a->definition = texts + len + 1;
    aliasindex.add(a);
    a->next = nullptr;
    if (aliaslisttail)
      aliaslisttail->next = a;
    else
      aliaslist = a;
    aliaslisttail = a;
  }
  a->line = line;
  a->file = file;
  return status_ok;
}

void stripblanks(char *s)
{
  // Leading blanks are few (strspn's call cost more than the loop).
  char *text = s;
  while (*text == ' ')
    text++;
  if (!*text) {
    *s = '\0';
    return;
  }
  size_t len = strlen(text);
  while (text[len - 1] == ' ')
    len--;
  text[len] = '\0';
  if (text != s)
    memmove(s, text, len + 1);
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
  tablegeneration++;
  unitindex.clear();
  unitindexed = false;
  unitcount = walked = 0;
  memset(unitfilter, 0, sizeof unitfilter);
  for (unitentry *&head : unittable)
    while (head) {
      unitentry *u = head;
      head = u->next;
      freedefinition(u);
    }
  for (prefixentry *&head : prefixtable)
    while (head) {
      prefixentry *p = head;
      head = p->next;
      freelaterdefinition(p->definition, p->name);
    }
  while (aliaslist) {
    aliasentry *a = aliaslist;
    aliaslist = a->next;
    freelaterdefinition(a->definition, a->name);
  }
  aliaslisttail = nullptr;
  aliasindex.clear();
  forgetfunctions();
  for (funcentry *&head : functable)
    while (head) {
      funcentry *f = head;
      head = f->next;
      freefunction(f);
    }
  // The entries with their names and first definitions.
  while (entrychunks) {
    entrychunk *c = entrychunks;
    entrychunks = c->next;
    free(c);
  }
  entrynext = entryend = nullptr;
}
