#include "Controller/App/BaltaroControllerBase.h"

namespace Tarvel::Baltaro
{

const std::set<uint16_t>& BaltaroControllerBase::QuilletProductIds()
{
    static const std::set<uint16_t> ids{0x0000, 0xAF70, 0xAF72, 0xAF80, 0xAF82, 0xAF90, 0xAF92};
    return ids;
}

BaltaroControllerBase::BaltaroControllerBase(int preferencesType)
    : preferences(CreatePreferences(preferencesType)), supportedProductIds(QuilletProductIds())
{
}

BaltaroControllerBase::~BaltaroControllerBase() = default;

void BaltaroControllerBase::Init(const LaunchOptions&, bool, bool)
{
}

USB::UniqueDeviceIdentifier BaltaroControllerBase::SelectDevice(const USB::UniqueDeviceIdentifier&)
{
    return {};
}

const std::set<uint16_t>& BaltaroControllerBase::GetProductIdSet() const
{
    static const std::set<uint16_t> ids{0x0000, 0xAF02, 0xAF04, 0xAF0E, 0xAF20, 0xAF21};
    return ids;
}

std::string BaltaroControllerBase::GetDriverName() const
{
    return "Baltaro Audio Driver";
}

std::string BaltaroControllerBase::GetDriverSetupName() const
{
    return "Baltaro_DriverSetup.exe";
}

BaltaroControllerBase::StateControllerPtr BaltaroControllerBase::GetStateController() const
{
    std::lock_guard<std::mutex> lock(stateControllerMutex);
    return stateController;
}

void BaltaroControllerBase::ScanDeviceFolders()
{
}

std::optional<std::string> BaltaroControllerBase::ReadGuidConf()
{
    return std::nullopt;
}

bool BaltaroControllerBase::RunDriverSetup()
{
    return false;
}

BaltaroControllerBase::StateControllerPtr BaltaroControllerBase::ReplaceStateController(StateControllerPtr next)
{
    std::lock_guard<std::mutex> lock(stateControllerMutex);
    stateController.swap(next);
    return next;
}

USB::IDeviceManager* BaltaroControllerBase::GetUsbDeviceManager() const
{
    return deviceManager ? deviceManager->GetDeviceManager() : nullptr;
}

} // namespace Tarvel::Baltaro
