// The "set" command (issetting): the settings, their abbreviations and
// values, and the listing of all of them. Changes settings and the number
// format; owns only the type remembered by the exponential setting.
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

#include "driver/driver.h"
#include "driver/options.h"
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

bool isexponential() { return numformat.formattype == 'e' || numformat.formattype == 'E'; }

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
    fprintf(errorout(), "invalid value (%lld) for %s; maximum for '%c' format is %d\n",
            n, "digits", numformat.formattype, maxdigits);
    d = maxdigits;
  } else if (n > maxformatcount) {
    fprintf(errorout(), "invalid value (%lld) for %s; maximum for '%c' format is %d\n",
            n, "digits", numformat.formattype, static_cast<int>(maxformatcount));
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
  char *oldflags = dupstr(numformat.formatflags ? numformat.formatflags : "",
                          "(issetting)");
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

// Every name here has its branch in dosetting and its line in listsettings.
// ORDER settingnames
const settingname settingnames[] = {
    {"quiet", 1},   {"oneline", 1},    {"strict", 2},      {"terse", 1},
    {"compact", 1}, {"verbose", 1},    {"unitlists", 1},   {"round", 1},
    {"showfactor", 2}, {"digits", 1},  {"exponential", 1}, {"format", 1},
    {nullptr, 0},
};
// ORDER settingnames
static_assert(sizeof settingnames / sizeof settingnames[0] == 13,
              "twelve settings and the terminator");

namespace {

const char *matchsetting(const std::string &name)
{
  for (const settingname *s = settingnames; s->name; s++)
    if (name.size() >= s->minimum && name.size() <= strlen(s->name) &&
        !strncmp(s->name, name.c_str(), name.size()))
      return s->name;
  return nullptr;
}

// A yes/no setting held in one field of settings.
int *flagfield(const char *name)
{
  if (!strcmp(name, "quiet")) return &settings.quiet;
  if (!strcmp(name, "oneline")) return &settings.oneline;
  if (!strcmp(name, "strict")) return &settings.strict;
  if (!strcmp(name, "unitlists")) return &settings.unitlists;
  if (!strcmp(name, "round")) return &settings.round;
  if (!strcmp(name, "showfactor")) return &settings.showfactor;
  return nullptr;
}

// Carries out one setting: value null asks for it. 1 done, -1 refused.
int dosetting(const char *name, std::string *value, promptsrecord *p)
{
  if (int *field = flagfield(name)) {
    if (value) {
      int yes = readyesno(*value, name);
      if (yes < 0)
        return -1;
      *field = yes;
    }
    printf("  %s = %s\n", name, yesno(*field));
    if (field == &settings.quiet)
      setprompts(p);
    return 1;
  }
  if (!strcmp(name, "terse")) {
    if (value) {
      int yes = readyesno(*value, name);
      if (yes < 0)
        return -1;
      settings.oneline = settings.quiet = settings.strict = yes;
      settings.verbose = yes ? 0 : 1;
      setprompts(p);
    }
    printf("  %s = %s\n", "terse", yesno(isterse()));
    return 1;
  }
  if (!strcmp(name, "compact")) {
    if (!value) {
      printf("  %s = %d\n", "compact", settings.verbose == 0 ? 1 : 0);
      return 1;
    }
    int yes = readyesno(*value, name);
    if (yes < 0)
      return -1;
    settings.verbose = yes ? 0 : 1;
    printf("  %s = %s\n", "compact", yesno(yes));
    printf("  verbose = %d\n", settings.verbose);
    return 1;
  }
  if (!strcmp(name, "verbose")) {
    if (value) {
      long long n;
      if (!readinteger(*value, &n)) {
        fprintf(errorout(), "invalid value (%s) for %s; integer required\n",
                value->c_str(), "verbose");
        return -1;
      }
      if (n < 0 || n > 2) {
        fprintf(errorout(), "invalid value (%lld) for %s;", n, "verbose");
        fprintf(errorout(), " range is %d to %d\n", 0, 2);
        return -1;
      }
      settings.verbose = static_cast<int>(n);
    }
    printf("  %s = %d\n", "verbose", settings.verbose);
    return 1;
  }
  if (!strcmp(name, "digits")) {
    if (value)
      return setdigits(*value);
    printf("  %s = %d\n", "digits", showndigits());
    printformat();
    return 1;
  }
  if (!strcmp(name, "exponential")) {
    if (value) {
      int yes = readyesno(*value, name);
      if (yes < 0)
        return -1;
      setexponential(yes);
    }
    printf("  %s = %s\n", "exponential", yesno(isexponential()));
    printformat();
    return 1;
  }
  // format
  if (value)
    return setformat(*value);
  printformat();
  return 1;
}

// One line of the listing: a 22-column label, the choices (or none), the
// description, and an optional continuation starting in column 30.
void listsetting(char mark, const char *name, const char *value,
                 const char *choices, const char *description,
                 const char *more = nullptr)
{
  // Labels are cut after 29 bytes, as a 30-byte buffer would hold them.
  std::string label = std::string(" ") + mark + name + " = " + value;
  if (label.size() > 29)
    label.resize(29);
  if (choices)
    printf("%-*s (%s) %s\n", 22, label.c_str(), choices, description);
  else
    printf("%-*s %s\n", 22, label.c_str(), description);
  if (more)
    printf("%*s%s\n", 29, " ", more);
}

void listsettings()
{
  auto mark = [](bool changed) { return changed ? '*' : ' '; };
  const char *yn = "y|n";
  listsetting(mark(settings.quiet == 1), "q[uiet]", yesno(settings.quiet), yn,
              "do/don't suppress prompting");
  listsetting(mark(settings.oneline == 1), "o[neline]", yesno(settings.oneline),
              yn, "do/don't suppress the second line of output");
  listsetting(mark(settings.strict == 1), "st[rict]", yesno(settings.strict), yn,
              "do/don't suppress reciprocal unit conversion", "(e.g. Hz<->s)");
  listsetting(mark(isterse()), "t[erse]", yesno(isterse()), yn,
              "do/don't give very terse output");
  listsetting(mark(settings.verbose == 0), "c[ompact]",
              yesno(settings.verbose == 0), yn,
              "do/don't suppress printing tab, '*', and '/'",
              "characters in results");
  char number[24];
  snprintf(number, sizeof number, "%d", settings.verbose);
  listsetting(mark(settings.verbose != 1), "v[erbose]", number, "0|1|2",
              "amount of information shown");
  int d = showndigits();
  snprintf(number, sizeof number, "%d", d);
  if (isgeneral(numformat.formattype))
    listsetting(mark(d != defaultdigits), "d[igits]", number, nullptr,
                "number of significant digits in output");
  else
    listsetting(mark(d != defaultdigits), "d[digits]", number, nullptr,
                "number digits to the right of the decimal point");
  listsetting(mark(numformat.formattype == 'e'), "e[xponential]",
              yesno(numformat.formattype == 'e'), yn,
              "do/don't use exponential (\"scientific\") notation");
  char defaultformat[16];
  snprintf(defaultformat, sizeof defaultformat, "%%.%d%c", defaultdigits, 'g');
  const char *format = numformat.format ? numformat.format : "";
  listsetting(mark(strcmp(format, defaultformat) != 0), "f[ormat]", format,
              nullptr, "printf(3) format specification");
  listsetting(mark(settings.unitlists != 1), "u[nitlists]",
              yesno(settings.unitlists), yn,
              "do/don't allow conversion to unit lists");
  listsetting(mark(settings.round == 1), "r[ound]", yesno(settings.round), yn,
              "do/don't round last element of unit list output",
              "to an integer");
  listsetting(mark(settings.showfactor == 1), "sh[owfactor]",
              yesno(settings.showfactor), yn,
              "do/don't show non-unity factor before 1|x",
              "in multi-unit output");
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
  if (strncmp(input, "set", 3) != 0)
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
        fprintf(errorout(), "invalid command (%s)--missing value\n", text.c_str());
      else
        fprintf(errorout(), "invalid command (%s)\n", text.c_str());
      return -1;
    }
  }
  const char *setting = matchsetting(name);
  if (!setting) {
    fprintf(errorout(), "invalid setting (%s)\n", name.c_str());
    return -1;
  }
  return dosetting(setting, hasvalue ? &value : nullptr, p);
}
