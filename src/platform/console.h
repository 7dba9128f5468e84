// The console services the program asks of the platform: whether standard
// output is a terminal (on Windows: a console) and how many rows it shows,
// whether reading the next input line could wait, a look at the bytes an
// input stream has buffered, and the room in an output stream's buffer.
// Owns no state.
#pragma once

#include <cstddef>
#include <cstdio>

int consoleisterminal();  // 1 when standard output is a terminal
int consolerows();        // visible rows of that terminal, 20 if unknown
// Opens the null device on each of the three standard streams that is
// closed, so that no file opened later takes its place (a log opened on
// descriptor 1 would receive the answers). Returns 1 when standard output
// was among them.
int reopenclosedstreams();
// 0 when the stream's buffer already holds the whole next logical line (a
// line end not joined to the next line by a backslash), so that reading it
// returns at once; 1 when the read may have to wait for the writer, or when
// the platform cannot tell. Standard output is flushed only before a read
// that may wait: a program that writes one line and waits for the answer
// gets it before Gorva blocks, and a batch piped in costs one write per
// buffer of input instead of one per line.
int inputmaywait(FILE *in);

// The bytes of in's buffer not yet read, at *start: what the next reads
// return before the stream has to read again. 0 where the platform cannot
// tell (the caller then reads through the stream as usual). The bytes stay
// unread until skipbufferedinput takes them. Inline: the loop asks this of
// every line typed.
inline size_t bufferedinput(FILE *in, const char **start)
{
#if defined(__GLIBC__)
  // The two pointers of inputmaywait; getc takes its byte at _IO_read_ptr.
  const char *p = in->_IO_read_ptr;
  const char *end = in->_IO_read_end;
  if (!p || p >= end)
    return 0;
  *start = p;
  return static_cast<size_t>(end - p);
#else
  (void)in;
  (void)start;
  return 0;
#endif
}

// Takes the first n bytes that bufferedinput showed as read, as n calls of
// getc would; n is at most what it showed, and nothing else has read from
// in since.
inline void skipbufferedinput(FILE *in, size_t n)
{
#if defined(__GLIBC__)
  // What getc does for each byte it takes from the buffer (glibc's inline
  // getc_unlocked advances this pointer, and nothing else, while it stays
  // below _IO_read_end).
  in->_IO_read_ptr += n;
#else
  (void)in;
  (void)n;
#endif
}

// The bytes that may be written at *start into out's buffer before the
// stream has to write or flush: what that many putc calls would store
// there. 0 where the platform cannot tell, and for a stream that is line
// buffered or unbuffered or has no buffer yet (the caller then writes
// through the stream as usual, which keeps its flushing rules). Inline:
// the loop writes every answer this way.
inline size_t outputroom(FILE *out, char **start)
{
#if defined(__GLIBC__)
  // glibc's putc stores at _IO_write_ptr while it stays below
  // _IO_write_end, which a line-buffered or unbuffered stream keeps at
  // _IO_write_ptr so that every putc reaches the stream's own code.
  char *p = out->_IO_write_ptr;
  char *end = out->_IO_write_end;
  if (!p || p >= end)
    return 0;
  *start = p;
  return static_cast<size_t>(end - p);
#else
  (void)out;
  (void)start;
  return 0;
#endif
}

// Takes the first n bytes that outputroom showed as written, as n calls of
// putc would; n is at most what it showed, and nothing else has written to
// out since.
inline void takeoutputroom(FILE *out, size_t n)
{
#if defined(__GLIBC__)
  out->_IO_write_ptr += n;
#else
  (void)out;
  (void)n;
#endif
}
