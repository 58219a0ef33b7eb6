#include "core/MainLog.h"

CEventLog g_mainLog;
