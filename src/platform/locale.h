// The character locale of the process and the UTF-8 decision taken from
// it. Owns no state; start-up stores the results in startup.utf8active and
// startup.localename (support/state.h).
#pragma once

// Sets the character-type category (only that one) to the user's choice
// and reports it: *utf8 is 1 when its codeset is UTF-8; *name is a new
// text, the locale's name cut at its first '.', "en_US" when the system
// names none. Fatal "(setlocale)" on allocation failure.
void choosecharlocale(int *utf8, char **name);
