// The "set" command (issetting): the settings, their abbreviations and
// values, and the listing of all of them. Changes settings and the number
// format; owns only the type remembered by the exponential setting.
#include "driver/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/input.h"
#include "driver/state.h"
#include "output/numformat.h"
#include "support/support.h"

namespace {

// The largest number of significant digits a double can show.
constexpr int maxdigits = 15;
constexpr int defaultdigits = 8;

// The type in force before exponential output was last switched on; 0 until
// then. Lives for the whole run.
char savedtype = 0;

bool isexponential()
{
  return numformat.formattype == 'e' || numformat.formattype == 'E';
}

bool isgeneral(char type) { return strchr("eEgG", type) && type; }

bool isterse()
{
  return settings.oneline && settings.quiet && settings.strict &&
         settings.verbose == 0;
}

// Significant digits as the user sees them: the precision of an 'e' format
// counts the digits after the first.
int showndigits() { return numformat.digits + (isexponential() ? 1 : 0); }

const char *yesno(int value) { return value ? "yes" : "no"; }

// 1 yes, 0 no, -1 after the invalid-value message. value is lowered in place.
int readyesno(std::string &value, const char *name)
{
  for (char &c : value)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  size_t n = value.size();
  if (value == "1" || (n && n <= 3 && !strncmp("yes", value.c_str(), n)))
    return 1;
  if (value == "0" || (n && n <= 2 && !strncmp("no", value.c_str(), n)))
    return 0;
  fprintf(errorout(), "invalid value (%s) for %s;", value.c_str(), name);
  fprintf(errorout(), " choices are %s\n", "\"y[es]\" or \"n[o]\"");
  return -1;
}

// A decimal integer filling the whole text; false when there is none or
// something follows it. Values beyond long long are held at its limits.
bool readinteger(const std::string &value, long long *n)
{
  const char *s = value.c_str();
  char *end;
  *n = strtoll(s, &end, 10);
  return end != s && !*end;
}

void printformat() { printf("  format = %s\n", numformat.format); }

int setdigits(std::string &value)
{
  long long n;
  int d;
  std::string lower = value;
  for (char &c : lower)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (lower == "max") {
    d = maxdigits;
  } else if (!readinteger(value, &n)) {
    fprintf(errorout(), "invalid value (%s) for %s; integer required\n",
            value.c_str(), "digits");
    return -1;
  } else if (n < 1) {
    fprintf(errorout(), "invalid value (%lld) for %s; using minimum of %d\n", n,
            "digits", 1);
    d = 1;
  } else if (isgeneral(numformat.formattype) && n > maxdigits) {
    fprintf(errorout(),
            "invalid value (%lld) for %s; maximum for '%c' format is %d\n", n,
            "digits", numformat.formattype, maxdigits);
    d = maxdigits;
  } else if (n > maxformatcount) {
    fprintf(errorout(),
            "invalid value (%lld) for %s; maximum for '%c' format is %d\n", n,
            "digits", numformat.formattype, static_cast<int>(maxformatcount));
    d = maxformatcount;
  } else {
    d = static_cast<int>(n);
  }
  int newdigits = isexponential() ? d - 1 : d;
  if (newdigits != numformat.digits) {
    numformat.digits = newdigits;
    setnumformat();
  }
  printf("  %s = %d\n", "digits", d);
  printformat();
  return 1;
}

void setexponential(int on)
{
  if (on && !isexponential()) {
    savedtype = numformat.formattype;
    if (savedtype == 'g' || savedtype == 'G')
      numformat.digits--;
    numformat.formattype = 'e';
    setnumformat();
  } else if (!on && isexponential()) {
    numformat.formattype = savedtype ? savedtype : 'g';
    if (numformat.formattype == 'g' || numformat.formattype == 'G')
      numformat.digits++;
    setnumformat();
  }
}

// The new format is checked by parsenumformat; when it refuses (it has said
// why) the previous number format comes back whole.
int setformat(const std::string &value)
{
  char *oldformat = numformat.format;
  char *oldflags =
      dupstr(numformat.formatflags ? numformat.formatflags : "", "(issetting)");
  int oldwidth = numformat.formatwidth;
  int olddigits = numformat.digits;
  char oldtype = numformat.formattype;
  numformat.format = dupstr(value.c_str(), "(issetting)");
  if (parsenumformat() != 0) {
    free(numformat.format);
    numformat.format = oldformat;
    free(numformat.formatflags);
    numformat.formatflags = oldflags;
    numformat.formatwidth = oldwidth;
    numformat.digits = olddigits;
    numformat.formattype = oldtype;
    printformat();
    return -1;
  }
  free(oldformat);
  free(oldflags);
  printformat();
  return 1;
}

}  // namespace

// ORDER settingnames
const settingname settingnames[] = {
    {"quiet", 1, setting_flag, &settingsrecord::quiet, 0, "y|n",
     "do/don't suppress prompting", nullptr},
    {"oneline", 1, setting_flag, &settingsrecord::oneline, 0, "y|n",
     "do/don't suppress the second line of output", nullptr},
    {"strict", 2, setting_flag, &settingsrecord::strict, 0, "y|n",
     "do/don't suppress reciprocal unit conversion", "(e.g. Hz<->s)"},
    {"terse", 1, setting_terse, nullptr, 0, "y|n",
     "do/don't give very terse output", nullptr},
    {"compact", 1, setting_compact, nullptr, 0, "y|n",
     "do/don't suppress printing tab, '*', and '/'", "characters in results"},
    {"verbose", 1, setting_verbose, nullptr, 0, "0|1|2",
     "amount of information shown", nullptr},
    {"digits", 1, setting_digits, nullptr, 0, nullptr,
     "number of significant digits in output", nullptr},
    {"exponential", 1, setting_exponential, nullptr, 0, "y|n",
     "do/don't use exponential (\"scientific\") notation", nullptr},
    {"format", 1, setting_format, nullptr, 0, nullptr,
     "printf(3) format specification", nullptr},
    {"unitlists", 1, setting_flag, &settingsrecord::unitlists, 1, "y|n",
     "do/don't allow conversion to unit lists", nullptr},
    {"round", 1, setting_flag, &settingsrecord::round, 0, "y|n",
     "do/don't round last element of unit list output", "to an integer"},
    {"showfactor", 2, setting_flag, &settingsrecord::showfactor, 0, "y|n",
     "do/don't show non-unity factor before 1|x", "in multi-unit output"},
    {nullptr, 0, setting_flag, nullptr, 0, nullptr, nullptr, nullptr},
};
// ORDER settingnames
static_assert(sizeof settingnames / sizeof settingnames[0] == 13,
              "twelve settings and the terminator");

namespace {

const settingname *matchsetting(const std::string &name)
{
  for (const settingname *s = settingnames; s->name; s++)
    if (name.size() >= s->minimum && name.size() <= strlen(s->name) &&
        !strncmp(s->name, name.c_str(), name.size()))
      return s;
  return nullptr;
}

// A yes/no value for the setting, or -1 after the invalid-value message;
// 0 with nothing read when there is no value.
int readflag(const settingname *s, std::string *value)
{
  return value ? readyesno(*value, s->name) : 0;
}

// Carries out one setting: value null asks for it. 1 done, -1 refused.
int dosetting(const settingname *s, std::string *value, promptsrecord *p)
{
  const char *name = s->name;
  switch (s->kind) {
  case setting_flag: {
    int &field = settings.*(s->field);
    if (value) {
      int yes = readflag(s, value);
      if (yes < 0)
        return -1;
      field = yes;
    }
    printf("  %s = %s\n", name, yesno(field));
    if (s->field == &settingsrecord::quiet)
      setprompts(p);
    return 1;
  }
  case setting_terse:
    if (value) {
      int yes = readflag(s, value);
      if (yes < 0)
        return -1;
      settings.oneline = settings.quiet = settings.strict = yes;
      settings.verbose = yes ? 0 : 1;
      setprompts(p);
    }
    printf("  %s = %s\n", name, yesno(isterse()));
    return 1;
  case setting_compact: {
    if (!value) {
      printf("  %s = %d\n", name, settings.verbose == 0 ? 1 : 0);
      return 1;
    }
    int yes = readflag(s, value);
    if (yes < 0)
      return -1;
    settings.verbose = yes ? 0 : 1;
    printf("  %s = %s\n", name, yesno(yes));
    printf("  verbose = %d\n", settings.verbose);
    return 1;
  }
  case setting_verbose:
    if (value) {
      long long n;
      if (!readinteger(*value, &n)) {
        fprintf(errorout(), "invalid value (%s) for %s; integer required\n",
                value->c_str(), name);
        return -1;
      }
      if (n < 0 || n > 2) {
        fprintf(errorout(), "invalid value (%lld) for %s;", n, name);
        fprintf(errorout(), " range is %d to %d\n", 0, 2);
        return -1;
      }
      settings.verbose = static_cast<int>(n);
    }
    printf("  %s = %d\n", name, settings.verbose);
    return 1;
  case setting_digits:
    if (value)
      return setdigits(*value);
    printf("  %s = %d\n", name, showndigits());
    printformat();
    return 1;
  case setting_exponential:
    if (value) {
      int yes = readflag(s, value);
      if (yes < 0)
        return -1;
      setexponential(yes);
    }
    printf("  %s = %s\n", name, yesno(isexponential()));
    printformat();
    return 1;
  case setting_format:
    if (value)
      return setformat(*value);
    printformat();
    return 1;
  }
  return -1;
}

// One line of the listing: a 22-column label, the choices (or none), the
// description, and an optional continuation starting in column 30.
void listsetting(char mark, const char *label, const char *value,
                 const char *choices, const char *description, const char *more)
{
  // Labels are cut after 29 bytes, as a 30-byte buffer would hold them.
  std::string line = std::string(" ") + mark + label + " = " + value;
  if (line.size() > 29)
    line.resize(29);
  if (choices)
    printf("%-*s (%s) %s\n", 22, line.c_str(), choices, description);
  else
    printf("%-*s %s\n", 22, line.c_str(), description);
  if (more)
    printf("%*s%s\n", 29, " ", more);
}

// The listing's line of setting s: "q[uiet]" from its name and shortest
// abbreviation, its value, and '*' before one that is not the default.
void listrow(const settingname *s)
{
  std::string label =
      std::string(s->name, s->minimum) + "[" + (s->name + s->minimum) + "]";
  const char *help = s->help;
  std::string value;
  bool changed = false;
  char number[24];
  switch (s->kind) {
  case setting_flag: {
    int field = settings.*(s->field);
    value = yesno(field);
    changed = field != s->defaultvalue;
    break;
  }
  case setting_terse:
    value = yesno(isterse());
    changed = isterse();
    break;
  case setting_compact:
    value = yesno(settings.verbose == 0);
    changed = settings.verbose == 0;
    break;
  case setting_verbose:
    snprintf(number, sizeof number, "%d", settings.verbose);
    value = number;
    changed = settings.verbose != 1;
    break;
  case setting_digits: {
    int d = showndigits();
    snprintf(number, sizeof number, "%d", d);
    value = number;
    changed = d != defaultdigits;
    if (!isgeneral(numformat.formattype)) {
      label = "d[digits]";
      help = "number digits to the right of the decimal point";
    }
    break;
  }
  case setting_exponential:
    value = yesno(numformat.formattype == 'e');
    changed = numformat.formattype == 'e';
    break;
  case setting_format: {
    char defaultformat[16];
    snprintf(defaultformat, sizeof defaultformat, "%%.%d%c", defaultdigits,
             'g');
    value = numformat.format ? numformat.format : "";
    changed = value != defaultformat;
    break;
  }
  }
  listsetting(changed ? '*' : ' ', label.c_str(), value.c_str(), s->choices,
              help, s->more);
}

void listsettings()
{
  for (const settingname *s = settingnames; s->name; s++)
    listrow(s);
}

// The bytes a set value may hold (blanks included).
bool isvaluechar(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || (c && strchr("-!#$%&'()*+,./;<=>?@ ", c));
}

}  // namespace

void resetcommands() { savedtype = 0; }
int issetting(char *input, const char *comment, promptsrecord *p)
{
  if (input[0] != 's' || strncmp(input, "set", 3) != 0)
    return 0;
  std::string text = input;
  if (comment) {
    // A '#' flag in a format was taken for the start of a comment.
    size_t i = 3;
    while (text[i] == ' ')
      i++;
    size_t j = i;
    while (islower(static_cast<unsigned char>(text[j])))
      j++;
    if (j > i && j - i <= 6 && !strncmp("format", text.c_str() + i, j - i))
      text += std::string("#") + comment;
  }
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  text.erase(text.find_last_not_of(' ') + 1);
  if (text == "set") {
    listsettings();
    return 1;
  }
  logprintf("%s\n", text.c_str());
  if (text[3] != ' ') {
    fprintf(errorout(), "invalid command (%s)\n", text.c_str());
    return -1;
  }

  size_t i = 3;
  while (text[i] == ' ')
    i++;
  size_t start = i;
  while (text[i] >= 'a' && text[i] <= 'z')
    i++;
  if (i == start) {
    fprintf(errorout(), "invalid setting (%s)\n", text.c_str() + start);
    return -1;
  }
  std::string name = text.substr(start, i - start);
  std::string value;
  bool hasvalue = false;
  if (i < text.size()) {
    size_t k = i;
    while (text[k] == ' ')
      k++;
    if (text[k] == '=') {
      k++;
      while (text[k] == ' ')
        k++;
      size_t v = k;
      while (isvaluechar(text[k]))
        k++;
      value = text.substr(v, k - v);
      hasvalue = !value.empty();
      // Bytes outside the value's set must not be dropped unnoticed.
      if (hasvalue && k < text.size()) {
        fprintf(errorout(), "invalid command (%s)\n", text.c_str());
        return -1;
      }
    }
    if (!hasvalue) {
      if (text.find('=', i) != std::string::npos)
        fprintf(errorout(), "invalid command (%s)--missing value\n",
                text.c_str());
      else
        fprintf(errorout(), "invalid command (%s)\n", text.c_str());
      return -1;
    }
  }
  const settingname *setting = matchsetting(name);
  if (!setting) {
    fprintf(errorout(), "invalid setting (%s)\n", name.c_str());
    return -1;
  }
  return dosetting(setting, hasvalue ? &value : nullptr, p);
}
