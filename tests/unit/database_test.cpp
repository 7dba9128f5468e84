// Tests of the derar tables: name rules, redefinition, bucket hashing,
// prefix lookup, unit lists, and the parsing of function and table lines.
// Every test starts from empty tables and default settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "database/tables.h"
#include "driver/state.h"
#include "support/status.h"
#include "testsupport.h"

namespace {

// Drives the functions that fill and search the tables one definition at a time, then compares the
// status, the counter, the stored entry and the exact message text. The fixture's helpers hand
// over writable copies of the texts and pass the test's own counters along, so a redefinition
// shows as a counter that stands still. Tables are process-wide: a test that loops over cases has
// to empty them itself before the next case. Check mode, where a test needs it, is switched on
// part way and stays on until the next SetUp restores the settings.
char testfile[] = "test.gorva";
// Both file names need static storage: an entry keeps the pointer it was given, and the tests
// compare u->file with these arrays by address, not by text.
char otherfile[] = "other.gorva";

using testsupport::errorstream;

// GoogleTest builds a new fixture object for each test, so both counters start at 0, while the
// tables, settings and program name outlive the object and need SetUp.
class Database : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resettables();
    resetsettings();
    // Without a program name the messages begin with "gorva:", which the expected texts of the
    // other tests rely on.
    startup.progname = nullptr;
  }
  // Empties the tables for whatever suite runs next in this process. Settings a test changed are
  // not restored here, only by the next SetUp.
  void TearDown() override { resettables(); }

  // newfunction and newtable cut their texts in place.
  int function(const char *name, const char *definition, FILE *err,
               int line = 3, int redefine = 0, char *file = testfile)
  {
    // These copies die when the helper returns, yet tests read the entry's parameter and
    // definition afterwards, so newfunction must store texts of its own.
    std::string n = name, d = definition;
    return newfunction(n.data(), d.data(), &count, line, file, err, redefine);
  }
  // Shares count with function(), because functions and tables live in the same kind of entry and
  // are looked up by the same findfunction.
  int table(const char *name, const char *definition, FILE *err, int line = 3,
            int redefine = 0)
  {
    std::string n = name, d = definition;
    return newtable(n.data(), d.data(), &count, line, testfile, err, redefine);
  }
  int prefix(const char *name, const char *definition, FILE *err = nullptr,
             int line = 1, int redefine = 0)
  {
    // Only the name is copied into a writable string. It is given with its closing '-', which the
    // stored name lacks: "kilo-" becomes "kilo", of length 4.
    std::string n = name;
    return newprefix(n.data(), definition, &prefixes, line, testfile, err,
                     redefine);
  }

  // Passed to newfunction, newtable and, in some tests, newunit. It grows when an entry is
  // created, and stays put on a redefinition or a refused line.
  int count = 0;
  int prefixes = 0;
};

// Pins the bucket numbers. The unit values agree with h = 31 * h + byte in 32-bit unsigned
// arithmetic, taken modulo 101: "kg" gives 107 * 31 + 103 = 3420, and 3420 modulo 101 is 87.
TEST_F(Database, HashBuckets)
{
  EXPECT_EQ(unithash("m"), 8u);
  EXPECT_EQ(unithash("meter"), 3u);
  EXPECT_EQ(unithash("kg"), 87u);
  // As signed char the two bytes are -61 and -123, so the sum is -2014, which wraps to 4294965282
  // and leaves 74. Read as unsigned bytes they would give 6178 and bucket 17.
  EXPECT_EQ(unithash("\xC3\x85"), 74u);  // Å: bytes count as signed char
  // The expected result is the first byte without its top bit: 0xC3 becomes 0x43, which is 'C'. A
  // plain ASCII letter such as 'k' maps to itself.
  EXPECT_EQ(prefixhash("\xC3\x85"), 'C');
  EXPECT_EQ(prefixhash("k"), 'k');
}

// One name with its expected outcome. An empty message together with status_file_errors does not
// mean silence: the loop then builds the text of the closing-digit rule, which several cases
// share.
struct namecase {
  const char *name;
  int underscore;
  const char *message;  // expected error text; "" when silent
  int status;
};

// Some cases also fix which rule speaks first. "2" breaks both digit rules and is reported for its
// ending, and "a^b~c" is reported for '^', the first bad character. The underscore flag permits a
// leading '_' but not a trailing one, so "x_" fails even with it. A name that equals a command is
// only warned about and still defined.
TEST_F(Database, UnitNameRules)
{
  const char *digit =
      "Unit name ends with a digit other than 0 or 1 without preceding '_'";
  // The reason follows "ignored." after two blanks, so they are part of the compared text.
  std::string ends = std::string("  ") + digit + "\n";
  const namecase cases[] = {
      {"foo_2", 0, "", status_ok},
      {"foo_1.5", 0, "", status_ok},
      {"x1", 0, "", status_ok},
      {"x10", 0, "", status_ok},
      {"_2", 1, "", status_ok},
      {"_x", 1, "", status_ok},
      {"\xC3\x85", 0, "", status_ok},
      {"help", 0,
       "gorva: unit name 'help' in file 'test.gorva' on line 7 may be hidden "
       "by command with the same name.\n",
       status_ok},
      {"?", 0,
       "gorva: unit name '?' in file 'test.gorva' on line 7 may be hidden by "
       "command with the same name.\n",
       status_ok},
      {"foo2", 0, "", status_file_errors},
      {"x12", 0, "", status_file_errors},
      {"a.2", 0, "", status_file_errors},
      {"2", 0, "", status_file_errors},
      {"2x", 0,
       "gorva: unit '2x' in derar file 'test.gorva' on line 7 ignored.  It "
       "starts with a digit\n",
       status_file_errors},
      {".5x", 0,
       "gorva: unit '.5x' in derar file 'test.gorva' on line 7 ignored.  It "
       "starts with a digit\n",
       status_file_errors},
      {"_x", 0,
       "gorva: unit '_x' on line 7 of 'test.gorva' ignored.  It starts or "
       "ends with '_'\n",
       status_file_errors},
      {"x_", 1,
       "gorva: unit 'x_' on line 7 of 'test.gorva' ignored.  It starts or "
       "ends with '_'\n",
       status_file_errors},
      {"a+b", 0,
       "gorva: unit 'a+b' in derar file 'test.gorva' on line 7 ignored.  It "
       "contains invalid character '+'\n",
       status_file_errors},
      {"kg/m", 0,
       "gorva: unit 'kg/m' in derar file 'test.gorva' on line 7 ignored.  It "
       "contains invalid character '/'\n",
       status_file_errors},
      {"a^b~c", 0,
       "gorva: unit 'a^b~c' in derar file 'test.gorva' on line 7 ignored.  "
       "It contains invalid character '^'\n",
       status_file_errors},
      {"sin", 0,
       "gorva: redefinition of built-in function 'sin' in file 'test.gorva' "
       "on line 7 ignored.\n",
       status_file_errors},
      {"per", 0,
       "gorva: redefinition of built-in function 'per' in file 'test.gorva' "
       "on line 7 ignored.\n",
       status_file_errors},
  };
  for (const namecase &c : cases) {
    SCOPED_TRACE(c.name);
    // "_x" appears twice, first accepted and later refused. Without this reset the earlier entry
    // would still be found and the later case would fail.
    resettables();
    errorstream err;
    int n = 0;
    EXPECT_EQ(newunit(c.name, "1", &n, 7, testfile, err.f, 0, c.underscore),
              c.status);
    std::string expected = c.message;
    if (c.status != status_ok && expected.empty())
      expected = std::string("gorva: unit '") + c.name +
                 "' on line 7 of 'test.gorva' ignored." + ends;
    EXPECT_EQ(err.text(), expected);
    EXPECT_EQ(n, c.status == status_ok ? 1 : 0);
    // The table must agree with the status: a refused name leaves no entry, while a name that only
    // drew a warning can be found.
    EXPECT_EQ(findunit(c.name) != nullptr, c.status == status_ok);
  }
}

TEST_F(Database, MessagesUseTheProgramName)
{
  char name[] = "myunits";
  startup.progname = name;
  errorstream err;
  int n = 0;
  newunit("a;b", "1", &n, 2, testfile, err.f, 0, 0);
  EXPECT_EQ(err.text(),
            "myunits: unit 'a;b' in derar file 'test.gorva' on line 2 "
            "ignored.  It contains invalid character ';'\n");
  // name is an array of this test, so the global pointer has to be dropped before the array goes
  // out of scope.
  startup.progname = nullptr;
}

// Defines "foot" four times. Definition, line and file must be those of the latest call, while the
// counter stays at 1.
TEST_F(Database, UnitRedefinition)
{
  int n = 0;
  ASSERT_EQ(newunit("foot", "12 inch", &n, 4, testfile, nullptr, 0, 0),
            status_ok);
  {
    errorstream err;  // outside check mode a redefinition is silent
    EXPECT_EQ(newunit("foot", "0.3048 m", &n, 9, otherfile, err.f, 0, 0),
              status_ok);
    EXPECT_EQ(err.text(), "");
  }
  EXPECT_EQ(n, 1);
  unitentry *u = findunit("foot");
  ASSERT_NE(u, nullptr);
  EXPECT_STREQ(u->definition, "0.3048 m");
  EXPECT_EQ(u->line, 9);
  // Compares addresses: the entry must now point to the second file name, not merely to an equal
  // text.
  EXPECT_EQ(u->file, otherfile);

  settings.checkmode = 1;
  {
    errorstream err;
    newunit("foot", "1 ft", &n, 11, testfile, err.f, 0, 0);
    EXPECT_EQ(err.text(),
              "gorva: unit 'foot' defined on line 9 of 'other.gorva' is "
              "redefined on line 11 of 'test.gorva'.\n");
  }
  {
    errorstream err;  // the '+' marker silences it
    newunit("foot", "2 ft", &n, 12, testfile, err.f, 1, 0);
    EXPECT_EQ(err.text(), "");
  }
  EXPECT_EQ(n, 1);
  EXPECT_STREQ(findunit("foot")->definition, "2 ft");
  // Walks every bucket chain, because findunit returns a single entry and would not reveal a stale
  // duplicate further along.
  int entries = 0;
  for (unitentry *e : unittable)
    for (; e; e = e->next)
      entries++;
  EXPECT_EQ(entries, 1);
}

// g++ 12 at -O3 reports an overlap that cannot happen in libstdc++'s inlined
// operator+ of a C string and a std::string (a false -Wrestrict); it is
// silenced for this test only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(Database, FindUnitAmongCollisions)
{
  // Enough names that buckets hold chains; each must be found exactly.
  int n = 0;
  for (int i = 0; i < 500; i++) {
    // The closing "x" keeps the digit rule out of the way; a bare "u2" would be refused.
    std::string name = "u" + std::to_string(i) + "x";
    newunit(name.c_str(), name.c_str(), &n, i, testfile, nullptr, 0, 0);
  }
  EXPECT_EQ(n, 500);
  for (int i = 0; i < 500; i++) {
    std::string name = "u" + std::to_string(i) + "x";
    unitentry *u = findunit(name.c_str());
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(u->definition, name.c_str());
  }
  // "u1" is only the beginning of the defined "u1x", so a match on part of a name must not count.
  EXPECT_EQ(findunit("u1"), nullptr);
  EXPECT_EQ(findunit(""), nullptr);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Repeats one random sequence of definitions and lookups with settings.interactive at 0 and at 1,
// and checks both against a plain map. What each run saw is collected as text, and the two texts
// for the same lookup pattern must be equal.
TEST_F(Database, UnitLookupsBeforeAndAfterTheIndex)
{
  // A one-shot run finds units through a filter and the buckets until the
  // index is worth building; every other run builds the index as it reads.
  // Both ways, with lookups few or many (so that the index is built early,
  // late, or at the 4,097th unit), the same units are created, redefined
  // and found, and check mode gives the same messages. The names are near
  // one another (shared stems, one byte apart) and some repeat.
  std::string seen[2][3];
  for (int run = 0; run < 2; run++)
    for (int lookups = 0; lookups < 3; lookups++) {
      resettables();
      settings.interactive = run;
      settings.checkmode = 1;
      // The fixed seed, restarted for each combination, makes both runs draw the same names in the
      // same order. Without it the collected texts could not be compared.
      std::mt19937 random(19);
      std::map<std::string, std::string> expected;
      // Builds "u", up to three letters out of six, a number below 3000 and a closing "x", for
      // example "uab17x". With 6000 draws some names repeat and so exercise redefinition.
      auto randomname = [&] {
        std::string name = "u";
        for (unsigned i = random() % 4; i > 0; i--)
          name += "abcxyz"[random() % 6];
        return name + std::to_string(random() % 3000) + "x";
      };
      errorstream err;
      std::string found;
      int n = 0;
      for (int i = 0; i < 6000; i++) {
        std::string name = randomname();
        std::string definition = std::to_string(i) + " m";
        newunit(name.c_str(), definition.c_str(), &n, i, testfile, err.f, 0, 0);
        // The map is the reference: like newunit, it replaces the definition of a name that is
        // already there.
        expected[name] = definition;
        // Pattern 0 asks nothing until the last definition and then 20000 times; pattern 1 asks
        // once after each definition, pattern 2 ten times.
        int asks = lookups == 0 ? (i == 5999) * 20000 : lookups == 1 ? 1 : 10;
        for (int k = 0; k < asks; k++) {
          std::string asked = randomname();
          unitentry *u = findunit(asked.c_str());
          auto e = expected.find(asked);
          // Misses are checked as strictly as hits, so a filter that wrongly rejects a defined
          // name, or a lookup that accepts a similar one, fails here.
          ASSERT_EQ(u != nullptr, e != expected.end()) << asked;
          if (u) {
            ASSERT_STREQ(u->name, asked.c_str());
            ASSERT_EQ(u->definition, e->second);
            found += asked + ' ';
          }
        }
      }
      // The counter must equal the number of distinct names, since repeated ones are
      // redefinitions.
      EXPECT_EQ(n, static_cast<int>(expected.size()));
      std::string tables;
      // Lists the entries bucket by bucket in chain order, so the comparison of the runs covers
      // the order within a chain as well as the contents.
      for (unitentry *head : unittable)
        for (unitentry *u = head; u; u = u->next)
          tables += std::string(u->name) + ' ' + u->definition + ' ' +
                    std::to_string(u->line) + '\n';
      seen[run][lookups] = err.text() + tables + found;
    }
  // Only runs with the same pattern are compared: another pattern draws a different number of
  // random names and so defines different units.
  for (int lookups = 0; lookups < 3; lookups++)
    EXPECT_EQ(seen[0][lookups], seen[1][lookups]) << lookups;
}

TEST_F(Database, EntriesAlignedAfterPackedUnits)
{
  // A unit's entry is packed and may end at any byte of the chunk; every
  // other entry, and a function's bounds, must still come aligned for what
  // it holds, and nothing may overlap. (Texts are appended piece by piece:
  // operator+ on them draws a false -Wrestrict from libstdc++ at -O3.)
  auto aligned = [](const void *p, size_t align) {
    // True when the address is a multiple of align.
    return reinterpret_cast<uintptr_t>(p) % align == 0;
  };
  auto named = [](const char *head, int i, const char *tail = "") {
    std::string s = head;
    s += std::to_string(i);
    s += tail;
    return s;
  };
  // The number of leading letters cycles through 1 to 8 as i grows: i = 9 gives "uu9_x". This
  // shifts the byte at which the packed entry ends.
  auto unitname = [&](int i) {
    std::string s(1 + i % 8, 'u');
    s += named("", i, "_x");
    return s;
  };
  for (int i = 0; i < 64; i++) {
    // The definition grows by one character every eight rounds, so the 64 rounds pair each stem
    // length from 1 to 8 with each definition length from 1 to 8.
    std::string unit = unitname(i), definition(1 + i / 8, '7');
    ASSERT_EQ(newunit(unit.c_str(), definition.c_str(), &count, i, testfile,
                      nullptr, 0, 0),
              status_ok);
    // Added directly after a packed unit, when the next free byte may be unaligned. The units "v"
    // and "w" further down put the function and the unit list in the same position, so their order
    // matters.
    ASSERT_EQ(prefix(named("p", i, "-").c_str(), "10"), status_ok);
    prefixentry *p = findprefix(named("p", i).c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(aligned(p, alignof(prefixentry))) << i;
    ASSERT_EQ(newunit(named("v", i, "_y").c_str(), "1", &count, i, testfile,
                      nullptr, 0, 0),
              status_ok);
    // Two explicit bounds are given so that there are two stored doubles whose alignment can be
    // checked along with the entry's.
    ASSERT_EQ(function(named("f", i, "(x)").c_str(),
                       "derar=[1;1] domain=[-1.5,2] x ; f", nullptr),
              status_ok);
    funcentry *f = findfunction(named("f", i).c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(aligned(f, alignof(funcentry))) << i;
    EXPECT_TRUE(aligned(f->forward.domainmin, alignof(double))) << i;
    EXPECT_TRUE(aligned(f->forward.domainmax, alignof(double))) << i;
    EXPECT_EQ(*f->forward.domainmin, -1.5);
    EXPECT_EQ(*f->forward.domainmax, 2.0);
    ASSERT_EQ(newunit(named("w", i, "_z").c_str(), "1", &count, i, testfile,
                      nullptr, 0, 0),
              status_ok);
    ASSERT_EQ(newalias(named("l", i).c_str(), "m;cm", i, testfile, nullptr),
              status_ok);
    EXPECT_TRUE(aligned(findalias(named("l", i).c_str()), alignof(aliasentry)))
        << i;
  }
  // Reads everything back only after the last round, because an overlap would damage an entry when
  // a later one is written, not when it is made itself.
  for (int i = 0; i < 64; i++) {
    std::string definition(1 + i / 8, '7');
    unitentry *u = findunit(unitname(i).c_str());
    ASSERT_NE(u, nullptr) << i;
    EXPECT_STREQ(u->definition, definition.c_str());
    EXPECT_EQ(u->line, i);
    EXPECT_EQ(u->file, testfile);
    EXPECT_STREQ(findprefix(named("p", i).c_str())->definition, "10");
    EXPECT_STREQ(findfunction(named("f", i).c_str())->name,
                 named("f", i).c_str());
  }
}

// findprefix returns the longest defined prefix that begins the text, so a hit does not prove that
// this exact prefix exists. newprefix has to compare the whole name before it treats a line as a
// redefinition.
TEST_F(Database, LongestPrefix)
{
  EXPECT_EQ(findprefix("kilometer"), nullptr);
  ASSERT_EQ(prefix("k-", "1000"), status_ok);
  // kilo- after k-: findprefix("kilo") finds k, yet a new entry is made.
  ASSERT_EQ(prefix("kilo-", "1000"), status_ok);
  // The third call names an existing prefix, so it replaces the definition and the counter stays
  // at 2.
  ASSERT_EQ(prefix("k-", "1e3"), status_ok);
  EXPECT_EQ(prefixes, 2);
  ASSERT_NE(findprefix("kilometer"), nullptr);
  EXPECT_STREQ(findprefix("kilometer")->name, "kilo");
  EXPECT_EQ(findprefix("kilometer")->length, 4);
  EXPECT_STREQ(findprefix("km")->name, "k");
  // "ki" is too short for "kilo", so the search falls back to "k".
  EXPECT_STREQ(findprefix("ki")->name, "k");
  EXPECT_STREQ(findprefix("k")->definition, "1e3");
  EXPECT_EQ(findprefix("m"), nullptr);
  // Defined in the other order the longest still wins.
  resettables();
  prefix("mega-", "1e6");
  prefix("m-", "1e-3");
  EXPECT_STREQ(findprefix("megabyte")->name, "mega");
  EXPECT_STREQ(findprefix("meg")->name, "m");
}

TEST_F(Database, PrefixChecks)
{
  errorstream err;
  EXPECT_EQ(prefix("a*-", "2", err.f, 5), status_file_errors);
  EXPECT_EQ(prefix("k2-", "2", err.f, 6), status_ok);  // no digit rule
  EXPECT_EQ(prefix("_p-", "2", err.f, 6), status_ok);  // nor underscore rule
  // Switched on only after "k2-" was defined, so that the next call is a reported redefinition.
  // The one after it passes redefine as 1 and is silent.
  settings.checkmode = 1;
  EXPECT_EQ(prefix("k2-", "3", err.f, 8), status_ok);
  EXPECT_EQ(prefix("k2-", "4", err.f, 9, 1), status_ok);
  EXPECT_EQ(err.text(),
            "gorva: unit 'a*' in derar file 'test.gorva' on line 5 ignored.  "
            "It contains invalid character '*'\n"
            "gorva: prefix 'k2-' defined on line 6 of 'test.gorva' is "
            "redefined on line 8 of 'test.gorva'.\n");
  // Counts "k2" and "_p" once each; the refused "a*" and the two redefinitions add nothing.
  EXPECT_EQ(prefixes, 2);
}

TEST_F(Database, UnitLists)
{
  errorstream err;
  // A unit list needs at least one ';'. The refused line must leave no entry behind.
  EXPECT_EQ(newalias("bad", "ft in", 3, testfile, err.f), status_file_errors);
  EXPECT_EQ(findalias("bad"), nullptr);
  EXPECT_EQ(newalias("ftin", "ft;in", 4, testfile, err.f), status_ok);
  EXPECT_EQ(newalias("hms", "hr;min;s", 5, testfile, err.f), status_ok);
  settings.checkmode = 1;
  EXPECT_EQ(newalias("ftin", "ft;inch", 6, otherfile, err.f), status_ok);
  EXPECT_EQ(err.text(),
            "gorva: unit list missing ';' on line 3 of 'test.gorva'\n"
            "gorva: unit list 'ftin' defined on line 4 of 'test.gorva' is "
            "redefined on line 6 of 'other.gorva'.\n");
  // The redefined list keeps its place; new lists go to the end.
  ASSERT_NE(aliaslist, nullptr);
  EXPECT_STREQ(aliaslist->name, "ftin");
  EXPECT_STREQ(aliaslist->definition, "ft;inch");
  EXPECT_EQ(aliaslist->line, 6);
  EXPECT_STREQ(aliaslist->next->name, "hms");
  EXPECT_EQ(aliaslist->next->next, nullptr);
  // The tail pointer must name the last list even after an earlier one was redefined, since new
  // lists are expected at the end.
  EXPECT_EQ(aliaslisttail, aliaslist->next);
  EXPECT_EQ(findalias("hms"), aliaslist->next);
}

// stripblanks removes blanks at both ends but leaves tabs: " \tx" keeps its tab, and "a\t " loses
// only the final blank. An all-blank text becomes empty.
TEST_F(Database, TextHelpers)
{
  const char *strips[][2] = {{"  a b  ", "a b"}, {"", ""},        {"   ", ""},
                             {"x", "x"},         {" \tx", "\tx"}, {"x  ", "x"},
                             {"  x", "x"},       {"a\t ", "a\t"}};
  for (auto &c : strips) {
    // A writable copy is needed because stripblanks changes the text in place.
    std::string s = c[0];
    stripblanks(s.data());
    EXPECT_STREQ(s.c_str(), c[1]) << '"' << c[0] << '"';
  }
  EXPECT_EQ(comparenospace("m / s", "m/s"), 0);
  EXPECT_EQ(comparenospace(" m\t/s ", "m / s "), 0);
  // White space is skipped in front of and between other characters, but a blank at the very end
  // counts. The pair above is equal because both texts end with one.
  EXPECT_NE(comparenospace("m ", "m"), 0);
  EXPECT_LT(comparenospace("a", "b"), 0);
  EXPECT_GT(comparenospace("kg", "k"), 0);
  EXPECT_EQ(comparenospace("", ""), 0);
}

// Follows one full definition into both halves of the entry. The first unit in the brackets and
// the domain go to forward, the second unit and the range to inverse. A bound left out, as in
// "[0,)", is a null pointer rather than a large number.
TEST_F(Database, TemperatureFunction)
{
  ASSERT_EQ(function("tempC(x)",
                     "derar=[1;K] domain=[-273.15,) range=[0,) "
                     "x K + stdtemp ; (tempC+(-stdtemp))/K",
                     nullptr),
            status_ok);
  EXPECT_EQ(count, 1);
  funcentry *f = findfunction("tempC");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->table, nullptr);
  EXPECT_STREQ(f->forward.derar, "1");
  EXPECT_STREQ(f->inverse.derar, "K");
  ASSERT_NE(f->forward.domainmin, nullptr);
  EXPECT_EQ(*f->forward.domainmin, -273.15);
  EXPECT_EQ(f->forward.domainminopen, 0);
  EXPECT_EQ(f->forward.domainmax, nullptr);
  ASSERT_NE(f->inverse.domainmin, nullptr);
  EXPECT_EQ(*f->inverse.domainmin, 0.0);
  EXPECT_EQ(f->inverse.domainminopen, 0);
  EXPECT_EQ(f->inverse.domainmax, nullptr);
  EXPECT_STREQ(f->forward.param, "x");
  EXPECT_STREQ(f->forward.definition, "x K + stdtemp");
  // The inverse's parameter is the function's own name, which is how the text after ';' refers to
  // the value to be inverted.
  EXPECT_STREQ(f->inverse.param, "tempC");
  EXPECT_STREQ(f->inverse.definition, "(tempC+(-stdtemp))/K");
  EXPECT_EQ(f->line, 3);
  EXPECT_EQ(f->file, testfile);
}

// Keywords may come in any order before the definition. A round bracket marks its end of the
// interval as open: "[0,1)" sets domainmaxopen, and "(0,1]" sets domainminopen.
TEST_F(Database, FunctionKeywordsAccepted)
{
  ASSERT_EQ(function("f(x)", "domain=[0,1) derar=[m;s] noerror x m", nullptr),
            status_ok);
  funcentry *f = findfunction("f");
  EXPECT_STREQ(f->forward.derar, "m");
  EXPECT_STREQ(f->inverse.derar, "s");
  EXPECT_EQ(*f->forward.domainmin, 0.0);
  EXPECT_EQ(*f->forward.domainmax, 1.0);
  EXPECT_EQ(f->forward.domainmaxopen, 1);
  EXPECT_EQ(f->noerror, 1);
  EXPECT_STREQ(f->forward.definition, "x m");
  EXPECT_EQ(f->inverse.definition, nullptr);  // no ';': no inverse
  EXPECT_EQ(f->inverse.param, nullptr);

  ASSERT_EQ(function("g(x)", "derar=[1;1] domain=(0,1] x ;", nullptr),
            status_ok);
  funcentry *g = findfunction("g");
  EXPECT_EQ(g->forward.domainminopen, 1);
  EXPECT_EQ(g->forward.domainmaxopen, 0);
  // A ';' with nothing after it stores an empty inverse and its parameter, which differs from no
  // ';' at all, where both pointers are null.
  EXPECT_STREQ(g->inverse.definition, "");  // empty inverse
  EXPECT_STREQ(g->inverse.param, "g");

  // A bound of 0 needs no declared derar.
  EXPECT_EQ(function("h(x)", "domain=[0,) x", nullptr), status_ok);
  EXPECT_EQ(findfunction("h")->forward.derar, nullptr);
  EXPECT_EQ(count, 3);
}

TEST_F(Database, FunctionFaults)
{
  struct faultcase {
    const char *name;
    const char *definition;
    const char *message;
  };
  // Some faults depend on what came before them: "derar=[m]" covers the domain but not the range,
  // so a range of [1,2] is still refused. With empty parentheses the definition must be the name
  // of a known function, so "g" and "g+h" fail in different ways.
  const faultcase cases[] = {
      {"f(x)", "derar=[1;1] domain=[1,1] x",
       "gorva: second endpoint for domain must be greater than the first\n"
       "       in definition of 'f' in 'test.gorva' line 3\n"},
      {"f(x)", "derar=[1;1] range=[2,1] x",
       "gorva: second endpoint for range must be greater than the first\n"
       "       in definition of 'f' in 'test.gorva' line 3\n"},
      {"f(x)", "derar=[1;1] domain=[a,1] x",
       "gorva: malformed domain in definition of 'f' in 'test.gorva' line 3\n"},
      {"f(x)", "derar=[1;1] range=[0,2x] x",
       "gorva: malformed range in definition of 'f' in 'test.gorva' line 3\n"},
      {"f(x)", "domain=[1,2] x",
       "gorva: function 'f' defined on line 3 of 'test.gorva' has domain "
       "with no derar.\n"},
      {"f(x)", "derar=[m] range=[1,2] x",
       "gorva: function 'f' defined on line 3 of 'test.gorva' has range with "
       "no derar.\n"},
      {"f(x)", "derar=[m] domain=[0,1] derar=[m] x",
       "gorva: keyword 'derar=' repeated in definition of 'f' on line 3 of "
       "'test.gorva'.\n"},
      {"f(x)", "domain=[0,1] derar=[m] domain=[0,1] x",
       "gorva: keyword 'domain=' repeated in definition of 'f' on line 3 of "
       "'test.gorva'.\n"},
      {"f(x)", "derar=(1;K) x",
       "gorva: expecting '['  in definition of 'f' in 'test.gorva' line 3\n"},
      {"f(x)", "domain= x",
       "gorva: expecting '[' or '(' in definition of 'f' in 'test.gorva' "
       "line 3\n"},
      {"f(x)", "domain=x[0,1] y",
       "gorva: unexpected characters before '[' in definition of 'f' in "
       "'test.gorva' line 3\n"},
      {"f(x)", "domain=[0,1 y",
       "gorva: expecting ']' or ')' in definition of 'f' in 'test.gorva' "
       "line 3\n"},
      {"f(x)", "derar=[1;K]",
       "gorva: function 'f' lacks a definition at line 3 of 'test.gorva'\n"},
      {"f(x)", "[1;K] x",
       "gorva: function 'f' missing keyword before '[' on line 3 of "
       "'test.gorva'\n"},
      {"(x)", "x",
       "gorva: unit '(x)' on line 3 of 'test.gorva' ignored.  It starts with "
       "a '('\n"},
      {"f(x", "x",
       "gorva: bad function definition of 'f' in 'test.gorva' line 3\n"},
      {"f(x)y", "x",
       "gorva: bad function definition of 'f' in 'test.gorva' line 3\n"},
      {"sqrt(x)", "x",
       "gorva: redefinition of built-in function 'sqrt' in file "
       "'test.gorva' on line 3 ignored.\n"},
      {"f()", "g",
       "gorva: bad definition for 'f' in 'test.gorva' line 3, function 'g' "
       "not defined\n"},
      {"f()", "g+h",
       "gorva: bad function definition of 'f' in 'test.gorva' line 3\n"},
  };
  for (const faultcase &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.definition);
    resettables();
    count = 0;
    errorstream err;
    EXPECT_EQ(function(c.name, c.definition, err.f), status_file_errors);
    EXPECT_EQ(err.text(), c.message);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(findfunction("f"), nullptr);
  }
}

// The second line fails because its domain has a bound other than 0 and no unit. The fault must be
// found before the existing entry is touched, or the old definition would be lost.
TEST_F(Database, FailedRedefinitionKeepsTheOldEntry)
{
  ASSERT_EQ(function("f(x)", "x m ; f/m", nullptr), status_ok);
  EXPECT_EQ(function("f(x)", "domain=[1,2] x", nullptr), status_file_errors);
  ASSERT_NE(findfunction("f"), nullptr);
  EXPECT_STREQ(findfunction("f")->forward.definition, "x m");
  EXPECT_EQ(count, 1);
}

TEST_F(Database, FunctionRedefinition)
{
  ASSERT_EQ(function("f(x)", "x m", nullptr, 3), status_ok);
  settings.checkmode = 1;
  errorstream err;
  ASSERT_EQ(function("f(y)", "2 y ; f/2", err.f, 8), status_ok);
  ASSERT_EQ(function("f(z)", "3 z", err.f, 9, 1), status_ok);  // '+' given
  EXPECT_EQ(err.text(),
            "gorva: function 'f' defined on line 3 of 'test.gorva' is "
            "redefined on line 8 of 'test.gorva'.\n");
  EXPECT_EQ(count, 1);
  funcentry *f = findfunction("f");
  EXPECT_STREQ(f->forward.param, "z");
  // The second definition had an inverse and the third has none, so a redefinition must clear the
  // old inverse instead of keeping it.
  EXPECT_EQ(f->inverse.definition, nullptr);
}

// Empty parentheses make f a copy of g as it stands at that moment. g is then redefined, and f
// must keep the earlier definition, units and bound.
TEST_F(Database, CopiedFunctionIsIndependent)
{
  ASSERT_EQ(function("g(x)", "derar=[m;s] domain=[0,) x s/m ; g m/s", nullptr),
            status_ok);
  ASSERT_EQ(function("f()", " g() ", nullptr, 4), status_ok);
  ASSERT_EQ(function("g(x)", "2 x", nullptr), status_ok);
  funcentry *f = findfunction("f");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->line, 4);
  EXPECT_STREQ(f->forward.definition, "x s/m");
  EXPECT_STREQ(f->forward.derar, "m");
  EXPECT_STREQ(f->inverse.param, "g");  // the name the copied inverse uses
  EXPECT_STREQ(f->inverse.definition, "g m/s");
  ASSERT_NE(f->forward.domainmin, nullptr);
  EXPECT_NE(f->forward.domainmin, findfunction("g")->forward.domainmin);
  EXPECT_EQ(count, 2);
  // A copy of itself changes nothing.
  EXPECT_EQ(function("f()", "f", nullptr, 6), status_ok);
  // Copying f onto itself must not release the texts before they have been read.
  EXPECT_STREQ(findfunction("f")->forward.definition, "x s/m");
}

// Points are pairs of location and value. The comma between pairs is optional, as the
// blank-separated points below show, and a single point is enough.
TEST_F(Database, TablePoints)
{
  ASSERT_EQ(table("t[m]", "1 10, 2 20, 3 25", nullptr), status_ok);
  funcentry *t = findfunction("t");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->table, nullptr);
  EXPECT_EQ(t->tablesize, 3);
  EXPECT_STREQ(t->tableunit, "m");
  EXPECT_EQ(t->table[2].location, 3.0);
  EXPECT_EQ(t->table[2].value, 25.0);
  EXPECT_EQ(t->noerror, 0);

  ASSERT_EQ(table("u[]", "noerror 0 1", nullptr), status_ok);
  EXPECT_EQ(findfunction("u")->noerror, 1);
  EXPECT_STREQ(findfunction("u")->tableunit, "");
  EXPECT_EQ(findfunction("u")->tablesize, 1);

  // Past the first room of 20 points and the next.
  std::string points;
  // Builds 45 points (i, i * i), so the last value to check is 44 * 44 = 1936.
  for (int i = 0; i < 45; i++)
    points += std::to_string(i) + " " + std::to_string(i * i) + " ";
  ASSERT_EQ(table("sq[1]", points.c_str(), nullptr), status_ok);
  funcentry *sq = findfunction("sq");
  EXPECT_EQ(sq->tablesize, 45);
  EXPECT_EQ(sq->table[44].value, 44.0 * 44.0);
  EXPECT_EQ(count, 3);

  // A copy of a table copies its points.
  ASSERT_EQ(function("sq2()", "sq", nullptr), status_ok);
  funcentry *c = findfunction("sq2");
  ASSERT_NE(c->table, nullptr);
  // The copy must own its points; a shared array would tie it to later changes of the original.
  EXPECT_NE(c->table, sq->table);
  EXPECT_EQ(c->tablesize, 45);
  EXPECT_EQ(c->table[21].location, 21.0);
  EXPECT_STREQ(c->tableunit, "1");
}

TEST_F(Database, TableFaults)
{
  // Each row holds the name, the definition and the expected message. Locations must strictly
  // increase, so an equal one is refused too. Within a pair a comma is no separator, and a long
  // offending text is shown by its first 15 characters only.
  const char *cases[][3] = {
      {"t[m]", "1 10 1 20",
       "gorva: points don't increase (1 to 1) in derar file 'test.gorva' "
       "line 3\n"},
      {"t[m]", "1 10 0.5 20",
       "gorva: points don't increase (1 to 0.5) in derar file 'test.gorva' "
       "line 3\n"},
      {"t[m]", "1,10",
       "gorva: cannot parse table definition t at '1,10' on line 3 of "
       "'test.gorva'\n"},
      {"t[m]", "1 10 2",
       "gorva: missing value after 2 in derar file 'test.gorva' line 3\n"},
      {"t[m]", "1 10 abcdefghijklmnopqrstuvwxyz",
       "gorva: cannot parse table definition t at 'abcdefghijklmno' on line "
       "3 of 'test.gorva'\n"},
      {"t[m", "1 10", "gorva: missing ']' in derar file 'test.gorva' line 3\n"},
      {"t[m]x", "1 10",
       "gorva: unexpected characters after ']' in derar file 'test.gorva' "
       "line 3\n"},
      {"2t[m]", "1 10",
       "gorva: unit '2t' in derar file 'test.gorva' on line 3 ignored.  It "
       "starts with a digit\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c[0]) + " " + c[1]);
    resettables();
    count = 0;
    errorstream err;
    EXPECT_EQ(table(c[0], c[1], err.f), status_file_errors);
    EXPECT_EQ(err.text(), c[2]);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(findfunction("t"), nullptr);
  }
}

// Redefines a table first as another table, then as a function and back again, while the counter
// stays at 1.
TEST_F(Database, TableRedefinition)
{
  ASSERT_EQ(table("t[m]", "1 10 2 20", nullptr, 3), status_ok);
  settings.checkmode = 1;
  errorstream err;
  ASSERT_EQ(table("t[s]", "1 1 2 2 3 3", err.f, 4), status_ok);
  EXPECT_EQ(err.text(),
            "gorva: unit 't' defined on line 3 of 'test.gorva' is redefined "
            "on line 4 of 'test.gorva'.\n");
  EXPECT_EQ(findfunction("t")->tablesize, 3);
  EXPECT_STREQ(findfunction("t")->tableunit, "s");
  // A table may become a function and back, in the same entry.
  ASSERT_EQ(function("t(x)", "x m", nullptr, 5, 1), status_ok);
  funcentry *t = findfunction("t");
  // Turning the entry into a function must clear the points and the unit, since f->table being
  // null is what tells a function from a table.
  EXPECT_EQ(t->table, nullptr);
  EXPECT_EQ(t->tableunit, nullptr);
  EXPECT_STREQ(t->forward.definition, "x m");
  ASSERT_EQ(table("t[m]", "0 0", nullptr, 6, 1), status_ok);
  // The entry is reused in place, so the pointer taken before the redefinition is still the one
  // found.
  EXPECT_EQ(findfunction("t"), t);
  EXPECT_EQ(t->forward.definition, nullptr);
  EXPECT_EQ(count, 1);
}

}  // namespace
