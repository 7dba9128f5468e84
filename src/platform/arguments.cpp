// The arguments again from the wide command line (Windows, UTF-8 handling
// on) and the option scanner's program name. Owns no state.
#include "platform/arguments.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/support.h"

#ifdef _WIN32
namespace {
struct widestartupinfo {
  int newmode;
};
}  // namespace

// The C runtime's own splitting of the wide command line, by the rules it
// uses for main's arguments.
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env,
                              int glob, widestartupinfo *info);

void utf8arguments(int utf8, int *argc, char ***argv)
{
  if (!utf8)
    return;
  int count = 0;
  wchar_t **wide = nullptr, **env = nullptr;
  widestartupinfo info = {0};
  if (__wgetmainargs(&count, &wide, &env, 0, &info) != 0 || !wide ||
      count != *argc)
    return;  // keep the runtime's arguments rather than guess
  char **args =
      static_cast<char **>(allocmem((count + 1) * sizeof *args, "(main)"));
  for (int i = 0; i < count; i++) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr,
                                nullptr);
    if (n <= 0) {  // the conversion failed: the runtime's arguments stay
      while (i > 0)
        free(args[--i]);
      free(args);
      return;
    }
    args[i] = static_cast<char *>(allocmem(n, "(main)"));
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, args[i], n, nullptr, nullptr);
  }
  args[count] = nullptr;
  *argv = args;
}

void setscannername(int argc, char **argv, char *name)
{
  if (argc > 0)
    argv[0] = name;
  __argv[0] = name;
}
#else
void utf8arguments(int, int *, char ***) {}

void setscannername(int argc, char **argv, char *name)
{
  if (argc > 0)
    argv[0] = name;
}
#endif
