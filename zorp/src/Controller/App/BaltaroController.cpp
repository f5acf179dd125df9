// Construction, start-up and destruction of the device controller.
#include "Controller/App/BaltaroController.h"

namespace Tarvel::Baltaro
{

BaltaroController::BaltaroController() : BaltaroControllerBase(PreferencesFile)
{
}

BaltaroController::~BaltaroController() = default;

void BaltaroController::Init(const LaunchOptions&, bool, bool)
{
}

void BaltaroController::OnStartupFinished()
{
}

void BaltaroController::LoadOrCreatePreferences()
{
}

std::shared_ptr<BaltaroLib::BTDevice> BaltaroController::GetCurrentDevice() const
{
    std::lock_guard<std::mutex> lock(currentDeviceMutex);
    return device.lock();
}

USB::UniqueDeviceIdentifier BaltaroController::GetCurrentDeviceIdentifier() const
{
    std::lock_guard<std::mutex> lock(currentDeviceMutex);
    return currentDevice;
}

IDeviceStateController* BaltaroController::GetCurrentStateController() const
{
    return GetStateController().get();
}

std::string BaltaroController::GetPresetFileExtension() const
{
    std::lock_guard<std::mutex> lock(presetExtensionMutex);
    return presetFileExtension;
}

void BaltaroController::SetPresetFileExtension(const std::string& extension)
{
    std::lock_guard<std::mutex> lock(presetExtensionMutex);
    presetFileExtension = extension;
}

} // namespace Tarvel::Baltaro
