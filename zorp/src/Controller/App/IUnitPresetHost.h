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
    // The preset files of the open unit, and the way of its values: a load is an import
    // there (BeginImport when it is asked for; its end marker ends it on the unit), and its
    // values are set as a widget sets them.
    virtual BaltaroPresetFileManager& GetPresetFiles() = 0;
    virtual IParameterRouting& Routing() = 0;

    // Message thread.
    virtual IBaltaroView* GetView() const = 0;
    // The extension of the open unit's preset files; empty without one.
    virtual std::string GetPresetFileExtension() const = 0;
    // True, and said, when the unit is no longer the open one: nothing more is done for it.
    virtual bool SayIfUnitLeft(const USB::UniqueDeviceIdentifier& unit, const std::string& dropped) = 0;
};

} // namespace Tarvel::Baltaro
