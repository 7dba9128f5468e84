// Check mode: verifies every function, table, unit list, unit and prefix of
// the loaded database. Owns no state; writes only to standard output and
// changes no table (settings.minus is flipped and restored around one unit).
#pragma once

struct funcentry;

void checkunits(int verbose);
void checkfunctiondefs(funcentry *fun, int verbose);
