#include "FwUpdate/TarvelUpdater.h"

#include "FwUpdate/PathText.h"

#include "managers/DeviceManagerFactory.h"
#include "managers/IDeviceManager.h"
#include "platform/SleepInhibitor.h"

#include "CLog.h"

#include <filesystem>
#include <stdexcept>

namespace Tarvel::FwUpdate
{

using USB::IDeviceManager;
using USB::UniqueDeviceIdentifier;

namespace
{

const char* const TarvelUpdaterCategory = "usb";

// No method has this value: the first image always gets an updater.
constexpr int32_t NoMethod = 4;

constexpr std::chrono::milliseconds RetryPause{500};
// A unit re-enumerates after each image; how long we wait for it to be listed again.
constexpr std::chrono::milliseconds ReturnPoll{25};
constexpr std::chrono::milliseconds ReturnLimit{10000};
constexpr std::chrono::milliseconds KeepAwakePeriod{1000};

std::string FailedUpdaterText(const FirmwareImage& image)
{
    return "Failed to initialize an updater for image " + std::to_string(int64_t{image.imageNumber} + 1) + " (" +
           image.fileName + ")";
}

bool SameIdentity(const UniqueDeviceIdentifier& a, const UniqueDeviceIdentifier& b)
{
    return a.vid == b.vid && a.pid == b.pid && a.uid == b.uid && a.serial == b.serial && a.locationId == b.locationId;
}

// Progress weight and phase shares of an image, by its kind.
ProgressEntry EntryFor(const FirmwareImage& image, uint64_t size)
{
    ProgressEntry entry;
    entry.name = image.fileName;
    entry.weight = size / 1000;
    entry.check = 0.0f;
    switch (image.kind)
    {
    case ImageKind::OsV2:
    case ImageKind::Sw:
        entry.upload = 0.5f;
        entry.install = 0.5f;
        break;
    case ImageKind::Fw:
        entry.weight *= 2000;
        entry.upload = 0.01f;
        entry.install = 0.99f;
        break;
    case ImageKind::Os:
    case ImageKind::Unspecified:
        entry.upload = 0.0f;
        entry.install = 1.0f;
        break;
    }
    return entry;
}

} // namespace

TarvelUpdater::TarvelUpdater()
    : m_progression(&Progression::Instance())
    , m_sleep(RealSleep())
    , m_managerFactory([](const USB::DeviceManagerConfig& config) { return USB::CreateDeviceManager(config); })
    , m_inhibitor(std::make_unique<Platform::SleepInhibitor>())
{
}

TarvelUpdater::~TarvelUpdater()
{
    StopKeepAwake();
}

void TarvelUpdater::SetSleepInhibitor(std::unique_ptr<Platform::SleepInhibitor> inhibitor)
{
    m_inhibitor = std::move(inhibitor);
}

std::string TarvelUpdater::GetStatusText() const
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_statusText;
}

void TarvelUpdater::SetStatusText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_statusText = text;
}

UpdateResult TarvelUpdater::UpdateFirmware(const UniqueDeviceIdentifier& device, const std::string& packagePath,
                                           IDeviceManager* manager)
{
    FirmwarePackage package;
    TLOG(TarvelUpdaterCategory, CLog::Notice, "Burning " << packagePath << " on device " << device.ToString());
    if (m_progression != nullptr)
        m_progression->SetStatus(UpdateStatus::Unknown, 0.0f);
    package.productId = static_cast<uint16_t>(device.pid);
    SetStatusText("Reading package information...");

    const UpdateResult loaded = LoadPackage(device.pid, package, packagePath, {}, packageCheck);
    if (!loaded.success)
        return {false, loaded.message};
    return InstallImages(device, package, manager);
}

void TarvelUpdater::StartKeepAwake()
{
    StopKeepAwake();
    m_keepAwake = true;
    // Held before the first transfer starts; the thread renews it every second.
    KeepAwakeOnce();
    m_keepAwakeThread = std::thread(&TarvelUpdater::PreventSleep, this);
}

void TarvelUpdater::KeepAwakeOnce()
{
    if (!m_inhibitor || !m_inhibitor->KeepAwake())
        TLOG(TarvelUpdaterCategory, CLog::Warning, "Failed to prevent system to go into sleep mode");
}

void TarvelUpdater::StopKeepAwake()
{
    {
        std::lock_guard<std::mutex> lock(m_keepAwakeMutex);
        m_keepAwake = false;
    }
    m_keepAwakeWake.notify_all();
    if (m_keepAwakeThread.joinable())
        m_keepAwakeThread.join();
    if (m_inhibitor)
        m_inhibitor->Release();
}

void TarvelUpdater::PreventSleep()
{
    std::unique_lock<std::mutex> lock(m_keepAwakeMutex);
    for (;;)
    {
        // Woken early when the update ends, so that it does not wait for the next second.
        if (m_keepAwakeWake.wait_for(lock, KeepAwakePeriod, [this] { return !m_keepAwake; }))
            return;
        lock.unlock();
        KeepAwakeOnce();
        lock.lock();
    }
}

void TarvelUpdater::CleanUpAfterUpdate(FirmwarePackage& package)
{
    // Only a folder the package owns is removed, never a path that was merely set.
    const std::filesystem::path folder = package.storage.Path();
    std::error_code error;
    if (!package.storage.Remove(error))
        TLOG(TarvelUpdaterCategory, CLog::Warning,
             "The extracted files from the FW update failed to be cleaned. Path: " << ToGenericPathText(folder)
                                                                                   << " Error: " << error.message());
    package.checked = false;
    StopKeepAwake();
}

UpdateResult TarvelUpdater::InstallImages(const UniqueDeviceIdentifier& device, FirmwarePackage& package,
                                          IDeviceManager* manager)
{
    if (!package.checked)
        return {false, "The firmware package has not been checked."};
    StartKeepAwake();

    std::unique_ptr<IDeviceManager> ownManager;
    UpdaterContext context;
    bool pastManager = false;
    // Every way out: the updater torn down, our manager gone, the files removed, the
    // computer allowed to sleep again.
    const auto finish = [&](UpdateResult result) {
        SetStatusText("");
        if (pastManager)
        {
            if (!result.success)
                context.failed = true;
            if (m_updater)
                m_updater->TearDown(context, true);
            m_updater.reset();
            ownManager.reset();
        }
        CleanUpAfterUpdate(package);
        return result;
    };

    m_device = device;

    if (manager == nullptr)
    {
        try
        {
            ownManager = CreateDeviceManagerAndFindDevice(m_device, package, driverClassId);
        }
        catch (...)
        {
            // Reaches the caller, after the clean-up.
            finish({false, ""});
            throw;
        }
        if (!ownManager)
            return finish({false, "Error. The device manager hasn't been created or the device hasn't been found."});
        manager = ownManager.get();
    }
    pastManager = true;

    const size_t count = package.images.size();
    if (m_progression != nullptr)
    {
        m_progression->Reset();
        for (const FirmwareImage& image : package.images)
        {
            std::error_code error;
            const uintmax_t size = std::filesystem::file_size(ImageFilePath(package, image), error);
            m_progression->AddEntry(EntryFor(image, error ? 0 : static_cast<uint64_t>(size)));
        }
        m_progression->SetCurrentEntry(0);
    }

    int32_t currentMethod = NoMethod;
    context = UpdaterContext{nullptr, m_device, std::string(), false};
    std::string firstFailure;

    for (size_t position = 0; position < count; ++position)
    {
        const FirmwareImage& image = package.images[position];
        const bool lastImage = position + 1 == count;
        if (position > 0)
            WaitForDevice(*manager);
        int64_t attemptsLeft = int64_t{retryCount} + 1;
        UpdateResult result;
        for (;;)
        {
            if (m_progression != nullptr)
                m_progression->SetStatus(UpdateStatus::Unknown, 0.0f);

            const bool identityChanged = manager->ResolveIdentifier(m_device);
            if (identityChanged || static_cast<int32_t>(image.method) != currentMethod)
            {
                if (m_updater)
                {
                    const UniqueDeviceIdentifier before = context.device;
                    if (!m_updater->TearDown(context, false).success)
                        return finish({false, FailedUpdaterText(image)});
                    // Only an identity the updater reported counts; an unchanged context
                    // still holds the device as it was before it re-enumerated.
                    if (!SameIdentity(context.device, before) && !SameIdentity(context.device, m_device))
                        m_device = context.device;
                }
                if (customCleanup)
                    customCleanup(context, currentMethod, image);
                try
                {
                    m_updater.reset();
                    m_updater = CreateUpdater(image.method, package.productId, m_progression, m_sleep);
                }
                catch (const std::exception& error)
                {
                    TLOG(TarvelUpdaterCategory, CLog::Error, "Cannot create updater: " << error.what());
                    return finish({false, FailedUpdaterText(image)});
                }
                currentMethod = static_cast<int32_t>(image.method);
                context = UpdaterContext{manager, m_device, package.version, false};
                TLOG(TarvelUpdaterCategory, CLog::Notice, "Setup updater of type " << currentMethod);
                const UpdateResult setup = m_updater->Setup(context);
                if (!setup.success && !ignoreErrors)
                    return finish({false, setup.message});
                TLOG(TarvelUpdaterCategory, CLog::Notice,
                     "Setup OK updater of type " << currentMethod << " (" << setup.message << ")");
            }

            if (image.method != UpdateMethod::Dfu)
            {
                TLOG(TarvelUpdaterCategory, CLog::Error,
                     "Cannot create update parameters: Unknown UpdateParameters type to construct.");
                return finish({false, "Failed to initialize update parameters for image " +
                                          std::to_string(int64_t{image.imageNumber} + 1) + " (" + image.fileName +
                                          ")"});
            }
            DfuUpdateParameters parameters;
            parameters.manager = manager;
            parameters.device = m_device;
            parameters.file = ImageFilePath(package, image).string();
            parameters.index = static_cast<uint64_t>(static_cast<int64_t>(image.imageNumber));
            parameters.count = count;
            parameters.last = lastImage;
            parameters.attributes = image.attributes;
            parameters.download = true;
            // A failed attempt gave the device up: a retry selects it again.
            parameters.enterDfuMode = position == 0 || attemptsLeft != int64_t{retryCount} + 1;
            parameters.startDelay = startDelay;

            result = m_updater->Update(parameters);

            if (!result.success && retryOnFailure)
            {
                m_sleep(RetryPause);
                if (!manager->HasDevice(m_device))
                    attemptsLeft = 0;
                TLOG(TarvelUpdaterCategory, CLog::Error,
                     "[RETRY] failed to install image " << image.fileName
                                                        << ". Number of attempts remaining: " << attemptsLeft);
            }
            if (result.success || !retryOnFailure || attemptsLeft <= 0)
                break;
            --attemptsLeft;
        }

        if (!result.success)
        {
            if (!ignoreErrors)
                return finish({false, result.message, result.unitLeft});
            // Carry on with the next image, but the update as a whole has failed.
            if (firstFailure.empty())
                firstFailure = result.message;
        }
        if (!lastImage && m_progression != nullptr)
        {
            m_progression->SetCurrentEntry(position + 1);
            m_progression->ClearStatus();
        }
    }
    if (!firstFailure.empty())
        return finish({false, firstFailure});
    return finish({true, "Success"});
}

UpdateResult TarvelUpdater::UpdateFromImageFile(const UniqueDeviceIdentifier& device, const std::string& imagePath,
                                                IDeviceManager* manager)
{
    const UpdateResult result =
        InstallImageFiles(static_cast<uint16_t>(device.pid), device, std::vector<std::string>{imagePath}, manager);
    if (result.success)
        return {true, "Success"};
    return {false, result.message};
}

UpdateResult TarvelUpdater::InstallImageFiles(uint16_t productId, const UniqueDeviceIdentifier& device,
                                              const std::vector<std::string>& files, IDeviceManager* manager)
{
    m_updater = CreateUpdater(UpdateMethod::Dfu, productId, m_progression, m_sleep);

    UniqueDeviceIdentifier target = device;
    std::unique_ptr<IDeviceManager> ownManager;
    if (manager == nullptr)
    {
        FirmwarePackage dfuPackage;
        dfuPackage.method = UpdateMethod::Dfu;
        ownManager = CreateDeviceManagerAndFindDevice(target, dfuPackage, driverClassId);
        if (!ownManager)
            return {false, "Undefined DeviceManager"};
        manager = ownManager.get();
    }

    const size_t count = files.size();
    std::string firstFailure;
    for (size_t k = 0; k < count; ++k)
    {
        int64_t attemptsLeft = int64_t{retryCount} + 1;
        UpdateResult result;
        for (;;)
        {
            DfuUpdateParameters parameters;
            parameters.manager = manager;
            parameters.device = target;
            parameters.file = files[k];
            parameters.index = k;
            parameters.count = count;
            parameters.last = k + 1 == count;
            parameters.download = true;
            parameters.enterDfuMode = k == 0 || attemptsLeft != int64_t{retryCount} + 1;
            parameters.startDelay = startDelay;
            result = m_updater->Update(parameters);
            if (!result.success && retryOnFailure)
                TLOG(TarvelUpdaterCategory, CLog::Error,
                     "[RETRY] failed to install image " << files[k]
                                                        << ". Number of attempts remaining: " << attemptsLeft);
            if (result.success || !retryOnFailure || attemptsLeft <= 0)
                break;
            --attemptsLeft;
        }
        if (!result.success)
        {
            if (!ignoreErrors)
                return {false, result.message, result.unitLeft};
            if (firstFailure.empty())
                firstFailure = result.message;
        }
    }
    if (!firstFailure.empty())
        return {false, firstFailure};
    return {true, "Success"};
}

std::unique_ptr<IDeviceManager> TarvelUpdater::CreateDeviceManagerAndFindDevice(UniqueDeviceIdentifier& device,
                                                                                const FirmwarePackage& package,
                                                                                const std::string& classId)
{
    std::unique_ptr<IDeviceManager> manager =
        CreateDfuDeviceManager(static_cast<uint16_t>(device.pid), package, classId);
    UniqueDeviceIdentifier found;
    if (!manager || !FindDevice(*manager, static_cast<uint16_t>(device.pid), found))
        return nullptr;
    device = found;
    return manager;
}

std::unique_ptr<IDeviceManager>
TarvelUpdater::CreateDfuDeviceManager(uint16_t productId, const FirmwarePackage& package, const std::string& classId)
{
    TLOG(TarvelUpdaterCategory, CLog::Info,
         "DFUUpdater Init with PID " << productId << " in mode "
                                     << (package.method == UpdateMethod::Dfu ? " DFU." : " Bulk."));
    const std::vector<USB::ProductEntry> products = {USB::ProductEntry{productId, "", USB::ProductEntry{}.kind}};
    USB::DeviceManagerConfig config;
    config.products = &products;
    config.hotplug = true;
    config.vendorFilter = true;
    if (package.method == UpdateMethod::Bulk || package.method == UpdateMethod::RkUpdate)
    {
        config.kind = USB::LibusbManagerNewBinding;
        config.vendorFilter = package.method == UpdateMethod::Bulk;
    }
    else if (!classId.empty())
    {
        config.kind = productId >= 0xAF00 && productId <= 0xAFFF ? USB::DriverManagerAudio : USB::DriverManagerMidi;
        config.classId = classId;
    }
    else
    {
        config.kind = USB::LibusbManagerNewBinding;
    }
    try
    {
        return m_managerFactory(config);
    }
    catch (const std::exception& error)
    {
        TLOG(TarvelUpdaterCategory, CLog::Error, "DeviceManager failed to be init: " << error.what());
        throw std::runtime_error(error.what());
    }
}

void TarvelUpdater::WaitForDevice(IDeviceManager& manager)
{
    const auto listed = [&] {
        if (manager.HasDevice(m_device))
            return true;
        // Back under another name: same ids, serial and location.
        const std::set<UniqueDeviceIdentifier> devices = manager.GetDevices();
        return devices.find(m_device) != devices.end();
    };
    std::chrono::milliseconds waited{0};
    while (!listed())
    {
        if (waited >= ReturnLimit)
        {
            TLOG(TarvelUpdaterCategory, CLog::Warning,
                 "The device " << m_device.ToString() << " has not come back after its update");
            return;
        }
        m_sleep(ReturnPoll);
        waited += ReturnPoll;
    }
}

bool TarvelUpdater::FindDevice(IDeviceManager& manager, uint16_t productId, UniqueDeviceIdentifier& found)
{
    TLOG(TarvelUpdaterCategory, CLog::Notice, "Searching for device with PID=" << productId);
    found = UniqueDeviceIdentifier();
    const std::set<UniqueDeviceIdentifier> devices = manager.GetDevices();
    if (devices.empty())
    {
        TLOG(TarvelUpdaterCategory, CLog::Error,
             "Device not found. Please verify that you have specified the correct PID, or try unplugging/re-plugging "
             "the device.");
        return false;
    }
    for (const UniqueDeviceIdentifier& candidate : devices)
    {
        if (candidate.pid == productId)
        {
            TLOG(TarvelUpdaterCategory, CLog::Notice, "TarvelUpdater::FindDevice: device found.");
            found = candidate;
            return true;
        }
    }
    TLOG(TarvelUpdaterCategory, CLog::Error, "TarvelUpdater::FindDevice: device not found");
    return false;
}

} // namespace Tarvel::FwUpdate
