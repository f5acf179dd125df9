#pragma once

#include <future>

#include "Controller/CommandLine/IpcRequestHandler.h"

namespace Tarvel::Baltaro
{

class BaltaroController;

// Serves the command line's unit commands that reach the message server: each is posted to
// the message thread and carried out there on the controller's open unit (RunUnitCommand).
// Held by the controller, which it must not outlive.
class UnitCommandService final : public IUnitCommandTarget
{
public:
    explicit UnitCommandService(BaltaroController& controller);

    // Broken at once when the controller is shutting down: nobody would carry it out.
    std::future<UnitCommandAnswer> RequestUnitCommand(const UnitCommand& command) override;

private:
    BaltaroController& m_controller;
};

} // namespace Tarvel::Baltaro
