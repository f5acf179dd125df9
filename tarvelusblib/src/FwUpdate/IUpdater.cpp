#include "FwUpdate/IUpdater.h"

#include "FwUpdate/DFUUpdater.h"

#include <stdexcept>
#include <thread>

namespace Tarvel::FwUpdate
{

SleepFunction RealSleep()
{
    return [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

UpdateResult IUpdater::Setup(UpdaterContext&)
{
    return {true, "Dummy Setup ok"};
}

UpdateResult IUpdater::TearDown(UpdaterContext&, bool)
{
    return {true, "Dummy TearDown ok"};
}

std::unique_ptr<IUpdater> CreateUpdater(UpdateMethod method, uint16_t productId, Progression* progression,
                                        SleepFunction sleep)
{
    if (method != UpdateMethod::Dfu)
        throw std::runtime_error("Unknown Updater type to construct.");
    auto updater = std::make_unique<DFUUpdater>(productId, progression, sleep ? std::move(sleep) : RealSleep());
    if (progression != nullptr)
        progression->SetStatus(UpdateStatus::Unknown, 0.0f);
    return updater;
}

} // namespace Tarvel::FwUpdate
