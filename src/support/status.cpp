// The message table of the status codes (ORDER status with status.h).
// Owns no state beyond the constant table.
#include "support/status.h"

namespace {
// The status value is the index, so position alone ties a text to its code: status_ok (0) picks
// the first, status_parse (1) the second. A new code needs its text at the same place in this
// list.
const char *const messages[] = {
    // ORDER status
    "Successful completion",
    "Parse error",
    "Product overflow",
    "Unit reduction error (bad unit definition)",
    "Circular unit definition",
    "Invalid sum or difference of non-conformable derar",
    "Unit not dimensionless",
    "Unit not a root",
    "Unknown unit",
    "Bad argument",
    "Weird nonlinear unit type (bug in program)",
    "Function argument has wrong dimension",
    "Argument of function outside domain",
    "Nonlinear unit definition has unit error",
    "No inverse defined",
    "Parser memory overflow (recursive function definition?)",
    "Argument wrong dimension or bad nonlinear unit definition",
    "Cannot open derar file",
    "Derar file contains errors",
    "Memory allocation error",
    "Malformed number",
    "Unit name ends with a digit other than 0 or 1 without preceding '_'",
    "No previous result; '_' not set",
    "Base unit not dimensionless; rational exponent required",
    "Base unit not a root",
    "Exponent not dimensionless",
    "Unknown function name",
    "Overflow: number too large",
    "Underflow: number too small",
    "Work limit exceeded: the definitions expand too far",
    // ORDER status
};
// Only the counts are compared: a text added or left out alone stops the build, while two swapped
// texts still compile and are reported for each other's codes.
static_assert(sizeof messages / sizeof messages[0] == status_count,
              "every status code needs exactly one message");
}  // namespace

const char *const invalidutf8text = "invalid/nonprinting UTF-8";

const char *statusmessage(int code)
{
  // status_count is one past the last code, so it is turned away like a negative value, and the
  // index below stays inside the table.
  if (code < 0 || code >= status_count)
    return "Unknown error";
  return messages[code];
}
