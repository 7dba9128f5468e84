// Path services of the platform: the running program's own path, the
// separators that split a path, and the program-name and data-directory
// rules of start-up. Owns no state; reads nothing process-wide.
#pragma once

// Directories of PATH are separated by this character.
constexpr char pathlistseparator = ':';
// New paths are joined with this character; both '/' and '\' split one.
constexpr char pathjoin = '/';

bool ispathseparator(char c);           // '/' or '\'
const char *lastpathseparator(const char *s);  // last '/' or '\', or null

// The full path of the running program as the system reports it (a new
// text), or null when it cannot say. Fatal on allocation failure.
char *osprogrampath();

// The program's name from its first argument: the text after the last
// separator, with a final ".exe" (any case) dropped. A new text; fatal
// "(getprogramname)" on allocation failure.
char *getprogramname(const char *argv0);

// The data directory of a program in X/bin: X/share/gorva/ (ending in no
// separator), or null when progdir is null or its last component is not
// bin (any case). Fatal "(getdatadir)" on allocation failure.
char *getdatadir(const char *progdir);
