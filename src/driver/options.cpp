// The command line: processargs scans the options with getopt_long, fills the
// settings record, the number format, datafiles, logfilename, localename and
// the expressions of a one-shot run, and helphint ends a faulty command line.
// Owns no process-wide state; the pending digits text, the version flag and
// the unit system live only while processargs runs.
#include "driver/options.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/locate.h"
#include "database/readunits.h"
#include "driver/state.h"
#include "driver/version.h"
#include "output/numformat.h"
#include "platform/arguments.h"
#include "support/support.h"

namespace {

// The largest number of significant digits a double can show.
constexpr int maxdigits = 15;

const char shortoptions[] = "VIUu:vqechSstf:o:d:mnpr1l:L:8";

// Long forms that carry a "flag" set their field through getopt_long itself;
// the others return the letter of their short form.
const option longoptions[] = {
    {"check", no_argument, &settings.checkmode, 1},
    {"check-verbose", no_argument, &settings.checkmode, 2},
    {"compact", no_argument, &settings.verbose, 0},
    {"digits", required_argument, nullptr, 'd'},
    {"exponential", no_argument, nullptr, 'e'},
    {"file", required_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, 'h'},
    {"info", no_argument, nullptr, 'I'},
    {"locale", required_argument, nullptr, 'l'},
    {"log", required_argument, nullptr, 'L'},
    {"minus", no_argument, &settings.minus, 1},
    {"newstar", no_argument, &settings.oldstar, 0},
    {"nolists", no_argument, nullptr, 'n'},
    {"oldstar", no_argument, &settings.oldstar, 1},
    {"one-line", no_argument, &settings.oneline, 1},
    {"output-format", required_argument, nullptr, 'o'},
    {"product", no_argument, &settings.minus, 0},
    {"quiet", no_argument, &settings.quiet, 1},
    {"round", no_argument, nullptr, 'r'},
    {"show-factor", no_argument, nullptr, 'S'},
    {"conformable", no_argument, &settings.conformable, 1},
    {"silent", no_argument, &settings.quiet, 1},
    {"strict", no_argument, &settings.strict, 1},
    {"terse", no_argument, nullptr, 't'},
    {"unitsfile", no_argument, nullptr, 'U'},
    {"derar", required_argument, nullptr, 'u'},
    {"verbose", no_argument, &settings.verbose, 2},
    {"verbose-check", no_argument, &settings.checkmode, 2},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0}};

// An output format given earlier is dropped by -d and -e: the last of these
// options decides how numbers look.
void discardformat()
{
  free(numformat.format);
  numformat.format = nullptr;
}

// The file option: appends name, or the main derar file for an empty name.
// Exits with status 1 past the limit or when no main file is found.
void addfile(const char *name)
{
  if (startup.datafilecount >= maxdatafiles) {
    fprintf(stderr, "At most %d -f specifications are allowed\n", maxdatafiles);
    exit(1);
  }
  char *path;
  if (*name)
    path = dupstr(name, "(processargs)");
  else if (!(path = findunitsfile(locate_report)))
    exit(1);  // findunitsfile has said why
  startup.datafiles[startup.datafilecount++] = path;
  startup.datafiles[startup.datafilecount] = nullptr;
}

// The digits option, checked once every option is known (the type decides
// the upper limit). Exits with status 1 on a value that is not a positive
// integer; a value above the maximum is lowered with a warning.
void setdigits(const char *text)
{
  if (!strcmp(text, "max")) {
    numformat.digits = maxdigits;
    return;
  }
  char *end;
  errno = 0;
  long long n = strtoll(text, &end, 10);
  if (end == text || *end) {
    fprintf(stderr,
            "%s: invalid significant digits (%s)--integer value or 'max' "
            "required\n",
            startup.progname, text);
    exit(1);
  }
  if (n <= 0) {
    fprintf(stderr, "%s: number of significant digits must be positive\n",
            startup.progname);
    exit(1);
  }
  if (strchr("eEgG", numformat.formattype) && n > maxdigits) {
    if (errno == ERANGE)  // too large even to hold: show it as typed
      fprintf(stderr,
              "%s: too many significant digits (%s) for '%c' format--using "
              "maximum value (%d)\n",
              startup.progname, text, numformat.formattype, maxdigits);
    else
      fprintf(stderr,
              "%s: too many significant digits (%lld) for '%c' format--using "
              "maximum value (%d)\n",
              startup.progname, n, numformat.formattype, maxdigits);
    numformat.digits = maxdigits;
    return;
  }
  numformat.digits = n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// Hands the unit system to the definitions files as their variable
// GORVA_SYSTEM (over the environment's value). It stays out of the process
// environment, which children such as the pager inherit unchanged.
void setunitsystem(const char *system)
{
  setenvvalue("GORVA_SYSTEM", system, 1);
}

}  // namespace

void helphint()
{
  fprintf(stderr, "\nTry '%s --help' for more information.\n",
          startup.progname);
  exit(1);
}

// Returns 1 for check mode and interactive runs, 0 for a one-shot run with
// *have (and *want, a new copy, or null) set. Exits for the options that
// print a text and for every error.
int processargs(int argc, char **argv, char **have, char **want)
{
  const char *pendingdigits = nullptr;  // the digits option's text
  int versionflag = 0;                  // -V or -I seen
  char *unitsystem = nullptr;           // the derar option, lower-cased

  optind = 0;  // full rescan, so that POSIXLY_CORRECT is read now
  // The scanner's diagnostics begin with argv[0]; make that the program
  // name that begins every other diagnostic.
  char *argv0 = argc > 0 ? argv[0] : nullptr;
  setscannername(argc, argv, startup.progname);
  int c;
  while ((c = getopt_long(argc, argv, shortoptions, longoptions, nullptr)) !=
         -1) {
    switch (c) {
    case 0:  // a flag option; getopt_long has set the field
      break;
    case 'd':
      pendingdigits = optarg;
      discardformat();
      break;
    case 'e':
      numformat.formattype = 'e';
      discardformat();
      break;
    case 'f':
      addfile(optarg);
      break;
    case 'h':
      printusage();
      exit(0);
    case 'I':
      settings.verbose = 2;
      versionflag = 1;
      break;
    case 'l':
      free(startup.localename);
      startup.localename = dupstr(optarg, "(processargs)");
      break;
    case 'L':
      logfilename = optarg;
      break;
    case 'm':
      settings.minus = 1;
      break;
    case 'n':
      settings.unitlists = 0;
      break;
    case 'o':
      free(numformat.format);
      numformat.format = dupstr(optarg, "(processargs)");
      pendingdigits = nullptr;
      break;
    case 'p':
      settings.minus = 0;
      break;
    case 'q':
      settings.quiet = 1;
      break;
    case 'r':
      settings.round = 1;
      break;
    case 'S':
      settings.showfactor = 1;
      break;
    case 's':
      settings.strict = 1;
      break;
    case 't':
      settings.oneline = 1;
      settings.quiet = 1;
      settings.strict = 1;
      settings.verbose = 0;
      break;
    case 'U':
      printunitsfile();
      exit(0);
    case 'u':
      unitsystem = optarg;
      for (char *s = unitsystem; *s; s++)
        *s = static_cast<char>(tolower(static_cast<unsigned char>(*s)));
      break;
    case 'v':
      settings.verbose = 2;
      break;
    case 'V':
      versionflag = 1;
      break;
    case 'c':
      settings.checkmode = 1;
      break;
    case '1':
      settings.oneline = 1;
      break;
    default:  // '?' (diagnosed by getopt_long) and '8' (silent)
      helphint();
    }
  }

  if (argc > 0)
    argv[0] = argv0;

  if (pendingdigits)
    setdigits(pendingdigits);
  if (startup.localename)
    if (char *dot = strchr(startup.localename, '.'))
      *dot = 0;
  if (versionflag) {
    showversion();
    exit(0);
  }
  if (unitsystem)
    setunitsystem(unitsystem);

  int words = argc - optind;
  if (settings.checkmode) {
    if (words > 0) {
      fputs("Too many arguments (arguments are not allowed with -c).\n",
            stderr);
      helphint();
    }
    return 1;
  }
  if (words == 0)
    return 1;
  if (words > 2) {
    fputs("Too many arguments (maybe you need quotes).\n", stderr);
    helphint();
  }
  if (words == 2 && settings.conformable) {
    fputs(
        "Too many arguments (only one unit expression allowed with "
        "'--conformable').\n",
        stderr);
    helphint();
  }
  settings.quiet = 1;
  *have = argv[optind];
  *want = words == 2 ? dupstr(argv[optind + 1], "(processargs)") : nullptr;
  return 0;
}
