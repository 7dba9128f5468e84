// Definitions of the process-wide start-up state and the settings record
// declared in driver/state.h.
#include "driver/state.h"

settingsrecord settings;

void resetsettings()
{
  settings = settingsrecord{};
  settings.unitlists = 1;
  settings.verbose = 1;
  settings.minus = 1;
}

char *progname = nullptr;
char *progdir = nullptr;
char *progpath = nullptr;
char *datadir = nullptr;
int utf8active = 0;
char *localename = nullptr;
char *homedir = nullptr;
char *homeerror = nullptr;
const char *personalname = "unitdef.gorva";
const char *pager = "more";
char *datafiles[maxdatafiles + 1] = {};
int datafilecount = 0;
char *logfilename = nullptr;
FILE *logfile = nullptr;
char *promptstart = nullptr;
promptsrecord prompts = {};
unitproduct haveunit = {};
unitproduct wantunit = {};
unitproduct previousresult = {};
int previousresultset = 0;
char *havearg = nullptr;
char *wantarg = nullptr;
