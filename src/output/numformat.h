// The number format through which every printed number goes. Owns the
// number-format state; written at start-up (main), by processargs (options)
// and by issetting (the "set" command); read by all output code.
#pragma once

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
double round_to_displayed(double value, int *notinteger);
int shownequals(double expected, double value, int *notinteger);
