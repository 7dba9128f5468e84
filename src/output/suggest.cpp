// The ranking of names near an unknown one (see suggest.h). Owns no state:
// every call scans the tables afresh, which costs far less than the user
// notices (bench/micro/suggest_bench.cpp), and so never goes stale when a
// variable is defined. Reads the unit, prefix, function and unit-list
// tables; calls lookupunit, which overwrites lookupbuffer.
#include "output/suggest.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/reduce.h"
#include "database/tables.h"
#include "expr/builtins.h"
#include "expr/parse.h"

namespace {

// Names longer than this many characters are never compared: nobody types
// one, and the fixed buffers below stay small.
enum { maxchars = 64 };

// The plural and prefixed forms one edit away are tried only for a name of
// at most this many characters: their count grows with the length (about
// 2 ms at 32 on the bundled database), and the longest name it defines,
// with a prefix, is shorter. Longer names are still compared with every
// name defined directly.
enum { maxeditedchars = 32 };

// Candidates of the kinds the ranking puts in this order.
enum { kind_direct = 0, kind_plural = 1, kind_prefixed = 2 };

struct chars {
  char32_t c[maxchars];
  size_t n = 0;
};

// Decodes UTF-8 (a stray byte counts as one character). False when s has
// more than maxchars characters.
bool decode(const char *s, chars *out)
{
  out->n = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  while (*p) {
    if (out->n == maxchars)
      return false;
    char32_t c = *p;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    int i = 1;
    if (more) {
      c &= 0x3F >> more;
      for (; i <= more && (p[i] & 0xC0) == 0x80; i++)
        c = (c << 6) | (p[i] & 0x3F);
      if (i <= more) {  // a broken sequence: its first byte alone
        c = *p;
        i = 1;
      }
    }
    out->c[out->n++] = c;
    p += i;
  }
  return true;
}

void encode(const char32_t *c, size_t n, std::string *out)
{
  out->clear();
  for (size_t i = 0; i < n; i++) {
    char32_t x = c[i];
    if (x < 0x80) {
      *out += static_cast<char>(x);
    } else if (x < 0x800) {
      *out += static_cast<char>(0xC0 | (x >> 6));
      *out += static_cast<char>(0x80 | (x & 0x3F));
    } else if (x < 0x10000) {
      *out += static_cast<char>(0xE0 | (x >> 12));
      *out += static_cast<char>(0x80 | ((x >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (x & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (x >> 18));
      *out += static_cast<char>(0x80 | ((x >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((x >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (x & 0x3F));
    }
  }
}

// Case is folded for the Latin letters only: the names that differ by case
// elsewhere (Greek, symbols) are distinct units more often than slips.
char32_t fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
char32_t upper(char32_t c)
{
  return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

bool same(char32_t a, char32_t b, bool folded)
{
  return folded ? fold(a) == fold(b) : a == b;
}

// The first n bytes of a and b agree but for the case of Latin letters.
bool samefolded(const char *a, const char *b, size_t n)
{
  for (size_t i = 0; i < n; i++)
    if (fold(static_cast<unsigned char>(a[i])) !=
        fold(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool samerun(const char32_t *a, const char32_t *b, size_t n, bool folded)
{
  for (size_t i = 0; i < n; i++)
    if (!same(a[i], b[i], folded))
      return false;
  return true;
}

// The edit distance of a and b when it is 0 or 1 (one character inserted,
// removed or replaced, or two neighbours swapped), otherwise 2. Linear.
int distance01(const chars &a, const chars &b, bool folded)
{
  size_t na = a.n, nb = b.n;
  if (na > nb + 1 || nb > na + 1)
    return 2;
  size_t i = 0;
  while (i < na && i < nb && same(a.c[i], b.c[i], folded))
    i++;
  if (i == na && i == nb)
    return 0;
  if (na == nb) {
    if (samerun(a.c + i + 1, b.c + i + 1, na - i - 1, folded))
      return 1;
    if (i + 1 < na && same(a.c[i], b.c[i + 1], folded) &&
        same(a.c[i + 1], b.c[i], folded) &&
        samerun(a.c + i + 2, b.c + i + 2, na - i - 2, folded))
      return 1;
    return 2;
  }
  if (na == nb + 1)
    return samerun(a.c + i + 1, b.c + i, nb - i, folded) ? 1 : 2;
  return samerun(a.c + i, b.c + i + 1, na - i, folded) ? 1 : 2;
}

// Whether the lexer reads s as one unit name: no delimiter inside, no
// number in front, no trailing exponent digit (m2 is m squared) unless the
// digits follow a '_', no keyword or built-in function.
bool typeable(const std::string &s)
{
  if (s.empty() || strchr(numberchars, s[0]))
    return false;
  if (s.find_first_of(namedelimiters) != std::string::npos)
    return false;
  char last = s.back();
  if (last == '.' || last == ',' || last == '_')
    return false;
  if (last >= '2' && last <= '9') {
    size_t i = s.size() - 1;
    while (i > 0 && strchr(numberchars, s[i]))
      i--;
    if (s[i] != '_')
      return false;
  }
  if (s[0] == '_' && s.size() <= 2)
    return false;
  if (s == "per" || s == "sqrt" || s == "cuberoot" || findbuiltin(s.c_str()))
    return false;
  if (s.size() > 3 && s.compare(0, 3, "log") == 0 &&
      s.find_first_not_of("0123456789", 3) == std::string::npos)
    return false;
  return true;
}

bool endswith(const std::string &s, const char *end)
{
  size_t n = strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// Whether plural is what English makes of singular: -s, or -es after a
// hissing end, or -ies for -y.
bool plausibleplural(const std::string &plural, const std::string &singular)
{
  bool hissing = endswith(singular, "s") || endswith(singular, "x") ||
                 endswith(singular, "z") || endswith(singular, "ch") ||
                 endswith(singular, "sh");
  if (plural == singular + "s")
    return !hissing;
  if (plural == singular + "es")
    return hissing;
  return endswith(singular, "y") &&
         plural == singular.substr(0, singular.size() - 1) + "ies";
}

// A name lookupunit accepts without stripping an ending: a unit, or a
// prefix and a unit (or the prefix alone).
bool singularform(const std::string &s, int prefixes)
{
  if (findunit(s.c_str()))
    return true;
  prefixentry *p = prefixes ? findprefix(s.c_str()) : nullptr;
  return p && (static_cast<size_t>(p->length) == s.size() ||
               findunit(s.c_str() + p->length));
}

// Whether s, which lookupunit accepts, is a plural English writes, or no
// plural at all; *base gets the name it builds on (the singular, or the
// unit behind the prefix). lookupunit strips endings one after another, so
// "metersss" and "meteres" are meters to it, and "miles" is mil when only
// mil exists: no one means those. Follows lookupunit's order of attempts.
bool plausibleform(const std::string &s, int prefixes, std::string *base)
{
  if (findunit(s.c_str()))
    return true;
  if (s.size() > 2 && s.back() == 's') {
    std::string stem = s.substr(0, s.size() - 1);
    bool found = lookupunit(stem.c_str(), prefixes) != nullptr;
    if (!found && stem.size() > 2 && stem.back() == 'e') {
      stem.pop_back();
      found = lookupunit(stem.c_str(), prefixes) != nullptr;
    }
    if (!found && stem.size() > 2 && stem.back() == 'i') {
      stem.back() = 'y';
      found = lookupunit(stem.c_str(), prefixes) != nullptr;
    }
    if (found) {
      *base = stem;
      return plausibleplural(s, stem) && singularform(stem, prefixes);
    }
  }
  if (!prefixes)
    return false;
  prefixentry *p = findprefix(s.c_str());
  if (!p)
    return false;
  *base = s.substr(static_cast<size_t>(p->length));
  std::string inner;
  return base->empty() || plausibleform(*base, 0, &inner);
}

bool direct(const char *s)
{
  return findunit(s) || findfunction(s) || findalias(s);
}

struct candidate {
  std::string name;
  int edits;         // 0 or 1
  int casechanged;   // 1 when case differs besides the edits
  int kind;          // kind_direct, kind_plural or kind_prefixed
  size_t length;     // characters
  std::string base;  // the name it builds on: a plural's singular, the
                     // unit behind a prefix
};

bool better(const candidate &a, const candidate &b)
{
  if (a.edits != b.edits)
    return a.edits < b.edits;
  if (a.casechanged != b.casechanged)
    return a.casechanged < b.casechanged;
  if (a.kind != b.kind)
    return a.kind < b.kind;
  if (a.length != b.length)
    return a.length < b.length;
  return a.name < b.name;
}

struct search {
  chars query;
  std::string querytext;
  std::vector<chars> stems;      // the query without a plural ending
  bool asciiletters[128] = {};   // the ASCII characters names hold
  std::vector<char32_t> others;  // the other characters names hold
  std::vector<candidate> found;

  void add(const std::string &name, int edits, int casechanged, int kind,
           size_t length, const std::string &base = std::string())
  {
    if (name == querytext || !typeable(name))
      return;
    candidate c{name, edits, casechanged, kind, length, base};
    for (candidate &f : found)
      if (f.name == name) {
        if (better(c, f))
          f = c;
        return;
      }
    found.push_back(c);
  }

  void learnalphabet(const chars &name)
  {
    for (size_t i = 0; i < name.n; i++) {
      char32_t c = name.c[i];
      if (c < 128)
        asciiletters[c] = true;
      else if (std::find(others.begin(), others.end(), c) == others.end())
        others.push_back(c);
    }
  }

  // A name the database defines directly: compared with the query and with
  // its plural stems.
  void trydirect(const char *s, bool edits)
  {
    chars name;
    if (!decode(s, &name))
      return;
    learnalphabet(name);
    int folded = distance01(query, name, true);
    if (folded == 0 || (folded == 1 && edits)) {
      int exact = distance01(query, name, false);
      add(s, folded, exact != folded, kind_direct, name.n);
    }
    for (const chars &stem : stems)
      if (distance01(stem, name, true) == 0)
        add(s, 1, distance01(stem, name, false) != 0, kind_direct, name.n);
  }

  // A form only lookupunit knows: a plural, or a prefix and a unit, with
  // only the plural endings English writes.
  void tryform(const std::string &s, int edits, int casechanged, size_t length)
  {
    std::string base;
    if (s == querytext || direct(s.c_str()) || !lookupunit(s.c_str(), 1) ||
        !plausibleform(s, 1, &base))
      return;
    int kind = lookupunit(s.c_str(), 0) ? kind_plural : kind_prefixed;
    add(s, edits, casechanged, kind, length, base);
  }

  // A form that builds on a name suggested as well, and no nearer than it,
  // says nothing more: "meter, meters" for meterz, "meter, kmeter" for
  // lmeter (whose l is no prefix), "Mile, mMile" for mile.
  void dropechoes()
  {
    std::vector<candidate> kept;
    for (const candidate &c : found) {
      bool echo = false;
      for (const candidate &d : found)
        echo =
            echo || (c.kind != kind_direct && d.name == c.base &&
                     (d.edits < c.edits ||
                      (d.edits == c.edits && d.casechanged <= c.casechanged)));
      if (!echo)
        kept.push_back(c);
    }
    found.swap(kept);
  }

  // Every text one edit from the query, over the characters names hold.
  void tryedits()
  {
    std::vector<char32_t> alphabet;
    for (char32_t c = 0; c < 128; c++)
      if (asciiletters[c])
        alphabet.push_back(c);
    // Characters beyond ASCII are tried only in a query that has one:
    // nobody means a symbol inside a plain Latin name.
    bool wide = false;
    for (size_t i = 0; i < query.n; i++)
      wide = wide || query.c[i] >= 128;
    if (wide)
      alphabet.insert(alphabet.end(), others.begin(), others.end());

    const size_t n = query.n;
    char32_t buf[maxchars + 1];
    std::string text;
    auto tryvariant = [&](size_t len) {
      encode(buf, len, &text);
      tryform(text, 1, 0, len);
    };
    for (size_t i = 0; i < n; i++) {  // removed
      std::copy(query.c, query.c + i, buf);
      std::copy(query.c + i + 1, query.c + n, buf + i);
      tryvariant(n - 1);
    }
    for (size_t i = 0; i + 1 < n; i++) {  // swapped
      std::copy(query.c, query.c + n, buf);
      std::swap(buf[i], buf[i + 1]);
      tryvariant(n);
    }
    for (size_t i = 0; i < n; i++) {  // replaced
      std::copy(query.c, query.c + n, buf);
      for (char32_t c : alphabet) {
        if (c == query.c[i])
          continue;
        buf[i] = c;
        tryvariant(n);
      }
    }
    if (n < maxchars)
      for (size_t i = 0; i <= n; i++) {  // inserted
        std::copy(query.c, query.c + i, buf);
        std::copy(query.c + i, query.c + n, buf + i + 1);
        for (char32_t c : alphabet) {
          buf[i] = c;
          tryvariant(n + 1);
        }
      }
  }

  // The query in other cases: all lower, all upper, capitalised, one
  // letter changed; and behind a prefix written in the wrong case, the
  // prefix as defined before the rest in each of those cases but the last.
  void trycases()
  {
    const size_t n = query.n;
    std::string text;
    auto recased = [&](const chars &from, size_t start, int how,
                       std::string *out) {
      chars c = from;
      for (size_t i = start; i < c.n; i++)
        c.c[i] = how == 0     ? fold(c.c[i])
                 : how == 1   ? upper(c.c[i])
                 : i == start ? upper(c.c[i])
                              : fold(c.c[i]);
      encode(c.c + start, c.n - start, out);
    };
    for (int how = 0; how < 3; how++) {
      recased(query, 0, how, &text);
      tryform(text, 0, 1, n);
    }
    for (size_t i = 0; i < n; i++) {
      chars c = query;
      c.c[i] = c.c[i] == fold(c.c[i]) ? upper(c.c[i]) : fold(c.c[i]);
      encode(c.c, c.n, &text);
      tryform(text, 0, 1, n);
    }
    for (int h = 0; h < prefixhashsize; h++)
      for (prefixentry *p = prefixtable[h]; p; p = p->next) {
        size_t len = static_cast<size_t>(p->length);
        if (len == 0 || len >= querytext.size() ||
            !samefolded(p->name, querytext.c_str(), len))
          continue;
        chars rest;
        if (!decode(querytext.c_str() + len, &rest))
          continue;
        std::string tail;
        for (int how = -1; how < 3; how++) {
          if (how < 0)
            tail = querytext.substr(len);
          else
            recased(rest, 0, how, &tail);
          tryform(p->name + tail, 0, 1, n);
        }
      }
  }
};

}  // namespace

std::vector<std::string> suggestnames(const char *name, int max)
{
  std::vector<std::string> result;
  search s;
  if (!name || !*name || max <= 0 || !decode(name, &s.query))
    return result;
  s.querytext = name;
  const size_t n = s.query.n;
  // Plural stems: -s, -es, -ies for -y, as lookupunit strips them, for the
  // names that take no plural there (functions, unit lists, other case).
  if (n > 1 && s.query.c[n - 1] == 's') {
    chars stem = s.query;
    stem.n = n - 1;
    s.stems.push_back(stem);
    if (stem.n > 1 && stem.c[stem.n - 1] == 'e') {
      stem.n--;
      s.stems.push_back(stem);
      if (stem.n > 1 && stem.c[stem.n - 1] == 'i') {
        stem.c[stem.n - 1] = 'y';
        s.stems.push_back(stem);
      }
    }
  }
  bool edits = n >= 3;
  for (int i = 0; i < unithashsize; i++)
    for (unitentry *u = unittable[i]; u; u = u->next)
      s.trydirect(u->name, edits);
  for (int i = 0; i < funchashsize; i++)
    for (funcentry *f = functable[i]; f; f = f->next)
      s.trydirect(f->name, edits);
  for (aliasentry *a = aliaslist; a; a = a->next)
    s.trydirect(a->name, edits);
  for (int i = 0; i < prefixhashsize; i++)
    for (prefixentry *p = prefixtable[i]; p; p = p->next) {
      chars prefix;
      if (decode(p->name, &prefix))
        s.learnalphabet(prefix);
    }
  if (edits && n <= maxeditedchars)
    s.tryedits();
  s.trycases();
  s.dropechoes();

  std::sort(s.found.begin(), s.found.end(), better);
  for (const candidate &c : s.found) {
    if (static_cast<int>(result.size()) == max)
      break;
    result.push_back(c.name);
  }
  return result;
}
