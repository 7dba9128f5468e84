// The number format through which every printed number goes. Owns the
// number-format state; written at start-up (main), by processargs (options)
// and by issetting (the "set" command); read by all output code.
#pragma once

#include "output/decimalformat.h"

struct numformatrecord {
  char *format;        // the format in use, "%.8g" by default; owned
  char *formatflags;   // flags after '%' ("+-# 0'"), possibly empty; owned
  int formatwidth;     // minimum field width; <= 0 means none
  int digits;          // precision as written in the format
  char formattype;     // conversion type, 'g' by default
  char validtypes[9];  // types a user format may use; filled on first use
  char groupingflag;   // '\'' when grouping is refused, 0 when accepted
  int probed;          // 1 once validtypes and groupingflag are known
};

extern numformatrecord numformat;  // the format in force; writers above

// The largest width or precision a format may carry. A double's exact
// decimal expansion ends within 1074 places, so more only pads with zeros
// or blanks, up to megabytes for every number printed.
enum { maxformatcount = 5000 };

void resetnumformat();  // start-up defaults: no format, "%.8g" components
void setnumformat();    // rebuild format from the components
int parsenumformat();   // validate the user text in format: 0 or -1
// The text printf gives for the number format and value, written into buf
// of size bytes (cut short and terminated, like snprintf, when it does not
// fit; bytes past the terminator may change); returns the length of the
// whole text, or a negative value on an output error. Every printed number
// goes through here.
int formatnumber(char *buf, unsigned long size, double value);
// The number format read once for the numbers of one answer: spec.type is
// 0 unless the format is plain (output/decimalformat.h).
plainformat readnumformat();
// formatnumber(buf, 64, value) in the format that readnumformat read into
// spec, for buf of at least 64 bytes, without reading it again. Inline: an
// answer's numbers are written this way.
inline int formatnumberas(char *buf, plainformat spec, double value)
{
  // A nonzero value in %.Ng or %.Ne shows a nonzero digit, so there is no
  // negative zero to drop; zero and every number decimalplain declines take
  // formatnumber's way.
  if (spec.type && value != 0) {
    int n = decimalplain(buf, spec, value, nullptr);
    if (n >= 0)
      return n;
  }
  return formatnumber(buf, 64, value);
}
double round_to_displayed(double value, int *notinteger);
int shownequals(double expected, double value, int *notinteger);
