// signal() for the signals that end a run, by platform. On Windows the C
// runtime calls a SIGINT or SIGBREAK handler from the console's own control
// thread, not from the main flow. Owns no state.
#include "platform/signals.h"

#include <csignal>

void catchendsignals(void (*handler)(int))
{
  signal(SIGINT, handler);
  signal(SIGTERM, handler);
#ifdef _WIN32
  signal(SIGBREAK, handler);
#else
  // A hang-up or a reader that went away (piped into head) ends the run
  // too; the handler closes the log first, so it keeps every line.
  signal(SIGHUP, handler);
  signal(SIGPIPE, handler);
#endif
}
