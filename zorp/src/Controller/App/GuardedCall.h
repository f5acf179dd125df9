#pragma once

#include <exception>
#include <functional>

#include "CLog.h"

namespace Tarvel::Baltaro
{

// Runs fn, logging what it throws as an error under what: the controller and its flows call
// into state controllers and the driver this way where a throw must not end the caller.
inline void RunGuarded(const std::function<void()>& fn, const char* what)
{
    try
    {
        fn();
    }
    catch (const std::exception& error)
    {
        TLOG("parameters", CLog::Error, what << ": " << error.what());
    }
    catch (...)
    {
        TLOG("parameters", CLog::Error, what << ": unknown exception");
    }
}

} // namespace Tarvel::Baltaro
