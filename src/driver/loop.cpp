// The modes that convert: the interactive have/want loop and the one-shot run
// of the command-line expressions. Writes haveunit, wantunit,
// previousresult and the log's From/To lines; owns no state of its own.
#include "driver/loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "algebra/reduce.h"
#include "database/nameindex.h"
#include "database/readunits.h"
#include "database/tables.h"
#include "driver/help.h"
#include "driver/input.h"
#include "driver/settings.h"
#include "driver/state.h"
#include "driver/variables.h"
#include "expr/parse.h"
#include "output/display.h"
#include "output/hints.h"
#include "output/listing.h"
#include "output/unitinput.h"
#include "output/unitlist.h"
#include "support/status.h"
#include "support/support.h"

namespace {
// Removes every blank from s, in place.
void removeblanks(char *s)
{
  char *out = s;
  for (; *s; s++)
    if (*s != ' ')
      *out++ = *s;
  *out = '\0';
}

void blankcontrols(char *s)
{
  for (; *s; s++)
    if (static_cast<unsigned char>(*s) < 32 || *s == 127)
      *s = ' ';
}

// The function or table named by input, or by input after a leading '~'
// (whose blanks are then removed in place); *inverse tells which.
funcentry *findshownfunction(char *input, int *inverse)
{
  *inverse = 0;
  if (funcentry *fun = findfunction(input))
    return fun;
  if (input[0] != '~')
    return nullptr;
  removeblanks(input + 1);
  funcentry *fun = findfunction(input + 1);
  if (fun)
    *inverse = 1;
  return fun;
}

// 0 when input cannot be a set command, whose word begins it: issetting's
// own first test, made here so that the other lines need no call.
inline bool maysetting(const char *input) { return input[0] == 's'; }

// What releasenames leaves of a quantity whose names are all shared (the
// stable names of the memo): its lists empty, its factor kept.
void dropnames(unitproduct *u)
{
  u->numerator[0] = nullptr;
  u->denominator[0] = nullptr;
}

// The log line of an accepted have input.
void logfrom(const char *input, const char *comment)
{
  if (!startup.logfile)
    return;
  if (comment)
    logprintf("%s%s\t#%s\n", "From: ", input, comment);
  else
    logprintf("%s%s\n", "From: ", input);
}

// The log line of an accepted want input: blank runs written as one blank.
void logto(const char *input, const char *comment)
{
  if (!startup.logfile)
    return;
  std::string line = "To:   ";
  for (const char *s = input; *s; s++)
    if (*s != ' ' || s[1] != ' ')
      line += *s;
  if (comment)
    logprintf("%s\t#%s\n", line.c_str(), comment);
  else
    logprintf("%s\n", line.c_str());
}

// Makes the input the start of its buffer, so that replacealias can rewrite
// the buffer as one text. Leading blanks were counted already.
void moveinputtofront(inputline *line)
{
  if (line->input != line->buf) {
    memmove(line->buf, line->input, strlen(line->input) + 1);
    line->input = line->buf;
  }
}

// The want stage for the pending have input: repeats until one conversion
// has been printed, then records the previous result.
void wantstage(inputline *have, inputline *want)
{
  for (;;) {
    readinputline(want, prompts.wantprompt);
    int commentline = 0;
    if (startup.logfile && want->comment && !*want->input) {
      logprintf("#%s\n", want->comment);
      commentline = 1;
    }
    if (mayhelpcommand(want->input) && ishelpcommand(want->input, &haveunit)) {
      printf("%s%s\n", prompts.haveprompt, have->input);
      continue;
    }
    if (maysetting(want->input) &&
        issetting(want->input, want->comment, &prompts))
      continue;
    if (commentline)
      continue;
    // replacealias may rewrite or move the buffer the comment lives in.
    int hascomment = want->comment != nullptr;
    std::string comment = hascomment ? want->comment : "";
    moveinputtofront(want);
    // The input is trimmed already, which is all replacealias would do to
    // a text that names no unit list. One hash of the text serves the
    // unit lists, the functions and the memo of inputs; the checks above
    // left the text as it was read.
    unsigned hash = namehash(want->buf, want->length);
    if (*want->buf && findalias(want->buf, hash)) {
      if (replacealias(&want->buf, &want->capacity))
        continue;
      hash = namehash(want->buf);
    }
    char *input = want->buf;
    want->input = input;
    want->comment = nullptr;

    funcentry *fun = findfunction(input, hash);
    bool list = strchr(input, ';') != nullptr;
    int shared = 0;
    if (!fun) {
      int column = prompts.wantwidth + want->leadblanks;
      // A ';' with unit lists on makes a list, so refuseunitlist would
      // pass every text that reaches processunitinput here.
      int failed =
          settings.unitlists && list
              ? verifyunitlist(input, column)
              : processunitinput(&wantunit, input, column, hash, &shared);
      if (failed)
        continue;
    }
    logto(input, hascomment ? comment.c_str() : nullptr);

    if (!*input)
      showdefinition(have->input, &haveunit);
    else if (list)
      printlistconversion(have->input, &haveunit, input);
    else if (fun)
      printfuncconversion(have->input, &haveunit, fun);
    else {
      printconversion(have->input, &haveunit, input, &wantunit);
      if (hintsallowed())
        printconversionhints(have->input, &haveunit, input, &wantunit);
    }
    // Nothing shown changes wantunit's names.
    if (shared)
      dropnames(&wantunit);
    else
      releasenames(&wantunit);

    releasenames(&previousresult);
    moveunit(&previousresult, &haveunit);
    previousresultset = 1;
    return;
  }
}
}  // namespace

void runinteractive()
{
  // Static: the line buffers live until exit() and stay reachable, and a
  // session run again in the same process (the fuzz target) reuses them.
  static inputline have = {};
  static inputline want = {};
  for (;;) {
    readinputline(&have, prompts.haveprompt);
    char *input = have.input;
    if (startup.logfile && have.comment && !*input)
      logprintf("#%s\n", have.comment);
    if (!*input)
      continue;
    if (mayhelpcommand(input) && ishelpcommand(input, nullptr))
      continue;
    if (maysetting(input) && issetting(input, have.comment, &prompts))
      continue;
    int column = prompts.havewidth + have.leadblanks;
    if (mayvariable(input) && definevariable(input, column))
      continue;

    // The names of functions, tables and unit lists are words of a
    // definitions line, which hold no blank: a text with one (a number and
    // a unit, mostly) needs neither lookup. A '~' text may lose its blanks
    // in findshownfunction. The text is hashed once for the lookups; the
    // checks above left it as it was read.
    int inverse = 0;
    bool blank = strchr(input, ' ') != nullptr;
    funcentry *fun = nullptr;
    size_t length = have.length;
    if (input[0] == '~') {
      fun = findshownfunction(input, &inverse);
      blank = strchr(input, ' ') != nullptr;
      length = strlen(input);
    }
    unsigned hash = namehash(input, length);
    if (input[0] != '~' && !blank)
      fun = findfunction(input, hash);
    // A unit list of the name is shown before a function of it.
    aliasentry *alias = blank ? nullptr : findalias(input, hash);
    int shared;
    if (!fun && !alias &&
        (refuseunitlist(input) ||
         processunitinput(&haveunit, input, column, hash, &shared)))
      continue;
    logfrom(input, have.comment);

    if (alias)
      printunitlist(alias);
    else if (fun)
      printfunction(fun, inverse);
    else
      wantstage(&have, &want);
  }
}

void runoneshot()
{
  blankcontrols(havearg);
  if (wantarg)
    blankcontrols(wantarg);
  if (strwidth(havearg) < 0 || (wantarg && strwidth(wantarg) < 0)) {
    printf("Error: %s on input\n", invalidutf8text);
    exit(1);
  }
  replacechars(havearg);
  stripblanks(havearg);
  if (wantarg) {
    replacechars(wantarg);
    stripblanks(wantarg);
  }

  int inverse = 0;
  if (funcentry *fun = findshownfunction(havearg, &inverse)) {
    printfunction(fun, inverse);
    exit(0);
  }
  if (aliasentry *alias = findalias(havearg)) {
    printunitlist(alias);
    exit(0);
  }
  if (processunitinput(&haveunit, havearg, -1))
    exit(1);
  if (settings.conformable) {
    tryallunits(&haveunit, nullptr);
    exit(0);
  }
  if (!wantarg) {
    showdefinition(havearg, &haveunit);
    exit(0);
  }
  if (replacealias(&wantarg, nullptr))
    exit(1);
  if (funcentry *fun = findfunction(wantarg))
    exit(printfuncconversion(havearg, &haveunit, fun) == 0 ? 0 : 1);
  int failed = settings.unitlists && strchr(wantarg, ';')
                   ? verifyunitlist(wantarg, -1)
                   : processunitinput(&wantunit, wantarg, -1);
  if (failed)
    exit(1);
  int result = strchr(wantarg, ';')
                   ? printlistconversion(havearg, &haveunit, wantarg)
                   : printconversion(havearg, &haveunit, wantarg, &wantunit);
  exit(result == 0 ? 0 : 1);
}
