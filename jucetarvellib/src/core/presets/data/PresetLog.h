#pragma once

// Log lines of the preset records: plain ones, and located ones that start with
// "<file>:<line> [<function>] ". Internal to the preset records' sources.

#include "CLog.h"

#include <sstream>

#define PRESET_LOG(level, streamExpr) TLOG("preset", (level), streamExpr)

#define PRESET_LOG_LOCATED(level, streamExpr)                                                                          \
    TLOG("preset", (level),                                                                                            \
         ::GetFileNameFromPath(__FILE__, "/\\") << ':' << __LINE__ << " [" << __func__ << "] " << streamExpr)
