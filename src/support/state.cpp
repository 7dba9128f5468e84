// Definitions of the process-wide settings and start-up record declared in
// support/state.h.
#include "support/state.h"

settingsrecord settings;

void resetsettings()
{
  // The empty braces set every field to 0 first, so a repeated call also clears options set since
  // the last one, and only defaults other than 0 need a line of their own.
  settings = settingsrecord{};
  settings.unitlists = 1;
  settings.verbose = 1;
  settings.minus = 1;
}

startuprecord startup = {
    .progname = nullptr,
    .progdir = nullptr,
    .datadir = nullptr,
    .utf8active = 0,
    .localename = nullptr,
    .homedir = nullptr,
    .pager = "more",
    .datafiles = {},
    .datafilecount = 0,
    .logfile = nullptr,
    .promptstart = nullptr,
};

const char *nameforerrors()
{
  return startup.progname ? startup.progname : "gorva";
}
