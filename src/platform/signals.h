// The signals that end a run and after which the log must still be closed.
// Owns no state (the handlers are the C library's).
#pragma once

// Installs handler for each signal of the platform that ends the program
// from outside: SIGINT and SIGTERM everywhere; SIGHUP and SIGPIPE on POSIX;
// SIGBREAK (Ctrl+Break) on Windows. Windows has no hang-up or broken-pipe
// signal: a write to a closed pipe fails there instead.
void catchendsignals(void (*handler)(int));
