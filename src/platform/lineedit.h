// Line editing at a terminal through libedit (BSD editline, not GNU
// readline): reading one physical line, the history list and its file, and
// Tab completion through a name generator the caller supplies. Owns the
// editing state of lineedit.cpp; touches no table or setting of Gorva.
// Built without libedit, editing is always off and every operation is inert.
#pragma once

#include <string>
#include <vector>

// Fills matches with the completions of line[start, end): the word before
// the cursor, cut at the break characters given to lineeditstart. The line
// before start gives the context. Must not print anything.
using lineeditcompleter = void (*)(const char *line, int start, int end,
                                   std::vector<std::string> *matches);

// The history keeps at most this many lines, in memory and in its file.
enum { lineedithistorysize = 500 };

// 1 when lines are read through the editor, 0 when they are not, -1 before
// lineeditstart has decided.
int lineediting();

// Decides once whether to edit: only when standard input and standard
// output are both terminals, libedit is built in and libedit.so.2 loads
// with every symbol used (else editing is off, silently). Then reads the user's
// editrc bindings, loads the history file (historypath null or empty: no
// file; a missing file is a first run; a path that is not a regular file,
// or a file over 64 MiB, is reported on standard error and the session
// keeps no history file) and registers an exit handler that writes it back.
// name begins the messages. Returns lineediting(). Later calls change
// nothing.
int lineeditstart(const char *historypath, const char *wordbreaks,
                  lineeditcompleter completer, const char *name);

// Shows prompt and reads one physical line with editing into *line (no line
// end). Returns 0 at end of input; once it has, it returns 0 at once on
// every later call.
int lineeditread(const char *prompt, std::string *line);

// Adds a line to the history, unless it is blank or repeats the last one.
void lineeditremember(const std::string &line);

// Writes the history file: a new file beside it, synced and renamed over
// it, so the old file stays whole when anything fails (one line on standard
// error then says why); a symbolic link is replaced, not followed. Called
// at exit; safe to call when editing is off.
void lineeditsave();

// For a signal handler: writes the history file when the program is blocked
// in the editor's read, or when safe is 1 (the caller knows that the main
// flow holds no lock of the allocator or stdio); elsewhere it does nothing
// rather than risk a deadlock.
void lineeditsignalsave(int safe);

// Forgets the history in memory and the editing decision; for tests.
void resetlineedit();
