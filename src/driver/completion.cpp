// The name generator behind Tab at the prompts: commands, setting names and
// the names of the derar tables that begin with the word before the cursor.
// Reads the four tables of database/tables.h; owns no state and never
// parses, reduces or prints.
#include "driver/completion.h"

#include <algorithm>
#include <cstring>

#include "database/tables.h"
#include "driver/settings.h"

const char completionbreaks[] = "~;+-*/|^ ()\t\n=#";

namespace {

bool beginswith(const char *name, const std::string &stem)
{
  return strncmp(name, stem.c_str(), stem.size()) == 0;
}

bool allblanks(const std::string &s)
{
  return s.find_first_not_of(" \t") == std::string::npos;
}

// Appends lead + name for every unit whose name begins with stem; returns
// how many it appended.
size_t addunits(const std::string &lead, const std::string &stem,
                std::vector<std::string> *out)
{
  size_t n = 0;
  for (unitentry *bucket : unittable)
    for (unitentry *u = bucket; u; u = u->next)
      if (beginswith(u->name, stem)) {
        out->push_back(lead + u->name);
        n++;
      }
  return n;
}

// The names other than units: functions and tables, built-in functions,
// unit lists.
void addothernames(const std::string &lead, const std::string &stem,
                   std::vector<std::string> *out)
{
  for (funcentry *bucket : functable)
    for (funcentry *f = bucket; f; f = f->next)
      if (beginswith(f->name, stem))
        out->push_back(lead + f->name);
  for (int i = 0; reservedfunctions[i]; i++)
    if (beginswith(reservedfunctions[i], stem))
      out->push_back(lead + reservedfunctions[i]);
  for (aliasentry *a = aliaslist; a; a = a->next)
    if (beginswith(a->name, stem))
      out->push_back(lead + a->name);
}

// Prefix and unit: for every prefix that is a proper beginning of stem, the
// units whose names begin with the rest of it.
void addprefixed(const std::string &lead, const std::string &stem,
                 std::vector<std::string> *out)
{
  for (prefixentry *bucket : prefixtable)
    for (prefixentry *p = bucket; p; p = p->next) {
      size_t n = static_cast<size_t>(p->length);
      if (n == 0 || n >= stem.size() || stem.compare(0, n, p->name) != 0)
        continue;
      addunits(lead + p->name, stem.substr(n), out);
    }
}

}  // namespace

void completeinput(const char *line, int start, int end,
                   std::vector<std::string> *matches)
{
  matches->clear();
  if (!line || start < 0 || end < start)
    return;
  std::string before(line, static_cast<size_t>(start));
  std::string word(line + start, static_cast<size_t>(end - start));
  if (before.find('#') != std::string::npos)
    return;

  // A set command: the setting name after "set", nothing later.
  size_t first = before.find_first_not_of(" \t");
  if (first != std::string::npos && before.compare(first, 3, "set") == 0 &&
      before.size() > first + 3 &&
      (before[first + 3] == ' ' || before[first + 3] == '\t')) {
    if (!allblanks(before.substr(first + 3)))
      return;
    for (const settingname *s = settingnames; s->name; s++)
      if (beginswith(s->name, word))
        matches->push_back(s->name);
    std::sort(matches->begin(), matches->end());
    return;
  }

  if (allblanks(before))
    for (int i = 0; commandwords[i]; i++)
      if (commandwords[i][0] != '?' && beginswith(commandwords[i], word))
        matches->push_back(commandwords[i]);

  // A number written against a name (3kilom) stays in front of it.
  size_t digits = word.find_first_not_of("0123456789.");
  if (digits == std::string::npos)
    digits = word.size();
  std::string lead = word.substr(0, digits);
  std::string stem = word.substr(digits);
  if (stem.empty() && !lead.empty())
    return;  // a number alone: every name would follow it

  if (addunits(lead, stem, matches) == 0)
    addprefixed(lead, stem, matches);
  addothernames(lead, stem, matches);

  std::sort(matches->begin(), matches->end());
  matches->erase(std::unique(matches->begin(), matches->end()), matches->end());
}
