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
