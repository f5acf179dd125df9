#pragma once

#include <memory>
#include <utility>

#include "Controller/App/OpenUnit.h"

namespace Tarvel::Baltaro
{

// The tests' way to set an open unit, whose setters are the unit session's alone: a room tested
// by itself is handed one set up here, and a session's is set as its openings would leave it.
// The open unit is never a const object; the session only hands it out read-only.
struct OpenUnitForTests
{
    static OpenUnit& Writable(const OpenUnit& unit) { return const_cast<OpenUnit&>(unit); }

    static void SetIdentifier(const OpenUnit& unit, const USB::UniqueDeviceIdentifier& id)
    {
        Writable(unit).SetIdentifier(id);
    }
    static void SetDevice(const OpenUnit& unit, std::weak_ptr<BaltaroLib::BTDevice> device)
    {
        Writable(unit).SetDevice(std::move(device));
    }
    static OpenUnit::StateControllerPtr ReplaceStateController(const OpenUnit& unit, OpenUnit::StateControllerPtr next)
    {
        return Writable(unit).ReplaceStateController(std::move(next));
    }
};

} // namespace Tarvel::Baltaro
