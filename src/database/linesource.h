// The line source of the definitions reader: a file read in large blocks
// and cut into logical lines in place. Owns plainlinesactive; each
// linesource owns its buffer.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/memory.h"

// Bytes that may be read past the end of a line's text: the line source
// keeps this many initialised bytes after what it has read, so that the
// reader may scan a line 16 bytes at a time.
enum : size_t { overread = 16 };

// Whether linesource::takeplain takes the plain lines, and the reader
// takes definition lines apart by their blanks (1, for the run); tests set
// 0 to compare the reader with every line taken by next() and cut up word
// by word.
extern int plainlinesactive;

// The scans of a line source's bytes, 16 at a time, for the line source
// and its takeplain (inline: the reader's loop over plain lines).
namespace linescan {

// The first line end in s[0..n), or null; s[n..n+overread) must be
// readable. memchr's start-up costs more than the search on lines of a
// few dozen bytes.
inline char *findnewline(char *s, size_t n)
{
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  for (size_t i = 0; i < n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
    unsigned found =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)));
    if (found) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(found));
      return at < n ? s + at : nullptr;
    }
  }
  return nullptr;
#else
  return static_cast<char *>(memchr(s, '\n', n));
#endif
}

// The first byte of s[0..n) that is not printable ASCII or is '#', or
// null; s[n..n+overread) must be readable. Bytes of 0x80 and up count, as
// do control characters, the line end among them.
inline char *findodd(char *s, size_t n)
{
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i hash = _mm_set1_epi8('#');
  for (size_t i = 0; i < n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
    // Signed comparison: bytes of 0x80 and up are below the space too.
    __m128i odd = _mm_or_si128(
        _mm_cmplt_epi8(v, space),
        _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, hash)));
    if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(odd))) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      return at < n ? s + at : nullptr;
    }
  }
  return nullptr;
#else
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c >= 0x7F || c == '#')
      return s + i;
  }
  return nullptr;
#endif
}

}  // namespace linescan

// A NUL byte among a file's first bytes marks a binary file, not a
// definitions file: it is refused whole instead of read line by line.
enum : size_t { binaryprobe = 4096 };

// A definitions file read in large blocks and cut into logical lines in
// place, so that each byte is copied once from the kernel and scanned a few
// times in all (a line at a time through stdio took most of start-up).
// The buffer holds at most one block and the logical line being assembled;
// a line longer than that grows it. Physical lines obey what
// readlogicalline gives for a stream: CR LF reads as LF, a backslash right
// before a line end joins the next line, a backslash that is the file's
// last byte is dropped.
class linesource {
 public:
  // fd as openreadfd gave it, and whether it is a pipe. With a lender
  // (the line source of the file that includes this one, at a line
  // boundary), its buffer is borrowed when it can give it up (lend), and
  // handed back at the end: an included file then touches no fresh memory
  // for its blocks.
  linesource(int fd, int pipe, linesource *lender = nullptr)
      : fd_(fd), pipe_(pipe)
  {
    if (lender && lender->lend(&data_, &capacity_))
      lender_ = lender;
    else
      data_ = static_cast<char *>(allocmem(blocksize, "(readunits)"));
    memset(data_, 0, overread);
  }
  linesource(const linesource &) = delete;
  linesource &operator=(const linesource &) = delete;
  ~linesource()
  {
    if (lender_)
      lender_->takeback(data_, capacity_);
    else
      free(data_);
  }

  // The next logical line, terminated, with its line end (if it had one)
  // kept as '\n'; *length receives its bytes. NUL bytes of the file stay in
  // the text (the caller blanks control characters). Null at end of file.
  // *linecount counts physical lines as readlogicalline does. A logical
  // line longer than maxlinebytes is skipped to its end and returned empty,
  // with toolong() true until the next call.
  char *next(int *linecount, size_t *length);
  bool toolong() const { return toolong_; }

  // Takes the plain lines that come next, one by one, handing each to
  // take(text, length), until a line is not plain (then next() takes it)
  // or take returns false. A plain line lies whole in the bytes read, does
  // not start with '!', holds only printable ASCII up to its first '#'
  // (without one, up to its line end), and ends in a LF that no backslash
  // or CR precedes. It comes as next() and the reader's pass over each line
  // would leave it, in one scan: terminated at its '#' or its line end (no
  // '\n' kept), length its bytes, one physical line counted in *linecount
  // before take sees it. Most lines of a database are plain. Never reads
  // from the file; take must not use the line source. Returns false when
  // take did.
  template <typename F>
  bool takeplain(int *linecount, F &&take);

  // Whether the file's first binaryprobe bytes hold a NUL byte; reads the
  // first block. Only before the first next().
  bool startsbinary();

  // 0, or the errno of a read that failed: the lines given before it are
  // all the file gave, and next() then returns null as at its end.
  int readerror() const { return readerror_; }

 private:
  // Gives the buffer up to a line source that borrows it, between lines:
  // the bytes read ahead go back to the file (a regular file's position
  // moves back over them) and are read again after takeback. False for a
  // pipe, or when the position cannot move; nothing changes then.
  bool lend(char **data, size_t *capacity);
  void takeback(char *data, size_t capacity);

  // Moves the line being assembled to the front, grows the buffer when the
  // line fills it, and reads another block. False at end of file.
  bool fill();
  // Discards the logical line from scan_ on up to its end (a line end no
  // backslash joins), counting its physical lines; before is the byte that
  // preceded scan_ in the file (0 when it is not part of the line).
  void skipline(int *linecount, char before);

  // A line stays where it was read; only the lines joined to it move.
  // When its terminator must go on the first byte of the next line, that
  // byte is kept aside and put back when the next line is asked for.
  // 16 KiB: every page of buffer touched costs about as much as the
  // read calls a smaller block adds.
  enum : size_t { blocksize = 16 * 1024 };
  int fd_;  // read with readfd (platform/files.h); the caller closes it
  int pipe_;
  linesource *lender_ = nullptr;  // whose buffer data_ is, or null: ours
  char *data_ = nullptr;
  size_t capacity_ = blocksize;  // bytes of data_
  size_t line_ = 0;              // start of the logical line being assembled
  size_t out_ = 0;               // end of its text so far (out_ <= scan_)
  size_t scan_ = 0;              // first byte not yet taken into a line
  size_t end_ = 0;               // end of the bytes read
  bool eof_ = false;
  int readerror_ = 0;
  bool toolong_ = false;  // the last line returned was skipped as too long
  bool held_ = false;     // data_[heldat_] holds a terminator, not heldbyte_
  size_t heldat_ = 0;
  char heldbyte_ = 0;
};

template <typename F>
bool linesource::takeplain(int *linecount, F &&take)
{
  if (held_) {
    data_[heldat_] = heldbyte_;
    held_ = false;
  }
  toolong_ = false;
  if (!plainlinesactive)
    return true;
  // The position lives in a local while take runs (take does not use the
  // line source, but the compiler cannot know that from its calls).
  char *const data = data_;
  const size_t end = end_;
  size_t scan = scan_;
  bool go = true;
  while (go) {
    char *s = data + scan;
    size_t n = end - scan;
    if (n == 0 || *s == '!')
      break;
    char *stop = linescan::findodd(s, n);
    if (!stop)
      break;
    char *newline = stop;
    if (*stop == '#') {
      newline = linescan::findnewline(stop + 1,
                                      n - static_cast<size_t>(stop + 1 - s));
      if (!newline || newline[-1] == '\\' || newline[-1] == '\r')
        break;
    } else if (*stop != '\n' || (stop > s && stop[-1] == '\\')) {
      break;
    }
    *stop = '\0';
    scan = static_cast<size_t>(newline + 1 - data);
    (*linecount)++;
    go = take(s, static_cast<size_t>(stop - s));
  }
  if (scan != scan_)  // a line was taken
    scan_ = line_ = out_ = scan;
  return go;
}
