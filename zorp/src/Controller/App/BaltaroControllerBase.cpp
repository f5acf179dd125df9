/*
 * Finds the console's devices and keeps their lists for the message thread. Init starts a thread
 * that builds and initialises the device manager while it scans the resource folders for parameter
 * maps, then takes the finished manager over and loads the base parameters. The enumeration's
 * result crosses threads under firstEnumerationMutex, and the installed manager sits under
 * deviceManagerMutex for readers on other threads. SelectDevice then merges the manager's list
 * with the scanned folders into connected units and models that are known but not plugged.
 */
#include "Controller/App/BaltaroControllerBase.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include <utf8.h>

#include "BaltaroLib/UnitModels.h"
#include "CLog.h"
#include "Controller/App/ControllerInternals.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/USBParameterLoader.h"
#include "Resources.h"

namespace Tarvel::Baltaro
{

namespace
{
// Gives bare digits without a 0x prefix. A negative value comes out as its two's complement
// pattern, so -1 reads "ffffffff".
std::string Hex(int32_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// Invalid sequences are replaced first because utf8to32 throws on them. One wchar_t is written for
// each code point, which relies on wchar_t being 32 bits wide, as on Linux.
std::wstring Widen(const std::string& text)
{
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::wstring wide;
    utf8::utf8to32(valid.begin(), valid.end(), std::back_inserter(wide));
    return wide;
}
} // namespace

const std::set<uint16_t>& BaltaroControllerBase::QuilletProductIds()
{
    // 0: the folder of the console's page without a unit.
    static const std::set<uint16_t> ids = [] {
        std::set<uint16_t> quillet{0x0000};
        // A second id of 0 adds nothing, since 0 is already in the set.
        for (const BaltaroLib::UnitModel& model : BaltaroLib::kUnitModels)
            if (model.family == BaltaroLib::UnitFamily::Quillet)
                quillet.insert({model.productId, model.secondProductId});
        return quillet;
    }();
    return ids;
}

BaltaroControllerBase::BaltaroControllerBase(int preferencesType)
    : preferences(CreatePreferences(preferencesType))
    , supportedProductIds(QuilletProductIds())
{
}

BaltaroControllerBase::~BaltaroControllerBase()
{
    // The enumeration thread uses this object's members, so it has to be joined before they are
    // destroyed. Destroying a std::thread that is still joinable would also end the program.
    EndFirstEnumeration();
    if (deviceManager)
        deviceManager->RemoveListener(this);
}

void BaltaroControllerBase::Init(const LaunchOptions&, bool, bool showDriverDialog)
{
    QC_ASSERT_MESSAGE_THREAD();
    // The units are read (a round trip to the driver each request) while the maps are looked at.
    const std::optional<std::string> classId = ReadGuidConf();
    // Without a guid.conf the enumeration gets an empty class id. The scan on the next line runs
    // beside the thread and touches none of the members that the thread uses.
    StartFirstEnumeration(classId ? Widen(*classId) : std::wstring());
    ScanDeviceFolders();
    // With firstEnumerationWait set, Init returns without a device manager, and
    // TakeFirstEnumeration has to be called later to install it. Otherwise Init blocks here, and a
    // failed enumeration leaves it as an exception before any parameter is loaded.
    if (!firstEnumerationWait)
    {
        WaitForFirstEnumeration(std::chrono::milliseconds::max());
        TakeFirstEnumeration(showDriverDialog);
    }

    std::string folder;
    std::string path;
    if (Resources::GetInstance()->FindFile("param_base.xml", folder))
        path = folder + "param_base.xml";
    parameters.loaded = false;
    if (!parameters.LoadBaseParamFile(path))
    {
        TLOG("init", CLog::Error, "Parameters in param_base.xml were not loaded: Parse error.");
        throw std::runtime_error("Parameters in param_base.xml were not loaded: Parse error.");
    }
    // Reached only when the base parameters were loaded; both failure paths above leave by an
    // exception.
    initialised = true;
}

void BaltaroControllerBase::StartFirstEnumeration(const std::wstring& classId)
{
    QC_ASSERT_MESSAGE_THREAD();
    // Joins and drops an earlier enumeration, since assigning to a joinable std::thread would end
    // the program.
    EndFirstEnumeration();
    {
        std::lock_guard<std::mutex> lock(firstEnumerationMutex);
        firstEnumerationEnded = false;
        firstEnumerationFailure = nullptr;
    }
    // The class id, the product ids and the serial are copied into the closure, so the thread
    // doesn't read those members while the message thread may change them.
    firstEnumeration = std::thread([this, classId, productIds = supportedProductIds, only = openOnlySerial] {
        // Nobody else sees this manager until the message thread takes it: its plug notices
        // meanwhile only update its lists.
        auto manager = std::make_unique<BaltaroLib::BTManager>();
        manager->OpenOnly(only);
        std::exception_ptr failure;
        try
        {
            manager->Init(productIds, classId);
        }
        catch (...)
        {
            // An exception that left the thread function would end the program, so it is kept here
            // and thrown again on the message thread by TakeFirstEnumeration.
            failure = std::current_exception();
            manager.reset();
        }
        {
            std::lock_guard<std::mutex> lock(firstEnumerationMutex);
            enumeratedManager = std::move(manager);
            firstEnumerationFailure = failure;
            firstEnumerationEnded = true;
        }
        firstEnumerationCondition.notify_all();
        // Called after the lock is released, on the enumeration thread itself. The callback
        // therefore can't take the result directly: TakeFirstEnumeration joins this very thread
        // and belongs to the message thread.
        if (onFirstEnumerationEnded)
            onFirstEnumerationEnded();
    });
}

bool BaltaroControllerBase::WaitForFirstEnumeration(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(firstEnumerationMutex);
    const auto ended = [this] { return firstEnumerationEnded; };
    // The maximum stands for no limit and needs a plain wait, because wait_for adds its limit to
    // the current time and this value would overflow there.
    if (limit == std::chrono::milliseconds::max())
    {
        firstEnumerationCondition.wait(lock, ended);
        return true;
    }
    // False means the limit passed first; the enumeration goes on and can be waited for again.
    return firstEnumerationCondition.wait_for(lock, limit, ended);
}

// Installs the finished manager and returns true. It returns false without blocking when no
// enumeration is pending, it was already taken, or it hasn't ended yet. A failure is thrown again
// here, with deviceManager left as it was.
bool BaltaroControllerBase::TakeFirstEnumeration(bool showDriverDialog)
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!firstEnumeration.joinable())
        return false;
    std::unique_ptr<BaltaroLib::BTManager> manager;
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(firstEnumerationMutex);
        if (!firstEnumerationEnded)
            return false;
        manager = std::move(enumeratedManager);
        // Cleared as it is read, so one failure is reported once.
        failure = std::exchange(firstEnumerationFailure, nullptr);
    }
    firstEnumeration.join(); // its last act, the notice, is done or about to be
    if (failure)
    {
        try
        {
            std::rethrow_exception(failure);
        }
        catch (const BaltaroLib::DriverNotFoundException&)
        {
            if (showDriverDialog)
                ShowDriverMissingDialog();
            throw;
        }
    }
    {
        // The lock is for GetUsbDeviceManager and MayBeAmongUnitsRead, which read the pointer
        // under it. Message-thread code can read it without the lock, since it is replaced only
        // here, on that thread.
        std::lock_guard<std::mutex> lock(deviceManagerMutex);
        deviceManager = std::move(manager);
    }
    deviceManager->AddListener(this);
    return true;
}

void BaltaroControllerBase::EndFirstEnumeration()
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!firstEnumeration.joinable())
        return;
    // Nothing cancels the enumeration, so this waits until the manager's Init has returned or
    // thrown.
    firstEnumeration.join();
    std::unique_ptr<BaltaroLib::BTManager> dropped;
    {
        std::lock_guard<std::mutex> lock(firstEnumerationMutex);
        dropped = std::move(enumeratedManager);
        firstEnumerationFailure = nullptr;
    }
    dropped.reset(); // outside the lock: the manager waits for its notices in progress
}

void BaltaroControllerBase::ShowDriverMissingDialog()
{
    if (!dialogFactory)
        return;
    if (std::unique_ptr<ITarvelDialog> dialog =
            dialogFactory(GetDriverName() + " files missing", 400, 200, nullptr, false))
    {
        dialog->SetMessage("The driver is not installed on the system. \nPress OK begin the install.", -1);
        dialog->AddButton("Ok", Internal::HidingButton([this](ITarvelDialog*) { return RunDriverSetup(); }));
        dialog->Show();
    }
}

// Returns the chosen device and rebuilds connectedDevices and knownModels. The choice is resolved
// first, because the selection's index refers to the lists as the previous call left them.
USB::UniqueDeviceIdentifier BaltaroControllerBase::SelectDevice(const USB::UniqueDeviceIdentifier& requested)
{
    QC_ASSERT_MESSAGE_THREAD();
    const USBParameter& selection = parameters.GetParamByName("BASE_Device Selection");

    USB::UniqueDeviceIdentifier choice;
    // A vid of 0 or more marks an explicit request, which overrides the stored selection.
    if (requested.vid >= 0)
    {
        choice = requested;
    }
    else
    {
        const auto count = static_cast<int64_t>(selection.items.size());
        const size_t index = count == 0 ? 0 : static_cast<size_t>(ValueToIndex(selection.value.GetNumber(), count));
        if (index < connectedDevices.size())
        {
            choice = connectedDevices[index];
        }
        else if (index - connectedDevices.size() < knownModels.size())
        {
            const USB::DeviceIdentifier& model = knownModels[index - connectedDevices.size()];
            choice.vid = model.vid;
            choice.pid = model.pid;
        }
    }

    connectedDevices.clear();
    knownModels.clear();
    for (const auto& entry : deviceFolders)
        knownModels.push_back(entry.first);

    // The known models are already filled in here, so without a manager the list still shows them.
    // Even an explicit request then comes back as an empty identifier.
    if (!deviceManager)
        return USB::UniqueDeviceIdentifier();

    for (const BaltaroLib::BTManager::DeviceEntry& entry : deviceManager->GetDeviceList())
    {
        USB::DeviceIdentifier product;
        product.vid = entry.identifier.vid;
        product.pid = entry.identifier.pid;
        // A unit whose product has no scanned map folder is left out of the list.
        if (deviceFolders.count(product) == 0)
            continue;
        if (departingDevice && entry.identifier.IsSameDevice(*departingDevice))
            continue;
        connectedDevices.push_back(entry.identifier);
        // A model with a unit plugged is listed as that unit, not a second time as a known model.
        // Another unit of the same model finds nothing left to erase.
        for (auto model = knownModels.begin(); model != knownModels.end(); ++model)
        {
            if (model->vid == product.vid && model->pid == product.pid)
            {
                knownModels.erase(model);
                break;
            }
        }
    }
    // The manager lists a unit plugged again after the others; the list keeps its place.
    const auto placeOf = [this](const USB::UniqueDeviceIdentifier& device) {
        // devicesSeen only grows, so a unit's place survives its unplugging. If A and B were seen
        // in that order and the manager now lists B, A, they get places 1 and 0 and are sorted
        // back to A, B.
        for (size_t i = 0; i < devicesSeen.size(); ++i)
            if (devicesSeen[i].IsSameDevice(device))
                return i;
        devicesSeen.push_back(device);
        return devicesSeen.size() - 1;
    };
    std::vector<std::pair<size_t, USB::UniqueDeviceIdentifier>> placed;
    for (const USB::UniqueDeviceIdentifier& device : connectedDevices)
        placed.emplace_back(placeOf(device), device);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < placed.size(); ++i)
        connectedDevices[i] = placed[i].second;
    // The choice isn't checked against the new lists, so it can name a unit that has since gone.
    return choice;
}

const std::set<uint16_t>& BaltaroControllerBase::GetProductIdSet() const
{
    // The models the Baltaro line's console serves, with the rack's companion; 0 as above.
    static const std::set<uint16_t> ids = [] {
        std::set<uint16_t> baltaro{0x0000};
        for (const BaltaroLib::UnitModel* model :
             {&BaltaroLib::UnitModelNamed("BT2"), &BaltaroLib::UnitModelNamed("BT4"),
              &BaltaroLib::UnitModelNamed("BTXR"), &BaltaroLib::UnitModelNamed("BtTower")})
            for (const uint16_t id : {model->productId, model->secondProductId, model->companionProductId})
                if (id != 0)
                    baltaro.insert(id);
        return baltaro;
    }();
    return ids;
}

std::string BaltaroControllerBase::GetDriverName() const
{
    return "Baltaro Audio Driver";
}

std::string BaltaroControllerBase::GetDriverSetupName() const
{
    return "Baltaro_DriverSetup.exe";
}

void BaltaroControllerBase::ScanDeviceFolders()
{
    deviceFolders.clear();
    const std::string resources = Resources::GetInstance()->GetResourcesFolder();
    if (resources.empty())
        return;
    std::error_code error;
    const std::filesystem::path devices = std::filesystem::path(resources) / "devices";
    // The error_code overloads keep a missing or unreadable devices folder from throwing; the loop
    // simply ends.
    for (std::filesystem::directory_iterator entry(devices, error), end; !error && entry != end; entry.increment(error))
    {
        const std::filesystem::path map = entry->path() / "param.xml";
        std::error_code existsError;
        if (!std::filesystem::exists(map, existsError))
            continue;
        // Another family's map (the largest are megabytes) is passed over by its head alone.
        if (const std::optional<int32_t> head = USBParameterLoader::HeadProductId(map.string());
            head && (*head < 0 || *head > 0xFFFF || GetProductIdSet().count(static_cast<uint16_t>(*head)) == 0))
            continue;
        int32_t vid = -1;
        int32_t pid = -1;
        if (!USBParameterLoader::LoadOnlyUsbIds(map.string(), vid, pid))
            continue;
        if (pid < 0 || pid > 0xFFFF || GetProductIdSet().count(static_cast<uint16_t>(pid)) == 0)
            continue;
        USB::DeviceIdentifier product;
        product.vid = vid;
        product.pid = pid;
        // If two folders carry the same vid and pid, the one visited later replaces the earlier,
        // and directory order isn't specified.
        deviceFolders[product] = entry->path().string();
        TLOG("parameters", CLog::Info,
             "Device added: " << entry->path().stem().string() << " (vid: 0x" << Hex(vid) << ", pid: 0x" << Hex(pid)
                              << ").");
    }
}

// Returns the file's first line. No resources folder or no regular file gives nullopt, while a
// file that can't be opened gives an empty string.
std::optional<std::string> BaltaroControllerBase::ReadGuidConf()
{
    const std::string resources = Resources::GetInstance()->GetResourcesFolder();
    if (resources.empty())
        return std::nullopt;
    const std::filesystem::path path = std::filesystem::path(resources) / "guid.conf";
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (in)
        std::getline(in, line, '\n');
    return line;
}

bool BaltaroControllerBase::RunDriverSetup()
{
    // The driver setup program exists for Windows only; this platform has none to start.
    TLOG("init", CLog::Notice,
         "There is nothing to install on this platform: " << GetDriverSetupName() << " is not run.");
    return false;
}

USB::IDeviceManager* BaltaroControllerBase::GetUsbDeviceManager() const
{
    // The lock covers the lookup only. The returned pointer still belongs to the manager and is
    // valid no longer than it.
    std::lock_guard<std::mutex> lock(deviceManagerMutex);
    return deviceManager ? deviceManager->GetDeviceManager() : nullptr;
}

// True while some units are still being read and this one isn't among the plugged devices, so its
// absence isn't final yet. Once no unit is being read the answer is false.
bool BaltaroControllerBase::MayBeAmongUnitsRead(const USB::UniqueDeviceIdentifier& id) const
{
    std::lock_guard<std::mutex> lock(deviceManagerMutex);
    if (!deviceManager || deviceManager->UnitsBeingRead() == 0)
        return false;
    const std::set<USB::UniqueDeviceIdentifier> plugged = deviceManager->GetPluggedDevices();
    return std::none_of(plugged.begin(), plugged.end(),
                        [&](const USB::UniqueDeviceIdentifier& unit) { return unit.IsSameDevice(id); });
}

std::shared_ptr<BaltaroLib::BTDevice>
BaltaroControllerBase::FindManagedDevice(const USB::UniqueDeviceIdentifier& id,
                                         USB::UniqueDeviceIdentifier* listed) const
{
    QC_ASSERT_MESSAGE_THREAD();
    if (!deviceManager)
        return nullptr;
    for (const BaltaroLib::BTManager::DeviceEntry& entry : deviceManager->GetDeviceList())
    {
        if (entry.identifier.IsSameDevice(id))
        {
            // Hands back the manager's own identifier, which may differ from the one asked for in
            // parts IsSameDevice ignores. When no unit matches, the caller's variable stays
            // untouched.
            if (listed != nullptr)
                *listed = entry.identifier;
            return entry.device;
        }
    }
    return nullptr;
}

USB::UniqueDeviceIdentifier
BaltaroControllerBase::ListDevices(const USB::UniqueDeviceIdentifier& requested,
                                   const std::optional<USB::UniqueDeviceIdentifier>& departing)
{
    // The device manager still lists a unit being unplugged: the lists leave it out.
    departingDevice = departing;
    try
    {
        // The qualified name runs this class's selection even where a derived class has its own.
        // departingDevice is cleared on both ways out, or later listings would go on hiding that
        // unit.
        const USB::UniqueDeviceIdentifier selected = BaltaroControllerBase::SelectDevice(requested);
        departingDevice.reset();
        return selected;
    }
    catch (...)
    {
        departingDevice.reset();
        throw;
    }
}

std::optional<std::string> BaltaroControllerBase::LastConnectedDevice() const
{
    for (const auto& [key, value] : preferences->GetPrefs())
        if (key == "LastConnectedDevice")
            return value;
    return std::nullopt;
}

} // namespace Tarvel::Baltaro
