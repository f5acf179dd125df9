#pragma once

#include "libusb_wrapper/DfuInterface.h"

#include <string>

namespace Tarvel::USB
{

class TUsbInterface;

// DFU of a unit behind the vendor driver: only loads an image file into the driver and saves
// the driver's image to a file. The driver runs the transfer itself, started and watched by
// the driver device manager.
// Threads: as ICommunicationInterface; the driver runs the transfer on its own.
class TUSBDfuInterface : public DfuInterface
{
public:
    explicit TUSBDfuInterface(DeviceRecord* record);
    ~TUSBDfuInterface() override;

    // Builds the driver generic interface on first use; does not open the unit.
    DeviceStatus Open(const InterfaceContext& context) override;
    void Close() override;

    DeviceStatus EnterDfuMode(bool& alreadyInDfuMode) override;
    std::string GetInputFile() const override;
    std::string GetOutputFile() const override;
    // TUSBAUDIO_LoadFirmwareImageFromFile; InvalidParameter for an empty path.
    DeviceStatus SetInputFile(const std::u16string& path) override;
    DeviceStatus SetInputFile(const std::string& path) override;
    // The driver's image (TUSBAUDIO_GetFirmwareImageSize / GetFirmwareImage) to a file,
    // written through a temporary file.
    DeviceStatus SaveOutputFile(const std::string& path) override;
    DeviceStatus EndDfu(uint16_t iface) override;
    DeviceStatus GetProgress(uint16_t iface, DfuProgress& out) override;
    DeviceStatus Upload(const std::string& path) override;
    DeviceStatus Download(const std::string& path, uint16_t imageNumber) override;
    DeviceStatus FindDfuInterface(uint16_t& index, bool& inDfuMode) override;

private:
    std::shared_ptr<TUsbInterface> GetDriverInterface() const;
};

} // namespace Tarvel::USB
