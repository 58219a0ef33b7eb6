// The application's main log ("Tamsen.vpj" in the program folder). Start-up
// sets its path and opens it; shutdown closes it last. Until then, and when
// the file cannot be opened, lines written to it are dropped.
#pragma once

#include "shared/EventLog.h"

extern CEventLog g_mainLog;
