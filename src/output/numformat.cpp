// The number format: building it from digits and type, validating a user's
// printf format against what this platform's printf can do, and telling how
// a value looks once printed. Owns numformat; reads progname for messages.
// Prints nothing but the validation messages (standard error).
#include "output/numformat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/decimalformat.h"
#include "support/state.h"
#include "support/support.h"

numformatrecord numformat = {nullptr, nullptr, 0, 8, 'g', {0}, 0, 0};

namespace {
// Fills validtypes and groupingflag from what the C library's printf prints
// for a few probe values. Runs once per process (probed stays 1).
void probeprintf()
{
  char text[64];
  // Through a variable so that the compiler does not judge the flags of
  // formats whose support is exactly what is being found out here.
  const char *probe;
  strcpy(numformat.validtypes, "gGeEf");
  probe = "%.1F";
  snprintf(text, sizeof text, probe, 1.2);
  if (strlen(text) == 3 && text[0] == '1' && text[2] == '2')
    strcat(numformat.validtypes, "F");
  probe = "%.0a";
  snprintf(text, sizeof text, probe, 2.0);
  if (strcmp(text, "0x1p+1") == 0)
    strcat(numformat.validtypes, "aA");
  probe = "%'.0f";
  snprintf(text, sizeof text, probe, 1234.0);
  if (strlen(text) >= 3 && text[0] == '1' && text[2] == '2')
    numformat.groupingflag = 0;
  else
    numformat.groupingflag = '\'';
  numformat.probed = 1;
}

// Reads a run of decimal digits at *s into *value, moving *s past them.
// Returns 0 when the number does not fit in an int (printf cannot use it).
int readcount(const char **s, int *value)
{
  long n = 0;
  int fits = 1;
  while (**s >= '0' && **s <= '9') {
    if (fits) {
      n = n * 10 + (**s - '0');
      if (n > maxformatcount)  // beyond any useful width or precision
        fits = 0;
    }
    (*s)++;
  }
  *value = fits ? static_cast<int>(n) : 0;
  return fits;
}
}  // namespace

void resetnumformat()
{
  free(numformat.format);
  free(numformat.formatflags);
  numformat.format = nullptr;
  numformat.formatflags = dupstr("", "(main)");
  numformat.formatwidth = 0;
  numformat.digits = 8;
  numformat.formattype = 'g';
}

void setnumformat()
{
  const char *flags = numformat.formatflags ? numformat.formatflags : "";
  char *text;
  int n;
  if (numformat.formatwidth > 0) {
    n = snprintf(nullptr, 0, "%%%s%d.%d%c", flags, numformat.formatwidth,
                 numformat.digits, numformat.formattype);
    text = static_cast<char *>(allocmem(n + 1, "(setnumformat)"));
    snprintf(text, n + 1, "%%%s%d.%d%c", flags, numformat.formatwidth,
             numformat.digits, numformat.formattype);
  } else {
    n = snprintf(nullptr, 0, "%%%s.%d%c", flags, numformat.digits,
                 numformat.formattype);
    text = static_cast<char *>(allocmem(n + 1, "(setnumformat)"));
    snprintf(text, n + 1, "%%%s.%d%c", flags, numformat.digits,
             numformat.formattype);
  }
  free(numformat.format);
  numformat.format = text;
}

// Validates the text in numformat.format. The components change only when
// the whole text is accepted; the text itself is never rewritten.
int parsenumformat()
{
  static const char flagchars[] = "+-# 0'";
  const char *fmt = numformat.format ? numformat.format : "";
  const char *name = nameforerrors();
  int errors = 0;

  if (!numformat.probed)
    probeprintf();

  if (fmt[0] != '%') {
    fprintf(errorout(),
            "%s: number format specification must start with '%%'\n", name);
    errors++;
  } else if (strrchr(fmt, '%') != fmt) {
    fprintf(errorout(),
            "%s: only one '%%' allowed in number format specification\n", name);
    errors++;
  }
  const char *dot = strchr(fmt, '.');
  if (dot && strchr(dot + 1, '.')) {
    fprintf(errorout(),
            "%s: only one '.' allowed in number format specification\n", name);
    errors++;
  }

  const char *flagstart = fmt[0] ? fmt + 1 : fmt;
  size_t flaglen = strspn(flagstart, flagchars);
  for (size_t i = 0; i < flaglen; i++)
    if (numformat.groupingflag && flagstart[i] == numformat.groupingflag) {
      fprintf(errorout(), "%s: digit-grouping flag (') not supported\n", name);
      errors++;
    }

  const char *twice = strstr(fmt, "hh");
  if (!twice)
    twice = strstr(fmt, "ll");
  if (twice) {
    fprintf(errorout(), "%s: type length modifier (%.2s) not supported\n", name,
            twice);
    errors++;
  } else if (const char *mod = strpbrk(fmt, "hjLltz")) {
    fprintf(errorout(), "%s: type length modifier (%c) not supported\n", name,
            *mod);
    errors++;
  }

  const char *rest = flagstart + flaglen;
  for (const char *s = rest; *s; s++) {
    char c = *s;
    int ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
             (c >= '0' && c <= '9') || c == '.';
    if (!ok) {
      fprintf(errorout(),
              "%s: invalid character (%c) in width, precision, or type\n", name,
              c);
      errors++;
      break;
    }
  }

  int width = 0;
  int precision = 6;
  char type = 0;
  if (!errors) {
    const char *s = rest;
    int fits = readcount(&s, &width);
    if (*s == '.') {
      s++;
      precision = 0;
      if (!readcount(&s, &precision))
        fits = 0;
    }
    if (!fits) {
      // printf takes widths and precisions as int; beyond that it prints
      // nothing at all, so such a format is refused here.
      fprintf(errorout(),
              "%s: width or precision too large in number format "
              "specification\n",
              name);
      errors++;
    } else if (!*s) {
      fprintf(errorout(), "%s: missing format type\n", name);
      errors++;
    } else if (!strchr(numformat.validtypes, *s)) {
      fprintf(errorout(),
              "%s: invalid format type (%c)--valid types are [%s]\n", name, *s,
              numformat.validtypes);
      errors++;
    } else if (s[1]) {
      fprintf(errorout(), "%s: invalid character(s) (%s) after format type\n",
              name, s + 1);
      errors++;
    } else {
      type = *s;
    }
  }
  if (!errors && precision == 0 && (type == 'g' || type == 'G'))
    precision = 1;  // printf treats a zero precision of %g as 1

  if (errors) {
    fprintf(errorout(), "%s: invalid number format specification (%s)\n", name,
            fmt);
    fprintf(errorout(),
            "%s: valid specification is %%[flags][width][.precision]type\n",
            name);
    return -1;
  }
  free(numformat.formatflags);
  numformat.formatflags = dupnstr(flagstart, flaglen, "(parsenumformat)");
  numformat.formatwidth = width;
  numformat.digits = precision;
  numformat.formattype = type;
  return 0;
}

namespace {
// A text of a negative number that printed as zero ("-0", "-0.000",
// "-0e+00") loses its sign, in place; n is its length, returned less one
// when the sign went.
int dropnegativezero(char *buf, int n)
{
  if (buf[0] != '-' || n <= 0)
    return n;
  for (const char *p = buf + 1; *p && *p != 'e' && *p != 'E'; p++)
    if (*p != '0' && *p != '.' && *p != ',')
      return n;
  memmove(buf, buf + 1, strlen(buf));
  return n - 1;
}
}  // namespace

namespace {
// formatnumber where decimalformat declines: the plain "%.Ng" format (the
// default, no flags and no width) of a finite value is written by
// to_chars, which prints exactly what printf prints for it at a fraction
// of the cost; every other format and value goes to snprintf. Kept out of
// line so that the common path stays short.
[[gnu::noinline]] int formatbylibrary(char *buf, unsigned long size,
                                      double value)
{
  const char *f = numformat.format;
  if (f && size > 0 && std::isfinite(value) && f[0] == '%' && f[1] == '.' &&
      f[2] >= '0' && f[2] <= '9') {
    int precision = 0;
    const char *p = f + 2;
    while (*p >= '0' && *p <= '9' && precision < 1000)
      precision = precision * 10 + (*p++ - '0');
    char text[64];
    std::to_chars_result r;
    if (p[0] == 'g' && p[1] == '\0' && precision <= 40 &&
        (r = std::to_chars(text, text + sizeof text, value,
                           std::chars_format::general, precision))
                .ec == std::errc()) {
      unsigned long n = static_cast<unsigned long>(r.ptr - text);
      unsigned long kept = n < size ? n : size - 1;
      memcpy(buf, text, kept);
      buf[kept] = '\0';
      return static_cast<int>(n);
    }
  }
  int n = snprintf(buf, size, numformat.format, value);
  if (n > 0 && static_cast<unsigned long>(n) < size && value < 0)
    n = dropnegativezero(buf, n);
  return n;
}
}  // namespace

int formatnumber(char *buf, unsigned long size, double value)
{
  if (value == 0)
    value = 0;  // -0 prints as 0
  // A finite nonzero value in an e, f or g format is written by
  // decimalformat, from exactly rounded digits, as printf writes it in the
  // "C" locale (this program never changes the numeric locale).
  const char *f = numformat.format;
  if (f && size > 0 && value != 0) {
    int n = decimalformat(buf, size, f, value, nullptr);
    if (n >= 0)
      return value < 0 ? dropnegativezero(buf, n) : n;
  }
  return formatbylibrary(buf, size, value);
}

plainformat readnumformat()
{
  return numformat.format ? readplainformat(numformat.format)
                          : plainformat{0, 0};
}

double round_to_displayed(double value, int *notinteger)
{
  // Formatted once into a stack buffer, which holds every number of the
  // usual formats; only a longer text is formatted again into a block of
  // its size. Every printed number passes through here.
  char small[64];
  if (numformat.format && value != 0 && std::isfinite(value)) {
    // decimalformat knows the value of its text, which spares strtod.
    double shown;
    int n = decimalformat(small, sizeof small, numformat.format, value, &shown);
    if (n >= 0) {
      if (value < 0)
        dropnegativezero(small, n);
      if (notinteger)
        *notinteger = small[strspn(small, "0123456789")] != '\0';
      if (std::isnan(shown))
        return strtod(small, nullptr);
      if (shown == 0)  // strtod keeps the sign of "-0.00"
        return strchr(small, '-') ? -0.0 : 0.0;
      return shown;
    }
  }
  int n = std::isfinite(value) ? formatnumber(small, sizeof small, value) : -1;
  if (n < 0) {
    if (notinteger)
      *notinteger = 1;
    return value;
  }
  char *text = small;
  if (static_cast<size_t>(n) >= sizeof small) {
    text = static_cast<char *>(allocmem(n + 1, "(round_to_displayed)"));
    snprintf(text, n + 1, numformat.format, value);
  }
  if (notinteger)
    *notinteger = text[strspn(text, "0123456789")] != '\0';
  double shown = strtod(text, nullptr);
  if (text != small)
    free(text);
  return shown;
}

int shownequals(double expected, double value, int *notinteger)
{
  if (!std::isfinite(value)) {
    if (notinteger)
      *notinteger = 1;
    return 0;
  }
  return round_to_displayed(value, notinteger) == expected;
}
