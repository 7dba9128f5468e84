// The writers of conversion output: standard output with a copy to the log
// file when one is open, the log alone, and standard error after the
// answers written so far. Owns no state; reads startup.logfile.
#pragma once

#include <cstdio>

// The three writers hold the end signals while they write to the log
// (support/signalhold.h).
// printf to standard output, then the same text to the log file when it is
// open. Returns the character count of the last write.
int teeprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// printf to the log file alone, when it is open (the lines of the inputs);
// holds the end signals meanwhile.
void logprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// One character to standard output, then to the log file when it is open.
void teeputchar(char c);
// A text (no line end added) to standard output, then to the log file.
void teeputs(const char *s);
// n bytes at s (no NUL among them) to standard output, then to the log
// file: teeputs for a text whose length is known, one call for a whole
// answer.
void teewrite(const char *s, size_t n);

// Standard error, once standard output has been flushed: whatever the
// program wrote before a message then comes before it for a reader of both
// streams. Every message written while answers may be buffered goes here.
FILE *errorout();
