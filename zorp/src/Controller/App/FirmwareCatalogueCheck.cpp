// The firmware of the open unit against the update service's catalogue.
#include "Controller/App/FirmwareCatalogueCheck.h"

#include <cstdint>
#include <optional>

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CLog.h"
#include "HttpHeaders.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/App/IBaltaroView.h"
#include "Controller/App/IUnitLeftNotice.h"
#include "Controller/App/LatestFirmwareDownload.h"
#include "Controller/ParameterSet.h"
#include "Controller/State/IUnitReports.h"
#include "BaltaroLib/BTDevice.h"
#include "IUsbGenericIface.h"
#include "UsbDescriptors.h"
#include "stlutils/StlUtils.h"

namespace Tarvel::Baltaro
{

namespace
{
constexpr const char* kNotUpdated = "its firmware was not updated.";

// The rack's firmware up to this word is its production firmware.
constexpr uint16_t kLastProductionFirmware = 0x0111;

// High byte, then the two nibbles of the low byte: 0x0123 reads "1.2.3".
std::string FirmwareVersionText(uint16_t word)
{
    // Each part is printed in decimal, so a part can have two digits: 0x0A1F reads "10.1.15".
    return std::to_string(word >> 8) + "." + std::to_string((word >> 4) & 0xF) + "." + std::to_string(word & 0xF);
}
} // namespace

using namespace Internal;

FirmwareCatalogueCheck::FirmwareCatalogueCheck(IFirmwareCatalogueHost& host, ParameterSet& registry,
                                               const OpenUnit& unit, const IUsbDeviceManagerSource& usb,
                                               IMessageThreadCalls& calls, IUnitReports& reports,
                                               std::mutex& registryLock, IFirmwarePreferences& preferences)
    : m_host(host)
    , m_preferences(preferences)
    , m_registry(registry)
    , m_unit(unit)
    , m_usb(usb)
    , m_calls(calls)
    , m_reports(reports)
    , m_registryLock(registryLock)
{
}

const std::string& FirmwareCatalogueCheck::UpdateServer() const
{
    // The method returns a reference, so the empty text for a missing service has to outlive the
    // call.
    static const std::string none;
    return m_service != nullptr ? m_service->GetUpdateServer() : none;
}

bool FirmwareCatalogueCheck::CanCheckFirmware()
{
    USB::IDeviceManager* usb = m_usb.GetUsbDeviceManager();
    // The null test stands first because IsDfuInProgress answers false for a null manager, which
    // would otherwise pass as ready.
    return usb != nullptr && !IsDfuInProgress(usb) && BaltaroLib::BTDevice::IsConnected(m_unit.DeviceRef());
}

std::optional<uint16_t> FirmwareCatalogueCheck::ReadVersionWord()
{
    const std::shared_ptr<BaltaroLib::BTDevice> dev = m_unit.Device();
    if (!dev)
        return std::nullopt;
    uint16_t word = 0;
    // The descriptor is read inside CallInterface, and the closure's status tells whether the word
    // may be used: InvalidDevice when there is no generic interface, otherwise the status of the
    // read.
    const USB::DeviceStatus status = dev->CallInterface([&word](const BaltaroLib::BTDevice::InterfacePtr& audio) {
        const std::shared_ptr<USB::IUsbGenericIface> generic = audio->GetGenericInterface();
        if (!generic)
            return USB::DeviceStatus::InvalidDevice;
        USB::DeviceDescriptor descriptor;
        const USB::DeviceStatus read = generic->GetDeviceDescriptor(descriptor);
        // Copied before the status is known; after a failed read the test below drops it and the
        // caller gets no version.
        word = descriptor.bcdDevice;
        return read;
    });
    if (status != USB::DeviceStatus::Success)
        return std::nullopt;
    return word;
}

// Shows the version word as text, and an absent word as empty text, which CheckFirmwareOnce takes
// as a version not known yet. With posted set, the values go through the reports object to the
// message thread; otherwise the registry is written directly, so the caller must then be on the
// thread that owns it.
void FirmwareCatalogueCheck::ShowVersion(std::optional<uint16_t> word, bool posted)
{
    std::string text;
    if (word)
    {
        text = FirmwareVersionText(*word);
        // For the rack, 0x0111 ("1.1.1") still counts as production firmware and 0x0112 does not.
        if (m_unit.Identifier().pid == Internal::kRackProductId && *word <= kLastProductionFirmware)
        {
            try
            {
                const uint32_t id = m_registry.GetParamByName("Production Firmware").id;
                if (posted)
                    m_reports.UpdateParamFromDevice(id, 1.0f, std::string(), true);
                else
                    m_registry.SetParamValue(id, 1.0f, true);
            }
            catch (const std::out_of_range& error)
            {
                TLOG("parameters", CLog::Error, error.what());
            }
        }
    }

    // A try of its own, so that a registry without the production parameter still gets its version
    // text.
    try
    {
        const uint32_t id = m_registry.GetParamByName("Firmware Version").id;
        if (posted)
            m_reports.SetParamTextInGuiThread(id, text);
        else
            m_registry.SetParamText(id, text, true);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
}

void FirmwareCatalogueCheck::ForgetShownVersion()
{
    // Both memories have to go: CheckFirmwareOnce prefers this member to the registry's text, and
    // "0.0.0" there makes a later version such as "1.2.3" count as not shown yet.
    m_lastShown.clear();
    const uint32_t shown = m_registry.GetParamByName("Last Shown Firmware Version").id;
    m_calls.CallInGuiThread([this, shown] { m_registry.SetParamText(shown, "0.0.0", true); });
}

// Answers the user's request for the latest firmware in three steps: the message thread reads the
// version and sku, this thread makes the slow catalogue request, and the outcome is posted back. A
// known product starts the download; otherwise the status text says why nothing happens.
void FirmwareCatalogueCheck::AnswerFirmwareCatalogueRequest()
{
    struct Snapshot
    {
        bool valid = false;
        std::string version;
        std::string sku;
    } before;
    m_calls.CallInGuiThreadAndWait([this, &before] {
        try
        {
            before.version = m_registry.GetParamByName("Firmware Version").GetText();
            before.sku = m_registry.usbIds.sku;
            // Without a sku there is no product key, so the request ends before the service is
            // asked.
            before.valid = !before.sku.empty();
        }
        catch (const std::out_of_range& error)
        {
            TLOG("parameters", CLog::Error, "Can't ask for the latest firmware: " << error.what());
        }
    });
    if (!before.valid || !UpdateManager())
        return;
    const ProductKey key{before.sku, kFirmwareComponent};
    try
    {
        // The installed version goes out with a fourth part: "1.2.3" is sent as "1.2.3.65535". An
        // exception here is only logged; the test after it still decides what the user is told.
        UpdateManager()->RefreshProduct(ProductDescription{key, before.version + ".65535"});
    }
    catch (const std::exception& error)
    {
        TLOG("update", CLog::Error, "Firmware catalogue request failed: " << error.what());
    }
    // What the service answered now: a catalogue read before does not stand for it.
    const bool known = UpdateManager()->LastCatalogueAnswered() && CatalogueHasVersion(*UpdateManager(), key);
    // Key and outcome are captured by value, since this method may have returned before the posted
    // closure runs.
    m_calls.CallInGuiThread([this, key, known] {
        if (known)
        {
            if (m_latest != nullptr)
                m_latest->Start(key, true);
            return;
        }
        const std::string text = "The update service at " + Tarvel::UpdateManager::UrlForLog(UpdateServer()) +
                                 " cannot be reached, or it has no firmware for this unit.";
        TLOG("update", CLog::Error, text);
        try
        {
            m_registry.SetParamText(m_registry.GetParamByName("Upgrade Status").id, text, true);
            // Remembered word for word, so that CheckFirmwareOnce can recognise its own message
            // later and replace it once the service answers.
            m_unreachableStatus = text;
        }
        catch (const std::out_of_range& error)
        {
            TLOG("parameters", CLog::Error, error.what());
        }
    });
}

// Compares the open unit's firmware with the catalogue and prepares at most one dialog. False
// means that the version could not be read yet, so a later call may do better. True means that
// this check is over, also when there is nothing to ask or the request failed.
bool FirmwareCatalogueCheck::CheckFirmwareOnce()
{
    // What the check needs is read on the message thread, which owns the registry, under
    // the queue lock; the lock is not held during the catalogue request.
    struct Snapshot
    {
        bool valid = false;
        std::string version;
        std::string minimum;
        std::string sku;
        std::string deviceUid;
    } before;
    const bool read = m_calls.CallInGuiThreadAndWait([this, &before] {
        std::lock_guard<std::mutex> lock(m_registryLock);
        try
        {
            before.version = m_registry.GetParamByName("Firmware Version").GetText();
            before.minimum = m_registry.GetParamByName("Minimum Firmware Version").GetText();
            before.sku = m_registry.usbIds.sku;
            // Kept to tell, after the request, whether the answer still concerns the open unit.
            before.deviceUid = m_unit.Identifier().uid;
            before.valid = true;
        }
        catch (const std::out_of_range& error)
        {
            TLOG("parameters", CLog::Error, "Can't check the firmware: " << error.what());
        }
    });
    if (!read)
        return false;
    if (!before.valid)
        return true;
    if (before.version.empty() || before.version == "Unknown")
        return false;
    // Without a server or a product in the catalogue there is nothing to ask.
    if (before.sku.empty() || UpdateServer().empty() || !UpdateManager())
        return true;

    const std::string installed = before.version + ".65535";
    const ProductKey key{before.sku, kFirmwareComponent};
    ProductRecord product;
    // RefreshProduct comes first, as GetProduct only looks up what is already known and throws
    // std::out_of_range for an unknown key. That type is itself a std::exception, so its handler
    // has to precede the general one.
    try
    {
        UpdateManager()->RefreshProduct(ProductDescription{key, installed});
        product = UpdateManager()->GetProduct(key);
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, "Can't get latest firmware version: " << error.what());
        return true;
    }
    catch (const std::exception& error)
    {
        TLOG("update", CLog::Error, "Firmware check failed: " << error.what());
        return true;
    }

    const bool answered = UpdateManager()->LastCatalogueAnswered();
    std::function<void()> dialog;
    m_calls.CallInGuiThreadAndWait([&] {
        bool newer = false;
        std::string latest;
        std::string shown;
        uint32_t shownId = 0;
        uint32_t latestId = 0;
        {
            // Held for the identity test and the reads only; the texts further down are set after
            // it is released.
            std::lock_guard<std::mutex> lock(m_registryLock);
            // Another device opened meanwhile: the answer is not about it.
            if (m_unit.Identifier().uid != before.deviceUid)
                return;
            try
            {
                shownId = m_registry.GetParamByName("Last Shown Firmware Version").id;
                latestId = m_registry.GetParamByName("Latest Firmware").id;
                // A version announced earlier by this object wins over the registry's text.
                shown = m_lastShown.empty() ? m_registry.GetParamById(shownId).GetText() : m_lastShown;
            }
            catch (const std::out_of_range& error)
            {
                TLOG("parameters", CLog::Error, "Can't check the firmware: " << error.what());
                return;
            }
        }

        latest = NormalizeFirmwareVersion(product.version);
        newer = IsVersionLess(before.version, latest);
        // The service reached again: the words of UPDATE that it could not be are replaced.
        if (answered && !m_unreachableStatus.empty())
        {
            try
            {
                const uint32_t statusId = m_registry.GetParamByName("Upgrade Status").id;
                // Replaced only while it still shows that message; a status written since then
                // stays.
                if (m_registry.GetParamById(statusId).GetText() == m_unreachableStatus)
                {
                    const std::string text =
                        "The update service answered: " +
                        (newer ? "firmware " + latest + " is available." : std::string("the firmware is up to date."));
                    TLOG("usb", CLog::Notice, text);
                    m_registry.SetParamText(statusId, text, true);
                }
            }
            catch (const std::out_of_range& error)
            {
                TLOG("parameters", CLog::Error, error.what());
            }
            // Cleared whether or not the text was replaced, so one failure is followed up once.
            m_unreachableStatus.clear();
        }
        const bool outOfDate = IsVersionLess(before.version, before.minimum);
        // Each version is announced once. With "1.2.0" installed, "0.0.0" shown and "1.2.3"
        // latest, the dialog is prepared and "1.2.3" is recorded; the next check compares "1.2.3"
        // with itself and stays quiet. The version is recorded even when the unit already has it.
        if (!latest.empty() && IsVersionLess(shown, latest))
        {
            m_registry.SetParamText(shownId, latest, true);
            m_lastShown = latest;
            // Being below the minimum matters only when there is something newer to install;
            // without it no dialog is made.
            if (newer && outOfDate)
                dialog = [this, installed] { ShowFirmwareOutOfDateDialog(installed); };
            else if (newer)
                dialog = [this, latest] { ShowNewFirmwareDialog(latest); };
        }
        // Written on every check that gets this far, and empty when the service gave no version.
        m_registry.SetParamText(latestId, latest, true);
        if (IBaltaroView* view = m_host.GetView())
            view->UpdateFirmwareButtons(product.state, newer);
    });
    // Posted: the check does not wait for the user.
    if (dialog)
        m_calls.CallInGuiThread(std::move(dialog));
    return true;
}

std::string FirmwareCatalogueCheck::NormalizeFirmwareVersion(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t dot = text.find('.', start);
        // An empty piece counts as a part: "1..3" has three, and an empty text has one.
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() >= 3)
        return stlutils::join(".", parts.begin(), parts.begin() + 3);
    TLOG("update", CLog::Error,
         "Error in firmware revision found on the server: "
             << (text.empty() ? std::string("it gave no revision")
                              : "\"" + text + "\" has " + std::to_string(parts.size()) + " parts, not three"));
    return text;
}

void FirmwareCatalogueCheck::ShowNewFirmwareDialog(const std::string& latest)
{
    std::unique_ptr<ITarvelDialog> dialog = m_host.MakeDialog("New Firmware Available", 600, 130);
    if (!dialog)
        return;
    dialog->SetMessage(
        "A new firmware version (" + latest + ") is available for this device. Would you like to update it ?", -1);
    // Asked about the unit shown now; it may leave while the question is open.
    dialog->AddButton("Update", HidingButton([this, unit = m_unit.Identifier()](ITarvelDialog*) {
                          // When SayIfUnitLeft returns true, the short circuit skips the update,
                          // so a question about one unit does not start an update on another.
                          // HidingButton hides the dialog in both cases.
                          return (m_unitLeft != nullptr && m_unitLeft->SayIfUnitLeft(unit, kNotUpdated)) ||
                                 OnFirmwareUpdateChosen();
                      }));
    dialog->AddButton("Remind me later", CloseButton());
    // The only button here that saves the announced version to the preferences.
    dialog->AddButton("Skip this version",
                      HidingButton([this](ITarvelDialog*) { return OnSkipFirmwareVersionChosen(); }));
    dialog->Show();
}

// The stricter form of the question, for a unit below its minimum version: it offers no way to
// skip the version.
void FirmwareCatalogueCheck::ShowFirmwareOutOfDateDialog(const std::string& current)
{
    std::unique_ptr<ITarvelDialog> dialog = m_host.MakeDialog("New Firmware Available", 600, 130);
    if (!dialog)
        return;
    // The spaces belong to the inserted piece, so the sentence reads correctly with or without a
    // version in brackets.
    dialog->SetMessage("This firmware version" + (current.empty() ? std::string(" ") : " (" + current + ") ") +
                           "is out of date. Please update it.",
                       -1);
    // Asked about the unit shown now; it may leave while the question is open.
    dialog->AddButton("Update", HidingButton([this, unit = m_unit.Identifier()](ITarvelDialog*) {
                          return (m_unitLeft != nullptr && m_unitLeft->SayIfUnitLeft(unit, kNotUpdated)) ||
                                 OnFirmwareUpdateChosen();
                      }));
    dialog->AddButton("Cancel", CloseButton());
    dialog->Show();
}

// Opens the settings tab first, then triggers the download through its parameter, as a change made
// there would. True is returned even if that parameter is missing, which is only logged.
bool FirmwareCatalogueCheck::OnFirmwareUpdateChosen()
{
    m_host.OpenSettingsTab();
    try
    {
        const uint32_t id = m_registry.GetParamByName("Download Latest Firmware").id;
        m_calls.CallInGuiThread([this, id] { m_reports.SetParamAndSend(id, 0.0f, true, false); });
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
    return true;
}

bool FirmwareCatalogueCheck::OnSkipFirmwareVersionChosen()
{
    try
    {
        // Holds the version that CheckFirmwareOnce recorded before it prepared the dialog, so
        // saving this text saves the version being skipped.
        const USBParameter& shown = m_registry.GetParamByName("Last Shown Firmware Version");
        m_preferences.SaveParamToPreferences(shown, shown.GetText());
    }
    catch (const std::out_of_range& error)
    {
        TLOG("parameters", CLog::Error, error.what());
    }
    return true;
}

} // namespace Tarvel::Baltaro
