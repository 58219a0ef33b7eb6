/*
 * Storage for the global main log that its header declares extern.
 */
#include "core/app/MainLog.h"

CEventLog g_mainLog;
