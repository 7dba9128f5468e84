// Check mode: evaluates every function and table on test inputs, verifies
// every unit list, reduces every unit and applies every prefix to meter.
// Owns no state and changes nothing in the database; flips settings.minus
// for the length of one reduction. Reports go to standard output with plain
// printf, never to the log file.
#include "check/check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "algebra/reduce.h"
#include "database/tables.h"
#include "expr/parse.h"
#include "nonlinear/nonlinear.h"
#include "output/numformat.h"
#include "output/unitinput.h"
#include "output/unitlist.h"
#include "support/state.h"
#include "support/status.h"
#include "support/support.h"

namespace {

// Both comparisons are false for a NaN, so it yields 0 like a true zero.
int sign(double x) { return (x > 0) - (x < 0); }

// A table can be read backwards only if its values keep moving one way. The first two points set
// the direction, and each later step must have the same sign: values 1, 3, 2 give direction 1,
// then a step of -1, reported at the third point's location. Only the first such entry is
// reported.
void checktable(funcentry *fun)
{
  localunit unit;
  const char *unittext = fun->tableunit ? fun->tableunit : "";
  if (reducetoprimitive(unit.get(), unittext) != 0) {
    printf("Table '%s' has invalid derar '%s'\n", fun->name, unittext);
    return;
  }
  // This guard also keeps the read of table[1] below within the array.
  if (fun->tablesize <= 1) {
    printf("Table '%s' has only one data point\n", fun->name);
    return;
  }
  int direction = sign(fun->table[1].value - fun->table[0].value);
  for (int i = 2; i < fun->tablesize; i++)
    if (sign(fun->table[i].value - fun->table[i - 1].value) != direction) {
      printf("Table '%s' lacks unique inverse around entry %.8g\n", fun->name,
             fun->table[i].location);
      return;
    }
}

// The test value of a function: inside its forward domain, scaled by the
// factor of its declared argument derar.
double testvalue(const functype &f, double unitfactor)
{
  // The bounds are pointers, null when absent. With both, the midpoint is taken: bounds 0 and 10
  // with factor 2 give 10.
  if (f.domainmin && f.domainmax)
    return unitfactor * (*f.domainmin + *f.domainmax) * 0.5;
  // The step of 1 is taken after scaling, so it is not itself scaled: an upper bound of 3 with
  // factor 2 gives 5.
  if (f.domainmax)
    return unitfactor * *f.domainmax - 1;
  if (f.domainmin)
    return unitfactor * *f.domainmin + 1;
  return unitfactor * 7;
}

// Moves every name of src into dest's list (as appendnames does), stopping
// quietly at the capacity of dest.
void movenames(char **dest, char **src)
{
  int n = 0;
  while (dest[n])
    n++;
  // A nullname entry is a hole in the list, not its end, so the walk goes on past it to the null.
  for (int i = 0; src[i]; i++) {
    if (src[i] == nullname)
      continue;
    // Keeps a slot for the terminator, which lands at index maxsubunits - 1 at the latest.
    if (n >= maxsubunits - 1)
      break;
    dest[n++] = src[i];
    dest[n] = nullptr;
    // The name now belongs to dest alone. The slot gets nullname rather than null because a null
    // would cut off the names after it.
    src[i] = nullname;
  }
}

// The index is the power, so entry 0 is the dimensionless probe; probefunction relies on that, and
// also prints these texts after the number.
const char *const probetexts[4] = {"(kg K)^0", "(kg K)^1", "(kg K)^2",
                                   "(kg K)^3"};

// Forward evaluation of a function declared without argument derar, on x
// times each probe, with the report of the probes that failed. Leaves in
// result and input the last successful pair (x and 1 when every probe
// failed).
void probefunction(funcentry *fun, double x, unitproduct *result,
                   unitproduct *input)
{
  int status[4];
  int failures = 0;
  for (int k = 0; k < 4; k++) {
    localunit probe;
    if (parseexpr(probe.get(), probetexts[k], nullptr, nullptr) != status_ok) {
      releasenames(probe.get());
      resetunit(probe.get());
    }
    probe->factor = x;
    // applynonlinear overwrites the probe with its result, so the argument is saved first.
    localunit copy;
    duplicateunit(copy.get(), probe.get());
    status[k] = applynonlinear(probe.get(), fun, direction_forward, 1);
    if (status[k] != status_ok) {
      failures++;
      continue;
    }
    // A later success replaces the earlier pair, whose names are released first.
    releasenames(result);
    releasenames(input);
    duplicateunit(result, probe.get());
    duplicateunit(input, copy.get());
  }
  if (failures == 0)
    return;
  const char *indent = "         ";
  const functype &f = fun->forward;
  if (failures == 4) {
    printf("Error or missing 'derar' keyword in definion %s(%s) as '%s'\n",
           fun->name, f.param, f.definition);
    indent = "      ";
    // The caller carries on after a total failure, so it still needs a usable pair to try the
    // inverse with.
    releasenames(result);
    releasenames(input);
    resetunit(result);
    resetunit(input);
    result->factor = x;
  } else {
    printf("Warning: function '%s(%s)' defined as '%s'\n", fun->name, f.param,
           f.definition);
    // Exactly the three probes with units failed while the power 0 one passed.
    if (failures == 3 && status[0] == status_ok)
      printf(
          "         appears to require a dimensionless argument, "
          "'derar' keyword not given\n");
    else
      printf("         failed for some test inputs:\n");
  }
  for (int k = 0; k < 4; k++) {
    if (status[k] == status_ok)
      continue;
    printf("%s%s(", indent, fun->name);
    // The number goes through the user's output format, which therefore has to take a single
    // double; the probe text follows it directly.
    printf(numformat.format, x);
    printf("%s): %s\n", probetexts[k], statusmessage(status[k]));
  }
}

// Sends a test value forward, feeds the result to the inverse and divides by the original
// argument; a matching pair leaves the plain number 1. Apart from failed probes, the first error
// ends the check, since the later steps build on it.
void checkfunction(funcentry *fun)
{
  const functype &f = fun->forward;
  localunit argunit;
  double unitfactor = 1;
  if (f.derar) {
    if (reducetoprimitive(argunit.get(), f.derar) != 0) {
      printf("Function '%s' has invalid derar '%s'\n", fun->name, f.derar);
      return;
    }
    // Domain bounds are given in the declared argument unit, so its factor converts them to
    // primitive units.
    unitfactor = argunit->factor;
  }
  double x = testvalue(f, unitfactor);

  localunit result, input;
  if (f.derar) {
    duplicateunit(result.get(), argunit.get());
    result->factor = x;
    // The copy must be made before the call, which replaces result with the function's value.
    duplicateunit(input.get(), result.get());
    int status = applynonlinear(result.get(), fun, direction_forward, 1);
    if (status != status_ok) {
      printf("Error in definition %s(%s) as '%s':\n", fun->name, f.param,
             f.definition);
      printf("      %s\n", statusmessage(status));
      return;
    }
  } else {
    probefunction(fun, x, result.get(), input.get());
  }

  if (normalizeunit(result.get()) != status_ok) {
    printf("Definition %s(%s) as '%s' is irreducible\n", fun->name, f.param,
           f.definition);
    return;
  }
  // Null means the definition had no ';'. An empty text after a ';' is not null and goes on to be
  // evaluated.
  if (!fun->inverse.definition) {
    printf("Warning: no inverse for function '%s'\n", fun->name);
    return;
  }
  int status = applynonlinear(result.get(), fun, direction_inverse, 1);
  if (status != status_ok) {
    printf("Error in inverse ~%s(%s) as '%s':\n", fun->name, fun->inverse.param,
           fun->inverse.definition);
    printf("      %s\n", statusmessage(status));
    return;
  }
  // Division by input: the factors divide and the names change sides, so 14 m over 14 m cancels to
  // 1. input loses its names here.
  result->factor /= input->factor;
  movenames(result->denominator, input->numerator);
  movenames(result->numerator, input->denominator);
  // Units that fail to cancel make tonumber fail; the tolerance absorbs rounding in the factor.
  if (tonumber(result.get()) != status_ok || fabs(result->factor - 1) > 1e-12)
    printf("Inverse is not the inverse for function '%s'\n", fun->name);
}

void checkunitlists(int verbose)
{
  // The checks are independent, so one list can draw several messages.
  for (aliasentry *a = aliaslist; a; a = a->next) {
    if (verbose)
      printf("doing unit list '%s'\n", a->name);
    if (verifyunitlist(a->definition, -2) != 0)
      printf("Unit list '%s' contains errors\n", a->name);
    if (findunit(a->name))
      printf("Unit list '%s' hides a unit definition.\n", a->name);
    if (findfunction(a->name))
      printf("Unit list '%s' hides a function definition.\n", a->name);
  }
}

// Reduces the name of a unit under the flipped meaning of '-'.
void reduceflipped(unitproduct *u, const char *name)
{
  // The setting is global, so no return may come between the two flips; it is restored even when
  // the parse fails. Failures are not reported here.
  settings.minus = !settings.minus;
  if (parseexpr(u, name, nullptr, nullptr) == status_ok)
    normalizeunit(u);
  settings.minus = !settings.minus;
}

void checkunit(unitentry *unit)
{
  if (strchr(unit->definition, '!'))
    return;
  if (findfunction(unit->name)) {
    printf("Unit '%s' hidden by function '%s'\n", unit->name, unit->name);
    return;
  }
  localunit u;
  const char *message = nullptr;
  int status = parseunitdefinition(u.get(), unit, &message);
  if (status != status_ok) {
    // The parser's own message is preferred when it set one.
    printf("'%s' defined as '%s': %s\n", unit->name, unit->definition,
           message ? message : statusmessage(status));
    return;
  }
  status = normalizeunit(u.get());
  if (status != status_ok) {
    printf("'%s' defined as '%s' irreducible: ", unit->name, unit->definition);
    printstatus(status, nullptr);
    return;
  }
  localunit flipped;
  reduceflipped(flipped.get(), unit->name);
  // Only the unit names are compared; a difference in the factor alone goes unreported.
  if (comparelists(u->numerator, flipped->numerator, skip_none) != 0 ||
      comparelists(u->denominator, flipped->denominator, skip_none) != 0)
    printf("'%s': replace '-' with '+-' for subtraction or '*' to multiply\n",
           unit->name);
}

void checkprefix(prefixentry *p)
{
  size_t n = strlen(p->name);
  // sizeof "meter" counts the terminator, so a prefix of 4 letters takes 10 bytes.
  char *text =
      static_cast<char *>(allocmem(n + sizeof "meter", "(checkunits)"));
  memcpy(text, p->name, n);
  memcpy(text + n, "meter", sizeof "meter");
  localunit u;
  int bad = reducetoprimitive(u.get(), text);
  // Freed before the test so that both outcomes release it.
  free(text);
  if (bad) {
    printf("'%s-' defined as '%s' irreducible\n", p->name, p->definition);
    return;
  }
  // Tracks parenthesis nesting, so that "1/8" is reported and "(1/8)" is not.
  int depth = 0;
  for (const char *s = p->definition; *s; s++) {
    if (*s == '(')
      depth++;
    else if (*s == ')')
      depth--;
    else if (*s == '/' && depth == 0) {
      printf("'%s-' defined as '%s' contains a bad '/'. (Add parentheses.)\n",
             p->name, p->definition);
      return;
    }
  }
}

}  // namespace

void checkfunctiondefs(funcentry *fun, int verbose)
{
  // Such an entry skips the prefix clash test too.
  if (fun->noerror) {
    if (verbose)
      printf("skipped function '%s'\n", fun->name);
    return;
  }
  if (verbose)
    printf("doing function '%s'\n", fun->name);
  prefixentry *p = findprefix(fun->name);
  // findprefix can match just the start of a name, so the lengths must agree: a prefix of 4
  // letters does not clash with a function of 7.
  if (p && static_cast<size_t>(p->length) == strlen(fun->name))
    printf("Warning: '%s' defined as prefix and function\n", fun->name);
  if (fun->table)
    checktable(fun);
  else
    checkfunction(fun);
}

// Entries are visited bucket by bucket, so messages within a group follow hash order, not the
// alphabet.
void checkunits(int verbose)
{
  for (int i = 0; i < funchashsize; i++)
    for (funcentry *f = functable[i]; f; f = f->next)
      checkfunctiondefs(f, verbose);
  checkunitlists(verbose);
  for (int i = 0; i < unithashsize; i++)
    for (unitentry *u = unittable[i]; u; u = u->next) {
      if (verbose)
        printf("doing '%s'\n", u->name);
      checkunit(u);
    }
  for (int i = 0; i < prefixhashsize; i++)
    for (prefixentry *p = prefixtable[i]; p; p = p->next) {
      if (verbose)
        printf("doing '%s-'\n", p->name);
      checkprefix(p);
    }
}
