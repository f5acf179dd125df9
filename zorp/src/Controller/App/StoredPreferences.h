#pragma once

#include <functional>
#include <string>

#include "Controller/App/IStoredPreferences.h"

namespace Tarvel::Baltaro
{

class IPreferences;
class OpenUnit;
class ParameterRouter;
class ParameterSet;

// The values the preferences file keeps: the application's own (a record saved in the global
// preferences, under its name) and each unit's (saved in the device preferences, under
// "__<serial>__<name>"), the file read or made at the start, the stored values applied to the
// registry, and the unit opened last, remembered at the end. Message thread.
class StoredPreferences final : public IUnitSessionPreferences, public IFirmwarePreferences, public IWindowPreferences
{
public:
    // Handed the preferences file (the controller's base's), the registry, the open unit whose
    // values are kept under its serial, the router the stored values take (set, then sent, as
    // the unit's own reports are), and whether the start has ended (a value read only at the
    // start is not applied again afterwards).
    StoredPreferences(IPreferences& file, ParameterSet& registry, const OpenUnit& unit, ParameterRouter& router,
                      std::function<bool()> started);

    // Reads the file, or makes it (and its folder, below an existing one) when there is none.
    void LoadOrCreatePreferences();
    bool SaveParamToPreferences(const USBParameter& param, const std::string& text) override;
    // Applies the stored preferences of the application and of the open unit. With
    // keepUnchanged, an entry that the registry holds already is not applied again: the
    // registry holds the unit's own values (it is the unit opened last, plugged again).
    void ApplyStoredPreferences(bool keepUnchanged = false) override;
    // The file read again first.
    std::string GetPreferenceValue(const std::string& name) override;
    // While stored values are applied: restoring them is no change of the user's to a preset.
    bool IsApplyingStoredPreferences() const { return m_applying; }

    // The open unit remembered as the one opened last, and the file written: what the end of
    // the program writes, also for an end that cannot wait for the quit (a lost display).
    void KeepLastUnit();
    // A program that does not own the file (the agent, the command line's own session) does
    // not remember its unit. Before the end.
    void SetKeepsLastUnit(bool keep) { m_keepsLastUnit = keep; }

private:
    IPreferences& m_file;
    ParameterSet& m_registry;
    const OpenUnit& m_unit;
    ParameterRouter& m_router;
    std::function<bool()> m_started;
    bool m_applying = false;
    bool m_keepsLastUnit = true;
};

} // namespace Tarvel::Baltaro
