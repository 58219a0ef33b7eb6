/*
 * Defines the single shared seam set; its hooks start empty, which means absent.
 */
#include "core/commands/CommandSeams.h"

CommandSeams g_commandSeams;
