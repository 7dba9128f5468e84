// The command-line arguments in the encoding the program handles text in.
// Owns no state; the array it makes lives until exit.
#pragma once

// When utf8 is 1 and the system hands a program its arguments in another
// encoding, replaces *argc and *argv by the same arguments in UTF-8. On
// Windows the C runtime gives main the arguments in the ANSI code page
// (1252: "µ" is one byte, and what 1252 lacks is '?'); they are taken again
// from the wide command line and converted. On POSIX the arguments are the
// terminal's bytes already: nothing changes. Fatal "(main)" on allocation
// failure.
void utf8arguments(int utf8, int *argc, char ***argv);

// Makes name the one the option scanner's messages begin with (the C
// library's getopt_long names the program from argv[0]; mingw-w64's from
// the runtime's own copy of it).
void setscannername(int argc, char **argv, char *name);
