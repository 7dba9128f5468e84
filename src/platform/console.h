// The console services the program asks of the platform: whether standard
// output is a terminal and how many rows it shows. Owns no state.
#pragma once

int consoleisterminal();  // 1 when standard output is a terminal
int consolerows();        // visible rows of that terminal, 20 if unknown
// Opens /dev/null on each of the three standard descriptors that is
// closed, so that no file opened later takes its number (a log opened on
// descriptor 1 would receive the answers). Returns 1 when standard output
// was among them.
int reopenclosedstreams();
