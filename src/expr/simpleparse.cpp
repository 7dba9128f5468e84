// The parser of simple expressions (see simpleparse.h): a scan that reads
// the whole text into tokens without touching anything and declines at the
// first token outside the simple forms or out of place, then a descent over
// those tokens that takes the grammar's steps: each token "read" (its
// record made, its counters raised) just after the one before it is used,
// and each rule applied, innermost first, once the token after it is read,
// as the grammar's parser does. Where parseexpr takes the result and the
// text has no '^', the same descent runs without the records, writing the
// result into parseexpr's. Owns simpleparseactive.
#include "expr/simpleparse.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "algebra/memo.h"
#include "database/functions.h"
#include "expr/builtins.h"
#include "expr/lexer.h"
#include "expr/parse.h"
#include "nonlinear/nonlinear.h"
#include "support/state.h"
#include "support/status.h"
#include "support/support.h"

int simpleparseactive = 1;

namespace {

// Tokens a simple expression may hold. A longer text is left to the
// grammar: it is rare, and the bound keeps the token list on the stack.
enum { maxtokens = 64 };

// Name runs at least this long are left to the grammar (the lexer copies
// them to the heap to classify them; shorter ones on its stack).
enum { shortname = 64 };

enum tokenkind : unsigned char {
  kind_number,  // TOK_NUMBER
  kind_unit,    // TOK_UNIT
  kind_star,    // TOK_STAR, or TOK_TIGHTSTAR under oldstar
  kind_slash,   // TOK_SLASH: '/' or "per"
  kind_bar,     // TOK_BAR
  kind_power,   // TOK_POWER: '^' or "**"
  kind_end,     // TOK_EOL
};

struct token {
  tokenkind kind;
  int end;         // the lexer's position after it
  int start;       // kind_unit: where the name begins
  int namelength;  // kind_unit: bytes of the name, without an exponent digit
  int count;       // kind_unit: times the name stands (m2 is m m)
  double number;   // kind_number: its value
};

bool isterm(tokenkind k) { return k == kind_number || k == kind_unit; }

// Whether a token of kind k may follow one of kind prev (kind_end standing
// for the start of the text as prev): the whole language of simple
// expressions, in which every rule's operands are terms, '|' joins numbers
// only, and a term may follow a term (their product).
constexpr bool follows(int prev, int k)
{
  switch (prev) {
  case kind_number:
    return true;
  case kind_unit:
    return k != kind_bar;
  case kind_bar:
    return k == kind_number;
  default:  // the start, '^' and the binary operators
    return k == kind_number || k == kind_unit;
  }
}

// follows as a table, which the scan reads for every token.
struct followtable {
  bool may[kind_end + 1][kind_end + 1] = {};
  constexpr followtable()
  {
    for (int prev = 0; prev <= kind_end; prev++)
      for (int k = 0; k <= kind_end; k++)
        may[prev][k] = follows(prev, k);
  }
};
constexpr followtable followers;

bool mayfollow(int prev, tokenkind k) { return followers.may[prev][k]; }

// Classifies the name run of n bytes at s as the lexer would, for a unit
// name only: 1 with its length and count set, 0 for a keyword, a built-in,
// a logarithm, the bound parameter, a nonlinear function, or a run that is
// no name; "per" gives kind_slash.
[[gnu::always_inline]] inline int scanname(const char *s, size_t n, token *t)
{
  if (n >= shortname || runis(s, n, "sqrt") || runis(s, n, "cuberoot"))
    return 0;
  if (runis(s, n, "per")) {
    t->kind = kind_slash;
    return 1;
  }
  if (logbase(s, n))
    return 0;
  if (boundparameter || maybefunction(s, n)) {
    char buffer[shortname];
    memcpy(buffer, s, n);
    buffer[n] = '\0';
    if (findbuiltin(buffer) ||
        (boundparameter && strcmp(boundparameter, buffer) == 0) ||
        findfunction(buffer))
      return 0;
  }
  size_t namelength;
  t->count = namepower(s, n, &namelength);
  if (t->count == 0)
    return 0;
  t->kind = kind_unit;
  t->namelength = static_cast<int>(namelength);
  return 1;
}

// Reads text into tokens, ending with kind_end, as yylex would cut it.
// Returns the count, or 0 when the text is not a simple expression. Reads
// the function table, the parameter binding and nothing else; changes
// nothing (errno included).
// Inline in both callers: parsesimple's is on the path of every parse.
[[gnu::always_inline]] inline int scan(const char *text, token *tokens,
                                       int *records, int *names, bool *powers)
{
  const char *p = text;  // the next byte to read
  int prev = kind_end;
  *records = 0;
  *names = 0;
  *powers = false;
  for (int n = 0; n < maxtokens; n++) {
    while (*p == ' ')
      p++;
    const char *s = p;
    token &t = tokens[n];
    switch (*s) {
    case '\0':
      t.kind = kind_end;
      break;
    case '*':
      t.kind = s[1] == '*' ? kind_power : kind_star;
      *powers |= s[1] == '*';
      p += s[1] == '*' ? 2 : 1;
      break;
    case '/':
      t.kind = kind_slash;
      p++;
      break;
    case '|':
      t.kind = kind_bar;
      p++;
      break;
    case '^':
      t.kind = kind_power;
      *powers = true;
      p++;
      break;
    case '-':
    case '+':
    case '(':
    case ')':
    case '~':
      return 0;
    default:
      if (isnumberchar(*s)) {
        // Read as lexnumber reads it, plaindecimal or else strtod; a number
        // out of range or no number at all (a bare '.') is the grammar's
        // to read and report. errno is left as it was.
        const char *end;
        if (!plaindecimal(s, &t.number, &end)) {
          int saved = errno;
          errno = 0;
          char *e;
          t.number = strtod(s, &e);
          bool outofrange = errno != 0;
          errno = saved;
          if (outofrange || e == s)
            return 0;
          end = e;
        }
        if (isnumberchar(*end))
          return 0;
        t.kind = kind_number;
        p = end;
        break;
      }
      size_t len = namerun(s);
      // Not a name: a byte the lexer skips, the previous result, a run
      // ending in a byte that cannot end a name.
      if (len == 0 || s[0] == '_' || s[len - 1] == '.' || s[len - 1] == ',' ||
          s[len - 1] == '_' || !scanname(s, len, &t))
        return 0;
      t.start = static_cast<int>(s - text);
      p += len;
      if (t.kind == kind_unit)
        *names += t.count;
      break;
    }
    t.end = static_cast<int>(p - text);
    if (!mayfollow(prev, t.kind))
      return 0;
    if (t.kind == kind_unit || (t.kind == kind_number && prev != kind_bar))
      ++*records;
    if (t.kind == kind_end)
      return n + 1;
    prev = t.kind;
  }
  return 0;
}

struct descent {
  parsestate *state;
  const token *tokens;
  int next;             // index of the token read last (the look-ahead)
  unitproduct *record;  // the look-ahead's record while it is a unit name
  int tightstar;        // 1: '*' binds tighter than '/' (oldstar)
};

// Moves past the next token as yylex would, the position and the counters
// its reading raises (all but a name's, which each descent makes its own
// way); returns it.
const token &advance(parsestate *state, const token *tokens, int *next)
{
  const token &t = tokens[++*next];
  state->position = t.kind == kind_end ? -1 : t.end;
  if (t.kind == kind_number)
    errno = 0;
  else if (t.kind == kind_star)
    parsemodereads++;
  return t;
}

// Reads the next token as yylex would: its record made, its counters
// raised, the position moved past it.
void readtoken(descent *d)
{
  const token &t = advance(d->state, d->tokens, &d->next);
  if (t.kind == kind_unit) {
    // The scan counted the records; the caller checked the pool has them.
    d->record =
        newnamerecord(d->state->text + t.start,
                      static_cast<size_t>(t.namelength), t.count, nullptr);
  }
}

const token &lookahead(const descent *d) { return d->tokens[d->next]; }

// The end of a rule that combined right into left, as the grammar's
// actions end: right released, left too on failure, the status kept.
int finish(descent *d, int status, unitproduct *left, unitproduct *right)
{
  freeunit(right);
  if (status) {
    freeunit(left);
    d->state->errorcode = status;
  }
  return status;
}

// A unit name, or numbers joined by '|' (a quotient of doubles, left to
// right); null on failure, with the status set.
unitproduct *primary(descent *d)
{
  if (lookahead(d).kind == kind_unit) {
    unitproduct *u = d->record;
    d->record = nullptr;
    readtoken(d);
    return u;
  }
  double x = lookahead(d).number;
  readtoken(d);
  while (lookahead(d).kind == kind_bar) {
    readtoken(d);
    double divisor = lookahead(d).number;
    readtoken(d);
    x = x / divisor;
  }
  unitproduct *u = getnewunit();
  if (!u) {
    d->state->errorcode = status_parser_memory;
    return nullptr;
  }
  u->factor = x;
  return u;
}

// a ^ b ^ c is a ^ (b ^ c).
unitproduct *power(descent *d)
{
  unitproduct *left = primary(d);
  if (!left || lookahead(d).kind != kind_power)
    return left;
  readtoken(d);
  unitproduct *right = power(d);
  if (!right) {
    freeunit(left);
    return nullptr;
  }
  return finish(d, unitpow(left, right), left, right) ? nullptr : left;
}

// The implicit product: a b c is a (b c).
unitproduct *product(descent *d)
{
  unitproduct *left = power(d);
  if (!left || !isterm(lookahead(d).kind))
    return left;
  unitproduct *right = product(d);
  if (!right) {
    freeunit(left);
    return nullptr;
  }
  return finish(d, unitmul(left, right), left, right) ? nullptr : left;
}

// The level at which a binary operator binds, 0 for any other token.
int binding(const descent *d, tokenkind k)
{
  if (k == kind_slash)
    return 1;
  if (k == kind_star)
    return d->tightstar ? 2 : 1;
  return 0;
}

// Products joined by '*' and '/', each level left to right, binding at
// least at level least.
unitproduct *expression(descent *d, int least)
{
  unitproduct *left = product(d);
  if (!left)
    return nullptr;
  for (;;) {
    tokenkind op = lookahead(d).kind;
    int level = binding(d, op);
    if (level < least || level == 0)
      return left;
    readtoken(d);
    unitproduct *right = expression(d, level + 1);
    if (!right) {
      freeunit(left);
      return nullptr;
    }
    int status = op == kind_slash ? unitdiv(left, right) : unitmul(left, right);
    if (finish(d, status, left, right))
      return nullptr;
  }
}

// The descent above without its records, for a text without '^' (whose
// rule reduces its operands), written straight into the caller's record:
// the same tokens read in the same order, the same products and quotients
// of the same doubles in the same order (a name's factor is 1, as its
// record's), and each name where the records would have moved it. Every
// rule appends its right operand's lists after its left's, and every token
// of the left stands before every token of the right, so each list ends up
// in the order of the text: a name is placed as it is used, in the
// numerator, or in the denominator when it stands in the right operand of
// an odd number of '/'. live counts the records the descent would hold,
// for the pool's peak; with the pool's room and the name count checked by
// the caller, no step can fail.
struct flatdescent {
  parsestate *state;
  const token *tokens;
  int next;           // index of the token read last (the look-ahead)
  char *name;         // the look-ahead name's stable text, or null
  int tightstar;      // 1: '*' binds tighter than '/' (oldstar)
  int live;           // records the record descent would hold now
  int peak;           // the most it would have held
  unitproduct *dest;  // receives the names
  int nnum, nden;     // names placed in dest's lists
};

void readflat(flatdescent *d)
{
  const token &t = advance(d->state, d->tokens, &d->next);
  if (t.kind == kind_unit) {
    d->name =
        keyname(d->state->text + t.start, static_cast<size_t>(t.namelength));
    if (++d->live > d->peak)
      d->peak = d->live;
  }
}

const token &lookflat(const flatdescent *d) { return d->tokens[d->next]; }

// The factor of a primary; a name is placed in the list of its sign. The
// owned copies of a name that has no stable text are made as the lexer's
// record would make them.
double flatprimary(flatdescent *d, bool negative)
{
  if (lookflat(d).kind == kind_unit) {
    const token &t = lookflat(d);
    char **list = negative ? d->dest->denominator : d->dest->numerator;
    int &n = negative ? d->nden : d->nnum;
    const char *run = d->state->text + t.start;
    size_t length = static_cast<size_t>(t.namelength);
    for (int i = 0; i < t.count; i++)
      list[n++] = d->name ? d->name : dupnstr(run, length, "(yylex)");
    list[n] = nullptr;
    readflat(d);
    return 1;
  }
  double x = lookflat(d).number;
  readflat(d);
  while (lookflat(d).kind == kind_bar) {
    readflat(d);
    double divisor = lookflat(d).number;
    readflat(d);
    x = x / divisor;
  }
  if (++d->live > d->peak)
    d->peak = d->live;
  return x;
}

// a b c is a (b c): the factors multiplied from the right.
double flatproduct(flatdescent *d, bool negative)
{
  double left = flatprimary(d, negative);
  if (!isterm(lookflat(d).kind))
    return left;
  double right = flatproduct(d, negative);
  d->live--;  // the right operand's record released
  return left * right;
}

double flatexpression(flatdescent *d, int least, bool negative)
{
  double left = flatproduct(d, negative);
  for (;;) {
    tokenkind op = lookflat(d).kind;
    int level = op == kind_slash  ? 1
                : op == kind_star ? (d->tightstar ? 2 : 1)
                                  : 0;
    if (level < least || level == 0)
      return left;
    readflat(d);
    double right =
        flatexpression(d, level + 1, op == kind_slash ? !negative : negative);
    d->live--;
    left = op == kind_slash ? left / right : left * right;
  }
}

// The descent without records for a product of terms alone (no operator
// but '|'), the commonest form of all ("0.3048 m", "1|3 ft", "kg m"),
// without its recursion: a b c is a (b c), so the factor is the numbers'
// product taken from the right (a name's factor, 1, changes no bit), the
// names stand in the numerator in the order of the text, and every record
// is still held once the last token is read, so the pool's peak is the
// scan's count of them. 0, having done nothing, for any other text.
int flatterms(parsestate *state, const token *tokens, int records,
              unitproduct *dest)
{
  int n = 0;
  while (tokens[n].kind == kind_number || tokens[n].kind == kind_unit ||
         tokens[n].kind == kind_bar)
    n++;
  if (tokens[n].kind != kind_end)
    return 0;
  double numbers[maxtokens];
  int nnumbers = 0, nnum = 0;
  for (int i = 0; i < n; i++) {
    const token &t = tokens[i];
    if (t.kind == kind_unit) {
      const char *run = state->text + t.start;
      size_t length = static_cast<size_t>(t.namelength);
      char *name = keyname(run, length);
      for (int k = 0; k < t.count; k++)
        dest->numerator[nnum++] = name ? name : dupnstr(run, length, "(yylex)");
    } else {
      double x = t.number;
      for (; tokens[i + 1].kind == kind_bar; i += 2)
        x = x / tokens[i + 2].number;
      numbers[nnumbers++] = x;
    }
  }
  dest->numerator[nnum] = nullptr;
  double factor = 1;
  if (nnumbers) {
    factor = numbers[--nnumbers];
    while (nnumbers)
      factor = numbers[--nnumbers] * factor;
    errno = 0;  // as reading a number leaves it
  }
  dest->factor = factor;
  if (poolcount + records > poolpeak)
    poolpeak = poolcount + records;
  state->position = -1;
  return 1;
}

}  // namespace

int isonename(const char *text)
{
  // What the scan reads of such a text, and no more: no number or blank
  // before the name, nothing after it, and the run a unit name standing
  // once.
  if (isnumberchar(*text))
    return 0;
  size_t len = namerun(text);
  if (len == 0 || text[len] != '\0' || text[0] == '_' || text[len - 1] == '.' ||
      text[len - 1] == ',' || text[len - 1] == '_')
    return 0;
  token t;
  return scanname(text, len, &t) && t.kind == kind_unit && t.count == 1;
}

int parsesimple(parsestate *state, int *failed)
{
  return parsesimpleinto(state, failed, nullptr);
}

int parsesimpleinto(parsestate *state, int *failed, unitproduct *dest)
{
  token tokens[maxtokens];
  int records, names;
  bool powers;
  int count = scan(state->text, tokens, &records, &names, &powers);
  if (!count)
    return 0;
  // Where the pool could run out the grammar parses instead, so that its
  // message and stop position are the grammar's own.
  if (poolcount + records > maxpoolrecords)
    return 0;
  if (count == 2 && tokens[0].kind == kind_unit) {
    // The commonest text of all, one unit name (a want line, a unit that a
    // listing evaluates by its name): its record is the whole result, and
    // where the name is a stable text, what the caller would take from the
    // record is written into dest without one.
    if (dest) {
      char *name = keyname(state->text + tokens[0].start,
                           static_cast<size_t>(tokens[0].namelength));
      if (name) {
        if (poolcount + 1 > poolpeak)
          poolpeak = poolcount + 1;  // as the record would raise it
        int i = 0;
        for (; i < tokens[0].count; i++)
          dest->numerator[i] = name;
        dest->numerator[i] = nullptr;
        state->position = -1;
        *failed = 0;
        return 2;
      }
    }
    const char *run = state->text + tokens[0].start;
    size_t n = static_cast<size_t>(tokens[0].namelength);
    // keyname asked already gave no stable text: not asked again.
    state->result = dest ? newnamerecordas(run, n, tokens[0].count, nullptr)
                         : newnamerecord(run, n, tokens[0].count, nullptr);
    state->position = -1;
    *failed = 0;
    return 1;
  }
  if (dest && !powers && names < maxsubunits) {
    // No list can fill: at most maxsubunits - 1 names in all.
    *failed = 0;
    if (flatterms(state, tokens, records, dest))
      return 3;
    flatdescent f = {state, tokens, -1,   nullptr, settings.oldstar ? 1 : 0,
                     0,     0,      dest, 0,       0};
    readflat(&f);
    dest->factor = flatexpression(&f, 1, false);
    if (poolcount + f.peak > poolpeak)
      poolpeak = poolcount + f.peak;
    *failed = 0;
    return 3;
  }
  descent d = {state, tokens, -1, nullptr, settings.oldstar ? 1 : 0};
  readtoken(&d);
  unitproduct *u = expression(&d, 1);
  if (!u) {
    freeunit(d.record);  // a name read as the look-ahead and not used
    *failed = 1;
    return 1;
  }
  state->result = u;
  *failed = 0;
  return 1;
}
