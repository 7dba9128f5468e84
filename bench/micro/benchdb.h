// The set-up shared by the code-level benchmarks: the settings of a quiet
// UTF-8 run and the bundled database read into the tables. Writes settings,
// utf8active, localename and the tables; nothing else.
#pragma once

// The database the benchmarks read: GORVA_BENCH_DB when set, otherwise the
// bundled definitions file.
const char *benchdatabase();

// Empties the tables and the reduction state, sets the settings of a quiet
// run, and (unless read is false) reads benchdatabase(). Exits with status 1
// when the file cannot be read.
void loaddatabase(bool read = true);

// The main program of a benchmark that works on the loaded database:
// loaddatabase(), then every benchmark registered (and selected by the
// command line). Returns the exit status.
int runoverdatabase(int argc, char **argv);
