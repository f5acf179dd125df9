// Parameter traffic between the registry and the device.
#include "Controller/App/BaltaroController.h"

namespace Tarvel::Baltaro
{

void BaltaroController::CallInGuiThread(std::function<void()>) {}
bool BaltaroController::CallInGuiThreadAndWait(std::function<void()>) { return false; }
void BaltaroController::RunGuarded(const std::function<void()>&, const char*) {}
void BaltaroController::handleMessage(const juce::Message&) {}
void BaltaroController::SendParamToDevice(uint32_t, float, const std::string&, bool) {}
void BaltaroController::QueueParam(uint32_t, float, const std::string&) {}
void BaltaroController::ParamSenderThread() {}
void BaltaroController::WaitForHandOverLocked(std::unique_lock<std::mutex>&) {}
void BaltaroController::UpdateParamFromDevice(uint32_t, float, const std::string&, bool) {}
void BaltaroController::SetParamValueAndSend(uint32_t, float, bool) {}
void BaltaroController::SetParamTextInGuiThread(uint32_t, const std::string&) {}
void BaltaroController::SetParamTextInGuiThreadAndWait(uint32_t, const std::string&) {}
void BaltaroController::SetParamValueInGuiThreadAndWait(uint32_t, float, const std::string&) {}
void BaltaroController::PostSelectDevice(const USB::UniqueDeviceIdentifier&) {}
void BaltaroController::OnInternalParamChanged(const USBParameter&, float, const std::string&) {}
void BaltaroController::SaveParamToPreferences(const USBParameter&, const std::string&) {}
void BaltaroController::ApplyStoredPreferences() {}
std::string BaltaroController::GetPreferenceValue(const std::string&) { return {}; }
void BaltaroController::ReplaceParamItemList(const USBParameter&, const std::vector<std::string>&) {}
void BaltaroController::UpdateClockSourceItems(USBParameter&, const std::vector<std::string>&) {}
size_t BaltaroController::GetParamQueueDepth() const { return 0; }
size_t BaltaroController::GetParamQueuePeak() const { return 0; }

} // namespace Tarvel::Baltaro
