// Conversion into unit lists (ft;in), the expansion of unit-list names given
// as conversion targets, and the check of one unit-list text.
// Owns no state. Reads settings and numformat; changes settings.verbose and
// logfile only for the length of one conformability display (restored).
#include "output/unitlist.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "algebra/reduce.h"
#include "database/tables.h"
#include "expr/parse.h"
#include "output/display.h"
#include "output/numformat.h"
#include "output/unitinput.h"
#include "support/state.h"
#include "support/status.h"
#include "support/support.h"

namespace {

// Decimal digits a double carries, and its counterpart in bits.
const double doubledigits = 53 * 0.30102999566398119521;  // 53 log10(2)
const int doublebits = 53;
// The reliable-digit count shown in the precision-limit note: the whole
// digits of doubledigits.
const int shownlimit = 15;
// Relative distance from a whole count below which a rounded count is
// taken as unchanged: a few units in the last place of a double.
const double roundingnoise = 8 * 2.220446049250313e-16;

// floor/ceil results as int, clamped so that no conversion overflows; the
// clamp lies far beyond any exponent a double can have.
int toint(double x)
{
  if (std::isnan(x))
    return 0;
  return static_cast<int>(fmax(-100000, fmin(100000, x)));
}

// round(x * 10^k) / 10^k, or x itself when the scaling leaves the range of
// a double (such an x has no digits to spare at that position anyway).
double roundtodecimals(double x, int k)
{
  double scale = pow(10.0, k);
  double scaled = x * scale;
  if (!std::isfinite(scale) || scale == 0 || !std::isfinite(scaled))
    return x;
  return round(scaled) / scale;
}

// Space-only trim in place, returning the first kept character.
char *trimblanks(char *s)
{
  while (*s == ' ')
    s++;
  size_t n = strlen(s);
  while (n > 0 && s[n - 1] == ' ')
    s[--n] = '\0';
  return s;
}

int allblanks(const char *s)
{
  while (*s == ' ')
    s++;
  return *s == '\0';
}

// The running state of one list conversion.
struct listanswer {
  double factor;     // F: the signed factor of the quantity
  double remainder;  // a: what is left to share out, in primitive derar
  char sign;         // '-' for a negative quantity, else '+'
  int printed;       // an element (or the zero answer) has been written
  int begun;         // the answer line has been started
  double rounddiff;  // the change the round setting made, or 0
};

// Digits (P) that the remainder still carries, or 0 when the loop ends.
int reliabledigits(const listanswer &st)
{
  if (st.factor == 0)
    return toint(floor(doubledigits));
  if (st.remainder == 0)
    return 0;
  double p = floor(doubledigits - log10(fabs(st.factor / st.remainder)));
  return p > 0 ? toint(p) : 0;
}

// Drops the bits of the remainder that are below the precision of F.
void cleanremainder(listanswer &st)
{
  int bits = doublebits;
  if (st.factor != 0) {
    double b = floor(doublebits - log2(fabs(st.factor / st.remainder)));
    bits = b > 0 ? toint(b) : 0;
  }
  if (bits == 0) {
    st.remainder = 0;
    return;
  }
  if (st.remainder == 0)
    return;
  bits -= toint(ceil(log2(fabs(st.remainder))));
  double scaled = ldexp(st.remainder, bits);
  if (std::isfinite(scaled))
    st.remainder = ldexp(round(scaled), -bits);
}

// The fraction of a count rounded to the digits it still carries.
double roundfraction(const listanswer &st, double fraction)
{
  int m = toint(floor(doubledigits));
  if (st.factor != 0) {
    if (fraction == 0)
      return 0;
    double d = floor(doubledigits - log10(fabs(st.factor / fraction)));
    m = d > 0 ? toint(d) : 0;
  }
  if (m == 0 || fraction == 0)
    return 0;
  m -= toint(ceil(log10(fabs(fraction))));
  return roundtodecimals(fraction, m);
}

// The factor of an element reduced quietly, or 0 when it does not parse or
// reduce (its error is reported when its own turn comes).
double elementfactor(const char *text)
{
  localunit u;
  double factor = 0;
  if (parseexpr(u.get(), text, nullptr, nullptr) == status_ok &&
      normalizeunit(u.get()) == status_ok)
    factor = u->factor;
  return std::isfinite(factor) ? factor : 0;
}

// Whether the rounded fraction of the current element carries into a whole
// one. The remainder is shown in the next element, so the carry asks
// whether it prints there (with the format) as one whole current element:
// 11.99999988 in under %.8g prints as 12 and carries; 6.93 in under %.0f
// prints as 7, not 12, and does not (the fraction alone would print as 1
// under %.0f). unitfactor and nextfactor are the two elements' factors; a
// next element that does not reduce leaves the test on the fraction alone.
int carries(double fraction, double unitfactor, double nextfactor)
{
  if (nextfactor == 0)
    return shownequals(1, fraction, nullptr);
  double whole = unitfactor / nextfactor;  // one current element, in the next
  if (!std::isfinite(whole))
    return shownequals(1, fraction, nullptr);
  return shownequals(round_to_displayed(whole, nullptr), fraction * whole,
                     nullptr);
}

// Splits the list into trimmed elements; an empty element stands for the
// one before it.
std::vector<char *> splitlist(char *liststr)
{
  std::vector<char *> elements;
  char *start = liststr;
  for (;;) {
    char *end = strchr(start, ';');
    if (end)
      *end = '\0';
    char *element = trimblanks(start);
    if (!*element && !elements.empty())
      element = elements.back();
    elements.push_back(element);
    if (!end)
      break;
    start = end + 1;
  }
  return elements;
}

// Prints one element of the answer.
void printelement(listanswer &st, double count, const char *text, int first,
                  int digits)
{
  if (settings.verbose == 0) {
    if (!first)
      teeputchar(';');
    else if (st.sign == '-')
      teeputchar('-');
    teeprintf(numformat.format, count);
    st.printed = 1;
    return;
  }
  if (count == 0)
    return;
  if (st.printed)
    teeprintf(" %c ", st.sign);
  else if (st.sign == '-')
    teeputchar('-');
  printfactorunit(count, text, 1);
  if (floor(log10(count)) + 1 >= digits)
    teeprintf(" (at %d-digit precision limit)", shownlimit);
  st.printed = 1;
}

// Parses and reduces one element into u. On a fault prints its error and
// returns 1; a later element can fail only after part of the answer was
// written, and that part keeps its own line.
int readlistelement(const listanswer &st, char *text, unitproduct *u)
{
  const char *message = nullptr;
  int parsed = 0;
  int status = parseexpr(u, text, &message, nullptr);
  if (status == status_ok) {
    parsed = 1;
    status = normalizeunit(u);
  }
  if (status != status_ok) {
    if (st.begun)
      teeputchar('\n');
    if (!parsed)
      printf("Error in '%s': ", text);
    printstatus(status, parsed ? nullptr : message);
    return 1;
  }
  // Counts are quotients by the element: a zero element has none.
  if (u->factor == 0 || !std::isfinite(u->factor)) {
    if (st.begun)
      teeputchar('\n');
    printf(
        "Error in '%s': unit-list element must be a nonzero finite "
        "quantity\n",
        text);
    return 1;
  }
  return 0;
}

// The round setting: the remainder rounded to a whole number of steps, a
// step being the element roundtext (the last of the list) or, when that is
// null, the first element of factor firstfactor. Notes the change in
// st.rounddiff unless only floating point made the steps inexact. 1 after
// an error.
int roundremainder(listanswer &st, double firstfactor, const char *roundtext)
{
  double step = firstfactor;
  if (roundtext) {
    localunit r;
    std::string text(roundtext);
    if (processunitinput(r.get(), text.data(), -1) != 0)
      return 1;
    step = r->factor;
    if (step == 0 || !std::isfinite(step)) {
      printf(
          "Error in '%s': unit-list element must be a nonzero "
          "finite quantity\n",
          roundtext);
      return 1;
    }
  }
  double steps = st.remainder / step;
  st.remainder = round(steps) * step;
  // A whole number of steps that only floating point made inexact (6 ft is
  // 72.00000000000001 in) was not rounded: no note. The noise is relative
  // to the whole number, so a tiny quantity rounded to 0 is still noted.
  if (fabs(steps - round(steps)) > roundingnoise * fabs(round(steps)))
    st.rounddiff = st.remainder - fabs(st.factor);
  return 0;
}

// What the first element u (written text) settles before any count: that
// it conforms with the quantity, the rounding, that its count fits in a
// double, and the opening of the answer line. 1 after an error.
int startanswer(listanswer &st, const char *havestr, unitproduct *have,
                const char *text, unitproduct *u, const char *roundtext)
{
  if (!conformableunits(have, u)) {
    printconformerror(havestr, have, text, u);
    return 1;
  }
  if (settings.round && roundremainder(st, u->factor, roundtext) != 0)
    return 1;
  // A finite quantity may still hold more of the first unit than a double
  // can count.
  if (!std::isfinite(st.remainder / u->factor)) {
    printf("Error in '%s': %s\n", havestr, statusmessage(status_overflow));
    return 1;
  }
  if (settings.verbose == 2) {
    std::string shown(havestr);
    stripblanks(shown.data());
    teeprintf("\t%s = ", shown.c_str());
    st.begun = 1;
  } else if (settings.verbose == 1) {
    teeputchar('\t');
    st.begun = 1;
  }
  return 0;
}

// The count of the element of factor unitfactor, cut to the digits that the
// remainder still carries (*digits), and the remainder left for the
// elements after it; nexttext is the next element, null for the last.
// Returns 1 with *count set, 0 when no digit is left to show (the answer is
// complete), -1 when the count overflows (a later unit far smaller than
// the one before).
int nextcount(listanswer &st, double unitfactor, const char *nexttext,
              double *count, int *digits)
{
  *digits = reliabledigits(st);
  if (*digits == 0)
    return 0;
  cleanremainder(st);
  double n = st.remainder / unitfactor;
  if (!std::isfinite(n))
    return -1;
  if (nexttext) {
    double whole = trunc(n);
    st.remainder = (n - whole) * unitfactor;
    double fraction = roundfraction(st, st.remainder / unitfactor);
    if (carries(fraction, unitfactor, elementfactor(nexttext))) {
      n = whole + 1;
      st.remainder = 0;
    } else {
      n = whole;
    }
  }
  int k = n == 0 ? *digits : *digits - toint(ceil(log10(fabs(n))));
  n = roundtodecimals(n, k);
  if (!nexttext && shownequals(0, n, nullptr))
    n = 0;
  *count = n;
  return 1;
}

// The end of the answer line: "0 unit" when no element was written, the
// note of the rounding, the line end.
void finishanswer(const listanswer &st, const char *lasttext)
{
  if (!st.printed) {
    teeputs("0 ");
    if (beginsnumber(lasttext))
      teeputs("* ");
    teeputs(lasttext);
  }
  if (st.rounddiff != 0) {
    if (settings.verbose == 0)
      teeprintf("%c%c", ';', st.rounddiff > 0 ? '-' : '+');
    else
      teeprintf(" (rounded %s to nearest %s) ",
                st.rounddiff > 0 ? "up" : "down", lasttext);
  }
  teeputchar('\n');
}

}  // namespace

int printlistconversion(const char *havestr, unitproduct *have, char *liststr)
{
  // An infinite or undefined quantity has no whole parts to share out.
  if (!std::isfinite(have->factor)) {
    printf("Error in '%s': %s\n", havestr,
           statusmessage(std::isnan(have->factor) ? status_bad_argument
                                                  : status_overflow));
    return 1;
  }
  listanswer st{};
  st.factor = have->factor;
  st.remainder = fabs(have->factor);
  st.sign = have->factor < 0 ? '-' : '+';

  // With the round setting a trailing ';' is dropped, and a list of more
  // than one element rounds to its last.
  int haveroundunit = 0;
  if (settings.round) {
    size_t n = strlen(liststr);
    if (n > 0 && liststr[n - 1] == ';')
      liststr[n - 1] = '\0';
    haveroundunit = strchr(liststr, ';') != nullptr;
  }
  std::vector<char *> elements = splitlist(liststr);
  const char *lasttext = elements.back();

  for (size_t i = 0; i < elements.size(); i++) {
    char *text = elements[i];
    int first = i == 0;
    int last = i + 1 == elements.size();
    localunit u;
    if (readlistelement(st, text, u.get()) != 0)
      return 1;
    if (first && startanswer(st, havestr, have, text, u.get(),
                             haveroundunit ? lasttext : nullptr) != 0)
      return 1;
    double count = 0;
    int digits = 0;
    int got = nextcount(st, u->factor, last ? nullptr : elements[i + 1], &count,
                        &digits);
    if (got == 0)
      break;
    if (got < 0) {
      if (st.begun)
        teeputchar('\n');
      printf("Error in '%s': %s\n", havestr, statusmessage(status_overflow));
      return 1;
    }
    printelement(st, count, text, first, digits);
    st.begun = 1;
  }
  finishanswer(st, lasttext);
  return 0;
}

int replacealias(char **text, int *capacity)
{
  if (!*text || !**text)
    return 0;
  stripblanks(*text);
  aliasentry *alias = findalias(*text);
  if (!alias)
    return 0;
  if (verifyunitlist(alias->definition, -2) != 0) {
    printf("Unit list definition contains errors.\n");
    return 1;
  }
  size_t need = strlen(alias->definition) + 1;
  if (capacity) {
    while (*capacity < 0 || static_cast<size_t>(*capacity) < need)
      growbuffer(text, capacity);
    memcpy(*text, alias->definition, need);
  } else {
    free(*text);
    *text = dupstr(alias->definition, "(replacealias)");
  }
  return 0;
}

namespace {

// Parses and reduces one element into u: silently (column -2), or through
// processunitinput, which reports the fault. 0 on success.
int readelement(unitproduct *u, char *text, int column)
{
  if (column == -2)
    return reducetoprimitive(u, text);
  if (processunitinput(u, text, column) != 0) {
    printf("Error in unit list entry: %s\n", text);
    return 1;
  }
  return 0;
}

// The conformability display between the first element and a later one,
// written as in verbose mode and kept out of the log file.
void showlistconformerror(const char *firsttext, unitproduct *firstunit,
                          const char *text, unitproduct *u, int column)
{
  std::string a(firsttext), b(text);
  stripblanks(a.data());
  stripblanks(b.data());
  printcaret(column);
  int verbose = settings.verbose;
  FILE *log = startup.logfile;
  settings.verbose = 2;
  startup.logfile = nullptr;
  printconformerror(a.c_str(), firstunit, b.c_str(), u);
  startup.logfile = log;
  settings.verbose = verbose;
}

}  // namespace

int verifyunitlist(char *liststr, int column)
{
  int silent = column == -2;
  localunit reference, u;
  std::vector<char *> cuts;  // the ';' replaced by terminators
  char *firsttext = nullptr;
  int result = 0;

  char *start = liststr;
  for (int index = 0;; index++) {
    char *end = strchr(start, ';');
    if (end) {
      *end = '\0';
      cuts.push_back(end);
    }
    if (allblanks(start)) {
      if (!end && index > 0)
        break;
      if (!silent) {
        printcaret(column);
        printf("Error: blank unit not allowed\n");
      }
      result = 1;
      break;
    }
    unitproduct *target = index == 0 ? reference.get() : u.get();
    if (readelement(target, start, silent ? -2 : column) != 0) {
      result = 1;
      break;
    }
    // Counts are quotients by each element, so a zero element (0 in) or an
    // infinite one could never give an answer.
    if (target->factor == 0 || !std::isfinite(target->factor)) {
      if (!silent) {
        printcaret(column);
        printf("Error: zero or infinite unit not allowed\n");
      }
      result = 1;
      break;
    }
    if (index == 0) {
      firsttext = start;
    } else {
      if (!conformableunits(reference.get(), u.get())) {
        if (!silent)
          showlistconformerror(firsttext, reference.get(), start, u.get(),
                               column);
        result = 1;
        break;
      }
      u.clear();
    }
    if (!end)
      break;
    if (column >= 0) {
      int width = strwidth(start);
      column += (width > 0 ? width : 0) + 1;
    }
    start = end + 1;
  }

  for (char *cut : cuts)
    *cut = ';';
  return result;
}
