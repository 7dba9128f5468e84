// The hints of hints.h. The input is cut into numbers, names and operators
// as the lexer cuts it, only to point at what the user wrote. Owns only the
// answer of hintsallowed, kept from its first call; reads the tables,
// settings and unknownname (lookupunit overwrites lookupbuffer). Writes with
// printf, never the tee writers: no hint reaches the log.
#include "output/hints.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/reduce.h"
#include "database/tables.h"
#include "expr/builtins.h"
#include "expr/parse.h"
#include "output/display.h"
#include "output/suggest.h"
#include "platform/console.h"
#include "support/state.h"
#include "support/status.h"

namespace {

enum { maxsuggestions = 5 };

// One piece of an input: a number, a name, or one operator character.
struct piece {
  char kind;     // 'n' number, 'a' name, otherwise the operator itself
  size_t start;  // byte offset in the input
  size_t len;    // bytes
};

std::vector<piece> cut(const char *text)
{
  std::vector<piece> pieces;
  size_t i = 0;
  while (text[i]) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      i++;
      continue;
    }
    if (strchr(namedelimiters, c)) {
      pieces.push_back({c, i, 1});
      i++;
      continue;
    }
    if (strchr(numberchars, c)) {
      char *end;
      strtod(text + i, &end);
      size_t n = static_cast<size_t>(end - (text + i));
      if (n > 0) {
        pieces.push_back({'n', i, n});
        i += n;
        continue;
      }
    }
    size_t n = strcspn(text + i, namedelimiters);
    pieces.push_back({'a', i, n ? n : 1});
    i += n ? n : 1;
  }
  return pieces;
}

std::string textof(const char *text, const piece &p)
{
  return std::string(text + p.start, p.len);
}

// A name without the exponent digit the lexer takes off its end (m2 is m
// squared, m_2 a name of its own); *power gets the digit, or 0.
std::string basename(const std::string &name, int *power)
{
  *power = 0;
  size_t n = name.size();
  char last = n ? name[n - 1] : 0;
  if (n < 2 || last < '2' || last > '9')
    return name;
  size_t i = n - 1;
  while (i > 0 && strchr(numberchars, name[i]))
    i--;
  if (name[i] == '_')
    return name;
  *power = last - '0';
  return name.substr(0, n - 1);
}

// What the user probably reads a unit name as: its definition when that is
// a single, longer unit name (oz is ounce, l is liter), else the name.
std::string longunit(const std::string &name)
{
  unitentry *u = findunit(name.c_str());
  if (u && strlen(u->definition) > name.size() &&
      !strpbrk(u->definition, " \t!") && findunit(u->definition))
    return u->definition;
  return name;
}

// The same for a prefix (f is femto): the longer prefix it is defined as.
std::string longprefix(const prefixentry *p)
{
  const char *d = p->definition;
  if (static_cast<int>(strlen(d)) > p->length && !strpbrk(d, " \t")) {
    prefixentry *q = findprefix(d);
    if (q && q->length == static_cast<int>(strlen(d)))
      return d;
  }
  return p->name;
}

// How reduction reads a name: *split is set when a prefix was split off or
// a plural ending removed.
std::string reading(const std::string &name, bool *split)
{
  if (findunit(name.c_str()))
    return longunit(name);
  if (const char *singular = lookupunit(name.c_str(), 0)) {
    *split = true;
    return longunit(singular);
  }
  prefixentry *p = findprefix(name.c_str());
  if (!p || !lookupunit(name.c_str(), 1))
    return name;
  *split = true;
  std::string rest = name.substr(static_cast<size_t>(p->length));
  std::string out = longprefix(p);
  if (rest.empty())
    return out;
  const char *singular =
      findunit(rest.c_str()) ? nullptr : lookupunit(rest.c_str(), 0);
  return out + " " + longunit(singular ? std::string(singular) : rest);
}

bool isname(const char *text, const piece &p)
{
  if (p.kind != 'a')
    return false;
  std::string s = textof(text, p);
  return s != "per" && s != "sqrt" && s != "cuberoot" &&
         !findbuiltin(s.c_str()) && !findfunction(s.c_str());
}

// The line "TEXT  is read as  READING" when a name of text was split.
void printreading(const char *text)
{
  std::vector<piece> pieces = cut(text);
  std::string out;
  bool split = false;
  char previous = 0;  // kind of the last piece written
  for (size_t i = 0; i < pieces.size(); i++) {
    const piece &p = pieces[i];
    bool operand = p.kind == 'n' || p.kind == 'a' || p.kind == '(';
    bool ended = previous == 'n' || previous == 'a' || previous == ')';
    if (operand && ended)
      out += previous == 'n' ? " " : " * ";
    std::string s = textof(text, p);
    if (p.kind == 'a' && isname(text, p)) {
      int power;
      std::string r = reading(basename(s, &power), &split);
      bool raised =
          power || (i + 1 < pieces.size() && pieces[i + 1].kind == '^');
      bool wrap = raised && r.find(' ') != std::string::npos;
      // Appended piece by piece: a C string + std::string trips a false
      // -Wrestrict of libstdc++ in optimised builds.
      if (wrap)
        out += '(';
      out += r;
      if (wrap)
        out += ')';
      if (power) {
        out += '^';
        out += std::to_string(power);
      }
    } else if (p.kind == '/' || p.kind == '*' || p.kind == '+' ||
               (p.kind == '-' && settings.minus)) {
      if (!out.empty())
        out += ' ';
      out += s;
      out += ' ';
    } else if (p.kind == '-') {
      out += " * ";
    } else {
      out += s;
    }
    previous = p.kind == '/' || p.kind == '*' || p.kind == '+' || p.kind == '-'
                   ? 0
                   : p.kind;
  }
  if (split)
    printf("%s  is read as  %s\n", text, out.c_str());
}

// "1/2 cup is read as 1/(2 cup); write 1|2 cup" when text is a fraction of
// two whole numbers in front of a name. True when it printed.
bool printfraction(const char *text)
{
  const char *s = text;
  size_t a = strspn(s, "0123456789");
  if (!a)
    return false;
  const char *p = s + a + strspn(s + a, " ");
  if (*p != '/')
    return false;
  p++;
  p += strspn(p, " ");
  size_t b = strspn(p, "0123456789");
  if (!b || p[b] != ' ')
    return false;
  const char *rest = p + b + strspn(p + b, " ");
  if (!*rest || strchr(namedelimiters, *rest) || strchr(numberchars, *rest))
    return false;
  std::string top(s, a), bottom(p, b);
  printf("%s is read as %s/(%s %s); write %s|%s %s\n", text, top.c_str(),
         bottom.c_str(), rest, top.c_str(), bottom.c_str(), rest);
  return true;
}

void printsuggestions(const char *text)
{
  if (!unknownname)
    return;
  // Only a name the user typed: an unknown name inside a definition is a
  // fault of the database, which no spelling of the input mends.
  bool typed = false;
  for (const piece &p : cut(text)) {
    int power;
    std::string s = textof(text, p);
    if (p.kind == 'a' &&
        (s == unknownname || basename(s, &power) == unknownname))
      typed = true;
  }
  if (!typed)
    return;
  std::vector<std::string> names = suggestnames(unknownname, maxsuggestions);
  if (names.empty())
    return;
  std::string list;
  for (const std::string &n : names)
    list += (list.empty() ? "" : ", ") + n;
  printf("Did you mean: %s?\n", list.c_str());
}

// "tempC is a scale: write tempC(20)" for a function name written without
// its parenthesis; the number beside it, if any, becomes the argument.
void printscale(const char *text)
{
  std::vector<piece> pieces = cut(text);
  for (size_t i = 0; i < pieces.size(); i++) {
    if (pieces[i].kind != 'a')
      continue;
    std::string name = textof(text, pieces[i]);
    funcentry *fun = findfunction(name.c_str());
    if (!fun || (i + 1 < pieces.size() && pieces[i + 1].kind == '('))
      continue;
    std::string argument;
    if (i > 0 && pieces[i - 1].kind == 'n') {
      argument = textof(text, pieces[i - 1]);
      // A minus sign in front of the number, not one between two operands.
      if (i > 1 && pieces[i - 2].kind == '-' &&
          (i == 2 || !strchr("na)", pieces[i - 3].kind)))
        argument = "-" + argument;
    } else if (i + 1 < pieces.size() && pieces[i + 1].kind == 'n')
      argument = textof(text, pieces[i + 1]);
    else
      argument = !fun->table && fun->forward.param ? fun->forward.param : "x";
    printf("%s is a scale: write %s(%s)\n", name.c_str(), name.c_str(),
           argument.c_str());
    return;
  }
}

// "'-' subtracts here; for a product write lb ft" for the first '-' with a
// name right before and right after it.
void printdash(const char *text)
{
  std::vector<piece> pieces = cut(text);
  for (size_t i = 1; i + 1 < pieces.size(); i++) {
    const piece &l = pieces[i - 1], &m = pieces[i], &r = pieces[i + 1];
    if (m.kind == '-' && isname(text, l) && isname(text, r) &&
        l.start + l.len == m.start && m.start + 1 == r.start) {
      printf("'-' subtracts here; for a product write %s %s\n",
             textof(text, l).c_str(), textof(text, r).c_str());
      return;
    }
  }
}

}  // namespace

int hintsallowed()
{
  if (!settings.interactive || settings.checkmode)
    return 0;
  // The environment and what standard output is do not change while the
  // program runs: asked after every conversion, the answer is worked out
  // once (the terminal test is a system call).
  static int allowed = -1;
  if (allowed < 0) {
    const char *env = getenv("GORVA_HINTS");
    allowed = env && strcmp(env, "0") == 0 ? 0 : consoleisterminal();
  }
  return allowed;
}

void printinputhints(const char *text, int status)
{
  if (status == status_unknown_unit)
    printsuggestions(text);
  else if (status == status_bad_sum && settings.minus)
    printdash(text);
  printscale(text);
}

void printconversionhints(const char *havestr, const unitproduct *have,
                          const char *wantstr, const unitproduct *want)
{
  if (conformableunits(have, want))
    return;
  int reciprocal = reciprocalunits(have, want);
  if (!reciprocal || settings.strict) {
    printreading(havestr);
    printreading(wantstr);
    if (reciprocal)
      printf(
          "the two sides are reciprocal: strict mode refuses a reciprocal "
          "conversion\n");
  }
  if (reciprocal && !printfraction(havestr))
    printfraction(wantstr);
}
