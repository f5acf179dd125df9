#include "Controller/App/UnitCommandService.h"

#include <memory>
#include <utility>

#include "Controller/App/BaltaroController.h"
#include "Controller/App/UnitCommandRunner.h"

namespace Tarvel::Baltaro
{

UnitCommandService::UnitCommandService(BaltaroController& controller)
    : m_controller(controller)
{
}

std::future<UnitCommandAnswer> UnitCommandService::RequestUnitCommand(const UnitCommand& command)
{
    auto answer = std::make_shared<std::promise<UnitCommandAnswer>>();
    std::future<UnitCommandAnswer> result = answer->get_future();
    if (m_controller.IsClosing())
        return result;
    m_controller.CallInGuiThread([this, command, answer] {
        RunUnitCommand(m_controller, command, [answer](UnitCommandAnswer done) { answer->set_value(std::move(done)); });
    });
    return result;
}

} // namespace Tarvel::Baltaro
