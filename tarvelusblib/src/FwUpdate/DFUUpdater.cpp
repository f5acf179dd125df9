#include "FwUpdate/DFUUpdater.h"

#include "libusb_wrapper/DfuInterface.h"
#include "managers/IDeviceManager.h"

#include "CLog.h"

#include <algorithm>
#include <filesystem>

namespace Tarvel::FwUpdate
{

using USB::DeviceStatus;
using USB::DfuProgress;
using USB::DfuState;

namespace
{

const char* const Category = "usb";

// No state has this value: the first poll always counts as a change.
constexpr int32_t NoState = 8;

} // namespace

DFUUpdater::DFUUpdater(uint16_t productId, Progression* progression, SleepFunction sleep)
    : IUpdater(productId, progression)
    , m_sleep(sleep ? std::move(sleep) : RealSleep())
{
}

std::chrono::milliseconds DFUUpdater::TransferLimit(uint64_t imageSize)
{
    const uint64_t transferMs =
        imageSize / SlowestBytesPerSecond * 1000 + imageSize % SlowestBytesPerSecond * 1000 / SlowestBytesPerSecond;
    return FixedAllowance + std::chrono::milliseconds(static_cast<int64_t>(transferMs));
}

UpdateResult DFUUpdater::Update(const UpdateParameters& base)
{
    const auto* dfu = dynamic_cast<const DfuUpdateParameters*>(&base);
    if (dfu == nullptr || base.manager == nullptr)
        return {false, "Unknown UpdateParameters type to construct."};
    const DfuUpdateParameters& p = *dfu;
    USB::IDeviceManager& manager = *p.manager;
    const std::string deviceText = p.device.ToString();
    const std::string direction = p.download ? "download" : "upload";
    const UpdateResult cannotEnter{false, "Failed to enter DFU mode for device " + deviceText};

    std::error_code status;
    if (!std::filesystem::exists(std::filesystem::path(p.file), status))
    {
        const std::string text = "FW file " + p.file + " not found.";
        TLOG(Category, CLog::Error, text);
        return {false, text};
    }
    const uintmax_t fileSize = std::filesystem::file_size(std::filesystem::path(p.file), status);
    const uint64_t imageSize = status ? 0 : static_cast<uint64_t>(fileSize);

    const float base0 = p.count <= 1 ? 0.0f : static_cast<float>(p.index) / static_cast<float>(p.count);

    if (p.enterDfuMode && manager.SelectDfuDevice(p.device) != DeviceStatus::Success)
    {
        manager.EndDfu(true);
        return cannotEnter;
    }
    // From here every way out ends the procedure; a failure also gives up the device, so a
    // retry selects it afresh.
    const auto endWith = [&](UpdateResult result, bool release) {
        manager.EndDfu(release || !result.success);
        return result;
    };
    const std::weak_ptr<USB::DfuInterface> interface = manager.GetDfuInterface(p.device);
    if (interface.expired())
    {
        TLOG(Category, CLog::Error, "Failed to get DFU interface.");
        return endWith(cannotEnter, true);
    }

    if (p.startDelay > 0)
        m_sleep(std::chrono::seconds(p.startDelay));

    DeviceStatus st = DeviceStatus::Success;
    if (p.download)
    {
        // Without the image in the interface the device would be given whatever it held before.
        const std::shared_ptr<USB::DfuInterface> locked = interface.lock();
        if (!locked || locked->SetInputFile(p.file) != DeviceStatus::Success)
            return endWith({false, "Failed to load firmware file '" + p.file + "' into memory."}, true);
        st = manager.StartDfuDownload(static_cast<uint32_t>(p.index & 0xFFFFFFFFu), p.last ? 1 : 0);
    }
    else
    {
        st = manager.StartDfuUpload();
    }
    if (st != DeviceStatus::Success)
        return endWith({false, "Failed to start firmware " + direction + " for device " + deviceText}, true);

    const UpdateResult stuck{false, "FW Update failed. Please reboot your device and retry."};
    DfuProgress record;
    st = manager.GetDfuProgress(record);
    if (st == DeviceStatus::Success)
        m_lastDfuStatus = record.dfuStatus;
    std::chrono::milliseconds elapsed{0};
    std::chrono::milliseconds sinceMove{0};
    int32_t previousState = NoState;
    uint32_t previousTransferred = 0;
    uint64_t polls = 0;
    for (;;)
    {
        m_sleep(PollPeriod);
        elapsed += PollPeriod;
        if (st != DeviceStatus::Success)
            break;
        if (record.state == DfuState::InProgress)
        {
            if (record.total != 0 && m_progression != nullptr)
            {
                const float fraction =
                    std::min(1.0f, static_cast<float>(record.transferred) / static_cast<float>(record.total));
                // Image numbers need not run from 0: never report past the whole.
                const float progress = std::clamp(fraction / static_cast<float>(p.count) + base0, 0.0f, 1.0f);
                m_progression->SetStatus(UpdateStatus::Installing, progress);
                m_progressText =
                    "Update progress: " + std::to_string(static_cast<int>(m_progression->ComputeProgress() * 100)) +
                    "%";
            }
            if (polls % 20 == 0 && m_progression != nullptr)
                m_progression->Print();
            ++polls;
        }
        // A unit that moves, by its state or by its byte count, is not stuck.
        if (static_cast<int32_t>(record.state) == previousState && record.transferred == previousTransferred)
        {
            sinceMove += PollPeriod;
            if (sinceMove >= StuckLimit)
            {
                TLOG(Category, CLog::Error,
                     "The device is blocked in \"" << USB::DfuStateName(record.state) << "\" during more than "
                                                   << StuckLimit.count() / 1000 << " seconds. FW Update is aborted.");
                return endWith(stuck, true);
            }
        }
        else
        {
            sinceMove = std::chrono::milliseconds(0);
        }
        // An upload's size is only known from the unit.
        const std::chrono::milliseconds limit = TransferLimit(std::max<uint64_t>(imageSize, record.total));
        if (elapsed >= limit)
        {
            TLOG(Category, CLog::Error,
                 "The firmware " << direction << " of " << p.file << " took more than " << limit.count() / 1000
                                 << " seconds. FW Update is aborted.");
            return endWith(stuck, true);
        }
        previousState = static_cast<int32_t>(record.state);
        previousTransferred = record.transferred;
        st = manager.GetDfuProgress(record);
        if (st == DeviceStatus::Success)
            m_lastDfuStatus = record.dfuStatus;
        if (st != DeviceStatus::Success || record.state == DfuState::EnteringAppMode ||
            record.state == DfuState::Finished || record.state == DfuState::Failed)
            break;
    }

    if (m_progression != nullptr)
        m_progression->SetStatus(UpdateStatus::Done, 1.0f);

    UpdateResult result;
    if (st != DeviceStatus::Success)
    {
        result = {false,
                  "Firmware " + direction + " failed for device " + deviceText +
                      ". Reason: " + USB::DeviceStatusText(st),
                  st == DeviceStatus::InvalidDevice};
    }
    else
    {
        TLOG(Category, CLog::Notice, "Finished: " << USB::DfuStatusText(record.dfuStatus));
        if (record.state == DfuState::Failed)
        {
            result = {false, record.dfuStatus != 0 ? USB::DfuStatusText(record.dfuStatus)
                                                   : "DFU Status is OK. The device may have been disconected."};
        }
        else
        {
            result = {true, "Firmware " + direction + " successful for device " + deviceText};
            if (!p.download)
            {
                const std::shared_ptr<USB::DfuInterface> locked = interface.lock();
                if (!locked || locked->SaveOutputFile(p.file) != DeviceStatus::Success)
                    result = {false, "Failed to save uploaded firmware to file '" + p.file + "'"};
            }
        }
    }
    return endWith(result, p.last);
}

} // namespace Tarvel::FwUpdate
