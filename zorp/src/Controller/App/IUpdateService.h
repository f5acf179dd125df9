#pragma once

#include <string>

#include "Controller/Interfaces/IUpdateManager.h"

namespace Tarvel::Baltaro
{

// The update service as the firmware rooms ask it (the software check's, SoftwareUpdateCheck):
// its update manager and its address. Any thread; both are set before the check thread starts.
class IUpdateService
{
public:
    virtual ~IUpdateService() = default;
    // Null before the controller's Init.
    virtual IUpdateManager* GetUpdateManager() = 0;
    // Empty when none is set.
    virtual const std::string& GetUpdateServer() const = 0;
};

} // namespace Tarvel::Baltaro
