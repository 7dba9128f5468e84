// Nonlinear evaluation: the tempC scale forward and inverse with closed
// ends, open ends, missing inverses, nested and self-calling definitions
// (binding restored, pool unchanged), the status mapping of the all-errors
// flag, and tables forward and inverse, increasing and decreasing.
// Loads tests/fixtures/engine/algebra.gorva; resets reduction per test.
#include <gtest/gtest.h>

#include <string>

#include "algebra/reduce.h"
#include "algebra/unitproduct.h"
#include "database/readunits.h"
#include "database/tables.h"
#include "driver/state.h"
#include "expr/parse.h"
#include "nonlinear/nonlinear.h"
#include "support/status.h"
#include "testsupport.h"

namespace {

// The class hands itself to the base template as the holder of the fixture path, so the path has
// to stay a public static member.
class Nonlinear : public testsupport::fixturesuite<Nonlinear> {
 public:
  static constexpr const char *fixture = GORVA_FIXTURES "/engine/algebra.gorva";
};

// Outcome of one evaluation: status, factor and the reduced names.
struct outcome {
  int status;
  double factor;
  std::string shape;
};

// applynonlinear of the named entry to the parsed argument, checking that
// the binding and the pool are as they were afterwards.
outcome apply(const char *fun, const char *arg, int direction,
              int allerrors = 0)
{
  funcentry *f = findfunction(fun);
  EXPECT_NE(f, nullptr) << fun;
  // A missing entry is reported as a failure, and the row then ends with status -1 instead of
  // passing a null entry on to the evaluation.
  if (!f)
    return {-1, 0, ""};
  // Counted before the parse and compared after releasenames, so the balance covers parsing,
  // evaluation and reduction together.
  int before = poolcount;
  unitproduct u;
  EXPECT_EQ(parseexpr(&u, arg, nullptr, nullptr), status_ok) << arg;
  outcome r;
  r.status = applynonlinear(&u, f, direction, allerrors);
  // Only a successful result is reduced. After a failure the factor and names are copied as they
  // stand and mean nothing to the caller.
  if (r.status == status_ok) {
    EXPECT_EQ(normalizeunit(&u), status_ok);
  }
  r.factor = u.factor;
  r.shape = testsupport::shape(u);
  releasenames(&u);
  // The binding must be cleared on the failing paths too, since apply makes these checks whatever
  // the status was.
  EXPECT_EQ(boundparameter, nullptr) << fun << "(" << arg << ")";
  EXPECT_EQ(boundargument, nullptr) << fun << "(" << arg << ")";
  EXPECT_EQ(poolcount, before) << fun << "(" << arg << ")";
  return r;
}

// One evaluation and what it must give, with the factor and names as they are after reduction. In
// rows that expect a failure the factor and shape only fill the places.
struct evalcase {
  const char *fun;
  const char *arg;
  int direction;
  int status;
  double factor;
  const char *shape;
};

void check(const evalcase &c)
{
  outcome r = apply(c.fun, c.arg, c.direction);
  std::string what =
      std::string(c.direction ? "~" : "") + c.fun + "(" + c.arg + ")";
  EXPECT_EQ(r.status, c.status) << what;
  if (r.status == status_ok && c.status == status_ok) {
    // The tolerance is absolute. Near 373.15 neighbouring doubles lie about 5.7e-14 apart, so
    // 1e-12 leaves room for some rounding steps.
    EXPECT_NEAR(r.factor, c.factor, 1e-12) << what;
    EXPECT_EQ(r.shape, c.shape) << what;
  }
}

const int fw = direction_forward, inv = direction_inverse;

TEST_F(Nonlinear, FunctionsWithDomainAndRange)
{
  // Each direction tests only the value it is given. Forward, window turns 10 into 10 m although
  // its range ends at 5. Inverse, it turns 0 m into 0 although its domain leaves 0 out.
  const evalcase cases[] = {
      {"tempC", "100", fw, status_ok, 373.15, "K"},
      {"tempC", "-273.15", fw, status_ok, 0, "K"},  // closed lower end
      {"tempC", "-274", fw, status_outside_domain, 0, ""},
      {"tempC", "2 m", fw, status_argument_dimension, 0, ""},
      {"tempC", "300 K", inv, status_ok, 26.85, ""},
      {"tempC", "0 K", inv, status_ok, -273.15, ""},  // closed range end
      {"tempC", "-1 K", inv, status_outside_domain, 0, ""},
      {"tempC", "2 m", inv, status_argument_dimension, 0, ""},
      {"tempC", "nosuchunit", fw, status_unknown_unit, 0, ""},
      // domain (0,10], range [0,5): open ends refuse the end itself
      {"window", "0", fw, status_outside_domain, 0, ""},
      {"window", "1e-300", fw, status_ok, 1e-300, "m"},
      {"window", "10", fw, status_ok, 10, "m"},
      {"window", "10.000001", fw, status_outside_domain, 0, ""},
      {"window", "0 m", inv, status_ok, 0, ""},
      {"window", "5 m", inv, status_outside_domain, 0, ""},
      {"window", "4.999 m", inv, status_ok, 4.999, ""},
      {"noinv", "3", fw, status_ok, 6, ""},
      {"noinv", "3", inv, status_no_inverse, 0, ""},
      {"twice", "3 m", fw, status_ok, 6, "m"},  // no derar: any dimension
      {"twice", "3 m", inv, status_ok, 1.5, "m"},
  };
  for (auto &c : cases)
    check(c);
}

TEST_F(Nonlinear, NestedDefinitionsRestoreTheBinding)
{
  // quad doubles twice, from 3 s to 6 s to 12 s. outer gets 6 kg from twice(y) and adds the 3 kg
  // of y, which works only if y is bound again by then.
  const evalcase cases[] = {
      {"quad", "3 s", fw, status_ok, 12, "s"},
      // y is used again after twice(y) has bound and released x
      {"outer", "3 kg", fw, status_ok, 9, "kg"},
      {"selfcall", "2", fw, status_parser_memory, 0, ""},
  };
  for (auto &c : cases)
    check(c);

  unitproduct u;
  int before = poolcount;
  // The failure comes from deep inside the call and ends the whole parse. Nothing is released here
  // before the pool is compared, so a failed parse must have given back its records itself.
  EXPECT_EQ(parseexpr(&u, "selfcall(1) + 1", nullptr, nullptr),
            status_parser_memory);
  EXPECT_EQ(poolcount, before);
  // twice(50) is 100, tempC makes it 373.15 K, and 1 K more gives 374.15.
  ASSERT_EQ(parseexpr(&u, "tempC(twice(50)) + 1 K", nullptr, nullptr),
            status_ok);
  ASSERT_EQ(normalizeunit(&u), status_ok);
  EXPECT_NEAR(u.factor, 374.15, 1e-12);
  releasenames(&u);
  EXPECT_EQ(boundparameter, nullptr);
}

TEST_F(Nonlinear, AllErrorsDecidesHowFailuresInsideAreReported)
{
  // The failing sum inside sumbad is reported as a bad argument without the flag and under its own
  // status with it. Running out of parser memory keeps its status either way.
  struct {
    const char *fun;
    const char *arg;
    int allerrors;
    int status;
  } cases[] = {
      {"sumbad", "2", 0, status_bad_function_argument},
      {"sumbad", "2", 1, status_bad_sum},
      {"selfcall", "2", 0, status_parser_memory},
      {"selfcall", "2", 1, status_parser_memory},
      {"badderar", "2", 0, status_function_derar},
  };
  for (auto &c : cases) {
    outcome r = apply(c.fun, c.arg, fw, c.allerrors);
    EXPECT_EQ(r.status, c.status) << c.fun << " all errors " << c.allerrors;
  }
}

TEST_F(Nonlinear, TablesForwardAndInverse)
{
  // The inverse takes any unit of the right dimension: 22.5 mm is the 0.0225 m that 2.5 gives
  // forward. The end points belong to the table, and falling checks that the inverse lookup also
  // works where values decrease, with 30 at 1 and 25 at 1.5.
  const evalcase cases[] = {
      {"height", "2.5", fw, status_ok, 0.0225, "m"},
      {"height", "1", fw, status_ok, 0.010, "m"},
      {"height", "3", fw, status_ok, 0.025, "m"},
      {"height", "0.5", fw, status_outside_domain, 0, ""},
      {"height", "3.5", fw, status_outside_domain, 0, ""},
      {"height", "2 m", fw, status_not_dimensionless, 0, ""},
      {"height", "22.5 mm", inv, status_ok, 2.5, ""},
      {"height", "10 mm", inv, status_ok, 1, ""},
      {"height", "2.5 cm", inv, status_ok, 3, ""},
      {"height", "9 mm", inv, status_outside_domain, 0, ""},
      {"height", "2 s", inv, status_argument_dimension, 0, ""},
      {"falling", "25", inv, status_ok, 1.5, ""},
      {"falling", "30", inv, status_ok, 1, ""},
      {"falling", "1.5", fw, status_ok, 25, ""},
      {"falling", "31", inv, status_outside_domain, 0, ""},
  };
  for (auto &c : cases)
    check(c);
}

}  // namespace
