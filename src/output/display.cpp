// The lines a user reads for an answer: conversions with their reciprocal,
// conformability errors, conversions into functions and tables, definition
// chains, and descriptions of functions, tables and unit lists. Owns
// definitionprefix. Writes only through the tee writers; changes no table.
#include "output/display.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/reduce.h"
#include "database/tables.h"
#include "expr/parse.h"
#include "nonlinear/nonlinear.h"
#include "output/numformat.h"
#include "platform/console.h"
#include "support/state.h"
#include "support/status.h"
#include "support/support.h"

const char *definitionprefix = "        Definition: ";

int beginsnumber(const char *s)
{
  return s[0] && strchr(numberchars, s[0]) != nullptr;
}

namespace {
const char powermarker[] = "^";

int hasplusminus(const char *s) { return strchr(s, '+') || strchr(s, '-'); }

// Writes value in the number format to standard output and the log.
void writenumber(double value)
{
  char text[64];
  int n = formatnumber(text, sizeof text, value);
  if (n >= 0 && static_cast<size_t>(n) < sizeof text)
    teeputs(text);
  else
    teeprintf(numformat.format, value);
}

void printnumber(double value) { writenumber(value); }

// The lines of one answer gathered for one write: a conversion is two
// numbers and two line ends, which went out in four calls before.
// Only short constant texts and numbers are added; a number whose text
// does not fit formatnumber's 64 bytes is written as writenumber writes
// it, after what was gathered.
class answertext {
 public:
  void add(const char *s)
  {
    size_t n = strlen(s);
    if (used + n + numberroom > sizeof text)
      flush();
    memcpy(text + used, s, n);
    used += n;
  }
  void addchar(char c)
  {
    if (used + 1 + numberroom > sizeof text)
      flush();
    text[used++] = c;
  }
  void addnumber(double value)
  {
    if (used + numberroom > sizeof text)
      flush();
    int n = formatnumberas(text + used, spec, value);
    if (n >= 0 && static_cast<size_t>(n) < numberroom) {
      used += static_cast<size_t>(n);
    } else {
      flush();
      teeprintf(numformat.format, value);
    }
  }
  // Writes what was gathered; cannot fail (the stream keeps its error).
  // Without a log, an answer that fits in the room left in standard
  // output's buffer is stored there as fwrite would store it, without its
  // call (which cost more than the rest of writing the answer).
  void flush()
  {
    if (!used)
      return;
    char *at = nullptr;
    if (!startup.logfile && used <= outputroom(stdout, &at)) {
      memcpy(at, text, used);
      takeoutputroom(stdout, used);
    } else {
      teewrite(text, used);
    }
    used = 0;
  }

 private:
  static constexpr size_t numberroom = 64;  // as writenumber's buffer
  char text[4 * numberroom];
  size_t used = 0;
  plainformat spec = readnumformat();  // nothing shown changes the format
};

// Appends the names of one list, a run of equal names as one name with the
// run length as a power; nullname slots print nothing and end a run.
void appendlist(char **buf, size_t *capacity, char *const *list,
                const char *lead)
{
  int i = 0;
  while (list[i]) {
    if (list[i] == nullname) {
      i++;
      continue;
    }
    int run = 1;
    while (list[i + run] && list[i + run] != nullname &&
           strcmp(list[i + run], list[i]) == 0)
      run++;
    if (lead) {
      vbufprintf(buf, capacity, "%s", lead);
      lead = nullptr;
    }
    vbufprintf(buf, capacity, " %s", list[i]);
    if (run > 1)
      vbufprintf(buf, capacity, "%s%d", powermarker, run);
    i += run;
  }
}

// Copies s into a std::string with every run of blanks written as one blank.
std::string collapseblanks(const char *s)
{
  std::string out;
  for (; *s; s++) {
    if (*s == ' ' || *s == '\t') {
      if (out.empty() || out.back() != ' ')
        out += ' ';
    } else {
      out += *s;
    }
  }
  return out;
}

// The text of a function's dimension written after a domain bound.
void printboundderar(const functype *ft, int hasderar, double number)
{
  if (!ft->derar || (!hasderar && number == 1))
    return;
  if (beginsnumber(ft->derar))
    teeputs(" *");
  teeprintf(" %s", ft->derar);
}
// Ends the first line of a conformability report and starts the second,
// which names text in verbose form.
void printconformbreak(const char *text)
{
  if (settings.verbose == 2)
    teeprintf("\n\t%s = ", text);
  else if (settings.verbose == 1)
    teeputs("\n\t");
  else
    teeputchar('\n');
}

}  // namespace

char *buildunitstr(const unitproduct *u)
{
  size_t capacity = 256;
  char *buf = static_cast<char *>(allocmem(capacity, "(buildunitstr)"));
  buf[0] = '\0';
  // Through formatnumber, like every number shown, so -0 reads as 0.
  char text[64];
  int n = formatnumber(text, sizeof text, u->factor);
  if (n >= 0 && static_cast<size_t>(n) < sizeof text)
    vbufprintf(&buf, &capacity, "%s", text);
  else
    vbufprintf(&buf, &capacity, numformat.format, u->factor);
  appendlist(&buf, &capacity, u->numerator, nullptr);
  appendlist(&buf, &capacity, u->denominator, " /");
  return buf;
}

void printproduct(const unitproduct *u)
{
  char *s = buildunitstr(u);
  teeputs(s);
  free(s);
}

void printconformerror(const char *havestr, unitproduct *have,
                       const char *wantstr, unitproduct *want)
{
  teeputs("conformability error\n");
  if (settings.verbose == 2)
    teeprintf("\t%s = ", havestr);
  else if (settings.verbose == 1)
    teeputchar('\t');
  printproduct(have);
  printconformbreak(wantstr);
  printproduct(want);
  teeputchar('\n');
}

void printfactorunit(double value, const char *unitstr, int printnumber)
{
  int notinteger = 1;
  int one = shownequals(1, value, &notinteger);
  int number = beginsnumber(unitstr);

  if (printnumber && !(one && number))
    writenumber(value);

  int fraction = 0;
  if (printnumber && !settings.showfactor && strncmp(unitstr, "1|", 2) == 0) {
    char *intend, *floatend;
    strtol(unitstr + 2, &intend, 10);
    strtod(unitstr + 2, &floatend);
    fraction = intend == floatend;
  }
  if (hasplusminus(unitstr))
    teeprintf(" (%s)", unitstr);
  else if (fraction) {
    if (one)
      teeputs(unitstr);
    else if (!notinteger)
      teeputs(unitstr + 1);  // 3 and 1|4 inch join into 3|4 inch
    else
      teeprintf(" * %s", unitstr);
  } else if (one && number)
    teeputs(unitstr);
  else if (number)
    teeprintf(" * %s", unitstr);
  else
    teeprintf(" %s", unitstr);
}

int printconversion(const char *havestr, unitproduct *have, const char *wantstr,
                    unitproduct *want)
{
  unitproduct inverse;
  const unitproduct *from = have;
  const char *before = "";
  const char *after = "";

  if (!conformableunits(have, want)) {
    borrowlist(inverse.numerator, have->denominator);
    borrowlist(inverse.denominator, have->numerator);
    inverse.factor = 1 / have->factor;
    if (settings.strict || !conformableunits(&inverse, want)) {
      printconformerror(havestr, have, wantstr, want);
      return -1;
    }
    from = &inverse;
    if (strchr(havestr, '/')) {
      before = "1 / (";
      after = ")";
    } else {
      before = "1 / ";
    }
  }

  double quotient = from->factor / want->factor;
  double inversequotient = want->factor / from->factor;
  // A zero quantity to convert into (5 m into 0 m) or a quotient past the
  // range of a double (1e308 m into ft) has no answer line to show: no
  // "inf" or "nan" is ever printed as an answer. A zero quantity converted
  // (0 m into ft) has its answer, 0; only its reciprocal line is left out,
  // since zero has no reciprocal.
  bool zero = quotient == 0;
  if (!std::isfinite(quotient) ||
      (!settings.oneline && !zero && !std::isfinite(inversequotient))) {
    double bad = std::isfinite(quotient) ? inversequotient : quotient;
    printf("%s\n", statusmessage(std::isnan(bad) ? status_bad_argument
                                                 : status_overflow));
    return 1;
  }
  // Verbose 0 and 1 (2 is the most): the numbers alone, or after '*' and
  // '/'.
  if (settings.verbose < 2) {
    answertext out;
    if (from == &inverse)
      out.add(settings.verbose > 0 ? "\treciprocal conversion\n"
                                   : "reciprocal conversion\n");
    if (settings.verbose == 1)
      out.add("\t* ");
    out.addnumber(quotient);
    if (!settings.oneline && !zero) {
      if (settings.verbose == 1)
        out.add("\n\t/ ");
      else
        out.addchar('\n');
      out.addnumber(inversequotient);
    }
    out.addchar('\n');
    out.flush();
    return 0;
  }
  // Verbose: the quantities are named beside the numbers.
  if (from == &inverse)
    teeputs("\treciprocal conversion\n");
  teeprintf("\t%s%s%s = ", before, havestr, after);
  printfactorunit(quotient, wantstr, 1);
  if (!settings.oneline && !zero) {
    teeprintf("\n\t%s%s%s = (1 / ", before, havestr, after);
    printnumber(inversequotient);
    teeputchar(')');
    if (hasplusminus(wantstr))
      teeprintf(" (%s)", wantstr);
    else if (beginsnumber(wantstr))
      teeprintf(" * %s", wantstr);
    else
      teeprintf(" %s", wantstr);
  }
  teeputchar('\n');
  return 0;
}

int printfuncconversion(const char *havestr, unitproduct *have, funcentry *fun)
{
  // The evaluation replaces its argument, so it works on a copy: a failed
  // table lookup must not change what the error display shows.
  unitproduct result;
  resetunit(&result);
  duplicateunit(&result, have);
  int err = applynonlinear(&result, fun, direction_inverse, 0);
  if (!err)
    err = normalizeunit(&result);
  if (!err) {
    if (settings.verbose == 2)
      teeprintf("\t%s = %s(", havestr, fun->name);
    else if (settings.verbose == 1)
      teeputchar('\t');
    printproduct(&result);
    if (settings.verbose == 2)
      teeputchar(')');
    teeputchar('\n');
    releasenames(&result);
    return 0;
  }
  releasenames(&result);

  if (err == status_argument_dimension) {
    teeputs("conformability error");
    const char *dim = fun->table ? fun->tableunit : fun->inverse.derar;
    if (!dim) {
      teeputchar('\n');
      return 1;
    }
    teeprintf(": conversion requires dimensions of '%s'\n", *dim ? dim : "1");
    if (settings.verbose == 2)
      teeprintf("\t%s = ", havestr);
    else if (settings.verbose == 1)
      teeputchar('\t');
    unitproduct shown;
    resetunit(&shown);
    duplicateunit(&shown, have);
    normalizeunit(&shown);
    printproduct(&shown);
    releasenames(&shown);
    printconformbreak(dim);
    resetunit(&shown);
    if (parseexpr(&shown, *dim ? dim : "1", nullptr, nullptr) == status_ok)
      normalizeunit(&shown);
    printproduct(&shown);
    releasenames(&shown);
    teeputchar('\n');
  } else if (err == status_outside_domain) {
    teeprintf("Value '%s' is not in the function's range\n", havestr);
  } else if (err == status_no_inverse) {
    teeprintf("Inverse of the function '%s' is not defined\n", fun->name);
  } else {
    teeputs("Function evaluation error (bad function definition)\n");
  }
  return 1;
}

void showdefinition(const char *havestr, unitproduct *have)
{
  // Guards against a chain of names that never ends; real chains are short.
  enum { maxchain = 1000 };
  teeputs(definitionprefix);
  char *reduced = buildunitstr(have);
  std::string link;  // the last link written
  std::string name = havestr;
  for (int step = 0; step < maxchain; step++) {
    const char *def = lookupunit(name.c_str(), 1);
    if (!def || def[strspn(def, "0123456789.,")] == '\0' || strchr(def, '!'))
      break;
    name = def;  // lookupunit's text lives only until its next call
    link = collapseblanks(def);
    teeputs(link.c_str());
    if (comparenospace(link.c_str(), reduced) != 0)
      teeputs(" = ");
  }
  if (comparenospace(link.c_str(), reduced) != 0)
    teeputs(reduced);
  teeputchar('\n');
  free(reduced);
}

void printfunction(funcentry *fun, int inverse)
{
  if (fun->table) {
    printtable(fun, inverse);
    return;
  }
  teeprintf("%s%s%s", definitionprefix, inverse ? "~" : "", fun->name);
  printfunctype(inverse ? &fun->inverse : &fun->forward);
}

void printfunctype(const functype *ft)
{
  if (!ft->definition) {
    teeputs(" is undefined\n");
    return;
  }
  int hasderar = 0;
  double number = 1;
  if (ft->derar) {
    unitproduct u;
    resetunit(&u);
    parseexpr(&u, ft->derar, nullptr, nullptr);
    hasderar = tonumber(&u) != status_ok;
    number = u.factor;
    releasenames(&u);
  }
  teeprintf("(%s) = %s", ft->param, ft->definition);
  int indent = strwidth(definitionprefix);
  if (indent < 0)
    indent = 0;
  if (ft->domainmin || ft->domainmax) {
    teeprintf("\n%*s", indent, "");
    teeputs("defined for ");
    if (ft->domainmin && ft->domainmax) {
      printnumber(*ft->domainmin);
      printboundderar(ft, hasderar, number);
      teeputs(ft->domainminopen ? " < " : " <= ");
      teeputs(ft->param);
      teeputs(ft->domainmaxopen ? " < " : " <= ");
      printnumber(*ft->domainmax);
      printboundderar(ft, hasderar, number);
    } else if (ft->domainmax) {
      teeputs(ft->param);
      teeputs(ft->domainmaxopen ? " < " : " <= ");
      printnumber(*ft->domainmax);
      printboundderar(ft, hasderar, number);
    } else {
      teeputs(ft->param);
      teeputs(ft->domainminopen ? " > " : " >= ");
      printnumber(*ft->domainmin);
      printboundderar(ft, hasderar, number);
    }
    if (!ft->derar)
      teeputs(" (any derar)");
  } else if (ft->derar) {
    teeprintf("\n%*s", indent, "");
    if (hasderar)
      teeprintf("%s has derar %s", ft->param, ft->derar);
    else
      teeprintf("%s is dimensionless", ft->param);
  }
  teeputchar('\n');
}

void printtable(funcentry *fun, int inverse)
{
  teeprintf("%sinterpolated table with points\n", definitionprefix);
  const char *lead = settings.verbose > 0 ? "\t\t    " : "";
  const char *unit = fun->tableunit ? fun->tableunit : "";
  const char *star = beginsnumber(unit) ? " *" : "";
  int n = fun->tablesize;
  int reversed =
      inverse && n > 0 && fun->table[0].value > fun->table[n - 1].value;
  for (int k = 0; k < n; k++) {
    const tablepoint &p = fun->table[reversed ? n - 1 - k : k];
    teeputs(lead);
    if (!inverse) {
      teeprintf("%s(", fun->name);
      printnumber(p.location);
      teeputs(") = ");
      printnumber(p.value);
      teeprintf("%s %s\n", star, unit);
    } else {
      teeprintf("~%s(", fun->name);
      printnumber(p.value);
      teeprintf("%s %s) = ", star, unit);
      printnumber(p.location);
      teeputchar('\n');
    }
  }
}

void printunitlist(aliasentry *alias)
{
  teeprintf("%sunit list, ", definitionprefix);
  teeputs(collapseblanks(alias->definition).c_str());
  teeputchar('\n');
}
