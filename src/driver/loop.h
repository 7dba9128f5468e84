// The two modes that convert: the interactive have/want loop and the one-shot
// run of the command-line expressions (loop.cpp). Neither returns.
#pragma once

[[noreturn]] void runinteractive();
[[noreturn]] void runoneshot();
