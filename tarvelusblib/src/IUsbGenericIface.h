#pragma once

#include "DeviceStatus.h"
#include "InterfaceContext.h"
#include "UsbDescriptors.h"

#include <cstdint>
#include <string>
#include <vector>

struct libusb_config_descriptor;

namespace Tarvel::USB
{

// Raw USB access to one unit, over the vendor driver or over libusb. An operation an
// implementation does not support answers NotSupported.
// Threads: as its implementation says; callers reach it through an ICommunicationInterface's snapshot, one
// request at a time.
class IUsbGenericIface
{
public:
    virtual ~IUsbGenericIface() = default;

    virtual DeviceStatus Open() { return DeviceStatus::NotSupported; }
    virtual DeviceStatus Close() { return DeviceStatus::NotSupported; }
    virtual DeviceStatus ClaimInterface(uint8_t /*configIndex*/, uint8_t /*iface*/, uint8_t& /*firstEndpoint*/,
                                        uint8_t& /*secondEndpoint*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus ReleaseInterface(uint8_t /*iface*/) { return DeviceStatus::NotSupported; }
    virtual DeviceStatus GetDeviceDescriptor(DeviceDescriptor& /*out*/) { return DeviceStatus::NotSupported; }
    virtual DeviceStatus GetDeviceStrings(std::string& /*manufacturer*/, std::string& /*product*/,
                                          std::string& /*serial*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus GetConfigDescriptor(ConfigDescriptor& /*out*/) { return DeviceStatus::NotSupported; }
    virtual DeviceStatus GetStringDescriptor(std::string& /*out*/, uint8_t /*index*/, uint16_t /*languageId*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus DataTransfer(uint8_t /*endpoint*/, uint8_t* /*data*/, int32_t /*length*/,
                                      int32_t& /*transferred*/, uint32_t /*timeoutMs*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus ControlTransferBuffer(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                               uint16_t wIndex, uint16_t wLength, std::vector<uint8_t>& buffer,
                                               uint32_t& transferred, uint32_t timeoutMs)
    {
        // The transfer never goes past the buffer the caller handed in.
        if (buffer.size() < wLength)
            buffer.resize(wLength, 0);
        return SendControlRequest(bmRequestType, bRequest, wValue, wIndex, wLength, buffer.data(), transferred,
                                  timeoutMs);
    }
    virtual DeviceStatus SendControlRequest(uint8_t /*bmRequestType*/, uint8_t /*bRequest*/, uint16_t /*wValue*/,
                                            uint16_t /*wIndex*/, uint16_t /*wLength*/, uint8_t* /*data*/,
                                            uint32_t& /*transferred*/, uint32_t /*timeoutMs*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus SetConfiguration(uint8_t /*configurationValue*/) { return DeviceStatus::NotSupported; }
    virtual DeviceStatus ControlTransfer(uint8_t /*bmRequestType*/, uint8_t /*bRequest*/, uint16_t /*wValue*/,
                                         uint16_t /*wIndex*/, uint8_t* /*data*/, uint16_t /*wLength*/,
                                         uint32_t& /*transferred*/, uint32_t /*timeoutMs*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus BulkTransfer(uint8_t /*endpoint*/, uint8_t* /*data*/, int32_t /*length*/,
                                      int32_t& /*transferred*/, uint32_t /*timeoutMs*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus ReadDeviceDescriptor(DeviceDescriptor& /*out*/) { return DeviceStatus::NotSupported; }
    virtual DeviceStatus ReadDriverConfigDescriptor(uint8_t* /*data*/, uint16_t /*size*/, uint32_t& /*transferred*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus ReadActiveConfigDescriptor(libusb_config_descriptor*& /*out*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus ReadConfigDescriptor(uint8_t /*index*/, libusb_config_descriptor*& /*out*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus ReadStringDescriptor(uint8_t /*index*/, uint16_t /*languageId*/, uint8_t* /*data*/,
                                              int32_t /*length*/, int32_t& /*count*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus ReadDriverStringDescriptor(uint8_t /*index*/, uint16_t /*languageId*/, char16_t* /*buffer*/,
                                                    uint32_t /*sizeInUnits*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus GetAlternateSetting(uint8_t /*iface*/, uint8_t& /*out*/, uint32_t /*timeoutMs*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus GetContext(InterfaceContext& /*out*/) { return DeviceStatus::NotSupported; }
    virtual DeviceStatus FindDfuInterface(uint16_t& /*index*/, bool& /*inDfuMode*/)
    {
        return DeviceStatus::NotSupported;
    }
    virtual DeviceStatus SendDfuDetach(uint8_t /*iface*/) { return DeviceStatus::NotSupported; }
    virtual bool IsHighSpeed() { return false; }
    virtual DeviceStatus ToDeviceStatus(uint32_t driverCode) { return DriverCodeToDeviceStatus(driverCode); }
};

} // namespace Tarvel::USB
