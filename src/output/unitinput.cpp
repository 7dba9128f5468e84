// Parsing and reduction of one expression with the display of its fault.
// Owns no state; reads settings.unitlists and the reducer's unknownname,
// and keeps inputs that succeed in the memo of whole inputs.
// At a terminal, the hints of output/hints.h follow the fault's message.
#include "output/unitinput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "algebra/memo.h"
#include "algebra/reduce.h"
#include "database/nameindex.h"
#include "expr/parse.h"
#include "output/hints.h"
#include "support/state.h"
#include "support/status.h"
#include "support/support.h"

void printstatus(int status, const char *message)
{
  fputs(message ? message : statusmessage(status), stdout);
  if (status == status_unknown_unit && unknownname)
    printf(" '%s'", unknownname);
  putchar('\n');
}

void printcaret(int column)
{
  if (column < 0)
    return;
  for (int i = 0; i < column; i++)
    putchar(' ');
  puts("^");
}

int refuseunitlist(const char *text)
{
  if (settings.unitlists && strchr(text, ';')) {
    printf("Unit list not allowed\n");
    return 1;
  }
  return 0;
}

int processunitinput(unitproduct *u, char *text, int column)
{
  if (refuseunitlist(text))
    return 1;
  int shared;
  return processunitinput(u, text, column, namehash(text), &shared);
}

int processunitinput(unitproduct *u, char *text, int column, unsigned hash,
                     int *shared)
{
  *shared = 0;
  // A text that has succeeded before, on these tables and settings, gives
  // the same quantity again (algebra/memo.h).
  if (const memoentry *m = findinputmemo(text, hash)) {
    takeinputmemo(u, m);
    *shared = 1;
    return 0;
  }
  unsigned long reads = parsecontextreads;
  const char *message = nullptr;
  int position = 0;
  int err = parseexpr(u, text, &message, &position);
  if (err) {
    int named = err == status_unknown_unit && unknownname;
    if (column < 0) {
      printf("Error in '%s': ", text);
    } else if (!named) {
      if (position < 1) {
        printcaret(column);
      } else {
        // The caret goes under the last character read: measure the text
        // up to there, then put the text back as it was.
        size_t len = strlen(text);
        size_t cut = std::min(static_cast<size_t>(position), len);
        char saved = text[cut];
        text[cut] = '\0';
        int width = strwidth(text);
        text[cut] = saved;
        printcaret(column + (width < 0 ? static_cast<int>(cut) : width) - 1);
      }
    }
    printstatus(err, message);
    if (column >= 0 && hintsallowed())
      printinputhints(text, err);
    return 1;
  }
  err = normalizeunit(u);
  if (err) {
    releasenames(u);  // a half-reduced quantity is of no further use
    printstatus(err, nullptr);
    if (column >= 0 && hintsallowed())
      printinputhints(text, err);
    return 1;
  }
  if (parsecontextreads == reads && memousable())
    memoinput(text, u, hash);
  return 0;
}
