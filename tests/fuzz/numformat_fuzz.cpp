// Fuzz target: parsenumformat on an arbitrary user format. A format it
// accepts must be safe to hand to printf with one double, which is how
// every number is printed; the format state is reset after each input.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzzcommon.h"
#include "output/numformat.h"
#include "support/support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzzstartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::string text = fuzztext(data, size);
  resetnumformat();
  numformat.format = dupstr(text.c_str(), "(fuzz)");
  int st;
  {
    quietstderr quiet;
    st = parsenumformat();
  }
  if (st == 0) {
    static const double values[] = {0.0,       -0.0,   1.0,   -1.5,
                                    1234.5678, 1e-300, 1e300, HUGE_VAL,
                                    -HUGE_VAL, NAN,    5e-324};
    char buf[512];
    for (double v : values) {
      snprintf(buf, sizeof buf, numformat.format, v);
      int notinteger = 0;
      round_to_displayed(v, &notinteger);
      shownequals(v, v, &notinteger);
    }
  }
  resetnumformat();
  setnumformat();
  return 0;
}
