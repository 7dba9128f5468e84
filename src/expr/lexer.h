// The per-parse state shared by the grammar and the lexer, the lexer entry
// yylex and the filter of function names. Internal to src/expr: nothing
// outside the expression language includes this. Owns functionnames (the
// filter; defined in lexer.cpp).
#pragma once

#include <cstddef>
#include <cstring>

#include "database/tables.h"
#include "expr/parse.h"

union YYSTYPE;

// The bytes that end a name: the delimiters and the terminator. A table
// rather than strcspn, whose set-up costs more than the scan of a name.
struct delimitertable {
  bool ends[256] = {};
  constexpr delimitertable()
  {
    for (const char *p = namedelimiters; *p; p++)
      ends[static_cast<unsigned char>(*p)] = true;
    ends[0] = true;
  }
};
inline constexpr delimitertable endsname;

// The length of the name run at s: the bytes before the first delimiter
// or the terminator. Four bytes a step, which spares three of every four
// tests of the loop's count.
inline size_t namerun(const char *s)
{
  const bool *ends = endsname.ends;
  size_t n = 0;
  for (;; n += 4) {
    if (ends[static_cast<unsigned char>(s[n])])
      return n;
    if (ends[static_cast<unsigned char>(s[n + 1])])
      return n + 1;
    if (ends[static_cast<unsigned char>(s[n + 2])])
      return n + 2;
    if (ends[static_cast<unsigned char>(s[n + 3])])
      return n + 3;
  }
}
inline constexpr char exponentdigits[] = "23456789";

// Membership in one of the short constant sets of the lexer. The set's
// size is part of the type, so the compiler unrolls the loop into a few
// compares instead of a call of strchr: the lexer tests nearly every byte.
template <size_t N>
bool isin(char c, const char (&set)[N])
{
  if (!c)
    return false;
  for (size_t i = 0; i + 1 < N; i++)
    if (set[i] == c)
      return true;
  return false;
}

// isin for the two sets the lexer tests at nearly every token, as ranges:
// a byte of a number (numberchars) and an exponent digit (exponentdigits).
inline bool isnumberchar(char c)
{
  return static_cast<unsigned char>(c - '0') < 10 || c == '.' || c == ',';
}
inline bool isexponentdigit(char c) { return c >= '2' && c <= '9'; }

// A name run that stands for something other than a unit name.
inline bool runis(const char *run, size_t n, const char *word)
{
  return strlen(word) == n && memcmp(run, word, n) == 0;
}

// A run of "log" and decimal digits whose value is 2 or more: its base.
inline int logbase(const char *run, size_t n)
{
  if (n <= 3 || memcmp(run, "log", 3) != 0)
    return 0;
  long base = 0;
  for (size_t i = 3; i < n; i++) {
    if (run[i] < '0' || run[i] > '9')
      return 0;
    // Saturate below INT_MAX: a huge base is still a base, just an odd one.
    if (base < 100000000L)
      base = base * 10 + (run[i] - '0');
  }
  return base > 1 ? static_cast<int>(base) : 0;
}

// True when the run ends in digits, '.' or ',' that follow a '_' (m_2,
// m_1.5): such a trailing digit is part of the name, not an exponent.
inline bool underscorebeforedigits(const char *run, size_t n)
{
  if (n < 2)
    return false;
  size_t i = n - 1;
  while (i > 0 && isnumberchar(run[i]))
    i--;
  return run[i] == '_';
}

// The filter of maybefunction: a bit per key of a built-in or nonlinear
// function's name (its first and last bytes and its length), for the
// tables of one generation. Written only by buildfilter, which the first
// maybefunction after the tables changed calls.
enum { filterbits = 4096 };
struct functionfilter {
  unsigned long generation;  // tablegeneration + 1 when built; 0: never
  unsigned long long bits[filterbits / 64];  // the keys of the names
};
extern functionfilter functionnames;
void buildfilter();

inline unsigned filterkey(const char *s, size_t n)
{
  unsigned first = static_cast<unsigned char>(s[0]);
  unsigned last = static_cast<unsigned char>(s[n - 1]);
  return (first * 131u + last * 17u + static_cast<unsigned>(n)) % filterbits;
}

// False when the name run of n bytes at s is certainly neither a built-in
// nor a nonlinear function of the current tables (findbuiltin and
// findfunction would give null); true when it may be one. A name costs a
// look at one bit instead of the two searches. Inline: the lexer and the
// simple parser ask it of nearly every name.
inline bool maybefunction(const char *s, size_t n)
{
  if (functionnames.generation != tablegeneration + 1)
    buildfilter();
  unsigned k = filterkey(s, n);
  return (functionnames.bits[k / 64] >> (k % 64)) & 1;
}

// How a unit name run of n bytes is read: 1 with *namelength n, or the
// count of a trailing exponent digit with *namelength the bytes before it
// (m2 is m m); 0 when a digit ends it after a number byte (m12), which is
// no name (TOK_DIGITEND). Inline: the simple parser asks it of every name.
inline int namepower(const char *run, size_t n, size_t *namelength)
{
  *namelength = n;
  if (!isexponentdigit(run[n - 1]) || underscorebeforedigits(run, n))
    return 1;
  if (n >= 2 && isnumberchar(run[n - 2]))
    return 0;
  *namelength = n - 1;
  return run[n - 1] - '0';
}

// A pool record holding the name of namelength bytes at run count times,
// as the token of a unit name: its stable text when there is one, else
// copies (name, when given, is a heap copy of the run to take over).
// Null, name freed, when the pool is full.
unitproduct *newnamerecord(const char *run, size_t namelength, int count,
                           char *name);
// The same for a caller that has asked keyname already: stable is what it
// gave (null: copies). Null when the pool is full.
unitproduct *newnamerecordas(const char *run, size_t namelength, int count,
                             char *stable);

// One per parseexpr call, so a parse may start another from inside an action.
struct parsestate {
  const char *text;     // the expression; not owned, never changed
  int position;         // byte index of the next unread character; -1 once
                        // TOK_EOL has been returned
  unitproduct *result;  // pool record set by the grammar on success
  int errorcode;        // status of a failed parse; starts at status_parse
};

// Next token of state->text; its value, where the kind has one, is stored
// through value. A TOK_UNIT record belongs to the parser from then on.
// Reads settings.minus and settings.oldstar as each '-' and '*' is read.
// Its only output is the "skipping invalid" line on standard output.
int yylex(YYSTYPE *value, parsestate *state);
