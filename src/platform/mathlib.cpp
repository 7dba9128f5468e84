// The functions of the C library's libm that the program calls (pow, log,
// sin, ...; fesetround and fegetround for the C++ runtime's to_chars),
// each bound the first time it is called. Owns libm's handle and one
// address per function (docs/state.md). Their declarations are <cmath>'s and
// <cfenv>'s, so the file has no header.
// Why: libm is a shared library (glibc allows no static copy in a dynamic
// program), which the loader would map and relocate at every start, about
// ten page faults and a tenth of a millisecond, though converting plain
// units, alone or in a batch, never calls into it. With these definitions
// in the program the link needs no libm (-Wl,--as-needed drops it).
// Only with glibc, whose <gnu/lib-names.h> names libm; elsewhere (Windows,
// another C library) the program links its math functions as it did.
#if __has_include(<gnu/lib-names.h>)
#include <dlfcn.h>
#include <gnu/lib-names.h>
#include <unistd.h>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>

#include "support/state.h"

namespace {

void *libm;  // dlopen's handle of libm, opened at the first call

// The address of libm's function name. libm comes with the C library and
// was there when the program was linked; should it be missing or damaged
// the program cannot compute, and says so: "gorva: cannot load the math
// library: <reason>", exit status 1. errno is as it was before the call:
// a caller that clears it before pow and reads it after sees only pow's.
void *mathfunction(const char *name)
{
  int saved = errno;
  if (!libm)
    libm = dlopen(LIBM_SO, RTLD_LAZY | RTLD_LOCAL);
  void *f = libm ? dlsym(libm, name) : nullptr;
  if (!f) {
    const char *why = dlerror();
    fflush(nullptr);
    fprintf(stderr, "%s: cannot load the math library: %s\n",
            startup.progname ? startup.progname : "gorva",
            why ? why : "unknown error");
    _exit(1);
  }
  errno = saved;
  return f;
}

// The function of libm called name, bound into slot at the first call;
// F is its pointer type.
template <typename F>
F bound(F &slot, const char *name)
{
  if (!slot)
    slot = reinterpret_cast<F>(mathfunction(name));
  return slot;
}

}  // namespace

// floor, ceil and trunc are for clang, which calls them where GCC expands
// them inline. Each function keeps the address dlsym gave it; the call itself
// is libm's, so every result and every errno is libm's own.
#define GORVA_MATH1(name)                   \
  extern "C" double name(double x) noexcept \
  {                                         \
    static double (*f)(double);             \
    return bound(f, #name)(x);              \
  }
#define GORVA_MATH2(name)                             \
  extern "C" double name(double x, double y) noexcept \
  {                                                   \
    static double (*f)(double, double);               \
    return bound(f, #name)(x, y);                     \
  }
#define GORVA_MATHI(name)                          \
  extern "C" double name(double x, int n) noexcept \
  {                                                \
    static double (*f)(double, int);               \
    return bound(f, #name)(x, n);                  \
  }

GORVA_MATH1(acos)
GORVA_MATH1(acosh)
GORVA_MATH1(asin)
GORVA_MATH1(asinh)
GORVA_MATH1(atan)
GORVA_MATH1(atanh)
GORVA_MATH1(ceil)
GORVA_MATH1(cos)
GORVA_MATH1(cosh)
GORVA_MATH1(erf)
GORVA_MATH1(erfc)
GORVA_MATH1(exp)
GORVA_MATH1(floor)
GORVA_MATH1(lgamma)
GORVA_MATH1(log)
GORVA_MATH1(log10)
GORVA_MATH1(log2)
GORVA_MATH1(round)
GORVA_MATH1(sin)
GORVA_MATH1(sinh)
GORVA_MATH1(tan)
GORVA_MATH1(tanh)
GORVA_MATH1(tgamma)
GORVA_MATH1(trunc)
GORVA_MATH2(fmax)
GORVA_MATH2(fmin)
GORVA_MATH2(pow)
GORVA_MATHI(ldexp)

// The rounding-mode pair that the C++ runtime's std::to_chars for doubles
// refers to; libm holds them too.
extern "C" int fegetround() noexcept
{
  static int (*f)();
  return bound(f, "fegetround")();
}

extern "C" int fesetround(int mode) noexcept
{
  static int (*f)(int);
  return bound(f, "fesetround")(mode);
}
#endif  // glibc
