#pragma once

#include "UsbAudioDriver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The driver's firmware update over DFU 1.1: the unit is detached into its DFU mode, the
// image is sent in blocks of the unit's transfer size, and after the last image the unit is
// reset back into its application mode. Runs on a thread of its own; the caller polls Status.
namespace Tarvel::UsbDriver
{

struct DfuTimings
{
    unsigned reappearMs = 15000;   // how long a unit may be away while it changes mode
    unsigned scanMs = 100;         // bus scans while waiting for it
    unsigned busyLimitMs = 120000; // how long a unit may answer that it is busy, in all, per wait
};

class UsbDfu
{
public:
    explicit UsbDfu(UsbAudioDriver& driver, DfuTimings timings = {});
    ~UsbDfu();

    uint32_t LoadImage(const char16_t* path, uint32_t flags);
    uint32_t SetImage(std::vector<uint8_t> image);
    uint32_t ImageSize(uint32_t* size, uint32_t flags);
    uint32_t Image(void* buffer, uint32_t size, uint32_t* copied, uint32_t flags);
    uint32_t StartDownload(uint32_t deviceIndex, uint32_t image, uint32_t flags);
    uint32_t StartUpload(uint32_t deviceIndex, uint32_t image, uint32_t flags);
    uint32_t Status(uint32_t* state, uint32_t* done, uint32_t* total, uint32_t* error);
    uint32_t End();

    enum State : uint32_t
    {
        Idle = 0,
        Initializing = 1,
        EnteringDfu = 2,
        InProgress = 3,
        EnteringApplication = 4,
        Finished = 5,
        Failed = 6
    };

private:
    uint32_t Start(uint32_t deviceIndex, bool download, uint32_t flags);
    void Run(std::shared_ptr<UsbAudioDriver::Unit> unit, bool download, bool last);
    std::shared_ptr<UsbAudioDriver::Unit> WaitForUnit(const std::string& serial, bool dfuMode);
    uint32_t Download(UsbAudioDriver::Unit& unit);
    uint32_t Upload(UsbAudioDriver::Unit& unit);
    uint32_t WaitWhileBusy(UsbAudioDriver::Unit& unit, uint8_t& dfuState);
    static size_t BlockSize(const UsbAudioDriver::Unit& unit);
    void Fail(uint32_t error);
    void Join();

    UsbAudioDriver& m_driver;
    const DfuTimings m_timings;
    std::mutex m_lock;
    std::vector<uint8_t> m_image;
    std::atomic<uint32_t> m_state{Idle};
    std::atomic<uint32_t> m_done{0};
    std::atomic<uint32_t> m_total{0};
    std::atomic<uint32_t> m_error{0};
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    std::shared_ptr<UsbAudioDriver::Unit> m_dfuUnit; // a unit kept in DFU mode between images
};

} // namespace Tarvel::UsbDriver
