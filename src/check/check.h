// Check mode: verifies every function, table, unit list, unit and prefix of
// the loaded database. Owns no state; writes only to standard output.
#pragma once

struct funcentry;

void checkunits(int verbose);
void checkfunctiondefs(funcentry *fun, int verbose);
