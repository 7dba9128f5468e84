// The command-line options (options.cpp): processargs fills settings, the
// number format and the start-up record from argv. Owns no state of its
// own.
#pragma once

int processargs(int argc, char **argv, char **havearg, char **wantarg);
[[noreturn]] void helphint();
