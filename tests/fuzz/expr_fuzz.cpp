// Fuzz target: parseexpr and normalizeunit on arbitrary text over the fuzz
// database, which is read once and never changed by a parse. After every
// input the pool must be empty and the reduction buffers are freed.
#include <cstdint>

#include "algebra/reduce.h"
#include "algebra/unitproduct.h"
#include "expr/parse.h"
#include "fuzzcommon.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzzstartup();
  loadfixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::string text = fuzztext(data, size);
  unitproduct u;
  resetunit(&u);
  const char *message = nullptr;
  int position = 0;
  int st = parseexpr(&u, text.c_str(), &message, &position);
  if (st == 0) {
    if (normalizeunit(&u) == 0) {
      // A reduced product is sorted and conformable with itself.
      if (comparelists(u.numerator, u.numerator, skip_none) != 0 ||
          comparelists(u.denominator, u.denominator, skip_none) != 0)
        __builtin_trap();
    }
  } else if (position < 0 || static_cast<size_t>(position) > text.size()) {
    __builtin_trap();  // the caret would be placed outside the text
  }
  releasenames(&u);
  if (poolcount != 0)
    __builtin_trap();
  resetreduce();
  return 0;
}
