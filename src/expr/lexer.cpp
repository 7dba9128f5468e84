// The lexer of unit expressions: cuts the text of a parsestate into tokens,
// classifies names (keyword, built-in, logarithm base, bound parameter,
// nonlinear function, unit) and reports lexical faults as error tokens.
// Owns the filter of function names (maybefunction); raises
// parsecontextreads and parsemodereads; reads settings, previousresult, the
// parameter binding and the function table.
// Unit names are carried as text, never looked up here.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algebra/memo.h"
#include "algebra/names.h"
#include "database/tables.h"
#include "expr/builtins.h"
#include "expr/lexer.h"
#include "expr/parse.h"
#include "grammar.hpp"
#include "nonlinear/nonlinear.h"
#include "support/state.h"
#include "support/status.h"
#include "support/support.h"

namespace {

void setfilterbit(const char *name)
{
  size_t n = strlen(name);
  if (n == 0)
    return;
  unsigned k = filterkey(name, n);
  functionnames.bits[k / 64] |= 1ull << (k % 64);
}

}  // namespace

functionfilter functionnames = {};

void buildfilter()
{
  memset(functionnames.bits, 0, sizeof functionnames.bits);
  for (size_t i = 0; const builtinfunc *row = builtinrow(i); i++)
    setfilterbit(row->name);
  for (funcentry *const f : functable)
    for (const funcentry *g = f; g; g = g->next)
      setfilterbit(g->name);
  functionnames.generation = tablegeneration + 1;
}

namespace {

// A pool record holding a copy of source, or TOK_POOLFULL.
int copytoken(YYSTYPE *value, const unitproduct *source)
{
  unitproduct *u = getnewunit();
  if (!u)
    return TOK_POOLFULL;
  duplicateunit(u, source);
  value->unit = u;
  return TOK_UNIT;
}

int lexnumber(YYSTYPE *value, parsestate *state, const char *start)
{
  // The numeric locale is never changed from "C", so '.' is the separator.
  char *end;
  errno = 0;
  double x;
  const char *plainend;
  if (plaindecimal(start, &x, &plainend))
    end = const_cast<char *>(plainend);
  else
    x = strtod(start, &end);
  if (end == start)
    return -1;
  state->position += static_cast<int>(end - start);
  if (isnumberchar(*end))
    return TOK_MALFORMED;
  if (errno == 0) {
    value->number = x;
    return TOK_NUMBER;
  }
  errno = 0;
  return std::isinf(x) ? TOK_OVERFLOW : TOK_UNDERFLOW;
}

// '_' alone or with one exponent digit: the previous result, maybe raised.
int lexprevious(YYSTYPE *value, parsestate *state, const char *run, size_t n)
{
  state->position++;
  parsecontextreads++;
  if (!previousresultset)
    return TOK_NOPREVIOUS;
  int token = copytoken(value, &previousresult);
  if (token != TOK_UNIT || n == 1)
    return token;
  state->position++;
  int status = expunit(value->unit, run[1] - '0');
  if (status) {
    // The power does not fit in a record; fail with that status rather
    // than carry a truncated quantity.
    freeunit(value->unit);
    state->errorcode = status;
    return TOK_END;
  }
  return TOK_UNIT;
}

// A unit name, maybe with a trailing exponent digit (m2 is m m). name is a
// copy of the run that the record takes over, or null for a copy to be made.
int lexunitname(YYSTYPE *value, const char *run, size_t n, char *name)
{
  size_t namelength;
  int count = namepower(run, n, &namelength);
  if (count == 0) {
    free(name);
    return TOK_DIGITEND;
  }
  unitproduct *u = newnamerecord(run, namelength, count, name);
  if (!u)
    return TOK_POOLFULL;
  value->unit = u;
  return TOK_UNIT;
}

// Classifies a name run (nonempty, no delimiter) and advances past it.
int lexname(YYSTYPE *value, parsestate *state, const char *run, size_t n)
{
  state->position += static_cast<int>(n);
  if (runis(run, n, "sqrt"))
    return TOK_SQRT;
  if (runis(run, n, "cuberoot"))
    return TOK_CUBEROOT;
  if (runis(run, n, "per"))
    return TOK_SLASH;

  // Short runs are classified from a stack copy; a long one gets the heap
  // copy that becomes its unit name, so a name costs one allocation.
  enum { shortname = 64 };
  char buffer[shortname];
  char *copy = nullptr;
  const char *s;
  if (n < shortname) {
    memcpy(buffer, run, n);
    buffer[n] = '\0';
    s = buffer;
  } else {
    copy = dupnstr(run, n, "(yylex)");
    s = copy;
  }

  bool function = maybefunction(run, n);
  if (const builtinfunc *row = function ? findbuiltin(s) : nullptr) {
    free(copy);
    value->builtin = row;
    return TOK_BUILTIN;
  }
  if (int base = logbase(run, n)) {
    free(copy);
    value->base = base;
    return TOK_LOGBASE;
  }
  if (boundparameter && strcmp(boundparameter, s) == 0) {
    free(copy);
    return copytoken(value, boundargument);
  }
  if (funcentry *fun = function ? findfunction(s) : nullptr) {
    free(copy);
    value->function = fun;
    return TOK_FUNCTION;
  }
  return lexunitname(value, run, n, copy);
}

}  // namespace

namespace {

// Fills u, a fresh record, as newnamerecord describes, with stable the
// name's stable text or null.
unitproduct *fillnamerecord(unitproduct *u, const char *run, size_t namelength,
                            int count, char *name, char *stable)
{
  if (stable) {
    free(name);
    name = stable;
  } else if (name) {
    name[namelength] = '\0';
  } else {
    name = dupnstr(run, namelength, "(yylex)");
  }
  u->numerator[0] = name;
  for (int i = 1; i < count; i++)
    u->numerator[i] = stable ? stable : dupnstr(run, namelength, "(yylex)");
  u->numerator[count] = nullptr;
  return u;
}

}  // namespace

unitproduct *newnamerecord(const char *run, size_t namelength, int count,
                           char *name)
{
  unitproduct *u = getnewunit();
  if (!u) {
    free(name);
    return nullptr;
  }
  // A name is taken as its stable text where the memo has one or makes one
  // (algebra/memo.h), shared instead of copied; any other gets a copy of
  // its own.
  return fillnamerecord(u, run, namelength, count, name,
                        keyname(run, namelength));
}

unitproduct *newnamerecordas(const char *run, size_t namelength, int count,
                             char *stable)
{
  unitproduct *u = getnewunit();
  return u ? fillnamerecord(u, run, namelength, count, nullptr, stable)
           : nullptr;
}

int yylex(YYSTYPE *value, parsestate *state)
{
  if (state->position == -1)
    return TOK_END;
  const char *text = state->text;
  while (text[state->position] == ' ')
    state->position++;
  const char *s = text + state->position;

  switch (*s) {
  case '\0':
    state->position = -1;
    return TOK_EOL;
  case '-':
    state->position++;
    parsemodereads++;
    return settings.minus ? TOK_MINUS : TOK_DASHPRODUCT;
  case '*':
    if (s[1] == '*') {
      state->position += 2;
      return TOK_POWER;
    }
    state->position++;
    parsemodereads++;
    return settings.oldstar ? TOK_TIGHTSTAR : TOK_STAR;
  case '/':
    state->position++;
    return TOK_SLASH;
  case '|':
    state->position++;
    return TOK_BAR;
  case '+':
    state->position++;
    return TOK_PLUS;
  case '(':
    state->position++;
    return TOK_LPAREN;
  case ')':
    state->position++;
    return TOK_RPAREN;
  case '^':
    state->position++;
    return TOK_POWER;
  case '~':
    state->position++;
    return TOK_TILDE;
  default:
    break;
  }

  if (isnumberchar(*s)) {
    int token = lexnumber(value, state, s);
    if (token >= 0)
      return token;
  }

  size_t n = namerun(s);
  if (n == 0) {
    // ';', a tab or a newline: no token of the language. The print must not
    // disturb errno, which decides the message of the failed parse.
    int saved = errno;
    parsecontextreads++;
    if (!quietskips)
      printf("skipping invalid: '%c'\n", *s);
    errno = saved;
    state->position++;
    return TOK_END;
  }
  if (s[0] == '_' && (n == 1 || (n == 2 && isexponentdigit(s[1]))))
    return lexprevious(value, state, s, n);
  if (s[0] == '.' || s[0] == ',') {
    state->position++;
    return TOK_END;
  }
  char last = s[n - 1];
  if (last == '.' || last == ',' || last == '_') {
    state->position += static_cast<int>(n);
    return TOK_END;
  }
  return lexname(value, state, s, n);
}
