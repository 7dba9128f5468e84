// The console services the program asks of the platform: whether standard
// output is a terminal and how many rows it shows. Owns no state.
#pragma once

int consoleisterminal();  // 1 when standard output is a terminal
int consolerows();        // visible rows of that terminal, 20 if unknown
