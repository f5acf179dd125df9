#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>

#include "Controller/App/IParameterRouting.h"
#include "Controller/App/IUnitCommandRooms.h"
#include "Controller/App/IUnitLeftNotice.h"
#include "Controller/App/IUnitPresetHost.h"
#include "Controller/Presets/IUnitPresetExtras.h"
#include "Controller/App/IUnitSessionRooms.h"
#include "Controller/App/MessageThreadCalls.h"
#include "Controller/App/OpenUnit.h"

namespace Tarvel::Baltaro
{

class ParameterSet;

// The whole-unit preset: the open unit's device preset file and its side file (see
// IUnitPresetExtras), from the window's preset buttons and from the command line, and the
// name and "modified" mark the window shows of it.
//
// Threads: Export and Import on a preset job's thread (BaltaroPresetFileManager::RunJob);
// everything else, and the registry, on the message thread.
class UnitPresetFlow : public IUnitSessionPreset, public IUnitCommandPreset, public IRoutingPresetMark
{
public:
    // Handed the open unit whose preset it shows, the message-thread calls it posts by, the
    // open unit's preset files (their extension, their jobs) and the way of the values: a load
    // is an import there (BeginImport when it is asked for; its end marker ends it on the
    // unit), and its values are set as a widget sets them; and the firmware update's notice of
    // a unit that left while the chooser was open (unitLeft).
    UnitPresetFlow(IUnitPresetHost& host, ParameterSet& registry, const OpenUnit& unit, IMessageThreadCalls& calls,
                   BaltaroPresetFileManager& files, IParameterRouting& routing, IUnitLeftNotice& unitLeft);
    ~UnitPresetFlow() override;
    UnitPresetFlow(const UnitPresetFlow&) = delete;
    UnitPresetFlow& operator=(const UnitPresetFlow&) = delete;

    // Throw as the preset files' Export and Import do. Afterwards the window's preset shows
    // the file's name, saved. The pair is saved as one (both to temporaries, the preset renamed
    // last): a side file that cannot be written, or an older one that cannot be removed, fails
    // the save with the old pair left whole, and the error (PresetExportError) names the file
    // that failed. A side file of another model refuses the load (UnitPresetRefused) before
    // anything is applied; one that cannot be read or taken leaves the values loaded, and the
    // load returns the words saying so (empty when all was taken).
    void Export(const std::string& path) override;
    std::string Import(const std::string& path) override;
    // A command line's job on the preset file job's thread, queued with the window's own.
    void RunPresetJob(std::function<void()> job, std::function<bool()> mayStart,
                      std::function<void()> dropped) override;

    // The extras kept beside a whole-unit preset; none by default.
    void SetExtras(std::shared_ptr<IUnitPresetExtras> extras);
    // The file of the window's whole-unit preset, the last loaded or saved.
    const std::string& GetPath() const { return m_path; }
    // The buttons' actions: a chooser, then a preset job.
    void RunButton(bool load);
    // A change of the unit makes the preset shown modified (the router tells it).
    void MarkModified() override;
    // The preset shown is this file's (none: empty).
    void Show(const std::string& path) override;
    // The widgets of a new interface show the registry's whole-unit preset, not their default.
    void NotifyViews() override;
    void SayLoadLeftUndone(const USB::UniqueDeviceIdentifier& unit) override;

private:
    // Whether the flow still is, for the outcome of a load's writes, which may come from the
    // sender's thread as the flow goes.
    struct Life
    {
        std::mutex mutex;
        bool alive = true;
    };
    // A window's load whose writes the unit did not all take (text: what it took and not),
    // said where the unit is shown: now, or when it is shown again.
    void SayLoadOutcome(const USB::UniqueDeviceIdentifier& unit, const std::string& path, const std::string& text,
                        bool unitWentAway);

    IUnitPresetHost& m_host;
    BaltaroPresetFileManager& m_files;
    IParameterRouting& m_routing;
    IUnitLeftNotice& m_unitLeft;
    ParameterSet& m_registry;
    const OpenUnit& m_unit;
    IMessageThreadCalls& m_calls;
    std::shared_ptr<IUnitPresetExtras> m_extras = std::make_shared<NoUnitPresetExtras>();
    std::string m_path;
    const std::shared_ptr<Life> m_life = std::make_shared<Life>();
    // The loads cut short while their unit was not shown, by the unit's serial (its uid
    // without one): the preset's file and what is to be said.
    std::map<std::string, std::pair<std::string, std::string>> m_loadsLeftUndone;
};

} // namespace Tarvel::Baltaro
