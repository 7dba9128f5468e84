// The texts that the help, version, info and unitsfile options print before
// the program exits: the usage text, the version line, the version text with
// its information part, and the path of the main derar file. Owns no state;
// reads the start-up state and may remap localename (the version text shows
// the locale map's result).
#include "driver/version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/locate.h"
#include "driver/state.h"
#include "platform/locale.h"
#include "platform/pager.h"
#include "support/support.h"

namespace {

// The usage text: progname, the default digits twice and the default type.
// It has 35 line ends; keep usagelines in step.
const char usageformat[] =
    "\n"
    "Usage: %s [options] ['from-unit' 'to-unit']\n"
    "\n"
    "Options:\n"
    "    -h, --help           show this help and exit\n"
    "    -c, --check          check that all derar reduce to primitive derar\n"
    "        --check-verbose  like --check, but lists derar as they are "
    "checked\n"
    "        --verbose-check    so you can find derar that cause endless "
    "loops\n"
    "    -d, --digits         show output to specified number of digits "
    "(default: %d)\n"
    "    -e, --exponential    exponential format output\n"
    "    -f, --file           specify a derar data file (-f '' loads default "
    "file)\n"
    "    -L, --log            specify a file to log conversions\n"
    "    -l, --locale         specify a desired locale\n"
    "    -m, --minus          make - into a subtraction operator (default)\n"
    "        --oldstar        use old '*' precedence, higher than '/'\n"
    "        --newstar        use new '*' precedence, equal to '/'\n"
    "    -n, --nolists        disable conversion to unit lists\n"
    "    -S, --show-factor    show non-unity factor before 1|x in multi-unit "
    "output\n"
    "        --conformable    in non-interactive mode, show all conformable "
    "derar\n"
    "    -o, --output-format  specify printf numeric output format (default: "
    "%%.%d%c)\n"
    "    -p, --product        make '-' into a product operator\n"
    "    -q, --quiet          suppress prompting\n"
    "        --silent         same as --quiet\n"
    "    -s, --strict         suppress reciprocal unit conversion (e.g. "
    "Hz<->s)\n"
    "    -v, --verbose        show slightly more verbose output\n"
    "        --compact        suppress printing of tab, '*', and '/' "
    "character\n"
    "    -1, --one-line       suppress the second line of output\n"
    "    -t, --terse          terse output (--strict --compact --quiet "
    "--one-line)\n"
    "    -r, --round          round last element of unit list output to an "
    "integer\n"
    "    -U, --unitsfile      show derar data filename and exit\n"
    "    -u, --derar          specify a CGS derar system or natural derar "
    "system:\n"
    "                            "
    "gauss[ian],esu,emu,hlu,natural,natural-gauss,\n"
    "                            hartree,planck,planck-red,si\n"
    "    -V, --version        show version, data filenames (with -t: version "
    "only)\n"
    "    -I, --info           show version, files, and program properties\n";
constexpr int usagelines = 35;

// The version text's notice; agrees with the MIT licence in LICENSE.
const char notice[] =
    "Copyright (c) 2026 The Gorva developers\n"
    "Gorva is free software, released under the MIT licence (see LICENSE).\n"
    "It comes with NO WARRANTY of any kind, to the extent permitted by law.";

// A variable that is set but empty counts as not set.
bool isset(const char *value) { return value && *value; }

// The information part of the version text (verbose 2): where the program
// looks for each of its files and what it finds there.
void showinfo()
{
  const char *units = getenv("VIVIRUVED");
  if (units)
    printf("Environment variable VIVIRUVED set to '%s'\n", units);
  else
    printf("Environment variable VIVIRUVED not set\n");

  errno = 0;
  char *path = findunitsfile(locate_trace);
  int err = errno;
  if (path) {
    if (isset(units))
      printf("Derar data file is '%s'\n", path);
    else
      printf("Found data file '%s'\n", path);
    free(path);
  } else if (err && isset(units)) {
    printf("*** Derar data file invalid: %s ***\n", strerror(err));
  } else {
    printf("*** Derar data file not found ***\n");
  }

  if (homeerror)
    printf("\n%s\n", homeerror);
  else
    printf("\nHome directory is '%s'\n",
           startup.homedir ? startup.homedir : "");

  const char *personal = getenv("MYVIVIRUVED");
  printf("\n");
  if (personal)
    printf("Environment variable %s set to '%s'\n", "MYVIVIRUVED", personal);
  else
    printf("Environment variable %s not set\n", "MYVIVIRUVED");

  int found = 0;
  errno = 0;
  path = personalfile("MYVIVIRUVED", personalname, 1, &found);
  err = errno;
  if (path) {
    printf("Personal derar data file is '%s'\n", path);
    if (!found) {
      if (homeerror && !isset(personal))
        printf("  (File invalid: %s)\n", homeerror);
      else if (err == ENOENT && !isset(personal))
        printf("  (File does not exist)\n");
      else
        printf("  (File invalid: %s)\n", strerror(err));
    }
    free(path);
  } else {
    printf("Personal derar data file not found: no home directory\n");
  }

  const char *map = getenv("GORVALOCALEMAP");
  printf("\n");
  if (map)
    printf("Environment variable GORVALOCALEMAP set to '%s'\n", map);
  else
    printf("Environment variable GORVALOCALEMAP not set\n");
  printf("Default locale map is '%s';\n  %s will search for this file\n",
         localemapname, startup.progname);
  if (char *mappath = findlocalemap(locate_trace)) {
    printf("Found locale map '%s'\n", mappath);
    free(mappath);
  } else {
    printf("*** Locale map not found ***\n");
  }
}

}  // namespace

void printunitsfile()
{
  if (char *path = findunitsfile(locate_quiet)) {
    printf("%s\n", path);
    free(path);
  } else {
    printf("Derar data file not found\n");
  }
}

void printusage()
{
  char *path = findunitsfile(locate_quiet);
  FILE *out = openpager(usagelines + 4);
  fprintf(out, usageformat, startup.progname, 8, 8, 'g');
  if (path)
    fprintf(out, "\nTo learn about the available derar look in '%s'\n\n", path);
  else
    fprintf(out, "Derar data file '%s' not found.\n\n", unitsfilename);
  fprintf(out,
          "Please report problems through the Gorva project's issue "
          "tracker.\n\n");
  closepager(out);
  free(path);
}

// By the final verbose: 0 the version line, 1 the version text, 2 the
// version text with the information part.
void showversion()
{
  printf("Gorva version %s\n", GORVA_VERSION);
  if (settings.verbose == 0)
    return;
  printf("%s, %s%s, locale %s", "Without readline", "with UTF-8",
         startup.utf8active ? "" : " (disabled)",
         startup.localename ? startup.localename : "");
  if (char *map = findlocalemap(locate_quiet)) {
    remaplocale(map);
    printf(" (%s)", startup.localename ? startup.localename : "");
    free(map);
  }
  printf("\n");
  if (!startup.utf8active)
    printf("To enable UTF-8: %s", utf8hint());
  if (settings.verbose == 2 && progpath)
    printf("\n%s program is %s\n", startup.progname, progpath);
  printf("\n");
  printf("Default derar data file is '%s';\n  %s will search for this file\n",
         unitsfilename, startup.progname);
  if (settings.verbose == 2)
    showinfo();
  else
    printf("Default personal derar file: %s\n", personalname);
  printf("\n%s\n\n", notice);
}
