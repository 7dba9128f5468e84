// PLACEHOLDER until the version and usage texts land; replaced by its owner.
#include <cstdio>

#include "driver/options.h"

void printusage() {}
void showversion() { printf("gorva version %s\n", GORVA_VERSION); }
void printunitsfile() {}
