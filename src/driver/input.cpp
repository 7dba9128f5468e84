// Reading and cleaning one input line at a prompt, building the prompts,
// the caret under a parse error, and closing the log at exit or on a
// signal. Writes the prompts record and closes logfile; reads settings,
// promptstart and utf8active.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/readunits.h"
#include "driver/driver.h"
#include "driver/state.h"
#include "support/status.h"
#include "support/support.h"

namespace {

// Reads a whole logical line of standard input into line->buf, growing it
// as needed. Returns 0 at end of input (nothing read).
int readwholeline(inputline *line)
{
  if (!line->buf || line->capacity <= 0)
    growbuffer(&line->buf, &line->capacity);
  int linecount = 0;
  if (!readlogicalline(line->buf, line->capacity, stdin, &linecount))
    return 0;
  size_t len = strlen(line->buf);
  while ((len == 0 || line->buf[len - 1] != '\n') && !feof(stdin)) {
    growbuffer(&line->buf, &line->capacity);
    char *rest = line->buf + len;
    if (!readlogicalline(rest, line->capacity - static_cast<int>(len), stdin, &linecount))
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

}  // namespace

void readinputline(inputline *line, const char *prompt)
{
  for (;;) {
    fflush(stdout);
    fputs(prompt, stdout);
    // Flushed again so the prompt is out before the read blocks, and is not
    // lost if a signal ends the process at the prompt.
    fflush(stdout);
    if (!readwholeline(line)) {
      if (!settings.quiet)
        putchar('\n');
      exit(0);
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
  } else if (promptstart) {
    size_t n = strlen(promptstart);
    p->haveprompt = static_cast<char *>(allocmem(n + sizeof havetext, "(main)"));
    memcpy(p->haveprompt, promptstart, n);
    memcpy(p->haveprompt + n, havetext, sizeof havetext);
    p->wantprompt = static_cast<char *>(allocmem(n + sizeof wanttext, "(main)"));
    memset(p->wantprompt, ' ', n);
    memcpy(p->wantprompt + n, wanttext, sizeof wanttext);
  } else {
    p->haveprompt = havetext;
    p->wantprompt = wanttext;
  }
  p->havewidth = strwidth(p->haveprompt);
  p->wantwidth = strwidth(p->wantprompt);
}

void printcaret(int column)
{
  if (column < 0)
    return;
  for (int i = 0; i < column; i++)
    putchar(' ');
  puts("^");
}

void closelog()
{
  if (!logfile)
    return;
  FILE *f = logfile;
  logfile = nullptr;
  fputc('\n', f);
  fclose(f);
}

void signalhandler(int signum)
{
  // Only the log is touched: the main flow may be anywhere, blocked in a
  // read or in the middle of writing standard output.
  closelog();
  signal(signum, SIG_DFL);
  raise(signum);
}
