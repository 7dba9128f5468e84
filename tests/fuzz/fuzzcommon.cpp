// The shared start-up, exit interception and reset of the fuzz targets.
// Owns exitjump, exitarmed, exitstatus and devnull. The targets are linked
// with -Wl,--wrap=exit, so every exit() call in Gorva's code comes here
// first; outside an armed call it goes on to the real exit().
#include "fuzzcommon.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "algebra/reduce.h"
#include "database/readunits.h"
#include "database/tables.h"
#include "driver/input.h"
#include "driver/settings.h"
#include "driver/state.h"
#include "expr/parse.h"
#include "output/display.h"
#include "output/numformat.h"

std::jmp_buf exitjump;
int exitarmed;
int exitstatus;
FILE *devnull;

extern "C" [[noreturn]] void __real_exit(int status);

// An exit() inside an armed call returns to the harness, which judges the
// status; the frames it skips hold nothing the reset does not free.
extern "C" [[noreturn]] void __wrap_exit(int status)
{
  if (exitarmed) {
    exitarmed = 0;
    exitstatus = status;
    std::longjmp(exitjump, 1);
  }
  __real_exit(status);
}

void fuzzstartup()
{
  static int done = 0;
  if (done)
    return;
  done = 1;
  devnull = fopen("/dev/null", "w");
  if (!devnull || !freopen("/dev/null", "w", stdout))
    abort();
  if (setlocale(LC_CTYPE, "C.UTF-8"))
    startup.utf8active = 1;
  startup.progname = strdup("gorva");
  personalname = "unitdef.gorva";
  startup.pager = "true";  // help NAME runs a pager that reads nothing
  resetenvvalues();
  resetsettings();
  settings.interactive = 1;
  resetnumformat();
  setnumformat();
  startup.localename = strdup("en_US");
  setprompts(&prompts);
}

void fuzzreset()
{
  if (poolcount != 0) {
    fprintf(stderr, "fuzz: %d parser records were not returned\n", poolcount);
    abort();
  }
  releasenames(&haveunit);
  releasenames(&wantunit);
  releasenames(&previousresult);
  previousresultset = 0;
  resettables();
  resetfilenames();
  resetreduce();
  resetcommands();
  resetsettings();
  settings.interactive = 1;
  resetnumformat();
  setnumformat();
  free(startup.promptstart);
  startup.promptstart = nullptr;
  setprompts(&prompts);
  free(startup.localename);
  startup.localename = strdup("en_US");  // as the locale map makes of C.UTF-8
  for (int i = 0; i < startup.datafilecount; i++)
    free(startup.datafiles[i]);
  startup.datafilecount = 0;
  startup.datafiles[0] = nullptr;
  logfilename = nullptr;
  startup.logfile = nullptr;
  havearg = nullptr;
  free(wantarg);
  wantarg = nullptr;
  resetenvvalues();  // set by the derar option and the set directive
}

void loadfixture()
{
  int units = 0, prefixes = 0, functions = 0;
  int st = readunits(GORVA_FUZZDIR "/fuzz.gorva", devnull, &units, &prefixes,
                     &functions, 0);
  if (st != 0 && units == 0) {
    fprintf(stderr, "fuzz: cannot read the fixture database\n");
    abort();
  }
}

std::string fuzztext(const unsigned char *data, size_t size)
{
  return std::string(reinterpret_cast<const char *>(data), size);
}
