// PLACEHOLDER until check mode lands; replaced by its owner.
#include "check/check.h"

void checkunits(int) {}
void checkfunctiondefs(funcentry *, int) {}
