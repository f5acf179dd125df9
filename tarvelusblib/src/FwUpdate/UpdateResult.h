#pragma once

#include <string>

namespace Tarvel::FwUpdate
{

// Outcome of every firmware-update step.
// Threads: a value, returned on the updating thread.
struct UpdateResult
{
    bool success = false;
    std::string message;
    // The driver lost the unit during the transfer (a pulled cable), not a flash the unit
    // refused: it comes back with the firmware it had.
    bool unitLeft = false;
};

} // namespace Tarvel::FwUpdate
