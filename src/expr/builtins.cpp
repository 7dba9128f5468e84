// The built-in real functions of the expression language (sin, ln, Gamma,
// ...) and their application to a quantity: funcunit and logunit.
// Owns the constant table builtinfuncs; changes no process-wide state except
// errno, which it clears before each math routine to detect domain errors.
#include "expr/builtins.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>

#include "algebra/unitproduct.h"
#include "support/status.h"
#include "support/support.h"

namespace {

// gamma(x + 1); the caller guarantees x is a non-negative integer.
double factorial(double x) { return std::tgamma(x + 1); }

// One row per function, found by exact name (findbuiltin); kinds as in
// parse.h. The names are distinct, so the order decides no lookup.
// ORDER builtinfuncs
const builtinfunc builtinfuncs[] = {
    {"sin", [](double x) { return std::sin(x); }, builtin_angle},
    {"cos", [](double x) { return std::cos(x); }, builtin_angle},
    {"tan", [](double x) { return std::tan(x); }, builtin_angle},
    {"ln", [](double x) { return std::log(x); }, builtin_number},
    {"log", [](double x) { return std::log10(x); }, builtin_number},
    {"exp", [](double x) { return std::exp(x); }, builtin_number},
    {"acos", [](double x) { return std::acos(x); }, builtin_toangle},
    {"atan", [](double x) { return std::atan(x); }, builtin_toangle},
    {"asin", [](double x) { return std::asin(x); }, builtin_toangle},
    {"sinh", [](double x) { return std::sinh(x); }, builtin_number},
    {"cosh", [](double x) { return std::cosh(x); }, builtin_number},
    {"tanh", [](double x) { return std::tanh(x); }, builtin_number},
    {"asinh", [](double x) { return std::asinh(x); }, builtin_number},
    {"acosh", [](double x) { return std::acosh(x); }, builtin_number},
    {"atanh", [](double x) { return std::atanh(x); }, builtin_number},
    {"round", [](double x) { return std::round(x); }, builtin_number},
    {"floor", [](double x) { return std::floor(x); }, builtin_number},
    {"ceil", [](double x) { return std::ceil(x); }, builtin_number},
    {"erf", [](double x) { return std::erf(x); }, builtin_number},
    {"erfc", [](double x) { return std::erfc(x); }, builtin_number},
    {"Gamma", [](double x) { return std::tgamma(x); }, builtin_number},
    {"lnGamma", [](double x) { return std::lgamma(x); }, builtin_number},
    {"factorial", factorial, builtin_count},
};
// ORDER builtinfuncs
static_assert(std::size(builtinfuncs) == 23,
              "builtinfuncs must hold the 23 built-in functions");

// Divides u by one radian: an angle becomes a plain number once reduced.
int divideradian(unitproduct *u)
{
  unitproduct radian;
  resetunit(&radian);
  radian.denominator[0] = dupstr("radian", "(funcunit)");
  radian.denominator[1] = nullptr;
  int status = unitmul(u, &radian);
  releasenames(&radian);
  return status;
}

}  // namespace

const builtinfunc *builtinrow(size_t i)
{
  return i < std::size(builtinfuncs) ? &builtinfuncs[i] : nullptr;
}

const builtinfunc *findbuiltin(const char *name)
{
  // The lexer asks for every name it meets, and most names are units: the
  // rows are grouped by their first byte once, so a name is compared only
  // with the few rows that begin as it does (none for most names).
  static const auto groups = [] {
    struct {
      unsigned char count[256] = {};
      unsigned char rows[256][std::size(builtinfuncs)];  // room for all
    } t;
    for (size_t i = 0; i < std::size(builtinfuncs); i++) {
      unsigned char first = static_cast<unsigned char>(builtinfuncs[i].name[0]);
      t.rows[first][t.count[first]++] = static_cast<unsigned char>(i);
    }
    return t;
  }();
  unsigned char first = static_cast<unsigned char>(name[0]);
  for (int i = 0; i < groups.count[first]; i++) {
    const builtinfunc &row = builtinfuncs[groups.rows[first][i]];
    if (strcmp(row.name, name) == 0)
      return &row;
  }
  return nullptr;
}

int funcunit(unitproduct *u, const builtinfunc *fun)
{
  int status;
  if (fun->kind == builtin_angle) {
    status = tonumber(u);
    if (status == status_not_dimensionless) {
      status = divideradian(u);
      if (status)
        return status;
      status = tonumber(u);
    }
    if (status)
      return status;
  } else {
    if (fun->kind < builtin_number || fun->kind > builtin_count)
      return status_bad_function_type;
    status = tonumber(u);
    if (status)
      return status;
    if (fun->kind == builtin_count &&
        (u->factor < 0 || u->factor != std::trunc(u->factor)))
      return status_outside_domain;
  }
  errno = 0;
  u->factor = fun->func(u->factor);
  if (errno)
    return status_bad_argument;
  if (fun->kind == builtin_toangle) {
    u->numerator[0] = dupstr("radian", "(funcunit)");
    u->numerator[1] = nullptr;
  }
  return status_ok;
}

int logunit(unitproduct *u, int base)
{
  int status = tonumber(u);
  if (status)
    return status;
  errno = 0;
  if (base == 2)
    u->factor = std::log2(u->factor);
  else if (base == 10)
    u->factor = std::log10(u->factor);
  else
    u->factor = std::log(u->factor) / std::log(static_cast<double>(base));
  if (errno)
    return status_bad_argument;
  return status_ok;
}
