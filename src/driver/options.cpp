// PLACEHOLDER until the option scanner lands; replaced by its owner.
// Takes every word after the program name as an expression.
#include <cstdio>
#include <cstdlib>

#include "driver/options.h"
#include "driver/state.h"
#include "support/support.h"

int processargs(int argc, char **argv, char **have, char **want)
{
  if (argc < 2)
    return 1;
  settings.quiet = 1;
  *have = argv[1];
  *want = argc > 2 ? dupstr(argv[2], "(processargs)") : nullptr;
  return 0;
}

void helphint() { exit(1); }
