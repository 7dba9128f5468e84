// Arithmetic on unitproduct records: products, quotients, sums, integer and
// rational powers, roots, the dimensionless test and the sorted comparison
// of name lists. Owns nullname (a constant). Reads the unit table for the
// skip predicates; never changes a table.
#include "algebra/unitproduct.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "algebra/names.h"
#include "algebra/reduce.h"
#include "algebra/work.h"
#include "database/tables.h"
#include "support/status.h"
#include "support/support.h"

namespace {

char nullnametext[1] = {0};

// Index of the terminator of a list (nullname slots count as slots).
int listlength(char *const *list)
{
  int n = 0;
  while (list[n])
    n++;
  return n;
}

// 1 when the list holds no name other than nullname.
int onlynullnames(char *const *list)
{
  for (; *list; list++)
    if (*list != nullname)
      return 0;
  return 1;
}

// Insertion sort by namecmp: lists are short (at most 99 names) and often
// already nearly sorted, so this beats a general sort and allocates nothing.
void sortnames(char **list)
{
  int n = listlength(list);
  for (int i = 1; i < n; i++) {
    char *s = list[i];
    int j = i;
    for (; j > 0 && namecmp(list[j - 1], s) > 0; j--)
      list[j] = list[j - 1];
    list[j] = s;
  }
}

// Cancels names that stand in both sorted lists: both slots become
// nullname. Lists are not compacted.
void cancelnames(char **num, char **den)
{
  int i = 0, j = 0;
  while (num[i] && den[j]) {
    int c = namecmp(den[j], num[i]);
    if (c < 0) {
      j++;
    } else if (c > 0) {
      i++;
    } else {
      freename(num[i]);
      freename(den[j]);
      num[i] = nullname;
      den[j] = nullname;
      i++;
      j++;
    }
  }
}

// freename of every name, with the store's blocks read once: free()
// changes neither them nor their count.
void releaselist(char **list)
{
  const stablechunk *chunks = stablechunks;
  int n = nstablechunks;
  for (char **p = list; *p; p++) {
    char *s = *p;
    if (s == nullname)
      continue;
    uintptr_t a = reinterpret_cast<uintptr_t>(s);
    int i = 0;
    while (i < n && a - chunks[i].begin >= chunks[i].size)
      i++;
    if (i == n)
      free(s);
  }
  list[0] = nullptr;
}

}  // namespace

char *const nullname = nullnametext;

int skip_none(const char *) { return 0; }

int skip_dimensionless(const char *name)
{
  if (!name)
    return 0;
  // Conversions ask this of every name of both quantities, often several
  // times: a stable name keeps the answer until the tables change.
  stableinfo *info = stablerecord(name);
  if (info && info->dimgeneration == tablegeneration + 1)
    return info->dimensionless;
  unitentry *u = findunit(name);
  int yes = u && strcmp(u->definition, "!dimensionless") == 0;
  if (info) {
    info->dimensionless = yes;
    info->dimgeneration = tablegeneration + 1;
  }
  return yes;
}

int skip_primitive(const char *name)
{
  if (!name)
    return 0;
  unitentry *u = findunit(name);
  return u && strchr(u->definition, '!') != nullptr;
}

void releasenames(unitproduct *u)
{
  releaselist(u->numerator);
  releaselist(u->denominator);
}

void copyproduct(char **dest, char *const *src)
{
  int i = 0;
  for (; src[i]; i++)
    dest[i] = copyname(src[i], "(copyproduct)");
  dest[i] = nullptr;
}

void copypointers(char **dest, char *const *src)
{
  int i = 0;
  for (; src[i]; i++)
    dest[i] = src[i];
  dest[i] = nullptr;
}

void duplicateunit(unitproduct *dest, const unitproduct *src)
{
  dest->factor = src->factor;
  copyproduct(dest->numerator, src->numerator);
  copyproduct(dest->denominator, src->denominator);
}

void moveunit(unitproduct *dest, unitproduct *src)
{
  dest->factor = src->factor;
  copypointers(dest->numerator, src->numerator);
  copypointers(dest->denominator, src->denominator);
  src->numerator[0] = nullptr;
  src->denominator[0] = nullptr;
}

// The cursor carries over from one name to the next, so each free slot of
// dest is visited once: the move is linear in the two lengths.
int appendnames(char **dest, char **src)
{
  int cursor = 0;
  for (char **s = src; *s; s++) {
    if (*s == nullname)
      continue;
    while (dest[cursor] && dest[cursor] != nullname)
      cursor++;
    if (cursor >= maxsubunits - 1)
      return status_product_overflow;
    if (!dest[cursor])
      dest[cursor + 1] = nullptr;
    dest[cursor] = *s;
    *s = nullname;
  }
  return status_ok;
}

int appendshared(char **dest, char *const *src)
{
  int cursor = 0;
  for (char *const *s = src; *s; s++) {
    if (*s == nullname)
      continue;
    while (dest[cursor] && dest[cursor] != nullname)
      cursor++;
    if (cursor >= maxsubunits - 1)
      return status_product_overflow;
    if (!dest[cursor])
      dest[cursor + 1] = nullptr;
    dest[cursor] = *s;
  }
  return status_ok;
}

int unitmul(unitproduct *left, unitproduct *right)
{
  left->factor *= right->factor;
  int st = appendnames(left->numerator, right->numerator);
  if (st == status_ok)
    st = appendnames(left->denominator, right->denominator);
  return st;
}

int unitdiv(unitproduct *left, unitproduct *right)
{
  left->factor /= right->factor;
  int st = appendnames(left->numerator, right->denominator);
  if (st == status_ok)
    st = appendnames(left->denominator, right->numerator);
  return st;
}

// Slots past the shorter list's terminator are never read: they receive a
// null instead of whatever an unused slot happened to hold.
void unitinvert(unitproduct *u)
{
  u->factor = 1.0 / u->factor;
  int a = listlength(u->numerator);
  int b = listlength(u->denominator);
  int n = a > b ? a : b;
  for (int i = 0; i <= n; i++) {
    char *s = i <= a ? u->numerator[i] : nullptr;
    u->numerator[i] = i <= b ? u->denominator[i] : nullptr;
    u->denominator[i] = s;
  }
}

int unitadd(unitproduct *left, unitproduct *right)
{
  int st = normalizeunit(left);
  if (st != status_ok)
    return st;
  st = normalizeunit(right);
  if (st != status_ok)
    return st;
  if (comparelists(left->numerator, right->numerator, skip_none) ||
      comparelists(left->denominator, right->denominator, skip_none))
    return status_bad_sum;
  left->factor += right->factor;
  releasenames(right);
  return status_ok;
}

// The factor is raised by repeated multiplication so that small integer
// powers are exact (2^3 is 8, not a power function's approximation).
int expunit(unitproduct *u, int n)
{
  if (n == 0) {
    releasenames(u);
    u->factor = 1.0;
    return status_ok;
  }
  if (n < 2)
    return status_ok;
  double x = u->factor;
  int i = listlength(u->numerator);
  int j = listlength(u->denominator);
  if (onlynullnames(u->numerator) && onlynullnames(u->denominator) &&
      n > (1 << 20)) {
    // Only a factor and an absurd power: a power function instead of
    // millions of products; small powers stay exact products.
    u->factor = pow(x, n);
    return status_ok;
  }
  int ni = i, nj = j;
  for (int k = 1; k < n; k++) {
    u->factor *= x;
    for (int s = 0; s < i; s++) {
      if (u->numerator[s] == nullname)
        continue;
      if (ni >= maxsubunits - 1) {
        u->numerator[ni] = nullptr;
        u->denominator[nj] = nullptr;
        return status_product_overflow;
      }
      u->numerator[ni++] = copyname(u->numerator[s], "(expunit)");
    }
    for (int s = 0; s < j; s++) {
      if (u->denominator[s] == nullname)
        continue;
      if (nj >= maxsubunits - 1) {
        u->numerator[ni] = nullptr;
        u->denominator[nj] = nullptr;
        return status_product_overflow;
      }
      u->denominator[nj++] = copyname(u->denominator[s], "(expunit)");
    }
  }
  u->numerator[ni] = nullptr;
  u->denominator[nj] = nullptr;
  return status_ok;
}

int subunitroot(int n, char *const *sorted, char **out)
{
  int o = 0;
  out[0] = nullptr;
  if (n < 1)
    return status_not_root;
  const char *run = nullptr;
  int count = 0;
  for (int i = 0;; i++) {
    const char *s = sorted[i];
    if (s == nullname)
      continue;
    if (run && (!s || namecmp(s, run) != 0)) {
      if (count % n == 0) {
        for (int k = 0; k < count / n; k++) {
          if (o >= maxsubunits - 1)
            return status_product_overflow;
          out[o++] = copyname(const_cast<char *>(run), "(subunitroot)");
          out[o] = nullptr;
        }
      } else if (!skip_dimensionless(run)) {
        return status_not_root;
      }
      run = nullptr;
    }
    if (!s)
      break;
    if (!run) {
      run = s;
      count = 0;
    }
    count++;
  }
  return status_ok;
}

int nthroot(unitproduct *u, int n)
{
  int st = normalizeunit(u);
  if (st != status_ok)
    return st;
  if (n < 1 || u->factor < 0)
    return status_not_root;
  double factor = pow(u->factor, 1.0 / n);
  char *num[maxsubunits];
  char *den[maxsubunits];
  st = subunitroot(n, u->numerator, num);
  if (st == status_ok) {
    st = subunitroot(n, u->denominator, den);
    if (st != status_ok)
      releaselist(den);
  }
  if (st != status_ok) {
    releaselist(num);
    return st;
  }
  releasenames(u);
  u->factor = factor;
  appendnames(u->numerator, num);    // cannot fail: the list is empty and
  appendnames(u->denominator, den);  // a root has no more names than before
  return status_ok;
}

int tonumber(unitproduct *u)
{
  int st = normalizeunit(u);
  if (st != status_ok)
    return st;
  if (!onlynullnames(u->numerator) || !onlynullnames(u->denominator))
    return status_not_dimensionless;
  releasenames(u);
  return status_ok;
}

int dropdimless(unitproduct *u)
{
  for (char **p = u->numerator; *p; p++)
    if (*p != nullname && !skip_dimensionless(*p))
      return 0;
  for (char **p = u->denominator; *p; p++)
    if (*p != nullname && !skip_dimensionless(*p))
      return 0;
  releasenames(u);
  return 1;
}

namespace {

// Largest denominator accepted for a rational exponent.
enum { maxexponentdenominator = 100 };

// Continued-fraction approximation of e: terms while the remainder is at
// least 0.001, at most 19 of them. The fold runs in 64 bits and stops
// growing once the denominator exceeds any accepted one (a fold only grows),
// so no arithmetic overflows. Returns 0 when e is outside the int range.
int rationalexponent(double e, int64_t *num, int64_t *den)
{
  if (!(std::fabs(e) < 2147483647.0))
    return 0;
  double fl = std::floor(e);
  int64_t d = static_cast<int64_t>(fl);
  double r = e - fl;
  int terms[19];
  int k = 0;
  while (r >= 0.001 && k < 19) {
    r = 1.0 / r;
    double a = std::floor(r);
    terms[k++] = static_cast<int>(a);
    r -= a;
  }
  int64_t n = 0, m = 1;
  const int64_t cap = int64_t(1) << 40;
  for (int t = k - 1; t >= 0; t--) {
    int64_t nm = m * terms[t] + n;
    n = m;
    m = nm;
    if (m > cap || n > cap) {
      *num = 0;
      *den = cap;  // no accepted fraction
      return 1;
    }
  }
  if (m >= maxexponentdenominator) {
    *num = 0;
    *den = m;  // refused by the caller; d * m might not fit
    return 1;
  }
  n += d * m;
  *num = n;
  *den = m;
  return 1;
}

int powerfactor(unitproduct *base, double e)
{
  int saved = errno;
  errno = 0;
  base->factor = pow(base->factor, e);
  if (errno != 0)
    return status_bad_argument;
  errno = saved;
  return status_ok;
}

}  // namespace

int unitpow(unitproduct *base, unitproduct *exponent)
{
  int st = tonumber(exponent);
  if (st == status_not_dimensionless)
    return status_exponent_dimension;
  if (st != status_ok)
    return st;
  double e = exponent->factor;
  st = tonumber(base);
  if (st == status_ok)
    return powerfactor(base, e);
  if (st != status_not_dimensionless)
    return st;
  int64_t num, den;
  if (!rationalexponent(e, &num, &den)) {
    // Beyond int range no fraction is tried: an integral power of a record
    // with names would need more than 99 slots.
    if (dropdimless(base))
      return powerfactor(base, e);
    return std::isfinite(e) && e == std::floor(e) ? status_product_overflow
                                                  : status_irrational_exponent;
  }
  if (den < maxexponentdenominator &&
      std::fabs(static_cast<double>(num) / static_cast<double>(den) - e) <
          2.220446049250313e-16) {
    if (den != 1) {
      st = nthroot(base, static_cast<int>(den));
      if (st == status_not_root)
        return status_base_not_root;
      if (st != status_ok)
        return st;
    }
    int64_t mag = num < 0 ? -num : num;
    // A power beyond int range of a record that still holds names cannot
    // fit 99 slots; one with no names left is only a factor.
    if (mag > INT_MAX) {
      if (!dropdimless(base))
        return status_product_overflow;
      return powerfactor(base, e);
    }
    st = expunit(base, static_cast<int>(mag));
    if (st != status_ok)
      return st;
    if (num < 0)
      unitinvert(base);
    return status_ok;
  }
  if (!dropdimless(base))
    return status_irrational_exponent;
  return powerfactor(base, e);
}

int namecmp(const char *a, const char *b)
{
  if (a == b)  // a stable name is one text wherever it stands
    return 0;
  // Bytes compare as unsigned char, as strcmp compares them; most names
  // differ in the first (nullname, "", before all).
  unsigned char x = static_cast<unsigned char>(*a);
  unsigned char y = static_cast<unsigned char>(*b);
  if (x != y)
    return x < y ? -1 : 1;
  return strcmp(a, b);
}

int comparelists(char *const *a, char *const *b, ignorepredicate ignore)
{
  for (;;) {
    const char *x = *a, *y = *b;
    if (x == y) {
      // The same name in both lists (stable names are one pointer), or
      // the end of both: whether ignored or not, it leaves the answer as
      // it is, and the predicate need not be asked.
      if (!x)
        return 0;
      a++;
      b++;
      continue;
    }
    int ix = x && (x == nullname || (ignore && ignore(x)));
    int iy = y && (y == nullname || (ignore && ignore(y)));
    if (!x) {
      if (!iy)
        return 1;
      b++;
    } else if (!y) {
      if (!ix)
        return 1;
      a++;
    } else if (ix) {
      a++;
    } else if (iy) {
      b++;
    } else {
      if (strcmp(x, y) != 0)
        return 1;
      a++;
      b++;
    }
  }
}

void borrowlist(char **dest, char *const *src)
{
  int i = 0;
  for (; src[i] && i < maxsubunits - 1; i++)
    dest[i] = src[i];
  dest[i] = nullptr;
}

int conformableunits(const unitproduct *a, const unitproduct *b)
{
  return comparelists(a->numerator, b->numerator, skip_dimensionless) == 0 &&
         comparelists(a->denominator, b->denominator, skip_dimensionless) == 0;
}

int reciprocalunits(const unitproduct *a, const unitproduct *b)
{
  unitproduct inverse;
  borrowlist(inverse.numerator, a->denominator);
  borrowlist(inverse.denominator, a->numerator);
  return conformableunits(&inverse, b);
}

int normalizeunit(unitproduct *u)
{
  beginwork();
  int st = endwork(reducenames(u));
  if (st != status_ok)
    return st;
  // Every definition parses to a finite factor, but their product can
  // still run off to infinity (a huge unit squared).
  if (!std::isfinite(u->factor))
    return status_overflow;
  sortnames(u->numerator);
  sortnames(u->denominator);
  cancelnames(u->numerator, u->denominator);
  return status_ok;
}
