#pragma once

#include "DfuProgress.h"
#include "ICommunicationInterface.h"

#include <cstdint>
#include <string>

namespace Tarvel::USB
{

// The DFU interface of a unit, over libusb (LibusbDfuInterface: the whole exchange) or over
// the vendor driver (TUSBDfuInterface: image files only; the driver runs the transfer).
// Threads: as ICommunicationInterface; the transfer itself runs on the device manager's transfer thread.
class DfuInterface : public ICommunicationInterface
{
public:
    explicit DfuInterface(DeviceRecord* record)
        : ICommunicationInterface(InterfaceKind::Dfu, record)
    {
    }

    // Sends the detach request unless the unit already runs in DFU mode (reported in the flag).
    virtual DeviceStatus EnterDfuMode(bool& alreadyInDfuMode) = 0;
    virtual std::string GetInputFile() const = 0;
    virtual std::string GetOutputFile() const = 0;
    virtual DeviceStatus SetInputFile(const std::u16string& path) = 0;
    virtual DeviceStatus SetInputFile(const std::string& path) = 0;
    virtual DeviceStatus SaveOutputFile(const std::string& path) = 0;
    virtual DeviceStatus EndDfu(uint16_t iface) = 0;
    virtual DeviceStatus GetProgress(uint16_t iface, DfuProgress& out) = 0;
    virtual DeviceStatus Upload(const std::string& path) = 0;
    virtual DeviceStatus Download(const std::string& path, uint16_t imageNumber) = 0;
    virtual DeviceStatus FindDfuInterface(uint16_t& index, bool& inDfuMode) = 0;
};

} // namespace Tarvel::USB
