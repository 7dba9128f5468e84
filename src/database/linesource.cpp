// The line source of the definitions reader (database/linesource.h): block
// reads, the search for line ends and the joining of continued lines.
// Owns plainlinesactive.
#include "database/linesource.h"

#include "database/readunits.h"
#include "platform/files.h"

int plainlinesactive = 1;

using linescan::findnewline;

bool linesource::lend(char **data, size_t *capacity)
{
  size_t ahead = end_ - scan_;
  if (pipe_ || (ahead > 0 && unreadfd(fd_, ahead) != 0))
    return false;
  // What the buffer holds is read again from the file: the byte set aside
  // under the last line's terminator is among it.
  held_ = false;
  *data = data_;
  *capacity = capacity_;
  data_ = nullptr;
  line_ = out_ = scan_ = end_ = 0;
  eof_ = eof_ && ahead == 0;
  return true;
}

void linesource::takeback(char *data, size_t capacity)
{
  data_ = data;
  capacity_ = capacity;
  memset(data_, 0, overread);
}

bool linesource::fill()
{
  if (eof_)
    return false;
  if (line_ > 0) {
    memmove(data_, data_ + line_, end_ - line_);
    out_ -= line_;
    scan_ -= line_;
    end_ -= line_;
    line_ = 0;
  }
  if (capacity_ - end_ < blocksize / 2 + overread) {
    size_t grown = capacity_ * 2;
    data_ = static_cast<char *>(reallocmem(data_, grown, "(readunits)"));
    capacity_ = grown;
  }
  size_t want = capacity_ - overread - end_;
  size_t got = readfd(fd_, data_ + end_, want, &readerror_);
  end_ += got;
  memset(data_ + end_, 0, overread);
  // readfd stops short only at the end of the file or on an error: no read
  // is spent to learn it again, and after an error nothing more is read.
  eof_ = got < want;
  return got > 0;
}

bool linesource::startsbinary()
{
  if (end_ == 0)
    fill();
  return memchr(data_, 0, end_ < binaryprobe ? end_ : binaryprobe) != nullptr;
}

void linesource::skipline(int *linecount, char before)
{
  for (;;) {
    line_ = out_ = scan_;
    char *newline = findnewline(data_ + scan_, end_ - scan_);
    if (!newline) {
      if (end_ > scan_)
        before = data_[end_ - 1];
      scan_ = end_;
      line_ = out_ = scan_;
      if (!fill())
        return;
      continue;
    }
    size_t at = static_cast<size_t>(newline - data_);
    char last = at > scan_ ? data_[at - 1] : before;
    if (last == '\r')
      last = at > scan_ + 1 ? data_[at - 2] : (at > scan_ ? before : 0);
    scan_ = at + 1;
    if (last != '\\') {
      line_ = out_ = scan_;
      return;
    }
    (*linecount)++;
    before = 0;
  }
}

char *linesource::next(int *linecount, size_t *length)
{
  if (held_) {
    data_[heldat_] = heldbyte_;
    held_ = false;
  }
  toolong_ = false;
  line_ = out_ = scan_;
  if (scan_ == end_ && !fill())
    return nullptr;
  (*linecount)++;
  for (;;) {
    char *newline;
    size_t from = scan_;  // bytes before from hold no line end
    while (!(newline = findnewline(data_ + from, end_ - from))) {
      if ((out_ - line_) + (end_ - scan_) > maxlinebytes) {
        toolong_ = true;
        break;
      }
      size_t searched = end_ - scan_;
      if (!fill())
        break;
      from = scan_ + searched;
    }
    if (toolong_) {
      // Nothing of the line is kept: the bytes up to end_ go, and the rest
      // is read and dropped up to the line's end.
      char before = data_[end_ - 1];
      scan_ = end_;
      skipline(linecount, before);
      break;
    }
    size_t stop = newline ? static_cast<size_t>(newline - data_) : end_;
    size_t n = stop - scan_;
    if (newline && n > 0 && data_[stop - 1] == '\r')
      n--;
    if (out_ != scan_)
      memmove(data_ + out_, data_ + scan_, n);
    out_ += n;
    scan_ = newline ? stop + 1 : end_;
    bool joined = out_ > line_ && data_[out_ - 1] == '\\';
    if (newline && joined) {
      out_--;
      (*linecount)++;
      if (out_ - line_ > maxlinebytes) {
        toolong_ = true;
        skipline(linecount, 0);
        break;
      }
      continue;
    }
    if (joined)  // the file's last byte
      out_--;
    else if (newline)
      data_[out_++] = '\n';
    break;
  }
  if (out_ == scan_) {
    held_ = true;
    heldat_ = out_;
    heldbyte_ = data_[out_];
  }
  if (toolong_)
    line_ = out_;
  data_[out_] = '\0';
  *length = out_ - line_;
  return data_ + line_;
}
