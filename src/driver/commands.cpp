// PLACEHOLDER until the interactive commands land; replaced by its owner.
#include "driver/options.h"

int ishelpcommand(char *, unitproduct *) { return 0; }
int issetting(char *, const char *, promptsrecord *) { return 0; }
int definevariable(char *, int) { return 0; }
