// The line editor on top of libedit's readline-compatible interface, and
// its inert stand-in for builds without libedit. Owns the file-static
// editing state below (decision, end of input, history file name, the
// matches of one completion, the table of libedit's entry points); reads
// nothing of Gorva's own state (the program's name for its messages is
// handed in).
//
// libedit is not linked: it and the libraries it pulls in (libtinfo, libbsd,
// libmd) would be loaded by every run, one-shot and piped runs included,
// which never edit. lineeditstart loads it with dlopen only once it has
// decided to edit, and reaches every function and variable through the
// pointers of the table; the header still supplies the types.
#include "platform/lineedit.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef GORVA_HAVE_LIBEDIT
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "platform/files.h"

#include <editline/readline.h>
#endif

namespace {

int editing = -1;                // lineediting(); decided once by lineeditstart
bool atend = false;              // the editor has reported end of input
std::string historyfile;         // history file name; empty: none
std::string messagename;         // the program's name, first in messages
std::string lastline;            // the line last added to the history
lineeditcompleter completefn;    // the caller's generator, or null
std::vector<std::string> found;  // matches of the completion in progress
size_t nextfound;                // next of found to hand over
volatile sig_atomic_t inread;    // 1 while blocked in the editor's read

#ifdef GORVA_HAVE_LIBEDIT
bool registered = false;  // lineeditsave is registered with atexit
std::string breaks;       // word break characters handed to libedit

// Every libedit symbol this file uses. Each becomes a member of the same
// name holding its address: a function pointer for a function, a pointer to
// the variable for a variable (so *ed->rl_point is libedit's rl_point).
// clang-format off
#define GORVA_LIBEDIT_SYMBOLS(X) \
  X(readline) \
  X(add_history) \
  X(clear_history) \
  X(history_get) \
  X(read_history) \
  X(write_history) \
  X(stifle_history) \
  X(using_history) \
  X(rl_initialize) \
  X(rl_completion_matches) \
  X(history_base) \
  X(history_length) \
  X(rl_instream) \
  X(rl_outstream) \
  X(rl_line_buffer) \
  X(rl_point) \
  X(rl_readline_name) \
  X(rl_basic_word_break_characters) \
  X(rl_attempted_completion_function) \
  X(rl_attempted_completion_over)
// clang-format on

struct libeditapi {
#define GORVA_LIBEDIT_SLOT(name) decltype(&::name) name = nullptr;
  GORVA_LIBEDIT_SYMBOLS(GORVA_LIBEDIT_SLOT)
#undef GORVA_LIBEDIT_SLOT
};

libeditapi edtable;              // filled by loadlibedit
const libeditapi *ed = nullptr;  // &edtable once every symbol is bound
bool triedload = false;          // loadlibedit has run

// Stores the address of symbol name of the library at handle into *slot.
// False when the library lacks it.
template <typename T>
bool bindsymbol(void *handle, const char *name, T *slot)
{
  void *address = dlsym(handle, name);
  if (!address)
    return false;
  *slot = reinterpret_cast<T>(address);
  return true;
}

// Loads libedit on the first call and binds every symbol; returns the table,
// or null when the library or any symbol is missing (then editing stays off
// and input is read as from a pipe; no message, the program works without).
// Later calls return the first answer. The library is never unloaded: the
// atexit handler, a signal handler and the leak checker at exit may still
// run its code or look at its allocations.
const libeditapi *loadlibedit()
{
  if (triedload)
    return ed;
  triedload = true;
  void *handle = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return nullptr;
  bool complete = true;
#define GORVA_LIBEDIT_BIND(name) \
  complete = bindsymbol(handle, #name, &edtable.name) && complete;
  GORVA_LIBEDIT_SYMBOLS(GORVA_LIBEDIT_BIND)
#undef GORVA_LIBEDIT_BIND
  if (complete)
    ed = &edtable;
  return ed;
}

// Hands the matches over one by one; libedit frees each text.
char *nextmatch(const char *, int state)
{
  if (state == 0)
    nextfound = 0;
  if (nextfound >= found.size())
    return nullptr;
  // A failed copy ends the list early; completion is a convenience.
  return strdup(found[nextfound++].c_str());
}

// Tab: the caller's generator over the word before the cursor. Never falls
// back to file names. Only libedit calls it, so ed is set.
char **attemptcompletion(const char *text, int, int)
{
  *ed->rl_attempted_completion_over = 1;
  found.clear();
  if (!completefn)
    return nullptr;
  // libedit counts start and end in characters of its wide buffer; the
  // byte offsets come from rl_point (bytes) and the word's own length.
  size_t n = strlen(text);
  const char *line = *ed->rl_line_buffer;
  int rlpoint = *ed->rl_point;
  size_t point = rlpoint > 0 ? static_cast<size_t>(rlpoint) : 0;
  if (line && point >= n && point <= strlen(line) &&
      memcmp(line + point - n, text, n) == 0)
    completefn(line, static_cast<int>(point - n), static_cast<int>(point),
               &found);
  else
    completefn(text, 0, static_cast<int>(n), &found);
  if (found.empty())
    return nullptr;
  return ed->rl_completion_matches(text, nextmatch);
}

// The last history line after the file was loaded, for the repeat test.
void rememberlastloaded()
{
  int length = *ed->history_length;
  if (length <= 0)
    return;
  if (HIST_ENTRY *h = ed->history_get(*ed->history_base + length - 1))
    if (h->line)
      lastline = h->line;
}

// A history file larger than this is not read: libedit would hold a whole
// line of it in memory, and 500 lines of typed input never come near it.
constexpr off_t maxhistorybytes = 64 * 1024 * 1024;

// Whether the history file may be read and later replaced: a missing file
// may (a first run); a regular file no larger than maxhistorybytes may,
// also through a symbolic link (the save replaces the link itself, never
// its target). Anything else (a directory, a device such as /dev/zero, a
// FIFO, which would block or never end) is refused with one line on
// standard error, and the session keeps no history file.
bool usablehistory(const std::string &path)
{
  FILE *f = openreadfile(path.c_str(), 0);
  if (!f) {
    if (errno == ENOENT)
      return true;
    fprintf(stderr, "%s: history file '%s' not used: %s\n", messagename.c_str(),
            path.c_str(), fileerrortext(errno));
    return false;
  }
  struct stat st;
  bool small = fstat(fileno(f), &st) == 0 && st.st_size <= maxhistorybytes;
  fclose(f);
  if (!small)
    fprintf(stderr, "%s: history file '%s' not used: larger than %lld bytes\n",
            messagename.c_str(), path.c_str(),
            static_cast<long long>(maxhistorybytes));
  return small;
}

// Whether the file at fd holds exactly lines lines, the last one ended:
// libedit's writer does not report a failed write (a full disk), so the
// new file is read back before it may replace the old one.
bool holdslines(int fd, long lines)
{
  if (lseek(fd, 0, SEEK_SET) != 0)
    return false;
  char buf[65536];
  long count = 0;
  char last = '\n';
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; i++)
      count += buf[i] == '\n';
    last = buf[n - 1];
  }
  return n == 0 && count == lines && last == '\n';
}

// Writes the history to a new file in the history file's directory, makes
// sure it reached the disk whole, and renames it over the old file: a
// failure at any step (no space, no such directory) leaves the old file as
// it was, removes the new one and returns why (empty on success). A
// symbolic link at the path is replaced, never followed. Uses the
// allocator and stdio: only for the main flow or a signal that came while
// it was blocked in the editor's read.
std::string writehistoryfile(const std::string &path)
{
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISLNK(st.st_mode))
    return fileerrortext(S_ISDIR(st.st_mode) ? EISDIR : file_notregular);
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return strerror(errno);
  errno = 0;
  ed->write_history(temp.c_str());
  int written = errno;  // libedit's result says nothing of a failed write
  std::string why;
  if (!holdslines(fd, *ed->history_length + 1L))
    why = written ? strerror(written) : "the file was cut short";
  else if (fsync(fd) != 0)
    why = strerror(errno);
  if (close(fd) != 0 && why.empty())
    why = strerror(errno);
  if (why.empty() && rename(temp.c_str(), path.c_str()) != 0)
    why = strerror(errno);
  if (!why.empty())
    unlink(temp.c_str());
  return why;
}
#endif

}  // namespace

int lineediting() { return editing; }

int lineeditstart(const char *historypath, const char *wordbreaks,
                  lineeditcompleter completer, const char *name)
{
  if (editing >= 0)
    return editing;
  editing = 0;
#ifdef GORVA_HAVE_LIBEDIT
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return editing;
  // Only here, with editing wanted, is libedit loaded.
  if (!loadlibedit())
    return editing;
  breaks = wordbreaks ? wordbreaks : " ";
  completefn = completer;
  // The name selects "gorva:" lines of ~/.editrc; it must be set before
  // libedit reads that file in rl_initialize.
  *ed->rl_readline_name = "gorva";
  *ed->rl_instream = stdin;
  *ed->rl_outstream = stdout;
  *ed->rl_attempted_completion_function = attemptcompletion;
  *ed->rl_basic_word_break_characters = breaks.c_str();
  if (ed->rl_initialize() != 0)
    return editing;
  ed->using_history();
  ed->stifle_history(lineedithistorysize);
  messagename = name ? name : "gorva";
  historyfile = historypath ? historypath : "";
  if (!historyfile.empty() && !usablehistory(historyfile))
    historyfile.clear();
  if (!historyfile.empty()) {
    ed->read_history(historyfile.c_str());  // a missing file is a first run
    rememberlastloaded();
  }
  if (!registered) {
    registered = true;
    atexit(lineeditsave);
  }
  editing = 1;
#else
  (void)historypath;
  (void)wordbreaks;
  (void)completer;
  (void)name;
#endif
  return editing;
}

int lineeditread(const char *prompt, std::string *line)
{
  line->clear();
  if (editing != 1 || atend)
    return 0;
#ifdef GORVA_HAVE_LIBEDIT
  inread = 1;
  char *s = ed->readline(prompt);
  inread = 0;
  if (!s) {
    atend = true;
    return 0;
  }
  *line = s;
  free(s);
  return 1;
#else
  (void)prompt;
  return 0;
#endif
}

void lineeditremember(const std::string &line)
{
  if (editing != 1 || line.find_first_not_of(" \t") == std::string::npos ||
      line == lastline)
    return;
#ifdef GORVA_HAVE_LIBEDIT
  ed->add_history(line.c_str());
#endif
  lastline = line;
}

void lineeditsave()
{
  if (editing != 1 || historyfile.empty())
    return;
#ifdef GORVA_HAVE_LIBEDIT
  // A history file that cannot be written is reported in one line; it
  // never stops the program from ending, nor changes its status.
  std::string why = writehistoryfile(historyfile);
  if (!why.empty())
    fprintf(stderr, "%s: cannot save history file '%s': %s\n",
            messagename.c_str(), historyfile.c_str(), why.c_str());
#endif
}

void lineeditsignalsave(int safe)
{
  if (inread || safe)
    lineeditsave();
}

void resetlineedit()
{
#ifdef GORVA_HAVE_LIBEDIT
  // The library stays loaded and bound: a later lineeditstart reuses it.
  if (editing == 1)
    ed->clear_history();
#endif
  editing = -1;
  atend = false;
  historyfile.clear();
  messagename.clear();
  lastline.clear();
  found.clear();
  nextfound = 0;
  completefn = nullptr;
}
