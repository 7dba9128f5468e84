// The work budget of one top-level evaluation: every parse and every
// expansion of a unit name counts one step, so that definitions that
// double at each level (x_i defined as x_(i-1) + x_(i-1), or a function
// calling itself twice, forty deep) end with status_work_limit instead of
// running for hours. Owns workdone, workdepth, workspent and worklimit.
#pragma once

#include "support/status.h"

// Steps one top-level evaluation may take. The largest evaluation of the
// bundled database (check mode's probes included) takes 401; this many
// take about 25 ms, so that even check mode over forty such definitions
// ends in seconds.
enum { maxevaluationwork = 100000 };

extern long workdone;  // steps of the evaluation in progress
// Steps an evaluation may take: maxevaluationwork; the check mode fuzz
// target lowers it, so that hostile files end in its time.
extern long worklimit;
extern int workdepth;  // nested beginwork calls now open
extern int workspent;  // 1 once the evaluation in progress ran out

// Opens an evaluation step of parseexpr or normalizeunit: the outermost one
// (depth 0) starts a fresh budget; nested ones share it. Inline, as the two
// below: every parse of a definition opens and closes one.
inline void beginwork()
{
  if (workdepth++ == 0) {
    workdone = 0;
    workspent = 0;
  }
}
// Closes what beginwork opened: status, or status_work_limit when the
// budget ran out anywhere inside, whatever failure that caused further up.
inline int endwork(int status)
{
  if (workdepth > 0)
    workdepth--;
  return workspent ? status_work_limit : status;
}
// Counts one step; false once the budget is spent (the caller fails).
// Inline: every name that reduction meets counts one.
inline bool countwork()
{
  if (workspent || ++workdone <= worklimit)
    return !workspent;
  workspent = 1;
  return false;
}
// Forgets an evaluation left open (a test or fuzz input ended by exit).
void resetwork();
