// The pager: long texts piped to the command in pager (PAGER or "more"),
// and the help command's pager run on a file at a line. Owns the broken-pipe
// action saved while a pager pipe is open (POSIX); reads startup.pager and
// startup.progname (support/state.h).
#pragma once

#include <cstdio>
#include <string>

// Standard output, or a pipe to the pager command when standard output is a
// terminal with fewer rows than lines. A pager that cannot be started is
// reported on standard error ("%s: can't run pager '%s--'" and the error
// text) and standard output is used.
FILE *openpager(int lines);
// While the pager pipe is open, the interrupt and quit signals are ignored
// (they are the pager's) and the end signals held (support/signalhold.h).
// Closes what openpager returned, waiting for the pager, and puts the
// signals back: one that came meanwhile ends the run now. Standard output
// is left open.
void closepager(FILE *stream);

// Runs the pager on file at "+line" and waits for it, with the interrupt
// ignored meanwhile (Ctrl+C in the pager must not end this program). No
// shell or command interpreter reads the file name: POSIX runs the pager's
// words with execvp; Windows starts the pager program (a .com or .exe of
// the system folders or PATH, never of the current folder, never a batch
// file) with a command line in which "+line" and the file are each quoted.
// Returns 0 when the pager ran and exited with status 0.
int runpager(int line, const char *file);

// Appends a blank and arg to a Windows command line, quoted so that the C
// runtime's splitting of the line gives arg back unchanged: the whole
// argument in double quotes, a quote inside it escaped by a backslash,
// and the backslashes before a quote or before the closing quote doubled.
// Pure; built on every system so that it is tested everywhere.
void appendwindowsargument(std::string *line, const char *arg);
