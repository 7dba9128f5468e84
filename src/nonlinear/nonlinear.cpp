// Evaluation of nonlinear functions (forward and inverse, with derar,
// domain and range checks) and of piecewise-linear tables. Owns the
// parameter binding boundparameter/boundargument, which the lexer reads.
// Reads the function entries; never changes a table.
#include "nonlinear/nonlinear.h"

#include "database/tables.h"
#include "expr/parse.h"
#include "support/status.h"

const char *boundparameter = nullptr;
const unitproduct *boundargument = nullptr;

namespace {

// Binds name to value for the lifetime of the object and puts the previous
// binding back when it ends, so nested evaluations restore on every path.
class binding {
 public:
  binding(const char *name, const unitproduct *value)
      : savedname(boundparameter), savedvalue(boundargument)
  {
    boundparameter = name;
    boundargument = value;
  }
  ~binding()
  {
    boundparameter = savedname;
    boundargument = savedvalue;
  }
  binding(const binding &) = delete;
  binding &operator=(const binding &) = delete;

 private:
  const char *savedname;
  const unitproduct *savedvalue;
};

// Replaces u by value: u's names are freed, value's names move into u.
int takeresult(unitproduct *u, unitproduct *value)
{
  releasenames(u);
  u->factor = value->factor;
  int st = appendnames(u->numerator, value->numerator);
  if (st == status_ok)
    st = appendnames(u->denominator, value->denominator);
  releasenames(value);
  return st;
}

// Statuses that keep their meaning when they come out of a definition.
int passesthrough(int st)
{
  return st == status_product_overflow || st == status_not_root ||
         st == status_bad_function_type || st == status_parser_memory;
}

int outsidebounds(const functype *h, double x)
{
  if (h->domainmax &&
      (x > *h->domainmax || (x == *h->domainmax && h->domainmaxopen)))
    return 1;
  if (h->domainmin &&
      (x < *h->domainmin || (x == *h->domainmin && h->domainminopen)))
    return 1;
  return 0;
}

int applyfunction(unitproduct *arg, funcentry *fun, int direction,
                  int allerrors)
{
  const functype *h =
      direction == direction_inverse ? &fun->inverse : &fun->forward;
  if (!h->definition)  // absent, as opposed to empty
    return direction == direction_inverse ? status_no_inverse
                                          : status_bad_function_argument;
  int st = normalizeunit(arg);
  if (st != status_ok)
    return st;
  double x = arg->factor;
  if (h->derar) {
    unitproduct dim;
    if (parseexpr(&dim, h->derar, nullptr, nullptr) != status_ok)
      return status_function_derar;
    if (normalizeunit(&dim) != status_ok) {
      releasenames(&dim);
      return status_function_derar;
    }
    int differ = comparelists(arg->numerator, dim.numerator, skip_none) ||
                 comparelists(arg->denominator, dim.denominator, skip_none);
    x = arg->factor / dim.factor;
    releasenames(&dim);
    if (differ)
      return status_argument_dimension;
  }
  if (outsidebounds(h, x))
    return status_outside_domain;
  unitproduct value;
  {
    binding bound(h->param, arg);
    st = parseexpr(&value, h->definition, nullptr, nullptr);
  }
  if (st != status_ok)
    return allerrors || passesthrough(st) ? st : status_bad_function_argument;
  return takeresult(arg, &value);
}

// Parses the table's unit into u; status_function_derar on failure.
int parsetableunit(unitproduct *u, const funcentry *fun)
{
  const char *text = fun->tableunit ? fun->tableunit : "";
  if (parseexpr(u, text, nullptr, nullptr) != status_ok)
    return status_function_derar;
  return status_ok;
}

int tableforward(unitproduct *arg, const funcentry *fun)
{
  unitproduct unit;
  int st = parsetableunit(&unit, fun);
  if (st != status_ok)
    return st;
  st = tonumber(arg);
  if (st != status_ok) {
    releasenames(&unit);
    return st;
  }
  double x = arg->factor;
  const tablepoint *t = fun->table;
  for (int i = 0; i + 1 < fun->tablesize; i++) {
    if (t[i].location <= x && x <= t[i + 1].location) {
      double c = (t[i + 1].location - x) / (t[i + 1].location - t[i].location);
      unit.factor *= (1 - c) * t[i + 1].value + c * t[i].value;
      return takeresult(arg, &unit);
    }
  }
  releasenames(&unit);
  return status_outside_domain;
}

int tableinverse(unitproduct *arg, const funcentry *fun)
{
  unitproduct unit;
  int st = parsetableunit(&unit, fun);
  if (st != status_ok)
    return st;
  st = unitdiv(arg, &unit);
  releasenames(&unit);
  if (st != status_ok)
    return st;
  st = tonumber(arg);
  if (st == status_not_dimensionless)
    return status_argument_dimension;
  if (st != status_ok)
    return st;
  double y = arg->factor;
  const tablepoint *t = fun->table;
  for (int i = 0; i + 1 < fun->tablesize; i++) {
    double a = t[i].value, b = t[i + 1].value;
    if ((a <= y && y <= b) || (b <= y && y <= a)) {
      double e = (b - y) / (b - a);
      arg->factor = (1 - e) * t[i + 1].location + e * t[i].location;
      return status_ok;
    }
  }
  return status_outside_domain;
}

}  // namespace

int applynonlinear(unitproduct *arg, funcentry *fun, int direction,
                   int allerrors)
{
  if (fun->table)
    return direction == direction_inverse ? tableinverse(arg, fun)
                                          : tableforward(arg, fun);
  return applyfunction(arg, fun, direction, allerrors);
}
