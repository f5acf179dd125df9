#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Controller/App/IParameterRouting.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

class BaltaroPresetFileManager;
class IBaltaroView;

// What the whole-unit preset (UnitPresetFlow) needs of the controller.
class IUnitPresetHost
{
public:
    virtual ~IUnitPresetHost() = default;

    // Any thread.
    virtual bool IsClosing() const = 0;

    // Message thread.
    virtual IBaltaroView* GetView() const = 0;
    // True, and said, when the unit is no longer the open one: nothing more is done for it.
    virtual bool SayIfUnitLeft(const USB::UniqueDeviceIdentifier& unit, const std::string& dropped) = 0;
};

} // namespace Tarvel::Baltaro
