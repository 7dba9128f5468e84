// The unit algebra: moving names between records, overflow at slot 99,
// integer, rational and irrational powers, roots that drop dimensionless
// primitives, sums, the list comparison, normalisation, name lookup through
// plurals and prefixes, and reduction including its failures. Loads
// tests/fixtures/engine/algebra.gorva; resets reduction state per test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/reduce.h"
#include "algebra/unitproduct.h"
#include "algebra/work.h"
#include "database/readunits.h"
#include "database/tables.h"
#include "driver/state.h"
#include "expr/parse.h"
#include "support/status.h"
#include "support/support.h"
#include "testsupport.h"

namespace {

class Algebra : public testsupport::fixturesuite<Algebra> {
 public:
  static constexpr const char *fixture = GORVA_FIXTURES "/engine/algebra.gorva";
};

// A record holding fresh copies of the given names.
struct record {
  unitproduct u;
  record(double factor, std::vector<const char *> num,
         std::vector<const char *> den = {})
  {
    resetunit(&u);
    u.factor = factor;
    fill(u.numerator, num);
    fill(u.denominator, den);
  }
  explicit record(const char *text)
  {
    EXPECT_EQ(parseexpr(&u, text, nullptr, nullptr), status_ok) << text;
  }
  ~record() { releasenames(&u); }
  record(const record &) = delete;
  record &operator=(const record &) = delete;
  static void fill(char **list, const std::vector<const char *> &names)
  {
    size_t i = 0;
    for (; i < names.size(); i++)
      list[i] = names[i] ? dupstr(names[i], nullptr) : nullname;
    list[i] = nullptr;
  }
};

using testsupport::names;
using testsupport::shape;

int countnullnames(char *const *list)
{
  int n = 0;
  for (; *list; list++)
    n += *list == nullname;
  return n;
}

int length(char *const *list)
{
  int n = 0;
  while (list[n])
    n++;
  return n;
}

TEST_F(Algebra, ProductsMoveNamesAndLeaveNullnames)
{
  record a(2, {"m"}), b(3, {"s"}, {"kg"});
  ASSERT_EQ(unitmul(&a.u, &b.u), status_ok);
  EXPECT_EQ(a.u.factor, 6);
  EXPECT_EQ(shape(a.u), "m s / kg");
  EXPECT_EQ(names(b.u.numerator), "");
  EXPECT_EQ(countnullnames(b.u.numerator), 1);
  EXPECT_EQ(countnullnames(b.u.denominator), 1);

  record c(8, {"m"}, {"s"}), d(2, {"kg"}, {"K"});
  ASSERT_EQ(unitdiv(&c.u, &d.u), status_ok);
  EXPECT_EQ(c.u.factor, 4);
  EXPECT_EQ(shape(c.u), "m K / s kg");

  record e(4, {"m", "m", "m"}, {"s"});
  unitinvert(&e.u);
  EXPECT_EQ(e.u.factor, 0.25);
  EXPECT_EQ(shape(e.u), "s / m m m");
  unitinvert(&e.u);
  EXPECT_EQ(shape(e.u), "m m m / s");
}

TEST_F(Algebra, AppendNamesStopsAtSlot99)
{
  std::vector<std::string> store(99, "m");
  std::vector<const char *> full, withgap;
  for (auto &s : store)
    full.push_back(s.c_str());
  withgap = full;
  withgap[40] = nullptr;  // one nullname slot among 98 names

  record a(1, full), one(1, {"s"});
  EXPECT_EQ(appendnames(a.u.numerator, one.u.numerator),
            status_product_overflow);
  EXPECT_EQ(length(a.u.numerator), 99);
  EXPECT_STREQ(one.u.numerator[0], "s");  // the source keeps what did not move

  record b(1, withgap), two(1, {"s", "kg"});
  EXPECT_EQ(appendnames(b.u.numerator, two.u.numerator),
            status_product_overflow);
  EXPECT_STREQ(b.u.numerator[40], "s");  // the free slot took the first name
  EXPECT_EQ(two.u.numerator[0], nullname);
  EXPECT_STREQ(two.u.numerator[1], "kg");

  full.pop_back();  // 98 names: the slot at index 98 is the last usable one
  record c(1, full), three(1, {"s"});
  EXPECT_EQ(appendnames(c.u.numerator, three.u.numerator), status_ok);
  EXPECT_EQ(length(c.u.numerator), 99);
  EXPECT_STREQ(c.u.numerator[98], "s");
}

TEST_F(Algebra, IntegerPowers)
{
  record a(3, {"m"});
  EXPECT_EQ(expunit(&a.u, 0), status_ok);
  EXPECT_EQ(a.u.factor, 1);
  EXPECT_EQ(shape(a.u), "");

  record b(2, {"m", nullptr}, {"s"});
  EXPECT_EQ(expunit(&b.u, 3), status_ok);
  EXPECT_EQ(b.u.factor, 8);
  EXPECT_EQ(shape(b.u), "m m m / s s s");

  record c(5, {"m"});
  EXPECT_EQ(expunit(&c.u, 1), status_ok);
  EXPECT_EQ(expunit(&c.u, -2), status_ok);
  EXPECT_EQ(c.u.factor, 5);
  EXPECT_EQ(shape(c.u), "m");

  record d(1.1, {});  // repeated products, not a power function
  EXPECT_EQ(expunit(&d.u, 3), status_ok);
  EXPECT_EQ(d.u.factor, 1.1 * 1.1 * 1.1);

  record fits(1, {"m"}, {"s", "s"});  // 49 m / 98 s fits, 50 does not
  EXPECT_EQ(expunit(&fits.u, 49), status_ok);
  EXPECT_EQ(length(fits.u.denominator), 98);
  record e(1, {"m"}, {"s", "s"});
  EXPECT_EQ(expunit(&e.u, 50), status_product_overflow);
  EXPECT_LE(length(e.u.numerator), 99);
  EXPECT_EQ(length(e.u.denominator), 99);
}

TEST_F(Algebra, RootsDropDimensionlessPrimitives)
{
  struct {
    const char *text;
    int n;
    int status;
    double factor;
    const char *shape;
  } cases[] = {
      {"4 m m", 2, status_ok, 2, "m"},
      {"4 m m m", 2, status_not_root, 0, nullptr},
      {"-4 m m", 2, status_not_root, 0, nullptr},
      {"-8", 3, status_not_root, 0, nullptr},
      {"4 radian", 2, status_ok, 2, ""},
      {"27 m m m / s s s", 3, status_ok, 3, "m / s"},
      {"16 kg m m m m radian / s s", 4, status_not_root, 0, nullptr},
      {"inch inch", 2, status_ok, 0.0254, "m"},
  };
  for (auto &c : cases) {
    record r(c.text);
    EXPECT_EQ(nthroot(&r.u, c.n), c.status) << c.text;
    if (c.status == status_ok) {
      EXPECT_NEAR(r.u.factor, c.factor, 1e-15) << c.text;
      EXPECT_EQ(shape(r.u), c.shape) << c.text;
    }
  }
}

TEST_F(Algebra, SubunitrootCountsEachRun)
{
  struct {
    std::vector<const char *> list;
    int status;
    const char *out;
  } cases[] = {
      {{"radian", "s", "s"}, status_ok, "s"},
      {{"radian", "s", "s", "s"}, status_not_root, nullptr},
      {{nullptr, "m", nullptr, "m", "s", "s", "s", "s"}, status_ok, "m s s"},
      {{"m", "m", "s"}, status_not_root, nullptr},
  };
  for (auto &c : cases) {
    record in(1, c.list);
    char *out[maxsubunits];
    EXPECT_EQ(subunitroot(2, in.u.numerator, out), c.status);
    if (c.status == status_ok) {
      EXPECT_EQ(names(out), c.out);
    }
    for (char **p = out; *p; p++)
      free(*p);
  }
}

// unitpow of the parsed base by an exponent record holding e.
int power(unitproduct *base, double e, const char *expunit = nullptr)
{
  record x(e, {});
  if (expunit)
    record::fill(x.u.numerator, {expunit});
  return unitpow(base, &x.u);
}

TEST_F(Algebra, RationalExponentsFromFloatingPoint)
{
  struct {
    const char *base;
    double e;
    int status;
    double factor;
    const char *shape;
  } cases[] = {
      {"m m", 0.5, status_ok, 1, "m"},
      {"m m m", 1.5, status_base_not_root, 0, nullptr},
      {"m", 0, status_ok, 1, ""},
      {"m", -2, status_ok, 1, " / m m"},
      {"m", 0.01, status_irrational_exponent, 0, nullptr},  // denominator 100
      {"m^99", 1.0 / 99, status_ok, 1, "m"},                // 99 is accepted
      {"m", std::sqrt(2.0), status_irrational_exponent, 0, nullptr},
      {"8 m m m", 1.0 / 3, status_ok, 2, "m"},
      // Six digits of a third are not a third: the fraction must be e itself.
      {"m m m", 0.333333, status_irrational_exponent, 0, nullptr},
      {"8 m m m", 2.0 / 3, status_ok, 4, "m m"},
      {"m m m / s s s", -2.0 / 3, status_ok, 1, "s s / m m"},
      {"m", 99, status_ok, 1, nullptr},
      {"m", 100, status_product_overflow, 0, nullptr},
      {"m", 1e300, status_product_overflow, 0, nullptr},
      {"2", 0.5, status_ok, 1.4142135623730951, ""},
      {"4 radian", 0.5, status_ok, 2, ""},
      {"2 radian", M_PI, status_ok, std::pow(2.0, M_PI), ""},
  };
  for (auto &c : cases) {
    record r(c.base);
    EXPECT_EQ(power(&r.u, c.e), c.status) << c.base << " ^ " << c.e;
    if (c.status != status_ok)
      continue;
    EXPECT_DOUBLE_EQ(r.u.factor, c.factor) << c.base << " ^ " << c.e;
    if (c.shape) {
      EXPECT_EQ(shape(r.u), c.shape) << c.base << " ^ " << c.e;
    }
  }
  record r("m");
  EXPECT_EQ(power(&r.u, 2, "m"), status_exponent_dimension);
  record q("-8");
  EXPECT_EQ(power(&q.u, 0.5), status_bad_argument);  // pow's domain error
  record big("10");
  EXPECT_EQ(power(&big.u, 400), status_bad_argument);  // pow's range error
  record unknown("m");
  EXPECT_EQ(power(&unknown.u, 1, "nosuchunit"), status_unknown_unit);
}

TEST_F(Algebra, SumsNeedEqualReducedLists)
{
  record a("1 ft"), b("1 m");
  EXPECT_EQ(unitadd(&a.u, &b.u), status_ok);
  EXPECT_DOUBLE_EQ(a.u.factor, 1.3048);
  EXPECT_EQ(shape(a.u), "m");
  EXPECT_EQ(shape(b.u), "");

  record c("m"), d("2 s");
  EXPECT_EQ(unitadd(&c.u, &d.u), status_bad_sum);
  EXPECT_EQ(c.u.factor, 1);  // left alone, but reduced
  EXPECT_EQ(d.u.factor, 2);

  record e("meter"), f("nosuchunit");
  EXPECT_EQ(unitadd(&e.u, &f.u), status_unknown_unit);
  EXPECT_STREQ(unknownname, "nosuchunit");
}

TEST_F(Algebra, ComparelistsPredicates)
{
  struct {
    std::vector<const char *> a, b;
    ignorepredicate ignore;
    int different;
  } cases[] = {
      {{"m", "radian"}, {"m"}, skip_dimensionless, 0},
      {{"m", "radian"}, {"m"}, skip_none, 1},
      {{"m"}, {"m", "radian"}, skip_dimensionless, 0},
      {{"radian", "s"}, {"m", "radian"}, skip_dimensionless, 1},
      {{nullptr, "m", nullptr}, {"m", nullptr}, skip_none, 0},
      {{"kg", "m"}, {"m"}, skip_primitive, 0},
      {{"kg", "meter"}, {"kg"}, skip_primitive, 1},  // meter is not primitive
      {{"m", "m"}, {"m"}, skip_none, 1},
      {{}, {}, skip_none, 0},
  };
  for (auto &c : cases) {
    record a(1, c.a), b(1, c.b);
    EXPECT_EQ(comparelists(a.u.numerator, b.u.numerator, c.ignore), c.different)
        << names(a.u.numerator) << " | " << names(b.u.numerator);
  }
  EXPECT_FALSE(skip_dimensionless(nullptr));
  EXPECT_FALSE(skip_primitive(nullptr));
  EXPECT_FALSE(skip_dimensionless("m"));
  EXPECT_TRUE(skip_primitive("radian"));
}

// comparelists takes a name that stands at the same place in both lists
// (one pointer) without asking the predicate: the answer must stay that of
// comparing the two lists with nullname and the ignored names left out.
TEST_F(Algebra, ComparelistsAgreesWithComparingTheFilteredLists)
{
  static char m[] = "m", s[] = "s", radian[] = "radian", kg[] = "kg";
  static char m2[] = "m", radian2[] = "radian";  // equal texts, other pointers
  char *pool[] = {m, s, radian, kg, m2, radian2, nullname};
  auto ignoreradian = [](const char *name) {
    return strcmp(name, "radian") == 0 ? 1 : 0;
  };
  ignorepredicate predicates[] = {skip_none, +ignoreradian};
  auto filtered = [](char *const *list, ignorepredicate ignore) {
    std::vector<std::string> out;
    for (; *list; list++)
      if (*list != nullname && !ignore(*list))
        out.push_back(*list);
    return out;
  };
  unsigned seed = 7;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 20000; round++) {
    char *a[8], *b[8];
    unsigned na = next(7), nb = next(7);
    for (unsigned i = 0; i < na; i++)
      a[i] = pool[next(7)];
    for (unsigned i = 0; i < nb; i++)  // often the same name at the same place
      b[i] = i < na && next(2) ? a[i] : pool[next(7)];
    a[na] = nullptr;
    b[nb] = nullptr;
    for (ignorepredicate ignore : predicates) {
      int expected = filtered(a, ignore) != filtered(b, ignore);
      ASSERT_EQ(comparelists(a, b, ignore), expected) << "round " << round;
    }
  }
}

TEST_F(Algebra, MoveunitLeavesWhatACopyAndAReleaseLeave)
{
  record a(2.5, {"m", nullptr, "kg"}, {nullptr, "s"});
  unitproduct copy, moved;
  resetunit(&copy);
  resetunit(&moved);
  duplicateunit(&copy, &a.u);
  moveunit(&moved, &a.u);
  EXPECT_EQ(moved.factor, 2.5);
  EXPECT_EQ(shape(moved), shape(copy));
  EXPECT_EQ(countnullnames(moved.numerator), 1);
  EXPECT_EQ(countnullnames(moved.denominator), 1);
  EXPECT_EQ(length(moved.numerator), 3);
  EXPECT_EQ(a.u.factor, 2.5);  // the source keeps its factor, as releasenames
  EXPECT_EQ(a.u.numerator[0], nullptr);
  EXPECT_EQ(a.u.denominator[0], nullptr);
  releasenames(&copy);
  releasenames(&moved);
}

TEST_F(Algebra, NormalizeSortsAndCancels)
{
  record a(1, {"s", "m", "kg", "m"}, {"m", "s", "K"});
  ASSERT_EQ(normalizeunit(&a.u), status_ok);
  EXPECT_EQ(shape(a.u), "kg m / K");
  EXPECT_EQ(countnullnames(a.u.numerator), 2);  // not compacted
  EXPECT_EQ(countnullnames(a.u.denominator), 2);

  record b("henry / kg m");
  ASSERT_EQ(normalizeunit(&b.u), status_ok);
  EXPECT_EQ(shape(b.u), "m / s s");

  // Bytes compare unsigned: a name starting with a UTF-8 lead byte sorts
  // after ASCII, and a proper prefix first.
  EXPECT_LT(namecmp("z", "\xc3\xa9"), 0);
  EXPECT_LT(namecmp("m", "meter"), 0);
  EXPECT_LT(namecmp(nullname, "a"), 0);
  EXPECT_EQ(namecmp("kg", "kg"), 0);
  // The first byte is compared before strcmp is called: the order must
  // stay strcmp's on any bytes.
  const char alphabet[] = {'a', 'b', 'm', 'A', '\x7f', '\x80', '\xc3', '\xff'};
  unsigned seed = 3;
  auto text = [&]() {
    std::string t;
    for (int n =
             static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 4;
         n > 0; n--)
      t += alphabet[((seed = seed * 1103515245u + 12345u) >> 16) % 8];
    return t;
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (int round = 0; round < 20000; round++) {
    std::string x = text(), y = text();
    ASSERT_EQ(sign(namecmp(x.c_str(), y.c_str())),
              sign(strcmp(x.c_str(), y.c_str())))
        << x << " | " << y;
  }
}

TEST_F(Algebra, TonumberAndDropdimless)
{
  record a("3 m / ft");
  EXPECT_EQ(tonumber(&a.u), status_ok);
  EXPECT_DOUBLE_EQ(a.u.factor, 3 / 0.3048);
  EXPECT_EQ(a.u.numerator[0], nullptr);

  record b("3 m");
  EXPECT_EQ(tonumber(&b.u), status_not_dimensionless);
  EXPECT_EQ(shape(b.u), "m");

  record c(2, {"radian", nullptr}, {"radian", "radian"});
  EXPECT_TRUE(dropdimless(&c.u));
  EXPECT_EQ(c.u.numerator[0], nullptr);
  EXPECT_EQ(c.u.factor, 2);
  record d(2, {"radian", "m"});
  EXPECT_FALSE(dropdimless(&d.u));
  EXPECT_EQ(shape(d.u), "radian m");
}

TEST_F(Algebra, LookupPluralsAndOnePrefix)
{
  struct {
    const char *name;
    int prefixes;
    const char *text;  // null: unknown
  } cases[] = {
      {"m", 1, "!"},
      {"meters", 1, "meter"},
      {"kilometer", 1, "1000 meter"},
      {"kilometers", 1, "kilometer"},
      {"inches", 1, "inch"},
      {"henries", 1, "henry"},
      {"ms", 1, "0.001 s"},
      {"ms", 0, nullptr},
      {"kilo", 1, "1000 "},
      {"kilokilometer", 1, nullptr},
      {"cinches", 1, "cinch"},  // plural first, then the prefix
      {"kiloss", 1, "kilos"},
      {"kilokilos", 1, nullptr},  // one prefix at most
      {"ss", 1, nullptr},         // two columns: no plural
      {"meterss", 1, "meters"},   // plurals strip one 's' per lookup
      {"", 1, nullptr},
  };
  for (auto &c : cases) {
    const char *t = lookupunit(c.name, c.prefixes);
    if (c.text) {
      EXPECT_STREQ(t, c.text) << c.name;
    } else {
      EXPECT_EQ(t, nullptr) << c.name << " gave " << (t ? t : "");
    }
  }
}

TEST_F(Algebra, LookupOfTheBufferItself)
{
  // Following a chain of definitions hands lookupunit its own last result.
  const char *t = lookupunit("kilometers", 1);
  ASSERT_STREQ(t, "kilometer");
  t = lookupunit(t, 1);
  EXPECT_STREQ(t, "1000 meter");
}

TEST_F(Algebra, ReduceToPrimitives)
{
  struct {
    const char *text;
    int status;
    double factor;
    const char *shape;
  } cases[] = {
      {"3 inch", status_ok, 3 * 2.54 * 0.01, "m"},
      {"1 / inch", status_ok, 1 / 2.54 / 0.01, " / m"},
      {"kilometers / henries", status_ok, 1000, "s s / kg m"},
      {"ms / cm", status_ok, 0.001 / 0.01, "s / m"},
      // A prefix whose definition looks names up again, overwriting
      // lookupbuffer while that definition is parsed.
      {"dupmeter", status_ok, 1, "m"},
  };
  for (auto &c : cases) {
    record r(c.text);
    ASSERT_EQ(reducenames(&r.u), c.status) << c.text;
    EXPECT_DOUBLE_EQ(r.u.factor, c.factor) << c.text;
    ASSERT_EQ(normalizeunit(&r.u), status_ok);
    EXPECT_EQ(shape(r.u), c.shape) << c.text;
  }
}

TEST_F(Algebra, ReductionFailures)
{
  struct {
    const char *text;
    int status;
    const char *unknown;
  } cases[] = {
      {"m nosuchunit s", status_unknown_unit, "nosuchunit"},
      {"1 / kilonosuch", status_unknown_unit, "kilonosuch"},
      {"loopa", status_circular, nullptr},
      {"reca", status_circular, nullptr},   // names swap lists every pass
      {"grow", status_reduce, nullptr},     // doubles until it overflows
      {"selfish", status_reduce, nullptr},  // recursion stopped by the pool
      {"badunit", status_reduce, nullptr},  // does not parse
  };
  for (auto &c : cases) {
    int before = poolcount;
    record r(c.text);
    EXPECT_EQ(reducenames(&r.u), c.status) << c.text;
    if (c.unknown) {
      EXPECT_STREQ(unknownname, c.unknown) << c.text;
    } else {
      EXPECT_EQ(unknownname, nullptr) << c.text;
    }
    EXPECT_EQ(poolcount, before) << c.text;
  }
  // unknownname belongs to the latest reduction only.
  record ok("m");
  EXPECT_EQ(reducenames(&ok.u), status_ok);
  EXPECT_EQ(unknownname, nullptr);
}

TEST_F(Algebra, LongNamesEndWithTheirStatus)
{
  for (const std::string &name :
       {std::string(10000, 'x'), std::string(10000, 's'),
        "kilox" + std::string(250, 's'), "meter" + std::string(10000, 's')}) {
    record r(name.c_str());
    EXPECT_EQ(reducenames(&r.u), status_unknown_unit) << name.size();
    EXPECT_EQ(unknownname ? strlen(unknownname) : 0, name.size());
  }
  // Each lookup strips one 's' from a name of fewer than 256 bytes.
  record meters(("meter" + std::string(200, 's')).c_str());
  EXPECT_EQ(normalizeunit(&meters.u), status_ok);
  EXPECT_EQ(shape(meters.u), "m");
  record kilos(("kilo" + std::string(250, 's')).c_str());
  EXPECT_EQ(normalizeunit(&kilos.u), status_ok);
  EXPECT_EQ(kilos.u.factor, 1000);
  EXPECT_EQ(shape(kilos.u), "");
}

}  // namespace

// Nested parses and reductions share the budget of the outermost one; once
// it is spent every level fails with status_work_limit, whatever failure the
// level saw itself; the next top-level evaluation starts afresh.
TEST(WorkBudget, NestedEntriesShareOneBudgetAndTheNextStartsAfresh)
{
  resetwork();
  beginwork();
  beginwork();
  for (int i = 0; i < maxevaluationwork; i++)
    ASSERT_TRUE(countwork()) << i;
  EXPECT_FALSE(countwork());
  EXPECT_FALSE(countwork());
  EXPECT_EQ(endwork(status_ok), status_work_limit);
  EXPECT_EQ(endwork(status_reduce), status_work_limit);
  EXPECT_EQ(workdepth, 0);
  beginwork();
  EXPECT_TRUE(countwork());
  EXPECT_EQ(endwork(status_parse), status_parse);
  resetwork();
}
