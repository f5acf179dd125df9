// Device hot-plug, selection and opening.
#include "Controller/App/BaltaroController.h"

namespace Tarvel::Baltaro
{

void BaltaroController::OnDeviceConnectionChanged(const USB::UniqueDeviceIdentifier&, bool) {}
void BaltaroController::HandleDeviceConnectionChanged(const USB::UniqueDeviceIdentifier&, bool) {}
USB::UniqueDeviceIdentifier BaltaroController::SelectDevice(const USB::UniqueDeviceIdentifier&) { return {}; }
void BaltaroController::CreateStateController(std::weak_ptr<BaltaroLib::BTDevice>&, ParameterSet&) {}
void BaltaroController::LoadDeviceParameters(const std::string&, bool, std::weak_ptr<BaltaroLib::BTDevice>&) {}
void BaltaroController::LoadParamXml(const USB::DeviceIdentifier&, bool) {}
void BaltaroController::RefreshDeviceList(const USB::UniqueDeviceIdentifier&) {}
USB::UniqueDeviceIdentifier BaltaroController::SelectLastDevice(const LaunchOptions&) { return {}; }
bool BaltaroController::OpenDevice(const USB::UniqueDeviceIdentifier&, bool) { return false; }
void BaltaroController::FinishDeviceOpen(const std::string&, bool) {}
void BaltaroController::ShowNoDevice() {}
void BaltaroController::HandleBaseParam(uint32_t, float) {}
void BaltaroController::CloseCurrentStateController() {}
std::string BaltaroController::DeviceLabel(const USB::UniqueDeviceIdentifier&, const std::shared_ptr<BaltaroLib::BTDevice>&) { return {}; }
std::string BaltaroController::ReadDeviceName(const USB::UniqueDeviceIdentifier&, const std::shared_ptr<BaltaroLib::BTDevice>&) { return {}; }
std::shared_ptr<BaltaroLib::BTDevice> BaltaroController::FindManagedDevice(const USB::UniqueDeviceIdentifier&) const { return {}; }
void BaltaroController::SetCurrentDevice(const USB::UniqueDeviceIdentifier&) {}
void BaltaroController::SetDevice(std::weak_ptr<BaltaroLib::BTDevice>) {}
std::weak_ptr<BaltaroLib::BTDevice> BaltaroController::GetDeviceRef() const { return {}; }

} // namespace Tarvel::Baltaro
