#pragma once

// Log lines of the signal and slot layer. Both forms compose their text only when the
// logger would write it, in the classic locale so that numbers never get grouped.

#include "CLog.h"

#include <locale>
#include <sstream>

// The text alone; such lines carry their own tag where they have one.
#define SIGNALS_LOG_BARE(category, level, streamExpr)                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        CLog* signalsLog_ = CLog::GetInstance();                                                                       \
        if (signalsLog_->IsEnabled((category), (level)))                                                               \
        {                                                                                                              \
            std::ostringstream signalsStream_;                                                                         \
            signalsStream_.imbue(std::locale::classic());                                                              \
            signalsStream_ << streamExpr;                                                                              \
            signalsLog_->Write((category), (level), signalsStream_);                                                   \
        }                                                                                                              \
    } while (false)

// "<file>:<line> [<function>] " then the text.
#define SIGNALS_LOG_LOCATED(category, level, function, streamExpr)                                                     \
    SIGNALS_LOG_BARE((category), (level),                                                                              \
                     ::GetFileNameFromPath(__FILE__, "/\\")                                                            \
                         << ':' << __LINE__ << " [" << (function) << "] " << streamExpr)
