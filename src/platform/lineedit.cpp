// The line editor on top of libedit's readline-compatible interface, and
// its inert stand-in for builds without libedit. Owns the file-static
// editing state below (decision, end of input, history file name, the
// matches of one completion); reads nothing of Gorva's own state.
#include "platform/lineedit.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef GORVA_HAVE_LIBEDIT
#include <cstdio>
#include <unistd.h>

#include <editline/readline.h>
#endif

namespace {

int editing = -1;              // lineediting(); decided once by lineeditstart
bool atend = false;            // the editor has reported end of input
std::string historyfile;       // history file name; empty: none
std::string lastline;          // the line last added to the history
lineeditcompleter completefn;  // the caller's generator, or null
std::vector<std::string> found;  // matches of the completion in progress
size_t nextfound;              // next of found to hand over
volatile sig_atomic_t inread;  // 1 while blocked in the editor's read

#ifdef GORVA_HAVE_LIBEDIT
bool registered = false;       // lineeditsave is registered with atexit
std::string breaks;            // word break characters handed to libedit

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
// back to file names.
char **attemptcompletion(const char *text, int, int)
{
  rl_attempted_completion_over = 1;
  found.clear();
  if (!completefn)
    return nullptr;
  // libedit counts start and end in characters of its wide buffer; the
  // byte offsets come from rl_point (bytes) and the word's own length.
  size_t n = strlen(text);
  const char *line = rl_line_buffer;
  size_t point = rl_point > 0 ? static_cast<size_t>(rl_point) : 0;
  if (line && point >= n && point <= strlen(line) && memcmp(line + point - n, text, n) == 0)
    completefn(line, static_cast<int>(point - n), static_cast<int>(point), &found);
  else
    completefn(text, 0, static_cast<int>(n), &found);
  if (found.empty())
    return nullptr;
  return rl_completion_matches(text, nextmatch);
}

// The last history line after the file was loaded, for the repeat test.
void rememberlastloaded()
{
  if (history_length <= 0)
    return;
  if (HIST_ENTRY *h = history_get(history_base + history_length - 1))
    if (h->line)
      lastline = h->line;
}
#endif

}  // namespace

int lineediting()
{
  return editing;
}

int lineeditstart(const char *historypath, const char *wordbreaks,
                  lineeditcompleter completer)
{
  if (editing >= 0)
    return editing;
  editing = 0;
#ifdef GORVA_HAVE_LIBEDIT
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return editing;
  breaks = wordbreaks ? wordbreaks : " ";
  completefn = completer;
  // The name selects "gorva:" lines of ~/.editrc; it must be set before
  // libedit reads that file in rl_initialize.
  rl_readline_name = "gorva";
  rl_instream = stdin;
  rl_outstream = stdout;
  rl_attempted_completion_function = attemptcompletion;
  rl_basic_word_break_characters = breaks.c_str();
  if (rl_initialize() != 0)
    return editing;
  using_history();
  stifle_history(lineedithistorysize);
  historyfile = historypath ? historypath : "";
  if (!historyfile.empty()) {
    read_history(historyfile.c_str());  // a missing file is a first run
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
  char *s = readline(prompt);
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
  if (editing != 1 || line.find_first_not_of(" \t") == std::string::npos || line == lastline)
    return;
#ifdef GORVA_HAVE_LIBEDIT
  add_history(line.c_str());
#endif
  lastline = line;
}

void lineeditsave()
{
  if (editing != 1 || historyfile.empty())
    return;
#ifdef GORVA_HAVE_LIBEDIT
  // The result is ignored: a history file that cannot be written is
  // skipped without a word, it must never stop the program from ending.
  write_history(historyfile.c_str());
#endif
}

void lineeditsignalsave()
{
  if (inread)
    lineeditsave();
}

void resetlineedit()
{
#ifdef GORVA_HAVE_LIBEDIT
  if (editing == 1)
    clear_history();
#endif
  editing = -1;
  atend = false;
  historyfile.clear();
  lastline.clear();
  found.clear();
  nextfound = 0;
  completefn = nullptr;
}
