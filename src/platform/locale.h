// The character locale of the process and the UTF-8 decision taken for it.
// Owns no state; start-up stores the results in startup.utf8active and
// startup.localename (support/state.h).
#pragma once

// Decides whether text is handled as UTF-8, then sets the character-type
// category (only that one) and reports it: *utf8 is 1 for UTF-8; *name is a
// new text, the locale's name without its encoding (cut at its first '.' on
// POSIX, at its last on Windows), "en_US" when the system names none.
// Fatal "(setlocale)" on allocation failure.
// POSIX: UTF-8 when the user's locale has the UTF-8 codeset. When that
// locale cannot be set but its name says UTF-8 (LANG=en_GB.UTF-8 on a
// system without it), the character type comes from C.UTF-8 or another
// UTF-8 locale the system has, so UTF-8 stays on; *name is then "en_US",
// as for any locale that cannot be set.
// Windows: UTF-8 only in Windows Terminal with both console code pages at
// 65001 (windowsutf8), and then the locale ".utf8"; otherwise the user's
// default locale, whose names read like "English_United States.1252".
void choosecharlocale(int *utf8, char **name);

// The Windows decision, apart from the calls that gather its inputs:
// 1 when WT_SESSION is set (wtsession not null) and the console's input
// and output code pages are both 65001. Pure; built on every system so
// that it is tested everywhere.
int windowsutf8(const char *wtsession, unsigned inputcodepage,
                unsigned outputcodepage);

// What the version text says after "To enable UTF-8: " when UTF-8 is off,
// with its line end.
const char *utf8hint();
