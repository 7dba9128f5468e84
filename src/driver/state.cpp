// Definitions of the driver-only process-wide state declared in
// driver/state.h.
#include "driver/state.h"

char *progpath = nullptr;
char *homeerror = nullptr;
const char *personalname = "unitdef.gorva";
char *logfilename = nullptr;
promptsrecord prompts = {};
unitproduct haveunit = {};
unitproduct wantunit = {};
char *havearg = nullptr;
char *wantarg = nullptr;
