// The work budget of one top-level evaluation (see work.h). Owns the three
// counters and the limit; reads nothing else.
#include "algebra/work.h"

#include "support/status.h"

long workdone = 0;
int workdepth = 0;
int workspent = 0;
long worklimit = maxevaluationwork;

void resetwork()
{
  workdone = 0;
  workdepth = 0;
  workspent = 0;
}
