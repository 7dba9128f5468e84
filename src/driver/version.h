// The usage, version and data-file texts (version.cpp). Owns no state.
#pragma once

void printusage();
void showversion();
void printunitsfile();
