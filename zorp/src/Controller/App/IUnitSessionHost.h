#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controller/App/BaltaroControllerBase.h"
#include "Controller/App/UnitMixWriter.h"
#include "Controller/Interfaces/ITarvelDialog.h"
#include "DeviceIdentifier.h"

namespace Tarvel::Baltaro
{

class IBaltaroView;
class ParameterSet;

// What the unit session (UnitSession) needs of the controller itself: its flags, its window and
// dialogs and the mix of a unit not shown; the controller implements it (and the making of
// the state controllers, IStateControllerFactory, which the session is handed beside it). The device manager's side and the preferences file it asks of the controller's
// base (IUnitSessionDevices); the sibling rooms an opening touches (the routing, the unit's hold,
// the whole-unit preset, the firmware update and version, the switches, the preset files, the
// stored values applied) it is handed itself (UnitSessionRooms), as it is the message-thread
// calls.
//
// Threads: the message thread, but for IsShutDown (any thread).
class IUnitSessionHost
{
public:
    using StateControllerPtr = BaltaroControllerBase::StateControllerPtr;

    virtual ~IUnitSessionHost() = default;

    // The controller's Shutdown has begun.
    virtual bool IsShutDown() const = 0;
    // The command line's own session: it writes no mix the window would show.
    virtual bool IsCommandLineSession() const = 0;
    virtual IBaltaroView* GetView() const = 0;
    // A dialog of the window for a state controller; null when none can be shown.
    virtual std::unique_ptr<ITarvelDialog> MakeDialog(const std::string& title, int width, int height) = 0;

    // The mix of a unit plugged but not shown (none: the unit keeps its own).
    virtual UnitMixWriter::Write MixOfUnitNotShown(const USB::UniqueDeviceIdentifier& id) = 0;
};

} // namespace Tarvel::Baltaro
