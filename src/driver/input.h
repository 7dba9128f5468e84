// The input line reader, the prompts, the log's closing and the handler of
// the end signals (input.cpp). Owns bufferedlines; the prompts are in
// driver/state.h.
#pragma once

#include <cstddef>

struct promptsrecord;

// A growable input buffer and the pieces of the last line read into it.
struct inputline {
  char *buf;  // grown by growbuffer; owned
  int capacity;
  char *input;     // the trimmed text before '#' (points into buf)
  char *comment;   // text after the first '#', or null
  int leadblanks;  // blanks before the input (for the caret column)
  size_t length;   // bytes of input, as the reader left it
};

// namehash (database/nameindex.h) of the n bytes at s, none of them NUL,
// four bytes a step: h*31^4 + c0*31^3 + c1*31^2 + c2*31 + c3 is, modulo
// 2^32, four steps of h*31 + c, with a shorter chain of multiplications.
// For a typed line, whose length the reader knows.
inline unsigned texthash(const char *s, size_t n)
{
  auto c = [s](size_t i) {
    return static_cast<unsigned>(
        static_cast<int>(static_cast<signed char>(s[i])));
  };
  unsigned h = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    h = h * 923521u + c(i) * 29791u + c(i + 1) * 961u + c(i + 2) * 31u +
        c(i + 3);
  for (; i < n; i++)
    h = h * 31u + c(i);
  return h;
}

// Writes prompt, reads one logical line and cleans it (control characters,
// UTF-8 check, replacechars, comment, blanks). Exits with status 0 at end of
// input (after a line end unless quiet).
void readinputline(inputline *line, const char *prompt);
// The same, except that at end of input it writes nothing and returns 0
// (1 with a line).
int nextinputline(inputline *line, const char *prompt);

// 1 for the run: a line that standard input's buffer holds whole and that
// needs no joining or CR handling is taken straight from the buffer. Tests
// set 0 to read every line through the general reader and compare.
extern int bufferedlines;

void setprompts(promptsrecord *p);
void closelog();                 // atexit handler
void signalhandler(int signum);  // the signals of catchendsignals
