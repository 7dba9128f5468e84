// What every fuzz target shares: the start-up state a real run would have,
// the interception of exit() for calls that may end the program, and the
// reset that returns every process-wide table and setting to its start.
// Owns the interception state and the /dev/null streams below; touches the
// driver's start-up state the way main does, nothing else.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

extern std::jmp_buf exitjump;  // where an intercepted exit() lands
extern int exitarmed;          // 1 while a call that may exit() runs
extern int exitstatus;         // status of the last intercepted exit()
extern FILE *devnull;          // a write stream to /dev/null

// Once per process: program name, UTF-8 locale, settings and number format,
// standard output to /dev/null, PAGER-free help.
void fuzzstartup();

// Frees and resets everything an input may have changed: tables, file
// names, reduction buffers, settings, number format, prompts, the driver's
// quantities and options. Aborts when a parse left pool records behind.
void fuzzreset();

// Reads tests/fuzz/fuzz.gorva into the tables; aborts when it cannot.
void loadfixture();

// The input as a terminated text (NUL bytes kept as they are).
std::string fuzztext(const unsigned char *data, size_t size);

// Runs call with exit() intercepted; returns 1 when it called exit().
// setjmp must live in the frame that stays alive, hence a macro.
#define FUZZ_CALL_MAY_EXIT(exited, call) \
  do {                                   \
    exitarmed = 1;                       \
    if (setjmp(exitjump) == 0) {         \
      call;                              \
      exitarmed = 0;                     \
      (exited) = 0;                      \
    } else {                             \
      (exited) = 1;                      \
    }                                    \
  } while (0)

// Swaps the C library's stderr for /dev/null while diagnostics would only
// fill the fuzzer's log; sanitizer reports use their own descriptor.
struct quietstderr {
  FILE *saved;
  quietstderr() : saved(stderr) { stderr = devnull; }
  ~quietstderr() { stderr = saved; }
};
