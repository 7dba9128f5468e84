// Holding the signals that end a run while the main flow is inside a write
// to the log (or waits for the pager): the handler, which flushes and closes
// the log, would otherwise run while stdio is in the middle of the same
// stream and write its buffer twice. A signal that comes while held is
// recorded and raised again once the hold ends, at a point where the main
// flow holds no lock of stdio or the allocator. Owns heldsignals,
// pendingsignal and signalsafepoint.
#pragma once

#include <csignal>

extern volatile sig_atomic_t heldsignals;      // holds now open (they nest)
extern volatile sig_atomic_t pendingsignal;    // came while held, or 0
extern volatile sig_atomic_t signalsafepoint;  // 1 while releasesignals
                                               // raises the held signal

// Opens a hold; cannot fail.
void holdsignals();
// Closes a hold; when the last one closes and a signal came meanwhile, it is
// raised here, so its handler runs now (with signalsafepoint 1).
void releasesignals();
// For the handler: when signals are held, records signum (the first one
// wins) and returns 1, and the handler must return at once; otherwise 0.
int deferheldsignal(int signum);

// A hold for the length of a scope.
struct signalhold {
  signalhold() { holdsignals(); }
  ~signalhold() { releasesignals(); }
  signalhold(const signalhold &) = delete;
  signalhold &operator=(const signalhold &) = delete;
};
