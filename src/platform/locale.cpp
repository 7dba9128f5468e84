// The character locale from setlocale(LC_CTYPE, "") and its codeset from
// nl_langinfo. Owns no state.
#include "platform/locale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

#include "support/support.h"

void choosecharlocale(int *utf8, char **name)
{
  const char *chosen = setlocale(LC_CTYPE, "");
  const char *codeset = nl_langinfo(CODESET);
  *utf8 = codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0) ? 1 : 0;
  if (!chosen) {
    *name = dupstr("en_US", "(setlocale)");
    return;
  }
  const char *dot = strchr(chosen, '.');
  *name = dupnstr(chosen, dot ? static_cast<size_t>(dot - chosen) : strlen(chosen), "(setlocale)");
}
