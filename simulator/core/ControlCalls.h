#pragma once

// What the control functions of both simulated libraries share: errors turned into return
// codes and a message kept for the calling thread.

#include "Scenario.h"

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#ifndef QCSIM_OK
#error "include qcsim_control.h or qcsim_usb_control.h first: they give the return codes"
#endif

namespace qcsim::control
{

// Runs fn; `ErrorType` (what(), Code()) is the library's own error carrying a return code.
template <class ErrorType, class Fn>
int Guard(std::string& lastError, Fn&& fn) noexcept
{
    try
    {
        std::forward<Fn>(fn)();
        lastError.clear();
        return QCSIM_OK;
    }
    catch (const ErrorType& e)
    {
        lastError = e.what();
        return e.Code();
    }
    catch (const ScenarioError& e)
    {
        lastError = e.what();
        return QCSIM_E_SCENARIO;
    }
    catch (const std::bad_alloc&)
    {
        lastError = "out of memory";
        return QCSIM_E_STATE;
    }
    catch (const std::exception& e)
    {
        lastError = e.what();
        return QCSIM_E_STATE;
    }
    catch (...)
    {
        lastError = "unexpected error";
        return QCSIM_E_STATE;
    }
}

template <class ErrorType>
std::string Serial(const char* serial)
{
    if (!serial)
        throw ErrorType(QCSIM_E_ARGUMENT, "no serial given");
    return serial;
}

inline std::string Optional(const char* text)
{
    return text ? std::string(text) : std::string();
}

} // namespace qcsim::control
