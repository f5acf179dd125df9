#pragma once

#include <memory>
#include <string>

#include "Controller/App/IParameterRouting.h"
#include "Controller/App/IStoredPreferences.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

class BaltaroPresetFileManager;
class IBaltaroView;
class IPreferences;
class IPresetFileHost;
class ITarvelDialog;

// The unit the window shows, as the window asks the unit session of it (UnitSession).
class IShownUnit
{
public:
    virtual ~IShownUnit() = default;
    // The open unit (any thread).
    virtual USB::UniqueDeviceIdentifier GetCurrentDeviceIdentifier() const = 0;
    // The product's map and interface built again from its description (message thread).
    virtual void LoadParamXml(const USB::DeviceIdentifier& product, bool reload) = 0;
};

// What the window (the view, its builders and toolbars) asks of the application controller;
// the values' way is the parameter routing's, the unit shown the unit session's.
// BaltaroController implements it. Message thread.
class IBaltaroWindowHost
{
public:
    virtual ~IBaltaroWindowHost() = default;

    // Every value's way between the registry and the unit.
    virtual IParameterRouting& Routing() = 0;
    // The open unit, and its interface built again from its description.
    virtual IShownUnit& ShownUnit() = 0;
    // The host the software mixer's preset files read and write the registry through.
    virtual IPresetFileHost& GetPresetFileHost() = 0;
    // The unit's preset files: their jobs and the open unit's extension (empty without one).
    virtual BaltaroPresetFileManager& GetPresetFileManager() = 0;
    virtual std::string GetPresetFileExtension() const = 0;
    // The application's preferences, and the values they keep (one stored value).
    virtual IPreferences& GetPreferences() = 0;
    virtual IWindowPreferences& StoredValues() = 0;

    // The window itself, as the controller sees it; null before it is set.
    virtual IBaltaroView* GetView() const = 0;
    // A dialog over the window; null when none can be shown.
    virtual std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) = 0;
    // The manual's file name of the open model.
    virtual std::string GetManualFileName() = 0;
    // The model the channel names of the open unit with this serial are kept for; empty for
    // another serial.
    virtual std::string GetChannelNamesModel(const std::string& serial) const = 0;
};

} // namespace Tarvel::Baltaro
