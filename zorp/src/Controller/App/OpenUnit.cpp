// The unit the console has open, under one lock.
#include "Controller/App/OpenUnit.h"

#include <utility>

#include "BaltaroLib/BTDevice.h"
#include "Controller/State/IDeviceStateController.h"

namespace Tarvel::Baltaro
{

USB::UniqueDeviceIdentifier OpenUnit::Identifier() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_id;
}

std::shared_ptr<BaltaroLib::BTDevice> OpenUnit::Device() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tests and takes ownership in one step, so the device cannot go between the two.
    return m_device.lock();
}

std::weak_ptr<BaltaroLib::BTDevice> OpenUnit::DeviceRef() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Does not keep the device alive; the caller has to lock it and handle null.
    return m_device;
}

OpenUnit::StateControllerPtr OpenUnit::StateController() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stateController;
}

void OpenUnit::SetIdentifier(const USB::UniqueDeviceIdentifier& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_id = id;
}

void OpenUnit::SetDevice(std::weak_ptr<BaltaroLib::BTDevice> device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_device = std::move(device);
}

OpenUnit::StateControllerPtr OpenUnit::ReplaceStateController(StateControllerPtr next)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With A installed and B passed in, B stays and next now holds A, which the return moves out
    // to the caller. On a first installation that is null, and passing null clears the member.
    m_stateController.swap(next);
    return next;
}

} // namespace Tarvel::Baltaro
