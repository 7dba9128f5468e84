// Path services of the platform: the running program's own path, the
// separators that split and join a path, and the program-name and
// data-directory rules of start-up. Owns no state; reads nothing
// process-wide.
#pragma once

#ifdef _WIN32
constexpr char pathlistseparator = ';';  // between the directories of PATH
constexpr char pathjoin = '\\';          // joins new paths
constexpr const char *programsuffix = ".exe";  // tried after a bare PATH match
#else
constexpr char pathlistseparator = ':';
constexpr char pathjoin = '/';
constexpr const char *programsuffix = "";  // programs carry no suffix
#endif

bool ispathseparator(char c);                  // '/' or '\', on both systems
const char *lastpathseparator(const char *s);  // last '/' or '\', or null

// The full path of the running program as the system reports it (a new
// text), or null when it cannot say. Fatal on allocation failure.
char *osprogrampath();

// The program's name from its first argument: the text after the last
// separator, with a final ".exe" (any case) dropped. A new text; fatal
// "(getprogramname)" on allocation failure.
char *getprogramname(const char *argv0);

// The data directory of a program in X/bin: X, "share", pathjoin, "gorva"
// (ending in no separator), or null when progdir is null or its last
// component is not bin (any case). Fatal "(getdatadir)" on allocation
// failure.
char *getdatadir(const char *progdir);
