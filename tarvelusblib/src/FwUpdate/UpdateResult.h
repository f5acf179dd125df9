#pragma once

#include <string>

namespace Tarvel::FwUpdate
{

// Outcome of every firmware-update step.
struct UpdateResult
{
    bool success = false;
    std::string message;
};

} // namespace Tarvel::FwUpdate
