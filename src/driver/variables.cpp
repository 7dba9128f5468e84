// Variable definitions typed at the have prompt (definevariable): the plain
// form and the evaluated ":=" form, with the old definition put back when a
// new one does not reduce. Adds to and changes the unit table; owns no state.
#include "driver/variables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/reduce.h"
#include "database/tables.h"
#include "driver/state.h"
#include "expr/parse.h"
#include "output/unitinput.h"
#include "support/status.h"
#include "support/support.h"

namespace {

// Appends the names of one list of a reduced product, a run of k equal
// adjacent names written once as name^k; nullname slots are skipped.
void appendnamelist(std::string *s, char *const *list)
{
  std::vector<const char *> names;
  for (char *const *p = list; *p; p++)
    if (*p != nullname)
      names.push_back(*p);
  for (size_t i = 0; i < names.size();) {
    size_t j = i + 1;
    while (j < names.size() && !strcmp(names[i], names[j]))
      j++;
    *s += names[i];
    if (j - i > 1) {
      *s += '^';
      *s += std::to_string(j - i);
    }
    *s += ' ';
    i = j;
  }
}

bool hasnames(char *const *list)
{
  for (char *const *p = list; *p; p++)
    if (*p != nullname)
      return true;
  return false;
}

// The reduced quantity as a definition text that parses back to the same
// value: 17 significant digits, primitive derar.
std::string quantitytext(const unitproduct *u)
{
  char factor[64];
  snprintf(factor, sizeof factor, "%.*g ", 17, u->factor);
  std::string s = factor;
  appendnamelist(&s, u->numerator);
  if (hasnames(u->denominator)) {
    s += "/ ";
    appendnamelist(&s, u->denominator);
  }
  return s;
}

std::string trimmed(const std::string &s)
{
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos)
    return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

int definevariable(char *input, int column)
{
  char *eq = strchr(input, '=');
  if (!eq)
    return 0;
  std::string whole = input;  // for the log
  std::string name(input, eq);
  std::string expression = eq + 1;

  unitproduct u;
  resetunit(&u);
  if (processunitinput(&u, expression.data(),
                       column + static_cast<int>(eq + 1 - input)) != 0)
    return 1;

  bool evaluated = !name.empty() && name.back() == ':';
  std::string definition;
  std::string olddefinition;
  bool hadold = false;
  if (evaluated) {
    name.pop_back();
    name = trimmed(name);
    // "inf" or "nan" would not read back as the value: refuse it.
    if (!std::isfinite(u.factor)) {
      printf("Error in '%s': %s\n", name.c_str(),
             statusmessage(std::isnan(u.factor) ? status_bad_argument
                                                : status_overflow));
      releasenames(&u);
      return 1;
    }
    definition = quantitytext(&u);
  } else {
    name = trimmed(name);
    if (unitentry *old = findunit(name.c_str())) {
      olddefinition = old->definition;
      hadold = true;
    }
    definition = expression;
  }
  releasenames(&u);
  definition = trimmed(definition);

  int count = 0;
  if (name[0] != '_' || newunit(name.c_str(), definition.c_str(), &count, 0,
                                nullptr, nullptr, 1, 1) != status_ok) {
    printf("Invalid variable name: %s\n", name.c_str());
    return 1;
  }
  if (evaluated) {
    logprintf("Var:  %s\n", whole.c_str());
    return 1;
  }

  // Evaluating the name finds a definition that refers to itself.
  const char *message = nullptr;
  int position = 0;
  int status = parseexpr(&u, name.c_str(), &message, &position);
  if (status != status_ok) {
    printf("Error in '%s': ", name.c_str());
    printstatus(status, message);
  } else if ((status = normalizeunit(&u)) != status_ok) {
    printstatus(status, nullptr);
  }
  releasenames(&u);
  if (status != status_ok) {
    if (hadold)
      newunit(name.c_str(), olddefinition.c_str(), &count, 0, nullptr, nullptr,
              1, 1);
    return 1;
  }
  logprintf("Var:  %s\n", whole.c_str());
  return 1;
}
