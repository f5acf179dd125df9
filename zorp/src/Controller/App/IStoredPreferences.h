#pragma once

#include <string>

namespace Tarvel::Baltaro
{

struct USBParameter;

// The values the preferences file keeps, as each of those who ask for them sees them
// (StoredPreferences implements them all). Message thread.

// The unit session's: the stored values applied once a unit's map is loaded.
class IUnitSessionPreferences
{
public:
    virtual ~IUnitSessionPreferences() = default;
    // The stored values of the application and of the open unit applied; with keepUnchanged,
    // not those the registry holds already.
    virtual void ApplyStoredPreferences(bool keepUnchanged) = 0;
};

// The check against the catalogue's: the firmware version whose offer the user skipped, kept.
class IFirmwarePreferences
{
public:
    virtual ~IFirmwarePreferences() = default;
    // False when the parameter is one the preferences keep and they could not be written.
    virtual bool SaveParamToPreferences(const USBParameter& param, const std::string& text) = 0;
};

// The window's: one stored value (empty when none is).
class IWindowPreferences
{
public:
    virtual ~IWindowPreferences() = default;
    virtual std::string GetPreferenceValue(const std::string& name) = 0;
};

} // namespace Tarvel::Baltaro
