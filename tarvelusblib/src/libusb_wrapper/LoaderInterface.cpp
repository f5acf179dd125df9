#include "libusb_wrapper/LoaderInterface.h"

#include "libusb_wrapper/LibusbInterface.h"

#include <CLog.h>

namespace Tarvel::USB
{

LoaderInterface::LoaderInterface(InterfaceKind kind, DeviceRecord* record)
    : ICommunicationInterface(kind, record)
{
}

LoaderInterface::~LoaderInterface()
{
    try
    {
        Close();
    }
    catch (const std::exception& error)
    {
        TLOG("usb", CLog::Error, "LoaderInterface: close failed: " << error.what());
    }
}

DeviceStatus LoaderInterface::Open(const InterfaceContext& context)
{
    SetGenericInterface(std::make_shared<LibusbInterface>(m_record, context.deviceReference));
    Close();
    return DeviceStatus::Success;
}

void LoaderInterface::Close()
{
    if (std::shared_ptr<IUsbGenericIface> generic = GetGenericInterface())
        (void)generic->Close();
}

bool LoaderInterface::IsOpen() const
{
    return true;
}

} // namespace Tarvel::USB
