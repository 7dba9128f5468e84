// The text printf's %e, %f and %g conversions give for a finite nonzero
// double, written from correctly rounded digits found with exact integer
// arithmetic: the cheap way for numbers formatnumber prints. Owns no state.
// Wherever exactness would need wider arithmetic than it has, or the digits
// fall on an exact tie, it declines and the caller asks the C library.
#pragma once

#include <cstddef>

// Writes what snprintf(buf, size, format, v) writes, for a finite nonzero v
// and a format of one conversion %[flags][width][.precision]type with type
// e, E, f, F, g or G, into buf of size bytes, and returns its length.
// Returns -1, with buf unchanged, where it declines: another format (text
// around the conversion, a grouping flag, a length modifier, another type,
// %#g, a width or precision past 100), a value outside the range its
// arithmetic covers (zero, subnormals, inf, nan, and magnitudes far from 1:
// roughly 1e-25 to 1e35 at eight digits, narrower at more), digits that fall
// exactly halfway between two candidates, precisions past 17 significant
// digits (past 19 decimals for f), or a text that does not fit in size
// bytes. Bytes of buf past the terminator may change (within size). When
// shown is not null it receives the value strtod reads from the text, or
// nan where that takes strtod itself (digits past 2^53 or a power of ten
// past 10^22).
int decimalformat(char *buf, size_t size, const char *format, double v,
                  double *shown);

// The plain formats, "%.Ng" and "%.Ne" with N of one or two digits and no
// flags or width: the shapes the digits and exponential settings build.
// Read once, one serves every number of a run.
struct plainformat {
  int precision;  // N
  char type;      // 'g' or 'e'; 0 when the format read is not plain
};
plainformat readplainformat(const char *format);
// decimalformat(buf, 64, format, v, shown) for the format that gave spec
// (spec.type not 0), into buf of at least 64 bytes.
int decimalplain(char *buf, plainformat spec, double v, double *shown);
