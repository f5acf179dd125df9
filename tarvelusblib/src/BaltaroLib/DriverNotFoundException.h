#pragma once

#include <stdexcept>
#include <string>

namespace Tarvel::BaltaroLib
{

// Thrown when the vendor driver cannot be loaded; the application offers to install it.
// Threads: a value; thrown and caught on any thread.
class DriverNotFoundException : public std::runtime_error
{
public:
    explicit DriverNotFoundException(const std::string& text)
        : std::runtime_error("Driver not found on the system: " + text)
    {
    }
};

} // namespace Tarvel::BaltaroLib
