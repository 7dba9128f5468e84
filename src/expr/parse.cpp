// The parse entry parseexpr, which runs the grammar (grammar.y) over one
// text within the work budget, and the record pool the grammar's values
// come from. Owns poolcount, poolpeak, the spare records, parsecontextreads,
// parsemodereads, quietskips and the previous result that '_' stands for.
#include "expr/parse.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algebra/work.h"
#include "expr/lexer.h"
#include "expr/simpleparse.h"
#include "grammar.hpp"
#include "support/status.h"
#include "support/support.h"

int poolcount = 0;
unitproduct previousresult = {};
int previousresultset = 0;
int poolpeak = 0;
unsigned long parsecontextreads = 0;
unsigned long parsemodereads = 0;
int quietskips = 0;

// Released records kept for reuse. A record is too large for the C
// library's per-thread cache, so each malloc and free of one would take the
// slow path of the allocator, several times for every definition that
// reduction parses. Holds blocks only (no names); never more than sparerecords.
// Off under AddressSanitizer, so that a record used after its release is
// still caught there.
#if defined(__SANITIZE_ADDRESS__)
enum { sparerecords = 0 };
#else
enum { sparerecords = 16 };
#endif
namespace {
unitproduct *spare[sparerecords + 1];
int sparecount = 0;
}  // namespace

unitproduct *getnewunit()
{
  if (poolcount >= maxpoolrecords)
    return nullptr;
  unitproduct *u = sparecount > 0 ? spare[--sparecount]
                                  : static_cast<unitproduct *>(allocmem(
                                        sizeof(unitproduct), "(getnewunit)"));
  resetunit(u);
  if (++poolcount > poolpeak)
    poolpeak = poolcount;
  return u;
}

void freeunit(unitproduct *u)
{
  if (!u)
    return;
  releasenames(u);
  // The constant test first: with no spare records the store is compiled
  // out, instead of drawing an array-bounds warning for a negative count.
  if (sparerecords > 0 && sparecount < sparerecords)
    spare[sparecount++] = u;
  else
    free(u);
  poolcount--;
}

namespace {

// The parse proper; parseexpr wraps it in the work budget.
int parseexprbody(unitproduct *dest, const char *text, const char **message,
                  int *position)
{
  int poolbefore = poolcount;
  resetunit(dest);
  parsestate state = {text, 0, nullptr, status_parse};
  errno = 0;

  int failed;
  int took = simpleparseactive ? parsesimpleinto(&state, &failed, dest) : 0;
  if (took >= 2) {
    // dest holds what unitmul of the result into it would leave; it fails
    // as that result would below.
    if (!errno && std::isfinite(dest->factor)) {
      if (message)
        *message = nullptr;
      return status_ok;
    }
    int status = errno || std::isnan(dest->factor) ? status_bad_argument
                                                   : status_overflow;
    releasenames(dest);
    resetunit(dest);
    if (message)
      *message = errno ? strerror(errno) : statusmessage(status);
    if (position)
      *position = static_cast<int>(strlen(text));
    return status;
  }
  if (!took) {
    failed = yyparse(&state);
  }
  // Arithmetic on doubles leaves no error number: a product or quotient
  // that ran off to infinity (1e308*1e308, 1/0) or to NaN (0/0) fails here,
  // so no caller ever receives a factor that is not a number.
  if (!failed && !errno && !std::isfinite(state.result->factor)) {
    state.errorcode = std::isnan(state.result->factor) ? status_bad_argument
                                                       : status_overflow;
    freeunit(state.result);
    failed = 1;
  }
  if (failed || errno) {
    int status = state.errorcode;
    if (!failed) {
      status = status_bad_argument;
      freeunit(state.result);
    }
    if (message)
      *message = errno ? strerror(errno) : statusmessage(status);
    if (position)
      *position = state.position == -1 ? static_cast<int>(strlen(text))
                                       : state.position;
    if (poolcount != poolbefore)
      fprintf(stderr, "gorva: Parser leaked memory with error: %d in %d out\n",
              poolbefore, poolcount);
    return status;
  }

  int status = unitmul(dest, state.result);
  int poolheld = poolcount;
  freeunit(state.result);
  if (poolheld != poolbefore + 1)
    fprintf(stderr, "gorva: Parser leaked memory without error: %d in %d out\n",
            poolbefore, poolcount);
  if (status) {
    // dest started empty, so this cannot happen; kept as a guard against a
    // silently truncated result.
    releasenames(dest);
    resetunit(dest);
    if (message)
      *message = statusmessage(status);
    if (position)
      *position = static_cast<int>(strlen(text));
    return status;
  }
  if (message)
    *message = nullptr;
  return status_ok;
}

}  // namespace

int parseexpr(unitproduct *dest, const char *text, const char **message,
              int *position)
{
  beginwork();
  int status;
  if (countwork()) {
    status = parseexprbody(dest, text, message, position);
  } else {
    resetunit(dest);
    status = status_work_limit;
    if (position)
      *position = 0;
  }
  status = endwork(status);
  if (status == status_work_limit) {
    // The budget ran out somewhere inside: whatever failure that caused
    // here, the message says why.
    releasenames(dest);
    resetunit(dest);
    if (message)
      *message = statusmessage(status);
  }
  return status;
}
