// The line source of the definitions reader: a file read in large blocks
// and cut into logical lines in place. Owns plainlinesactive; each
// linesource owns its buffer.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "support/memory.h"

// Bytes that may be read past the end of a line's text: the line source
// keeps this many initialised bytes after what it has read, so that the
// reader may scan a line 16 bytes at a time.
enum : size_t { overread = 16 };

// Whether linesource::nextplain takes the plain lines (1, for the run);
// tests set 0 to compare the reader with every line taken by next().
extern int plainlinesactive;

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

  // The next logical line when it is plain, or null, and then next() takes
  // it. A plain line lies whole in the bytes read, does not start with '!',
  // holds only printable ASCII up to its first '#' (without one, up to its
  // line end), and ends in a LF that no backslash or CR precedes. It comes
  // as next() and the reader's pass over each line would leave it, in one
  // scan: terminated at its '#' or its line end (no '\n' kept), *length its
  // bytes, one physical line counted. Most lines of a database are plain.
  // Never reads from the file.
  char *nextplain(int *linecount, size_t *length);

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
