// PLACEHOLDER until the conversion loop lands; replaced by its owner.
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"

int processunitinput(unitproduct *, char *, int) { return 1; }
void runinteractive() { fprintf(stderr, "gorva: conversions not built yet\n"); exit(1); }
void runoneshot() { fprintf(stderr, "gorva: conversions not built yet\n"); exit(1); }
