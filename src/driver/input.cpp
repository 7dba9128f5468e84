// Reading and cleaning one input line at a prompt (from a pipe, or through
// the line editor at a terminal), building the prompts, the caret under a
// parse error, and closing the log at exit or on a signal. Writes the
// prompts record and closes logfile; reads settings, promptstart,
// utf8active and homedir.
#include "driver/input.h"

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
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

int bufferedlines = 1;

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

// What takebufferedline does with each byte: most bytes of a typed line
// are printable ASCII and are copied as they are.
enum : unsigned char {
  byte_plain,    // printable ASCII other than '#'
  byte_control,  // codes 1 to 31 other than CR and LF, and 127: a blank
  byte_hash,     // '#', where a comment begins
  byte_high,     // 0x80 and above: the general cleaning must follow
  byte_end,      // the line end
  byte_refuse,   // NUL and CR: the general reader's cases
};
struct bytekinds {
  unsigned char kind[256] = {};
  constexpr bytekinds()
  {
    for (int c = 1; c < 32; c++)
      kind[c] = byte_control;
    kind[127] = byte_control;
    for (int c = 128; c < 256; c++)
      kind[c] = byte_high;
    kind[static_cast<unsigned char>('#')] = byte_hash;
    kind[static_cast<unsigned char>('\n')] = byte_end;
    kind[0] = byte_refuse;
    kind[static_cast<unsigned char>('\r')] = byte_refuse;
  }
};
constexpr bytekinds typedbytes;

// The high bit of each byte of eight (taken in memory order) that is not
// plain, except that bytes after the first such byte may be marked too: a
// borrow of the subtractions runs only upwards, from a byte that is
// marked. So the lowest mark is the first byte that is not plain, and 0
// means that all eight are plain.
uint64_t notplain(uint64_t eight)
{
  static_assert(std::endian::native == std::endian::little,
                "the first byte in memory is the lowest of the word");
  constexpr uint64_t ones = 0x0101010101010101u;
  constexpr uint64_t highs = 0x8080808080808080u;
  // High bits of the bytes below n (n at most 0x80), as above.
  auto below = [](uint64_t x, uint64_t n) {
    return (x - n * ones) & ~x & highs;
  };
  return below(eight, 0x20) | below(eight ^ (0x7f * ones), 1) |
         below(eight ^ ('#' * ones), 1) | (eight & highs);
}

// The next physical line of standard input when the stream's buffer holds
// all of it and it needs none of readwholeline's care: no NUL byte, no CR,
// no backslash before its line end, short enough for line->buf as it is
// (readwholeline would read it with one fgets and return it as it is).
// The line is copied with its control characters, the line end included,
// already blanks, and taken from the stream. Returns 1 then, and sets
// *plain to its length when every byte is ASCII (finishplainline does the
// rest, *hash the first '#' or null) or to 0 when the general cleaning
// must follow; returns 0 and takes nothing when the line is not there
// whole or needs the general reader.
int takebufferedline(inputline *line, size_t *plain, char **hash)
{
  const char *start;
  size_t avail = bufferedinput(stdin, &start);
  if (avail == 0)
    return 0;
  if (!line->buf || line->capacity <= 0)
    growbuffer(&line->buf, &line->capacity);
  // fgets into capacity bytes reads at most capacity - 1 of them, the line
  // end included.
  size_t limit = static_cast<size_t>(line->capacity) - 1;
  if (avail < limit)
    limit = avail;
  const unsigned char *in = reinterpret_cast<const unsigned char *>(start);
  char *out = line->buf;
  char *firsthash = nullptr;
  bool high = false;
  size_t i = 0;
  for (;; i++) {
    // Eight bytes at a time while eight are left: copied whole, then the
    // first that is not plain, if any, is looked at below.
    while (limit - i >= 8) {
      uint64_t eight;
      memcpy(&eight, in + i, sizeof eight);
      memcpy(out + i, &eight, sizeof eight);
      uint64_t special = notplain(eight);
      if (!special) {
        i += 8;
        continue;
      }
      i += static_cast<size_t>(std::countr_zero(special)) / 8;
      break;
    }
    if (i == limit)
      return 0;
    unsigned char c = in[i];
    unsigned char kind = typedbytes.kind[c];
    if (kind == byte_plain) {
      out[i] = static_cast<char>(c);
      continue;
    }
    if (kind == byte_end)
      break;
    if (kind == byte_refuse)
      return 0;
    out[i] = kind == byte_control ? ' ' : static_cast<char>(c);
    if (kind == byte_hash && !firsthash)
      firsthash = out + i;
    high |= kind == byte_high;
  }
  if (i > 0 && in[i - 1] == '\\')
    return 0;
  out[i] = ' ';
  out[i + 1] = '\0';
  skipbufferedinput(stdin, i + 1);
  *plain = high ? 0 : i + 1;
  *hash = firsthash;
  return 1;
}

// The rest of the cleaning of a line of n bytes of printable ASCII and
// blanks whose first '#' is at hash (or none): such a line is valid UTF-8
// and has nothing to replace, so only the comment and the blanks around
// the input are left.
void finishplainline(inputline *line, size_t n, char *hash)
{
  char *buf = line->buf;
  char *end = buf + n;
  line->comment = nullptr;
  if (hash) {
    *hash = 0;
    line->comment = hash + 1;
    end = hash;
  }
  char *s = buf;
  while (s < end && *s == ' ')
    s++;
  while (end > s && end[-1] == ' ')
    *--end = 0;
  line->input = s;
  line->leadblanks = static_cast<int>(s - buf);
  line->length = static_cast<size_t>(end - s);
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

int nextinputline(inputline *line, const char *prompt)
{
  if (lineediting() < 0)
    lineeditstart(historypath().c_str(), completionbreaks, completeinput,
                  startup.progname);
  for (;;) {
    flushlog();
    int got;
    size_t plain = 0;
    char *plainhash = nullptr;
    if (lineediting() == 1) {
      got = readeditedline(line, prompt);
    } else {
      if (*prompt)
        fputs(prompt, stdout);
      // Answers and the prompt go out before a read that may block, so a
      // program that waits for them gets them and a signal at the prompt
      // loses nothing; a line already buffered is read without a write.
      // With a log, every read flushes as the log does: a run that a
      // closed pipe ends then stops between two conversions, and the log
      // holds each answer whole.
      if (startup.logfile)
        fflush(stdout);
      // A line taken whole from the buffer is one for which inputmaywait
      // says 0: it needs no flush.
      got = bufferedlines ? takebufferedline(line, &plain, &plainhash) : 0;
      if (!got) {
        if (!startup.logfile && inputmaywait(stdin))
          fflush(stdout);
        got = readwholeline(line);
      }
    }
    if (!got)
      return 0;
    if (got < 0) {
      printf("Error: line too long\n");
      continue;
    }
    if (plain) {
      finishplainline(line, plain, plainhash);
      return 1;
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
    line->length = n;
    return 1;
  }
}

void readinputline(inputline *line, const char *prompt)
{
  if (!nextinputline(line, prompt)) {
    if (!settings.quiet)
      putchar('\n');
    exit(0);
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
