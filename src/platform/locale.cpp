// The character locale from setlocale(LC_CTYPE, ...) and the UTF-8
// decision: from the locale's codeset (nl_langinfo) on POSIX, from Windows
// Terminal and the console code pages on Windows. Owns no state.
#include "platform/locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif

#include "support/support.h"

namespace {
// The name that setlocale returned without its encoding; "en_US" for none.
// POSIX names end in ".codeset" after the first '.' (en_GB.UTF-8); Windows
// names end in ".codepage" after the last, and some countries have dots of
// their own (English_U.S. Virgin Islands.1252).
char *localenamefrom(const char *chosen)
{
  if (!chosen)
    return dupstr("en_US", "(setlocale)");
#ifdef _WIN32
  const char *dot = strrchr(chosen, '.');
#else
  const char *dot = strchr(chosen, '.');
#endif
  return dupnstr(chosen,
                 dot ? static_cast<size_t>(dot - chosen) : strlen(chosen),
                 "(setlocale)");
}
}  // namespace

int windowsutf8(const char *wtsession, unsigned inputcodepage,
                unsigned outputcodepage)
{
  return wtsession && inputcodepage == 65001 && outputcodepage == 65001 ? 1 : 0;
}

#ifdef _WIN32
void choosecharlocale(int *utf8, char **name)
{
  *utf8 =
      windowsutf8(getenv("WT_SESSION"), GetConsoleCP(), GetConsoleOutputCP());
  const char *chosen = *utf8 ? setlocale(LC_CTYPE, ".utf8") : nullptr;
  if (*utf8 && !chosen) {
    // The C runtime predates the UTF-8 locales (msvcrt). The user's locale
    // still names the region; the byte classes become the C locale's, in
    // which no byte of a UTF-8 sequence is a control character (code page
    // 1252's are 0x81, 0x8D, 0x8F, 0x90, 0x9D and 0xAD). strwidth decodes
    // UTF-8 itself, whatever the locale.
    chosen = setlocale(LC_CTYPE, "");
    *name = localenamefrom(chosen);
    setlocale(LC_CTYPE, "C");
    return;
  }
  if (!chosen)
    chosen = setlocale(LC_CTYPE, "");
  *name = localenamefrom(chosen);
}

const char *utf8hint()
{
  return getenv("WT_SESSION")
             ? "set code page to 65001\n"
             : "run in Windows Terminal and set code page to 65001\n";
}
#else
namespace {
// The locale name that setlocale(LC_CTYPE, "") follows: LC_ALL, then
// LC_CTYPE, then LANG, the first one set and not empty; none otherwise.
const char *environmentlocale()
{
  static const char *const vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char *var : vars) {
    const char *value = getenv(var);
    if (value && *value)
      return value;
  }
  return nullptr;
}

// 1 when the codeset part of a locale name (after its first '.') says
// UTF-8: "en_GB.UTF-8", "de_DE.utf8", "C.UTF-8@euro", in any case.
int namesutf8(const char *locale)
{
  const char *codeset = locale ? strchr(locale, '.') : nullptr;
  if (!codeset)
    return 0;
  char folded[8] = "";
  size_t n = 0;
  for (const char *c = codeset + 1; *c && *c != '@' && n < sizeof folded - 1;
       c++)
    if (*c != '-')
      folded[n++] =
          static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
  folded[n] = '\0';
  return strcmp(folded, "utf8") == 0;
}
}  // namespace

void choosecharlocale(int *utf8, char **name)
{
  const char *chosen = setlocale(LC_CTYPE, "");
  *name = localenamefrom(chosen);
  // A container often sets LANG to a UTF-8 locale that it does not have:
  // the terminal still speaks UTF-8, so the character type comes from a
  // UTF-8 locale the system does have. The name stays what it is for any
  // locale that cannot be set.
  if (!chosen && namesutf8(environmentlocale())) {
    static const char *const fallbacks[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8",
                                            "en_US.utf8"};
    for (const char *fallback : fallbacks)
      if (setlocale(LC_CTYPE, fallback))
        break;
  }
  const char *codeset = nl_langinfo(CODESET);
  *utf8 =
      codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0)
          ? 1
          : 0;
}

const char *utf8hint() { return "choose a UTF-8 locale (e.g. LANG=C.UTF-8)\n"; }
#endif
