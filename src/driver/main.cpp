// The program entry: start-up in its fixed order (settings, names and
// directories, locale, options, signals, log, number format, data files,
// prompts, counts), then one mode. Writes the start-up state of
// support/state.h and driver/state.h (and memoactive for a one-shot run);
// never returns normally, every path ends with exit().
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "algebra/memo.h"
#include "check/check.h"
#include "database/locate.h"
#include "database/readunits.h"
#include "driver/input.h"
#include "driver/loop.h"
#include "driver/options.h"
#include "driver/state.h"
#include "output/display.h"
#include "output/numformat.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "platform/signals.h"
#include "support/signalhold.h"
#include "support/status.h"
#include "support/support.h"

namespace {

// The last exit handler: answers that could not be written (a full disk,
// a reader that went away while SIGPIPE is ignored) turn the exit status
// into 1, with a message, instead of a silent success.
void checkstdout()
{
  if (fflush(stdout) == 0 && !ferror(stdout))
    return;
  int e = errno;
  fprintf(stderr, "%s: cannot write to standard output: %s\n", nameforerrors(),
          e ? strerror(e) : "write error");
  _exit(1);
}

// Opens the log file named by the log option for appending (openlogfile
// refuses a planted link) and writes its header; exits with status 1 when
// it cannot be written.
void openlog()
{
  startup.logfile = openlogfile(logfilename);
  if (!startup.logfile) {
    int e = errno;
    fprintf(stderr, "%s: cannot write to log file '%s'.  ", startup.progname,
            logfilename);
    fprintf(stderr, "%s\n", fileerrortext(e));
    exit(1);
  }
  time_t now = time(nullptr);
  signalhold hold;
  fprintf(startup.logfile, "### Log started %s \n", ctime(&now));
  // The header goes out at once, so a log that cannot be written (a full
  // disk) is refused here rather than lost silently.
  if (fflush(startup.logfile) != 0) {
    int e = errno;
    fclose(startup.logfile);
    startup.logfile = nullptr;
    fprintf(stderr, "%s: cannot write to log file '%s'.  ", startup.progname,
            logfilename);
    fprintf(stderr, "%s\n", strerror(e));
    exit(1);
  }
  atexit(closelog);
}

// The main file and, when there is one, the personal file; exits with
// status 1 when there is no main file (findunitsfile has said why).
void finddatafiles()
{
  char *mainfile = findunitsfile(locate_report);
  if (!mainfile)
    exit(1);
  startup.datafiles[startup.datafilecount++] = mainfile;
  int found = 0;
  if (char *personal = personalfile("MYVIVIRUVED", personalname, 0, &found))
    startup.datafiles[startup.datafilecount++] = personal;
  startup.datafiles[startup.datafilecount] = nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
  int stdoutclosed = reopenclosedstreams();
  atexit(checkstdout);  // registered first, so it runs last
  keepprobes(1);        // each data file found is read through the probe's open
  resetsettings();
  resetnumformat();

  startup.progname = getprogramname(argc > 0 && argv[0] ? argv[0] : "gorva");
  startup.progdir =
      getprogdir(argc > 0 && argv[0] ? argv[0] : "gorva", &progpath);
  startup.datadir = getdatadir(startup.progdir);
  if (stdoutclosed) {
    fprintf(stderr, "%s: cannot write to standard output: %s\n",
            startup.progname, strerror(EBADF));
    _exit(1);
  }

  choosecharlocale(&startup.utf8active, &startup.localename);
  utf8arguments(startup.utf8active, &argc, &argv);

  startup.homedir = findhome(&homeerror);
  personalname = "unitdef.gorva";
  const char *pagerenv = getenv("PAGER");
  startup.pager = pagerenv && *pagerenv ? pagerenv : "more";

  settings.interactive = processargs(argc, argv, &havearg, &wantarg);

  catchendsignals(signalhandler);

  if (logfilename) {
    if (!settings.interactive)
      fprintf(stderr, "Log file '%s' ignored in non-interactive mode.\n",
              logfilename);
    else
      openlog();
  }

  if (numformat.format) {
    if (parsenumformat() != 0)
      exit(1);
  } else {
    if (numformat.formattype == 'e' || numformat.formattype == 'E')
      numformat.digits--;
    setnumformat();
  }

  if (settings.verbose == 0)
    definitionprefix = "";

  // Files named by the file option may be pipes (process substitution);
  // the main and personal files found through the environment or the home
  // directory must be regular files.
  int namedfiles = startup.datafilecount > 0;
  if (!namedfiles)
    finddatafiles();

  if (char *map = findlocalemap(locate_report)) {
    remaplocale(map);
    free(map);
  }

  int unitcount = 0, prefixcount = 0, funccount = 0;
  for (int i = 0; i < startup.datafilecount; i++) {
    int result = readunits(startup.datafiles[i], stderr, &unitcount,
                           &prefixcount, &funccount, 0, namedfiles);
    if (result == status_cannot_open || result == status_memory)
      exit(1);
  }
  keepprobes(0);

  setprompts(&prompts);

  if (!settings.quiet)
    printf("%d derar, %d prefixes, %d nonlinear derar\n\n", unitcount,
           prefixcount, funccount);

  if (settings.checkmode) {
    checkunits(settings.checkmode == 2 || settings.verbose == 2);
    exit(0);
  }
  if (!settings.interactive) {
    // One conversion meets each name once or twice: keeping its steps
    // costs more than they save (the memo's first chunk, the first chunk of
    // stable names, an mmap, about four page faults in all), and the
    // output is the same without them. The conformable listing reduces
    // every unit and keeps them.
    if (!settings.conformable)
      memoactive = 0;
    runoneshot();
  }
  runinteractive();
}
