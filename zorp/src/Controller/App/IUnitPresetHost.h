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

// What the whole-unit preset (UnitPresetFlow) needs of the controller itself: whether it is
// closing, and its window.
class IUnitPresetHost
{
public:
    virtual ~IUnitPresetHost() = default;

    // Any thread.
    virtual bool IsClosing() const = 0;

    // Message thread. Null without a window.
    virtual IBaltaroView* GetView() const = 0;
};

} // namespace Tarvel::Baltaro
