#pragma once

#include "libusb_wrapper/DfuInterface.h"
#include "libusb_wrapper/LibusbInterface.h"

#include <memory>
#include <mutex>
#include <string>

namespace Tarvel::USB
{

// DFU over libusb: the functional descriptor, DFU_DNLOAD / DFU_GETSTATUS / DFU_UPLOAD, the
// unit's requests 0xF2 (detach), 0xF3 (end) and 0xF4 (start of an image), and the progress
// record. Download and Upload run on the device manager's transfer thread; GetProgress may
// be called from any thread meanwhile.
class LibusbDfuInterface : public DfuInterface
{
public:
    explicit LibusbDfuInterface(DeviceRecord* record);
    ~LibusbDfuInterface() override;

    DeviceStatus Open(const InterfaceContext& context) override;
    void Close() override;

    DeviceStatus EnterDfuMode(bool& alreadyInDfuMode) override;
    std::string GetInputFile() const override;
    std::string GetOutputFile() const override;
    DeviceStatus SetInputFile(const std::u16string& path) override;
    DeviceStatus SetInputFile(const std::string& path) override;
    DeviceStatus SaveOutputFile(const std::string& path) override;
    DeviceStatus EndDfu(uint16_t iface) override;
    DeviceStatus GetProgress(uint16_t iface, DfuProgress& out) override;
    DeviceStatus Upload(const std::string& path) override;
    DeviceStatus Download(const std::string& path, uint16_t imageNumber) override;
    DeviceStatus FindDfuInterface(uint16_t& index, bool& inDfuMode) override;

    uint16_t GetDfuInterfaceIndex() const;
    // Applied to the current generic interface and to every one Open builds later.
    void SetDfuTiming(const DfuTiming& timing);

private:
    std::shared_ptr<LibusbInterface> GetLibusbInterface() const;

    mutable std::mutex m_mutex; // guards the paths, the index and the timing
    std::string m_inputPath;
    std::string m_outputPath;
    uint16_t m_dfuInterfaceIndex = 0;
    DfuTiming m_timing;
};

} // namespace Tarvel::USB
