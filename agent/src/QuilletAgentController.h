#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "AgentDeviceStateController.h"
#include "ConsoleRaiser.h"
#include "BaltaroLib/UnitModels.h"
#include "Controller/App/BaltaroController.h"

namespace Tarvel
{

// The agent's controller: the application controller without a view, keeping one watcher
// for every connected QL4 (the model whose button word the agent reads).
//
// Threads: everything on the message thread. Hot-plug notices are handed to it (arrivals
// posted, removals waited for), so the watchers map never changes under a running tick.
class QuilletAgentController : public Baltaro::BaltaroController
{
public:
    static constexpr int32_t kWatchedProductId = BaltaroLib::UnitModelNamed("QL4").productId;

    // The X11 desktop, the process launcher and the console beside the agent.
    QuilletAgentController();
    explicit QuilletAgentController(std::unique_ptr<ConsoleRaiser> raiser);
    ~QuilletAgentController() override;

    void OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier& id, bool connected) override;
    void Init(const Baltaro::LaunchOptions& options, bool skipSoftwareCheck, bool showDriverDialog) override;
    // The agent opens no unit in its session (its watchers are its own): none.
    StateControllerPtr Make(const USB::UniqueDeviceIdentifier&, const std::weak_ptr<BaltaroLib::BTDevice>&,
                            Baltaro::ParameterSet&, Baltaro::IStateControllerHost&) override
    {
        return nullptr;
    }
    const std::set<uint16_t>& GetProductIdSet() const override;
    std::string GetDriverSetupName() const override;
    // The agent opens no unit's parameters: the command line opens the unit itself.
    bool ServesUnitCommands() const override { return false; }

    // Looks the device up among the managed ones and makes its watcher; false (and an info
    // line) when it is not there.
    bool OpenAgentDevice(const USB::UniqueDeviceIdentifier& id, std::weak_ptr<BaltaroLib::BTDevice>& out);

    ConsoleRaiser& GetConsoleRaiser() { return *raiser; }
    const std::map<USB::UniqueDeviceIdentifier, std::unique_ptr<AgentDeviceStateController>>& GetWatchers() const
    {
        return watchers;
    }

private:
    void HandleAgentConnection(const USB::UniqueDeviceIdentifier& id, bool connected);
    bool IsSupported(const USB::UniqueDeviceIdentifier& id) const;
    // The watcher of a QL4, in place of the one it had.
    void Watch(const std::weak_ptr<BaltaroLib::BTDevice>& dev);

    std::unique_ptr<ConsoleRaiser> raiser;
    std::map<USB::UniqueDeviceIdentifier, std::unique_ptr<AgentDeviceStateController>> watchers;
};

} // namespace Tarvel
