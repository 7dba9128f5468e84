// Reading and cleaning one input line at a prompt (from a pipe, or through
// the line editor at a terminal), building the prompts, the caret under a
// parse error, and closing the log at exit or on a signal. Writes the
// prompts record and closes logfile; reads settings, promptstart,
// utf8active and homedir.
#include "driver/input.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/readunits.h"
#include "driver/completion.h"
#include "driver/state.h"
#include "platform/console.h"
#include "platform/lineedit.h"
#include "platform/paths.h"
#include "support/signalhold.h"
#include "support/status.h"
#include "support/support.h"

namespace {

// Drops the rest of a logical line of standard input: up to a line end
// that no backslash joins to the next line, or the end of input.
void skipinputline()
{
  int c, before = 0;
  while ((c = getc(stdin)) != EOF && !(c == '\n' && before != '\\'))
    if (c != '\r')
      before = c;
}

// Reads a whole logical line of standard input into line->buf, growing it
// as needed. Returns 0 at end of input (nothing read), -1 for a line longer
// than maxlinebytes (its rest is skipped; the buffer holds the empty text).
int readwholeline(inputline *line)
{
  if (!line->buf || line->capacity <= 0)
    growbuffer(&line->buf, &line->capacity);
  int linecount = 0;
  if (!readlogicalline(line->buf, line->capacity, stdin, &linecount))
    return 0;
  size_t len = strlen(line->buf);
  while ((len == 0 || line->buf[len - 1] != '\n') && !feof(stdin)) {
    if (len > maxlinebytes) {
      skipinputline();
      line->buf[0] = '\0';
      return -1;
    }
    growbuffer(&line->buf, &line->capacity);
    char *rest = line->buf + len;
    if (!readlogicalline(rest, line->capacity - static_cast<int>(len), stdin,
                         &linecount))
      break;
    size_t more = strlen(rest);
    if (more == 0) {
      // The reader pushed a lone backslash back and the input ends right
      // after it: take the backslash as an ordinary character, so the loop
      // cannot spin on it.
      int c = getc(stdin);
      if (c == EOF)
        break;
      rest[0] = static_cast<char>(c);
      rest[1] = 0;
      more = 1;
    }
    len += more;
  }
  return 1;
}

// The history file of the line editor: GORVA_HISTORY when it is set (set
// but empty: no file), else .gorva_history in a usable home directory, else
// none (the empty text).
std::string historypath()
{
  if (const char *env = getenv("GORVA_HISTORY"))
    return env;
  if (!startup.homedir || !*startup.homedir || homeerror)
    return "";
  std::string path = startup.homedir;
  if (!ispathseparator(path.back()))
    path += pathjoin;
  return path + ".gorva_history";
}

// Reads a logical line through the line editor into line->buf, as the same
// keys would arrive from a pipe: each physical line gets its line end, and
// a text that ends in a backslash and a line end loses both and is joined
// to the next physical line, asked for with the same prompt; end of input
// there keeps the text so far. The logical line goes into the history.
// Returns 0 at end of input (nothing read), -1 for a line longer than
// maxlinebytes (not kept).
int readeditedline(inputline *line, const char *prompt)
{
  std::string physical;
  fflush(stdout);
  if (!lineeditread(prompt, &physical))
    return 0;
  std::string text = physical + '\n';
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\\n") == 0) {
    text.resize(text.size() - 2);
    if (!lineeditread(prompt, &physical))
      break;
    text += physical;
    text += '\n';
  }
  if (text.size() > maxlinebytes)
    return -1;
  lineeditremember(!text.empty() && text.back() == '\n'
                       ? text.substr(0, text.size() - 1)
                       : text);
  while (line->capacity <= static_cast<int>(text.size()))
    growbuffer(&line->buf, &line->capacity);
  memcpy(line->buf, text.c_str(), text.size() + 1);
  return 1;
}

// Every line logged so far goes out before the next read, so a process
// killed at a prompt loses nothing, and a log that can no longer be
// written (a full disk) ends the run with status 1 instead of losing lines
// silently.
void flushlog()
{
  if (!startup.logfile)
    return;
  int e;
  {
    signalhold hold;
    if (fflush(startup.logfile) == 0)
      return;
    e = errno;
    FILE *f = startup.logfile;
    startup.logfile = nullptr;
    fclose(f);
  }
  fprintf(errorout(), "%s: cannot write to log file '%s'.  %s\n",
          startup.progname, logfilename, strerror(e));
  exit(1);
}

}  // namespace

void readinputline(inputline *line, const char *prompt)
{
  if (lineediting() < 0)
    lineeditstart(historypath().c_str(), completionbreaks, completeinput,
                  startup.progname);
  for (;;) {
    flushlog();
    int got;
    if (lineediting() == 1) {
      got = readeditedline(line, prompt);
    } else {
      fputs(prompt, stdout);
      // Answers and the prompt go out before a read that may block, so a
      // program that waits for them gets them and a signal at the prompt
      // loses nothing; a line already buffered is read without a write.
      // With a log, every read flushes as the log does: a run that a
      // closed pipe ends then stops between two conversions, and the log
      // holds each answer whole.
      if (startup.logfile || inputmaywait(stdin))
        fflush(stdout);
      got = readwholeline(line);
    }
    if (!got) {
      if (!settings.quiet)
        putchar('\n');
      exit(0);
    }
    if (got < 0) {
      printf("Error: line too long\n");
      continue;
    }
    // Control characters (codes 1 to 31 and 127, tab and line end
    // included) become blanks, whatever the locale says of other bytes.
    for (char *p = line->buf; *p; p++)
      if (static_cast<unsigned char>(*p) < 32 || *p == 127)
        *p = ' ';
    if (strwidth(line->buf) < 0) {
      printf("Error: %s\n", invalidutf8text);
      continue;
    }
    replacechars(line->buf);
    char *hash = strchr(line->buf, '#');
    line->comment = nullptr;
    if (hash) {
      *hash = 0;
      line->comment = hash + 1;
    }
    char *s = line->buf;
    int blanks = 0;
    while (*s == ' ') {
      s++;
      blanks++;
    }
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ')
      s[--n] = 0;
    line->input = s;
    line->leadblanks = blanks;
    return;
  }
}

void setprompts(promptsrecord *p)
{
  // Texts built from promptstart are ours to free; the constant texts are
  // recognised by address.
  static char havetext[] = "You have: ";
  static char wanttext[] = "You want: ";
  static char empty[] = "";
  if (p->haveprompt != havetext && p->haveprompt != empty)
    free(p->haveprompt);
  if (p->wantprompt != wanttext && p->wantprompt != empty)
    free(p->wantprompt);
  if (settings.quiet) {
    p->haveprompt = empty;
    p->wantprompt = empty;
  } else if (startup.promptstart) {
    size_t n = strlen(startup.promptstart);
    p->haveprompt =
        static_cast<char *>(allocmem(n + sizeof havetext, "(main)"));
    memcpy(p->haveprompt, startup.promptstart, n);
    memcpy(p->haveprompt + n, havetext, sizeof havetext);
    p->wantprompt =
        static_cast<char *>(allocmem(n + sizeof wanttext, "(main)"));
    memset(p->wantprompt, ' ', n);
    memcpy(p->wantprompt + n, wanttext, sizeof wanttext);
  } else {
    p->haveprompt = havetext;
    p->wantprompt = wanttext;
  }
  p->havewidth = strwidth(p->haveprompt);
  p->wantwidth = strwidth(p->wantprompt);
}

void closelog()
{
  if (!startup.logfile)
    return;
  signalhold hold;
  FILE *f = startup.logfile;
  startup.logfile = nullptr;
  fputc('\n', f);
  fclose(f);
}

void signalhandler(int signum)
{
  // Inside a log write (or while the pager runs) the signal waits for the
  // hold to end: the handler would write the log's buffer a second time.
  if (deferheldsignal(signum)) {
    // A C runtime that resets the action before it calls a handler
    // (Windows's) would otherwise end the run at the held signal's raise
    // without this handler.
    signal(signum, signalhandler);
    return;
  }
  // Only the history file (when the flow is blocked in the editor's read,
  // or the held signal is raised again where the main flow holds no lock)
  // and the log are touched: the main flow may be anywhere, blocked in a
  // read or in the middle of writing standard output. The log is flushed,
  // not closed: closing frees its buffer, and the allocator may be mid-call.
  lineeditsignalsave(signalsafepoint);
  if (FILE *f = startup.logfile) {
    startup.logfile = nullptr;
    fputc('\n', f);
    fflush(f);
  }
  signal(signum, SIG_DFL);
  raise(signum);
}
