#include "libusb_wrapper/LibusbDfuInterface.h"

#include "UsbText.h"

#include <CLog.h>

#include <fstream>

namespace Tarvel::USB
{

LibusbDfuInterface::LibusbDfuInterface(DeviceRecord* record)
    : DfuInterface(record)
{
}

LibusbDfuInterface::~LibusbDfuInterface() = default;

std::shared_ptr<LibusbInterface> LibusbDfuInterface::GetLibusbInterface() const
{
    return std::dynamic_pointer_cast<LibusbInterface>(GetGenericInterface());
}

uint16_t LibusbDfuInterface::GetDfuInterfaceIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dfuInterfaceIndex;
}

void LibusbDfuInterface::SetDfuTiming(const DfuTiming& timing)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_timing = timing;
    }
    if (auto generic = GetLibusbInterface())
        generic->SetDfuTiming(timing);
}

DeviceStatus LibusbDfuInterface::Open(const InterfaceContext& context)
{
    std::shared_ptr<IUsbGenericIface> current = GetGenericInterface();
    if (current != nullptr)
    {
        InterfaceContext bound;
        if (current->GetContext(bound) == DeviceStatus::Success && bound.deviceReference != nullptr)
            return DeviceStatus::Success;
    }
    auto fresh = std::make_shared<LibusbInterface>(m_record, context.deviceReference);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fresh->SetDfuTiming(m_timing);
    }
    SetGenericInterface(fresh);

    const DeviceStatus status = fresh->Open();
    uint16_t index = 0;
    bool inDfuMode = false;
    if (fresh->FindDfuInterface(index, inDfuMode) != DeviceStatus::Success)
        index = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dfuInterfaceIndex = index;
    }
    uint8_t first = 0;
    uint8_t second = 0;
    (void)fresh->ClaimInterface(0, static_cast<uint8_t>(index), first, second);
    return status;
}

void LibusbDfuInterface::Close()
{
    if (std::shared_ptr<IUsbGenericIface> generic = GetGenericInterface())
        (void)generic->ReleaseInterface(static_cast<uint8_t>(GetDfuInterfaceIndex()));
}

DeviceStatus LibusbDfuInterface::EnterDfuMode(bool& alreadyInDfuMode)
{
    std::shared_ptr<IUsbGenericIface> generic = GetGenericInterface();
    if (generic == nullptr)
        return DeviceStatus::GenericFailure;
    uint16_t index = 0;
    bool inDfuMode = false;
    const DeviceStatus status = generic->FindDfuInterface(index, inDfuMode);
    alreadyInDfuMode = inDfuMode;
    if (status != DeviceStatus::Success)
    {
        TLOG("dfu", CLog::Error, "could not find the DFU interface");
        return status;
    }
    if (inDfuMode)
        return DeviceStatus::Success;
    return generic->SendDfuDetach(static_cast<uint8_t>(index));
}

std::string LibusbDfuInterface::GetInputFile() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inputPath;
}

std::string LibusbDfuInterface::GetOutputFile() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputPath;
}

DeviceStatus LibusbDfuInterface::SetInputFile(const std::u16string& path)
{
    return SetInputFile(Utf16ToUtf8(path.data(), path.size()));
}

DeviceStatus LibusbDfuInterface::SetInputFile(const std::string& path)
{
    if (path.empty() || !std::ifstream(path, std::ios::binary))
        return DeviceStatus::InvalidParameter;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inputPath = path;
    return DeviceStatus::Success;
}

DeviceStatus LibusbDfuInterface::SaveOutputFile(const std::string& path)
{
    std::shared_ptr<LibusbInterface> generic = GetLibusbInterface();
    if (generic == nullptr)
        return DeviceStatus::GenericFailure;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outputPath = path;
    }
    return generic->SaveBlockBuffer(path);
}

DeviceStatus LibusbDfuInterface::EndDfu(uint16_t iface)
{
    std::shared_ptr<LibusbInterface> generic = GetLibusbInterface();
    if (generic == nullptr)
        return DeviceStatus::GenericFailure;
    return generic->EndDfu(iface);
}

DeviceStatus LibusbDfuInterface::GetProgress(uint16_t, DfuProgress& out)
{
    std::shared_ptr<LibusbInterface> generic = GetLibusbInterface();
    if (generic == nullptr)
        return DeviceStatus::GenericFailure;
    out = generic->GetProgress();
    return DeviceStatus::Success;
}

DeviceStatus LibusbDfuInterface::Upload(const std::string& path)
{
    std::shared_ptr<LibusbInterface> generic = GetLibusbInterface();
    if (generic == nullptr)
        return DeviceStatus::GenericFailure;
    // Runs on the transfer thread: nothing may escape it.
    try
    {
        return generic->UploadImage(path);
    }
    catch (const std::exception& error)
    {
        TLOG("usb", CLog::Error, "DFU upload stopped: " << error.what());
        generic->SetProgressState(DfuState::Failed);
        return DeviceStatus::GenericFailure;
    }
}

DeviceStatus LibusbDfuInterface::Download(const std::string& path, uint16_t imageNumber)
{
    std::shared_ptr<LibusbInterface> generic = GetLibusbInterface();
    if (generic == nullptr)
        return DeviceStatus::GenericFailure;
    try
    {
        return generic->DownloadImage(path, imageNumber);
    }
    catch (const std::exception& error)
    {
        TLOG("usb", CLog::Error, "DFU download stopped: " << error.what());
        generic->SetProgressState(DfuState::Failed);
        return DeviceStatus::GenericFailure;
    }
}

DeviceStatus LibusbDfuInterface::FindDfuInterface(uint16_t& index, bool& inDfuMode)
{
    std::shared_ptr<LibusbInterface> generic = GetLibusbInterface();
    if (generic == nullptr)
        return DeviceStatus::GenericFailure;
    return generic->FindDfuInterface(index, inDfuMode);
}

} // namespace Tarvel::USB
