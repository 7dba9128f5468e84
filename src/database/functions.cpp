// Nonlinear functions and piecewise-linear tables: parsing their definition
// lines into funcentry records, the load-time checks and their messages.
// Owns functable. Reads settings.checkmode and progname. Stores definition
// texts without evaluating them.
#include "database/functions.h"

#include <cstdlib>
#include <cstring>

#include "database/nameindex.h"
#include "database/tables.h"
#include "support/state.h"
#include "support/status.h"
#include "support/support.h"

funcentry *functable[funchashsize];

namespace {
// Every function and table by name: the lexer asks for every name it reads.
nameindex<funcentry> funcindex;
}  // namespace

void forgetfunctions()
{
  tablegeneration++;
  funcindex.clear();
}

namespace {
const char *shown(const char *file) { return file ? file : ""; }

// strtod, taking the short way for plain decimals (most table points).
double decimal(char *s, char **end)
{
  double x;
  const char *plainend;
  if (plaindecimal(s, &x, &plainend)) {
    *end = s + (plainend - s);
    return x;
  }
  return strtod(s, end);
}

// A function's texts and bounds are carved from the entry chunks
// (allocentry, database/tables.h) like the entries themselves: they live
// as long as the tables, and two or three mallocs a text were most of the
// work of reading a function.
char *keeptext(const char *s)
{
  size_t n = strlen(s) + 1;
  char *copy = static_cast<char *>(allocentry(n));
  memcpy(copy, s, n);
  return copy;
}

char *keepornull(const char *s) { return s ? keeptext(s) : nullptr; }

double *newnumber(double x)
{
  double *p = static_cast<double *>(allocentry(sizeof *p));
  *p = x;
  return p;
}

// Forgets a direction's texts and bounds (they stay in the chunks).
void releasefunctype(functype *t) { *t = functype{}; }

// Where the next entry of this name goes: the existing entry (emptied, with
// the redefinition already reported by the caller), or a new one at the head
// of its bucket. The count rises only for a new entry.
funcentry *newentry(const char *name, int *count)
{
  // The entry and its name in one block (database/tables.h): the name never
  // changes, and the entry lives as long as the tables.
  size_t len = strlen(name);
  funcentry *f = static_cast<funcentry *>(allocentry(sizeof *f + len + 1));
  *f = funcentry{};
  f->name = reinterpret_cast<char *>(f + 1);
  memcpy(f->name, name, len + 1);
  funcindex.add(f);
  int h = prefixhash(name);
  f->next = functable[h];
  functable[h] = f;
  if (count)
    (*count)++;
  return f;
}

void reportredefinition(const char *what, const char *name,
                        const funcentry *old, int line, const char *file,
                        FILE *errfile)
{
  fileerror(errfile,
            "%s '%s' defined on line %d of '%s' is redefined on line %d of "
            "'%s'.\n",
            what, name, old->line, shown(old->file), line, shown(file));
}

struct interval {
  char *lower;    // text of the lower end, trimmed, possibly empty
  char *upper;    // text of the upper end, or null without a separator
  int loweropen;  // 1: opened with '('
  int upperopen;  // 1: closed with ')'
};

// Splits "[lower<sep>upper]" at the start of text (blanks before the
// bracket allowed), in place. Returns the position after the closing
// bracket, or null after printing why.
char *splitinterval(char *text, char separator, int parens, interval *out,
                    const char *name, int line, const char *file, FILE *errfile)
{
  char *open = strpbrk(text, parens ? "[(" : "[");
  if (!open) {
    fileerror(errfile,
              "expecting '[' %s in definition of '%s' in '%s' line %d\n",
              parens ? "or '('" : "", name, shown(file), line);
    return nullptr;
  }
  out->loweropen = *open == '(';
  if (text + strspn(text, " ") != open) {
    fileerror(errfile,
              "unexpected characters before '%c' in definition of '%s' "
              "in '%s' line %d\n",
              *open, name, shown(file), line);
    return nullptr;
  }
  char *inside = open + 1;
  char *close = strpbrk(inside, parens ? "])" : "]");
  if (!close) {
    fileerror(errfile,
              "expecting ']' %s in definition of '%s' in '%s' line %d\n",
              parens ? "or ')'" : "", name, shown(file), line);
    return nullptr;
  }
  out->upperopen = *close == ')';
  *close = '\0';
  char *sep = strchr(inside, separator);
  out->upper = nullptr;
  if (sep) {
    *sep = '\0';
    out->upper = sep + 1;
    stripblanks(out->upper);
  }
  stripblanks(inside);
  out->lower = inside;
  return close + 1;
}

// A number filling the whole text, or false.
bool wholenumber(const char *s, double *x)
{
  char *end;
  *x = strtod(s, &end);
  return end != s && *end == '\0';
}

// Turns the ends of a domain or range interval into bounds. word is
// "domain" or "range". Returns false after printing why; the bounds are then
// left null.
bool extract_interval(const interval &iv, const char *word, double **min,
                      double **max, const char *name, int line,
                      const char *file, FILE *errfile)
{
  double lo = 0, hi = 0;
  bool haslo = false, hashi = false;
  bool malformed = false;
  if (*iv.lower) {
    haslo = true;
    malformed = !wholenumber(iv.lower, &lo);
  }
  if (!malformed && iv.upper && *iv.upper) {
    hashi = true;
    malformed = !wholenumber(iv.upper, &hi);
    if (!malformed && haslo && !(hi > lo)) {
      fileerror(errfile,
                "second endpoint for %s must be greater than the first\n"
                "       in definition of '%s' in '%s' line %d\n",
                word, name, shown(file), line);
      return false;
    }
  }
  if (malformed) {
    fileerror(errfile, "malformed %s in definition of '%s' in '%s' line %d\n",
              word, name, shown(file), line);
    return false;
  }
  *min = haslo ? newnumber(lo) : nullptr;
  *max = hashi ? newnumber(hi) : nullptr;
  return true;
}

bool nonzero(const double *bound)
{
  return bound && !(*bound == 0);  // a NaN counts as nonzero
}

enum keywordkind { kw_derar, kw_domain, kw_range, kw_noerror };

struct keyword {
  const char *word;
  keywordkind kind;
  char separator;  // '\0' when no interval follows
  int parens;      // 1: '(' and ')' may bracket the interval
};

// ORDER keywords
const keyword keywords[] = {
    {"derar=", kw_derar, ';', 0},
    {"domain=", kw_domain, ',', 1},
    {"range=", kw_range, ',', 1},
    {"noerror ", kw_noerror, '\0', 0},
};
// ORDER keywords
static_assert(sizeof keywords / sizeof keywords[0] == 4, "four keywords");

void repeatedkeyword(const char *word, const char *name, int line,
                     const char *file, FILE *errfile)
{
  fileerror(errfile,
            "keyword '%s' repeated in definition of '%s' on line %d of "
            "'%s'.\n",
            word, name, line, shown(file));
}
}  // namespace

funcentry *findfunction(const char *name) { return funcindex.find(name); }
funcentry *findfunction(const char *name, unsigned hash)
{
  return funcindex.find(name, hash);
}

void freefunction(funcentry *fun)
{
  free(fun->table);
  fun->table = nullptr;
  fun->tableunit = nullptr;
  fun->tablesize = 0;
  releasefunctype(&fun->forward);
  releasefunctype(&fun->inverse);
}

void copyfunctype(functype *dest, const functype *src)
{
  dest->domainminopen = src->domainminopen;
  dest->domainmaxopen = src->domainmaxopen;
  dest->param = keepornull(src->param);
  dest->definition = keepornull(src->definition);
  dest->derar = keepornull(src->derar);
  dest->domainmin = src->domainmin ? newnumber(*src->domainmin) : nullptr;
  dest->domainmax = src->domainmax ? newnumber(*src->domainmax) : nullptr;
}

int copyfunction(const char *name, char *source, int *count, int line,
                 char *file, FILE *errfile)
{
  tablegeneration++;
  stripblanks(source);
  size_t len = strlen(source);
  if (len >= 3 && strcmp(source + len - 2, "()") == 0)
    source[len - 2] = '\0';

  funcentry *src = findfunction(source);
  if (!src) {
    if (errfile) {
      if (strpbrk(source, " ;][()+*/-^"))
        fileerror(errfile, "bad function definition of '%s' in '%s' line %d\n",
                  name, shown(file), line);
      else
        fileerror(errfile,
                  "bad definition for '%s' in '%s' line %d, function '%s' "
                  "not defined\n",
                  name, shown(file), line, source);
    }
    return status_file_errors;
  }

  funcentry *f = findfunction(name);
  if (f) {
    if (settings.checkmode && errfile)
      reportredefinition("function", name, f, line, file, errfile);
    if (f == src) {
      // A copy of itself: releasing first would lose the source, and the
      // result would equal what is there.
      f->line = line;
      f->file = file;
      return status_ok;
    }
    freefunction(f);
  } else {
    f = newentry(name, count);
  }
  f->line = line;
  f->file = file;
  f->noerror = src->noerror;
  if (src->table) {
    f->tablesize = src->tablesize;
    f->tableunit = keepornull(src->tableunit);
    size_t bytes = sizeof(tablepoint) * (src->tablesize ? src->tablesize : 1);
    f->table = static_cast<tablepoint *>(allocmem(bytes, "(copyfunction)"));
    memcpy(f->table, src->table, sizeof(tablepoint) * src->tablesize);
  } else {
    f->table = nullptr;
    copyfunctype(&f->forward, &src->forward);
    copyfunctype(&f->inverse, &src->inverse);
  }
  return status_ok;
}

int newfunction(char *name, char *definition, int *count, int line, char *file,
                FILE *errfile, int redefine)
{
  tablegeneration++;
  if (name[0] == '(') {
    fileerror(errfile,
              "unit '%s' on line %d of '%s' ignored.  It starts with a "
              "'('\n",
              name, line, shown(file));
    return status_file_errors;
  }
  char *param = strchr(name, '(');
  if (param)
    *param++ = '\0';
  if (checkunitname(name, line, file, errfile))
    return status_file_errors;
  if (param && *param == ')')
    return copyfunction(name, definition, count, line, file, errfile);
  char *close = param ? strchr(param, ')') : nullptr;
  if (!close || close[1]) {
    fileerror(errfile, "bad function definition of '%s' in '%s' line %d\n",
              name, shown(file), line);
    return status_file_errors;
  }
  *close = '\0';

  // Collected here and moved into the entry only when the whole line is
  // good, so a faulty line leaves the table as it was.
  functype forward{}, inverse{};
  int noerror = 0;
  char *rest = definition;
  stripblanks(rest);
  bool matched = true;
  bool failed = false;
  while (matched && !failed) {
    matched = false;
    for (const keyword &k : keywords) {
      if (*rest != *k.word)  // most definitions start with no keyword
        continue;
      size_t n = strlen(k.word);
      if (strncmp(rest, k.word, n) != 0)
        continue;
      matched = true;
      rest += n;
      if (k.kind == kw_noerror) {
        noerror = 1;
        continue;
      }
      interval iv;
      char *after = splitinterval(rest, k.separator, k.parens, &iv, name, line,
                                  file, errfile);
      if (!after) {
        failed = true;
        break;
      }
      if (k.kind == kw_derar) {
        if (forward.derar || inverse.derar) {
          repeatedkeyword(k.word, name, line, file, errfile);
          failed = true;
          break;
        }
        forward.derar = keeptext(iv.lower);
        inverse.derar = keepornull(iv.upper);
      } else {
        functype &t = k.kind == kw_domain ? forward : inverse;
        if (t.domainmin || t.domainmax) {
          repeatedkeyword(k.word, name, line, file, errfile);
          failed = true;
          break;
        }
        if (!extract_interval(iv, k.kind == kw_domain ? "domain" : "range",
                              &t.domainmin, &t.domainmax, name, line, file,
                              errfile)) {
          failed = true;
          break;
        }
        t.domainminopen = iv.loweropen;
        t.domainmaxopen = iv.upperopen;
      }
      rest = after;
      stripblanks(rest);
    }
  }

  if (!failed && !*rest) {
    fileerror(errfile, "function '%s' lacks a definition at line %d of '%s'\n",
              name, line, shown(file));
    failed = true;
  } else if (!failed && *rest == '[') {
    fileerror(errfile,
              "function '%s' missing keyword before '[' on line %d of "
              "'%s'\n",
              name, line, shown(file));
    failed = true;
  } else if (!failed && !forward.derar &&
             (nonzero(forward.domainmin) || nonzero(forward.domainmax))) {
    fileerror(errfile,
              "function '%s' defined on line %d of '%s' has domain with "
              "no derar.\n",
              name, line, shown(file));
    failed = true;
  } else if (!failed && !inverse.derar &&
             (nonzero(inverse.domainmin) || nonzero(inverse.domainmax))) {
    fileerror(errfile,
              "function '%s' defined on line %d of '%s' has range with "
              "no derar.\n",
              name, line, shown(file));
    failed = true;
  }
  if (failed) {
    releasefunctype(&forward);
    releasefunctype(&inverse);
    return status_file_errors;
  }

  funcentry *f = findfunction(name);
  if (f) {
    if (settings.checkmode && errfile && !redefine)
      reportredefinition("function", name, f, line, file, errfile);
    freefunction(f);
  } else {
    f = newentry(name, count);
  }

  char *semicolon = strchr(rest, ';');
  if (semicolon) {
    *semicolon = '\0';
    char *inv = semicolon + 1;
    stripblanks(inv);
    inverse.definition = keeptext(inv);
    inverse.param = keeptext(name);
  }
  stripblanks(rest);
  forward.definition = keeptext(rest);
  forward.param = keeptext(param);

  f->noerror = noerror;
  f->forward = forward;
  f->inverse = inverse;
  f->table = nullptr;
  f->line = line;
  f->file = file;
  return status_ok;
}

int newtable(char *name, char *definition, int *count, int line, char *file,
             FILE *errfile, int redefine)
{
  tablegeneration++;
  char *unit = strchr(name, '[');
  if (unit)
    *unit++ = '\0';
  if (checkunitname(name, line, file, errfile))
    return status_file_errors;
  char *close = unit ? strchr(unit, ']') : nullptr;
  if (!close) {
    fileerror(errfile, "missing ']' in derar file '%s' line %d\n", shown(file),
              line);
    return status_file_errors;
  }
  if (close[1]) {
    fileerror(errfile,
              "unexpected characters after ']' in derar file '%s' line "
              "%d\n",
              shown(file), line);
    return status_file_errors;
  }
  *close = '\0';

  // Running out of room for points is reported, not fatal: the reader stops
  // and start-up ends the program with its own status.
  auto outofmemory = [&](tablepoint *points) {
    free(points);
    fileerror(errfile, "memory allocation error (newtable)\n");
    return status_memory;
  };
  enum { tablestep = 20 };  // points added each time the array is full
  int room = tablestep;
  tablepoint *points =
      static_cast<tablepoint *>(malloc(sizeof(tablepoint) * room));
  if (!points)
    return outofmemory(nullptr);

  int noerror = 0;
  char *p = definition;
  if (strncmp(p, "noerror ", 8) == 0) {
    noerror = 1;
    p += 8;
    stripblanks(p);
  }
  int n = 0;
  for (;;) {
    if (n == room) {
      tablepoint *grown = static_cast<tablepoint *>(
          realloc(points, sizeof(tablepoint) * (room + tablestep)));
      if (!grown)
        return outofmemory(points);
      points = grown;
      room += tablestep;
    }
    char *end;
    double location = decimal(p, &end);
    if (end == p || (*end && *end != ' ')) {
      if (!*p)
        break;
      if (strlen(p) > 15)
        p[15] = '\0';
      fileerror(errfile,
                "cannot parse table definition %s at '%s' on line %d of "
                "'%s'\n",
                name, p, line, shown(file));
      free(points);
      return status_file_errors;
    }
    if (n > 0 && !(location > points[n - 1].location)) {
      fileerror(errfile,
                "points don't increase (%.8g to %.8g) in derar file '%s' "
                "line %d\n",
                points[n - 1].location, location, shown(file), line);
      free(points);
      return status_file_errors;
    }
    p = end + strspn(end, " ");
    double value = decimal(p, &end);
    if (end == p) {
      fileerror(errfile,
                "missing value after %.8g in derar file '%s' line %d\n",
                location, shown(file), line);
      free(points);
      return status_file_errors;
    }
    points[n].location = location;
    points[n].value = value;
    n++;
    p = end + strspn(end, " ,");
  }
  if (n == 0) {
    // Only reachable with a bare "noerror "; evaluation needs a point.
    fileerror(errfile, "unit '%s' lacks a definition at line %d of '%s'\n",
              name, line, shown(file));
    free(points);
    return status_file_errors;
  }

  funcentry *f = findfunction(name);
  if (f) {
    if (settings.checkmode && errfile && !redefine)
      reportredefinition("unit", name, f, line, file, errfile);
    freefunction(f);
  } else {
    f = newentry(name, count);
  }
  f->noerror = noerror;
  f->file = file;
  f->tableunit = keeptext(unit);
  f->tablesize = n;
  f->table = points;
  f->line = line;
  return status_ok;
}
