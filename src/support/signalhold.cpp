// The hold of the end signals around log writes and the pager (see
// signalhold.h). Owns its three flags; reads nothing else.
#include "support/signalhold.h"

volatile sig_atomic_t heldsignals = 0;
volatile sig_atomic_t pendingsignal = 0;
volatile sig_atomic_t signalsafepoint = 0;

void holdsignals() { heldsignals = heldsignals + 1; }

void releasesignals()
{
  if (heldsignals > 0)
    heldsignals = heldsignals - 1;
  if (heldsignals == 0 && pendingsignal) {
    int signum = pendingsignal;
    pendingsignal = 0;
    signalsafepoint = 1;
    raise(signum);  // the handler ends the run; only a test's returns
    signalsafepoint = 0;
  }
}

int deferheldsignal(int signum)
{
  if (heldsignals == 0)
    return 0;
  if (!pendingsignal)
    pendingsignal = signum;
  return 1;
}
