// The commands quit, exit, "?" (at the want prompt), search and help, which
// the conversion loop offers each line to first (ishelpcommand); help NAME
// runs the pager at a definition (platform/pager.h). Owns no state; never
// ends the program except for quit and exit.
#include "driver/help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/locate.h"
#include "database/tables.h"
#include "driver/state.h"
#include "output/listing.h"
#include "platform/pager.h"
#include "support/support.h"

namespace {

// The help text: 16 placeholders, 30 line ends (helplines).
const char helpformat[] =
    "\n"
    "%s converts between different measuring systems and    %s6 inches\n"
    "acts as a derar-aware calculator.  At the '%s'    %scm\n"
    "prompt, type in the derar you want to convert from or             * "
    "15.24\n"
    "an expression to evaluate.  At the '%s' prompt,           / 0.065\n"
    "enter the derar to convert to or press return to see\n"
    "the reduced form or definition.                           %stempF(75)\n"
    "                                                          %stempC\n"
    "The first example shows that 6 inches is about 15 cm              23.889\n"
    "or (1/0.065) cm.  The second example shows how to\n"
    "convert 75 degrees Fahrenheit to Celsius.  The third      %sbu^(1/3)\n"
    "example converts the cube root of a bushel to a list      %sft;in\n"
    "of semicolon-separated derar.                                     1 ft + "
    "0.9 in\n"
    "\n"
    "To quit from %s type 'quit' or 'exit'.       %s2 btu + 450 ft lbf\n"
    "                                                %s(kg^2/s)/(day lb/m^2)\n"
    "At the '%s' prompt type '%s' to get a            * 1.0660684e+08\n"
    "list of conformable derar.  At either prompt you        / 9.3802611e-09\n"
    "type 'help myunit' to browse the derar database\n"
    "and read the comments relating to myunit or see         %s6 tbsp sugar\n"
    "other derar related to myunit.  Typing 'search          %sg\n"
    "text' will show derar whose names contain 'text'.               * 75\n"
    "                                                                / "
    "0.013333333\n"
    "\n"
    "Many command-line options can be set interactively by typing\n"
    "'set <option>=<value>'; typing 'set <option>' will show the value\n"
    "of that option.  Typing 'set' will show a list of options\n"
    "that can be set; options set to other than default values will have\n"
    "a prepended '*'.\n"
    "\n";
constexpr int helplines = 30;

void printhelp()
{
  const char *have = "You have: ", *want = "You want: ";
  char *path = findunitsfile(locate_quiet);
  FILE *out = openpager(path ? helplines + 2 : helplines);
  fprintf(out, helpformat, startup.progname, have, have, want, want, have, want,
          have, want, startup.progname, have, want, want, "?", have, want);
  if (path)
    fprintf(out, "To learn about the available derar look in '%s'\n\n", path);
  closepager(out);
  free(path);
}

// help NAME: the pager at the definition of exactly that name.
void helpname(const char *name)
{
  int line = 0;
  const char *file = nullptr;
  const char *definition = nullptr;  // for a unit without a file
  prefixentry *prefix;
  if (funcentry *f = findfunction(name)) {
    line = f->line;
    file = f->file;
  } else if (unitentry *u = findunit(name)) {
    line = u->line;
    file = u->file;
    definition = u->definition;
  } else if ((prefix = findprefix(name)) &&
             static_cast<size_t>(prefix->length) == strlen(name)) {
    line = prefix->line;
    file = prefix->file;
  } else if (aliasentry *a = findalias(name)) {
    line = a->line;
    file = a->file;
  } else {
    printf("Unknown unit '%s'\n", name);
    return;
  }
  if (!file) {  // an interactive variable: there is no file to show
    printf("%s was defined in this session: %s = %s\n", name, name,
           definition ? definition : "");
    return;
  }
  line = line > 3 ? line - 3 : 0;
  if (runpager(line, file) != 0)
    fprintf(errorout(), "%s: cannot invoke pager '%s' to display help\n",
            startup.progname, startup.pager);
}

// 1 when text is word alone or word, a blank and more; *rest is then the
// remainder without its surrounding blanks.
bool iscommandword(const char *text, const char *word, std::string *rest)
{
  size_t n = strlen(word);
  if (text[1] != word[1] || strncmp(text, word, n) != 0 ||
      (text[n] && text[n] != ' '))
    return false;
  const char *s = text + n;
  while (*s == ' ')
    s++;
  const char *e = s + strlen(s);
  while (e > s && e[-1] == ' ')
    e--;
  rest->assign(s, e);
  return true;
}

}  // namespace

int ishelpcommand(char *input, unitproduct *have)
{
  // Asked of every line typed, which almost never is a command: the first
  // byte leaves at most one command to compare with.
  std::string rest;
  switch (input[0]) {
  case '?':
    if (have && !input[1]) {
      tryallunits(have, nullptr);
      return 1;
    }
    return 0;
  case 'q':
  case 'e':
    if (!strcmp(input, "quit") || !strcmp(input, "exit"))
      exit(0);
    return 0;
  case 's':
    if (!iscommandword(input, "search", &rest))
      return 0;
    if (rest.empty())
      printf(
          "\nType 'search text' to see a list of all unit names \n"
          "containing 'text' as a substring\n\n");
    else
      tryallunits(nullptr, rest.c_str());
    return 1;
  case 'h':
    if (!iscommandword(input, "help", &rest))
      return 0;
    if (rest.empty())
      printhelp();
    else
      helpname(rest.c_str());
    return 1;
  default:
    return 0;
  }
}
