#pragma once

// Log lines of the preset widgets, category "gui": plain ones, and located ones that start with
// "<file>:<line> [<function>] ". Internal to the preset widgets' sources.

#include "CLog.h"

#include <sstream>

#define PRESET_GUI_LOG(level, streamExpr) TLOG("gui", (level), streamExpr)

#define PRESET_GUI_LOG_LOCATED(level, streamExpr)                                                                      \
    TLOG("gui", (level),                                                                                               \
         ::GetFileNameFromPath(__FILE__, "/\\") << ':' << __LINE__ << " [" << __func__ << "] " << streamExpr)
