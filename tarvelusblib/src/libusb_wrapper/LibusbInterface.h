#pragma once

#include "DeviceRecord.h"
#include "DfuProgress.h"
#include "IUsbGenericIface.h"

#include <libusb-1.0/libusb.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Tarvel::USB
{

// DFU 1.1 functional descriptor (the DFU interface's class-specific descriptor, type 0x21).
struct DfuFunctionalDescriptor
{
    uint8_t bLength = 0;
    uint8_t bDescriptorType = 0;
    uint8_t bmAttributes = 0;
    uint16_t wDetachTimeOut = 0;
    uint16_t wTransferSize = 0;
};

// Time limits of the DFU exchange. Every DFU control request gets a finite time-out, so a
// unit that stops answering cannot hold the transfer thread (or a destructor waiting for
// it) for ever; a unit that stays busy is given up after busyLimitMs.
struct DfuTiming
{
    uint32_t requestTimeoutMs = 5000;
    uint32_t busyLimitMs = 60000;
};

// DFU request codes and the unit's own requests.
namespace DfuRequest
{
constexpr uint8_t Download = 1;
constexpr uint8_t Upload = 2;
constexpr uint8_t GetStatus = 3;
constexpr uint8_t Detach = 0xF2;
constexpr uint8_t EndOfDfu = 0xF3;
constexpr uint8_t StartDownload = 0xF4;
} // namespace DfuRequest

// Unpacks little-endian bytes into consecutive fields named by a format: 'b' 8 bits,
// 'w' 16 bits, 'd' 32 bits, 'u' 16 bytes. Returns false (nothing written) when the
// format needs more than `size` bytes or has another letter.
bool UnpackDescriptor(const uint8_t* data, size_t size, const char* format, void* destination, size_t destinationSize);

// The DFU functional descriptor among class-specific bytes (an interface's extra bytes):
// the first descriptor of type 0x21 that holds at least 7 bytes.
bool FindDfuFunctionalDescriptor(const std::vector<uint8_t>& extra, DfuFunctionalDescriptor& out);

// The generic USB interface over libusb. Every call goes to the binding installed in
// LibusbWrapper; libusb results become DeviceStatus values. The device handle is kept in
// the device record and shared by all interfaces of the unit: the first Open opens it for
// all, any Close closes it for all.
//
// Also carries the DFU exchange (block loop, status reads, upload) and its progress
// record, which other threads read through GetProgress.
class LibusbInterface : public IUsbGenericIface
{
public:
    static constexpr uint16_t kEnglishLanguageId = 0x0409;

    LibusbInterface(DeviceRecord* record, libusb_device* device);
    ~LibusbInterface() override;

    LibusbInterface(const LibusbInterface&) = delete;
    LibusbInterface& operator=(const LibusbInterface&) = delete;

    DeviceStatus Open() override;
    DeviceStatus Close() override;
    DeviceStatus ClaimInterface(uint8_t configIndex, uint8_t iface, uint8_t& firstEndpoint,
                                uint8_t& secondEndpoint) override;
    DeviceStatus ReleaseInterface(uint8_t iface) override;
    DeviceStatus GetDeviceDescriptor(DeviceDescriptor& out) override;
    DeviceStatus GetDeviceStrings(std::string& manufacturer, std::string& product, std::string& serial) override;
    // BadDeviceResponse (output untouched) when libusb lists an interface without
    // alternate settings.
    DeviceStatus GetConfigDescriptor(ConfigDescriptor& out) override;
    // BadDeviceResponse with an empty text for a descriptor that is not valid UTF-16.
    DeviceStatus GetStringDescriptor(std::string& out, uint8_t index, uint16_t languageId) override;
    DeviceStatus DataTransfer(uint8_t endpoint, uint8_t* data, int32_t length, int32_t& transferred,
                              uint32_t timeoutMs) override;
    DeviceStatus SendControlRequest(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                    uint16_t wLength, uint8_t* data, uint32_t& transferred,
                                    uint32_t timeoutMs) override;
    DeviceStatus SetConfiguration(uint8_t configurationValue) override;
    DeviceStatus ControlTransfer(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                 uint8_t* data, uint16_t wLength, uint32_t& transferred, uint32_t timeoutMs) override;
    DeviceStatus BulkTransfer(uint8_t endpoint, uint8_t* data, int32_t length, int32_t& transferred,
                              uint32_t timeoutMs) override;
    DeviceStatus ReadDeviceDescriptor(DeviceDescriptor& out) override;
    DeviceStatus ReadDriverConfigDescriptor(uint8_t* data, uint16_t size, uint32_t& transferred) override;
    // The caller frees a descriptor it receives with FreeConfigDescriptor.
    DeviceStatus ReadActiveConfigDescriptor(libusb_config_descriptor*& out) override;
    DeviceStatus ReadConfigDescriptor(uint8_t index, libusb_config_descriptor*& out) override;
    DeviceStatus ReadStringDescriptor(uint8_t index, uint16_t languageId, uint8_t* data, int32_t length,
                                      int32_t& count) override;
    DeviceStatus ReadDriverStringDescriptor(uint8_t index, uint16_t languageId, char16_t* buffer,
                                            uint32_t sizeInUnits) override;
    DeviceStatus GetAlternateSetting(uint8_t iface, uint8_t& out, uint32_t timeoutMs) override;
    DeviceStatus GetContext(InterfaceContext& out) override;
    DeviceStatus FindDfuInterface(uint16_t& index, bool& inDfuMode) override;
    DeviceStatus SendDfuDetach(uint8_t iface) override;
    bool IsHighSpeed() override;
    DeviceStatus ToDeviceStatus(uint32_t driverCode) override;

    void FreeConfigDescriptor(libusb_config_descriptor* config);

    libusb_device* GetDevice() const { return m_device.load(); }
    libusb_device_handle* GetHandle() const;
    DeviceRecord* GetRecord() const { return m_record; }

    // DFU exchange.
    DeviceStatus GetDfuFunctionalDescriptor(DfuFunctionalDescriptor& out);
    // One DFU_GETSTATUS on the interface; updates the progress record. pollTimeoutMs gets
    // the unit's bwPollTimeout (0 when the reply was not a full status).
    DeviceStatus DfuUpdateStatus(uint16_t iface, uint32_t* pollTimeoutMs = nullptr);
    // One DFU_DNLOAD block; size 0 with data is refused (InvalidParameter).
    DeviceStatus DfuDownload(uint16_t blockNumber, uint16_t size, const uint8_t* data);
    // The whole download of an image file: start request, blocks, end block. Stops at the
    // first block the unit does not take or reports an error for.
    DeviceStatus DownloadImage(const std::string& path, uint16_t imageNumber);
    // DFU_UPLOAD blocks into the block buffer until the unit sends a short or empty block.
    // A failed request fails the upload.
    DeviceStatus UploadImage(const std::string& path);
    // Writes the block buffer (what the last upload received) to a file.
    DeviceStatus SaveBlockBuffer(const std::string& path);
    // The unit's end-of-DFU request, then one status read on the interface.
    DeviceStatus EndDfu(uint16_t iface);
    DeviceStatus SendStartDownload(uint16_t imageNumber);

    DfuProgress GetProgress() const;
    // Marks the transfer's end when it was cut short from outside (an exception).
    void SetProgressState(DfuState state);
    std::vector<uint8_t> GetBlockBuffer() const;
    void SetDfuTiming(const DfuTiming& timing);
    DfuTiming GetDfuTiming() const;

private:
    DeviceStatus DfuControl(uint8_t bmRequestType, uint8_t request, uint16_t wValue, uint16_t wIndex, uint8_t* data,
                            uint16_t wLength, uint32_t& transferred);
    DeviceStatus WaitWhileBusy(uint32_t pollTimeoutMs);
    void CloseHandle();

    DeviceRecord* const m_record;         // not owned, shared by the unit's interfaces
    std::atomic<libusb_device*> m_device; // not owned: the device manager keeps the reference

    mutable std::mutex m_bufferMutex;
    std::vector<uint8_t> m_blockBuffer;

    mutable std::mutex m_progressMutex; // read from other threads while a transfer runs
    DfuProgress m_progress;
    DfuTiming m_timing;
};

} // namespace Tarvel::USB
