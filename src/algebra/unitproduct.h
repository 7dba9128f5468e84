// The unitproduct record, a factor times a product of unit names over a
// product of unit names, and its arithmetic. Owns nullname (a constant).
#pragma once

enum { maxsubunits = 100 };  // slots per list; the last is the terminator

// Ownership: a record owns every name text in its lists except nullname and
// the stable names (algebra/names.h), which live for the whole run and are
// shared by every record that holds them; the names that reduction takes
// from its memo are stable, those the lexer reads from a text are owned.
// unitmul/unitdiv/appendnames move names (the source slot becomes nullname),
// releasenames frees the owned ones (freename), and copies of a stable name
// are the same pointer (copyname). Name texts are never written in place.
// The record itself belongs to whoever made it (a local, the driver's
// globals, or the parser's pool).
struct unitproduct {
  char *numerator[maxsubunits];    // names multiplied in, null-terminated
  char *denominator[maxsubunits];  // names divided out, null-terminated
  double factor;                   // numeric factor
};

// Marks an emptied slot; recognised by address, never freed, sorts first.
extern char *const nullname;

typedef int (*ignorepredicate)(const char *name);
int skip_none(const char *name);           // accepts nothing
int skip_dimensionless(const char *name);  // definition "!dimensionless"
int skip_primitive(const char *name);      // definition contains '!'

// Factor 1, lists empty; frees nothing. Inline: every parse and record
// starts with it.
inline void resetunit(unitproduct *u)
{
  u->numerator[0] = nullptr;
  u->denominator[0] = nullptr;
  u->factor = 1.0;
}
void releasenames(unitproduct *u);  // frees names, lists empty, factor kept

// A local unitproduct that releases its names when it goes out of scope,
// on every path out of the function that made it. Not copyable.
struct localunit {
  unitproduct u;
  localunit() { resetunit(&u); }
  ~localunit() { releasenames(&u); }
  localunit(const localunit &) = delete;
  localunit &operator=(const localunit &) = delete;
  unitproduct *operator->() { return &u; }
  unitproduct *get() { return &u; }
  // Releases the names and starts again from 1, for the next use.
  void clear()
  {
    releasenames(&u);
    resetunit(&u);
  }
};
void copyproduct(char **dest, char *const *src);  // fresh copies
// The pointers of src's list, terminator included, into dest: no name is
// copied, so the caller says who owns them.
void copypointers(char **dest, char *const *src);
void duplicateunit(unitproduct *dest, const unitproduct *src);
// What duplicateunit and then releasenames of src leave, without a copy:
// dest takes src's factor and its names as they stand (nullname slots
// too); src keeps its factor, its lists empty. dest holds no names before.
void moveunit(unitproduct *dest, unitproduct *src);
int appendnames(char **dest, char **src);  // moves names; status
// Places the names of src as appendnames would, but leaves src as it is:
// for names that dest may share (stable names). Status.
int appendshared(char **dest, char *const *src);
int unitmul(unitproduct *left, unitproduct *right);
int unitdiv(unitproduct *left, unitproduct *right);
void unitinvert(unitproduct *u);
int unitadd(unitproduct *left, unitproduct *right);
int expunit(unitproduct *u, int n);
int nthroot(unitproduct *u, int n);
int subunitroot(int n, char *const *sorted, char **out);
int unitpow(unitproduct *base, unitproduct *exponent);
int tonumber(unitproduct *u);
int dropdimless(unitproduct *u);
int namecmp(const char *a, const char *b);
int comparelists(char *const *a, char *const *b, ignorepredicate ignore);
// Copies a name list into dest (maxsubunits slots), borrowing the names:
// the copy owns nothing and must not be released.
void borrowlist(char **dest, char *const *src);
// 1 when the reduced a and b have the same primitive derar, dimensionless
// ones aside: a conversion between them needs no reciprocal.
int conformableunits(const unitproduct *a, const unitproduct *b);
// 1 when 1/a and b conform so (a reciprocal conversion would do).
int reciprocalunits(const unitproduct *a, const unitproduct *b);
int normalizeunit(unitproduct *u);
