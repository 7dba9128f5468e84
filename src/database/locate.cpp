// The searches for the program's directory, the main definitions file, the
// home directory, the personal file and the locale map, with their messages.
// Owns no state; reads progdir, datadir, homedir and datafiles, and writes
// localename (remaplocale). Prints only to standard error, except trace lines.
#include "database/locate.h"

#include <strings.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/state.h"
#include "support/support.h"

namespace {

// The variable's value, or null when it is unset or empty.
const char *getenvset(const char *name)
{
  const char *value = getenv(name);
  return value && *value ? value : nullptr;
}

// The C library's text for the current error number and a line end, as
// perror with no prefix writes it.
void printerrnotext() { fprintf(stderr, "%s\n", fileerrortext(errno)); }

// 1 when path opens as a readable file (the open of openunlessdir; at
// start-up its descriptor is kept for the read that follows). errno tells
// why when it does not.
int canopen(const char *path, const char *) { return probereadfile(path); }

// dir followed directly by name (dir ends in a separator or is empty).
char *joindirect(const char *dir, const char *name, const char *caller)
{
  std::string s = std::string(dir) + name;
  return dupstr(s.c_str(), caller);
}

// dir, the join separator and name.
char *joinpath(const char *dir, const char *name, const char *caller)
{
  std::string s = std::string(dir) + pathjoin + name;
  return dupstr(s.c_str(), caller);
}

// Tries candidate; returns it when it opens, else frees it (tracing the
// failure in trace mode) and returns null.
char *trycandidate(char *candidate, int mode)
{
  if (canopen(candidate, "rt"))
    return candidate;
  if (mode == locate_trace)
    tracecandidate(errno, candidate);
  free(candidate);
  return nullptr;
}

// Blanks (spaces) removed from both ends of s, in place; returns s.
char *trimspaces(char *s)
{
  while (*s == ' ')
    s++;
  size_t n = strlen(s);
  while (n > 0 && s[n - 1] == ' ')
    s[--n] = 0;
  return s;
}

}  // namespace

FILE *openunlessdir(const char *path, const char *)
{
  return openreadfile(path, 0);
}

char *findprogrampath(const char *argv0)
{
  return findprogrampath(argv0, programsuffix);
}

char *findprogrampath(const char *argv0, const char *suffix)
{
  const char *rest = argv0;
  if (((rest[0] >= 'A' && rest[0] <= 'Z') ||
       (rest[0] >= 'a' && rest[0] <= 'z')) &&
      rest[1] == ':')
    rest += 2;  // a drive prefix
  if (ispathseparator(*rest) || lastpathseparator(argv0))
    return dupstr(argv0, "(getprogdir)");
  const char *path = getenvset("PATH");  // an empty PATH names no folder
  if (!path)
    return nullptr;
  // Each entry gives a candidate: the entry, a separator unless the entry
  // is empty, and the name. Where programs carry a suffix (".exe"), a name
  // given without it is tried with it too.
  size_t suffixlength = strlen(suffix);
  size_t namelength = strlen(argv0);
  bool hassuffix = suffixlength > 0 && namelength >= suffixlength &&
                   strcasecmp(argv0 + namelength - suffixlength, suffix) == 0;
  for (const char *p = path;;) {
    const char *end = strchr(p, pathlistseparator);
    size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
    std::string candidate(p, n);
    if (n > 0)
      candidate += pathjoin;
    candidate += argv0;
    if (canopen(candidate.c_str(), "r"))
      return dupstr(candidate.c_str(), "(getprogdir)");
    if (suffixlength > 0 && !hassuffix) {
      candidate += suffix;
      if (canopen(candidate.c_str(), "r"))
        return dupstr(candidate.c_str(), "(getprogdir)");
    }
    if (!end)
      return nullptr;
    p = end + 1;
  }
}

char *getprogdir(const char *argv0, char **fullpath)
{
  char *full = osprogrampath();
  if (!full)
    full = findprogrampath(argv0);
  if (!full) {
    fprintf(stderr, "%s: cannot find program directory\n", argv0);
    exit(1);
  }
  *fullpath = dupstr(full, "(getprogdir)");
  const char *sep = lastpathseparator(full);
  full[sep ? sep - full + 1 : 0] = 0;  // the separator stays
  return full;
}

char *findunitsfile(int mode)
{
  if (const char *env = getenvset("VIVIRUVED")) {
    if (canopen(env, "rt"))
      return dupstr(env, "(findunitsfile)");
    if (mode == locate_report) {
      int e = errno;
      fprintf(stderr,
              "%s: cannot open derar file '%s' in environment variable "
              "VIVIRUVED.  ",
              startup.progname, env);
      errno = e;
      printerrnotext();
    }
    return nullptr;
  }
  if (!startup.progdir) {
    if (mode == locate_report) {
      int e = errno;
      fprintf(stderr,
              "%s: cannot open derar file '%s' and cannot find program "
              "directory.\n",
              startup.progname, unitsfilename);
      errno = e;
      printerrnotext();
    }
    return nullptr;
  }
  if (char *found = trycandidate(
          joindirect(startup.progdir, unitsfilename, "(findunitsfile)"), mode))
    return found;
  if (startup.datadir)
    if (char *found = trycandidate(
            joinpath(startup.datadir, unitsfilename, "(findunitsfile)"), mode))
      return found;
  if (mode == locate_report)
    fprintf(stderr, "%s: cannot find derar file '%s'\n", startup.progname,
            unitsfilename);
  return nullptr;
}

char *findhome(char **errortext)
{
  *errortext = nullptr;
  const char *home = getenvset("HOME");
  std::string joined;
  if (!home) {
    const char *drive = getenvset("HOMEDRIVE");
    const char *path = getenvset("HOMEPATH");
    if (drive && path) {
      joined = std::string(drive) + path;
      home = joined.c_str();
    } else {
      home = getenv("USERPROFILE");
    }
  }
  if (!home || !*home) {
    *errortext = dupstr("no home directory", "(findhome)");
    return nullptr;
  }
  struct stat st;
  std::string message;
  if (stat(home, &st) != 0)
    message =
        std::string("Specified home directory '") + home + "' does not exist";
  else if (!S_ISDIR(st.st_mode))
    message = std::string("Specified home directory '") + home +
              "' is not a directory";
  if (!message.empty())
    *errortext = dupstr(message.c_str(), "(findhome)");
  return dupstr(home, "(findhome)");
}

char *personalfile(const char *envname, const char *filename, int quiet,
                   int *found)
{
  *found = 0;
  if (envname) {
    if (const char *env = getenvset(envname)) {
      if (canopen(env, "rt")) {
        *found = 1;
        return dupstr(env, "(personalfile)");
      }
      if (quiet)
        return dupstr(env, "(personalfile)");
      int e = errno;
      fprintf(
          stderr,
          "%s: cannot open file '%s' specified in %s environment variable: ",
          startup.progname, env, envname);
      errno = e;
      printerrnotext();
      return nullptr;
    }
  }
  if (!startup.homedir || !*startup.homedir)
    return nullptr;
  char *path;
  if (strcmp(startup.homedir, "/") == 0 || strcmp(startup.homedir, "\\") == 0)
    path = joindirect(startup.homedir, filename, "(personalfile)");
  else
    path = joinpath(startup.homedir, filename, "(personalfile)");
  if (canopen(path, "rt")) {
    *found = 1;
    return path;
  }
  if (quiet)
    return path;
  if (errno == EACCES || errno == EISDIR) {
    int e = errno;
    fprintf(stderr, "%s: cannot open file '%s': ", startup.progname, path);
    errno = e;
    printerrnotext();
  }
  free(path);
  return nullptr;
}

char *findlocalemap(int mode)
{
  if (const char *env = getenvset("GORVALOCALEMAP")) {
    if (canopen(env, "rt"))
      return dupstr(env, "(findlocalemap)");
    if (mode == locate_report) {
      int e = errno;
      fprintf(stderr,
              "%s: cannot open locale map '%s'\n  specified in GORVALOCALEMAP "
              "environment variable. ",
              startup.progname, env);
      errno = e;
      printerrnotext();
    }
    return nullptr;
  }
  if (canopen(localemapname, "rt"))
    return dupstr(localemapname, "(findlocalemap)");
  if (!startup.progdir) {
    if (mode == locate_report) {
      fprintf(stderr, "%s: cannot find locale map--program directory not set\n",
              startup.progname);
      exit(1);
    }
    return nullptr;
  }
  if (char *found = trycandidate(
          joindirect(startup.progdir, localemapname, "(findlocalemap)"), mode))
    return found;
  std::string tried;
  if (startup.datadir) {
    char *candidate =
        joinpath(startup.datadir, localemapname, "(findlocalemap)");
    tried = candidate;
    if (char *found = trycandidate(candidate, mode))
      return found;
  }
  if (startup.datafiles[0] && startup.datadir) {
    const char *first = startup.datafiles[0];
    const char *sep = lastpathseparator(first);
    std::string candidate =
        sep ? std::string(first, sep - first + 1) : std::string();
    candidate += localemapname;
    if (candidate != tried)
      if (char *found =
              trycandidate(dupstr(candidate.c_str(), "(findlocalemap)"), mode))
        return found;
  }
  return nullptr;
}

void remaplocale(const char *mappath)
{
  FILE *map = openunlessdir(mappath, "rt");
  if (!map) {
    int e = errno;
    fprintf(stderr, "%s: cannot open locale map '%s'. ", startup.progname,
            mappath);
    errno = e;
    printerrnotext();
    return;
  }
  if (char *dash = strchr(startup.localename, '-'))
    *dash = '_';
  char line[80];
  while (fgets(line, sizeof line, map)) {
    line[strcspn(line, "\r\n")] =
        0;  // a map written with CRLF ends still matches
    if (char *hash = strchr(line, '#'))
      *hash = 0;
    char *tab = strchr(line, '\t');
    if (!tab)
      continue;
    *tab = 0;
    char *key = trimspaces(line);
    char *value = trimspaces(tab + 1);
    if (strcmp(key, startup.localename) == 0) {
      char *copy = dupstr(value, "(remaplocale)");
      free(startup.localename);
      startup.localename = copy;
      break;
    }
  }
  fclose(map);
}

void tracecandidate(int errnum, const char *path)
{
  if (errnum == ENOENT)
    printf("  Checking %s\n", path);
  else
    printf("  Checking %s: %s\n", path, fileerrortext(errnum));
}
