#pragma once

#include "DeviceRecord.h"
#include "IUsbGenericIface.h"
#include "InterfaceContext.h"
#include "driver/TUsbAudioApi.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Tarvel::USB
{

class TUsbAudioApiDll;

// The generic USB interface over the vendor driver. The device handle lives in the
// device record and is shared by every interface of the unit. Does not close the
// device when destroyed.
class TUsbInterface : public IUsbGenericIface
{
public:
    // Parses a raw configuration descriptor; installed by the libusb layer, which owns
    // the parser. Without one, configurations read as all zero.
    using ConfigurationParser = bool (*)(const uint8_t* data, size_t size, ConfigDescriptor& out);
    static void SetConfigurationParser(ConfigurationParser parser);

    TUsbInterface(DeviceRecord* record, const InterfaceContext& context);
    ~TUsbInterface() override;

    DeviceStatus Open() override;
    DeviceStatus Close() override;
    DeviceStatus GetDeviceDescriptor(DeviceDescriptor& out) override;
    DeviceStatus GetDeviceStrings(std::string& manufacturer, std::string& product, std::string& serial) override;
    DeviceStatus GetConfigDescriptor(ConfigDescriptor& out) override;
    DeviceStatus GetStringDescriptor(std::string& out, uint8_t index, uint16_t languageId) override;
    DeviceStatus SendControlRequest(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                    uint16_t wLength, uint8_t* data, uint32_t& transferred,
                                    uint32_t timeoutMs) override;
    DeviceStatus ControlTransfer(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                 uint8_t* data, uint16_t wLength, uint32_t& transferred, uint32_t timeoutMs) override;
    DeviceStatus ReadDriverConfigDescriptor(uint8_t* data, uint16_t size, uint32_t& transferred) override;
    DeviceStatus ReadDriverStringDescriptor(uint8_t index, uint16_t languageId, char16_t* buffer,
                                            uint32_t sizeInUnits) override;
    DeviceStatus GetContext(InterfaceContext& out) override;
    bool IsHighSpeed() override;
    // Converts a driver code and logs a failure, except the quiet codes of a unit that
    // is going away.
    // A refusal that holds until the unit changes hands (held by the kernel's audio driver or
    // another program) or a call the driver does not support is logged once, not at every
    // poll, until ForgetSaidRefusals.
    DeviceStatus ToDeviceStatus(uint32_t driverCode) override;
    // The unit was opened again or changed hands: its refusals are logged again.
    void ForgetSaidRefusals() { m_saidRefusals.store(0); }

    DeviceStatus ReadDeviceProperties(TUsbAudioDeviceProperties& out);
    // After a call on the handle failed as no longer valid (the driver renumbered the unit):
    // the unit is opened again unless another thread did so since the call. Open closes the
    // old handle, which the driver keeps until it is closed.
    DeviceStatus Reopen(TUsbAudioHandle failed);
    // The last opening again found no unit to open (not one another holds): the unit is going
    // away, and its unplug is on its way. Until an open succeeds or the interface is closed.
    bool LostOnReopen() const { return m_lostOnReopen.load(); }

    // A copy of the properties read by Open.
    TUsbAudioDeviceProperties GetDeviceProperties() const;
    TUsbAudioHandle GetHandle() const;
    TUsbAudioApiDll* GetApi() const { return m_context.driverApi; }

private:
    // Whether the handle is one on this interface's unit: the driver's indexes are a guess,
    // as every enumeration (by any process of the user) may renumber the units. True when
    // the driver cannot tell.
    bool IsOwnUnit(TUsbAudioHandle handle);
    // Opens the unit at the index the interface knows, else wherever the driver lists it now.
    DeviceStatus OpenOwnUnit(TUsbAudioHandle& handle);

    DeviceRecord* const m_record; // not owned
    const InterfaceContext m_context;
    std::atomic<uint32_t> m_index;        // where the unit was last found; m_context's at first
    mutable std::mutex m_propertiesMutex; // Open may run again on another thread
    std::mutex m_reopenMutex;             // one reopening at a time
    std::atomic<bool> m_lostOnReopen{false};
    TUsbAudioDeviceProperties m_properties{};
    std::atomic<uint32_t> m_saidRefusals{0};    // one bit per refusal logged once
    std::atomic<bool> m_saidOpenFailure{false}; // since the last open that succeeded
};

} // namespace Tarvel::USB
