#include "UsbAudioDriver.h"
#include "UsbAudioUnit.h"

#include "AlsaStreamState.h"
#include "DriverStatus.h"

#include "BaltaroLib/UnitModels.h"
#include "driver/TUsbAudioApi.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel::UsbDriver
{

namespace
{

constexpr uint8_t kUacCur = 0x01;
constexpr uint8_t kUacRange = 0x02;
constexpr uint8_t kSamplingFrequency = 0x01;
constexpr uint8_t kClockValid = 0x02;
constexpr uint8_t kSelectorControl = 0x01;
constexpr uint8_t kMuteControl = 0x01;
constexpr uint8_t kVolumeControl = 0x02;
constexpr size_t kMaxNotices = 64;

std::u16string UsbAudioDriverAscii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

void UsbAudioDriverCopy(const std::u16string& text, char16_t* target, size_t units)
{
    if (units == 0)
        return;
    const size_t n = std::min(text.size(), units - 1);
    std::copy_n(text.begin(), n, target);
    target[n] = 0;
}

uint32_t UsbAudioDriverLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Reads string descriptor index in the language (0x0409 when 0) as UTF-16; empty on failure.
std::u16string UsbAudioDriverString(const UsbCalls& calls, libusb_device_handle* usb, uint8_t index, uint16_t language,
                                    int* result = nullptr)
{
    uint8_t data[255] = {};
    const int r = calls.controlTransfer(usb, 0x80, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                        static_cast<uint16_t>((LIBUSB_DT_STRING << 8) | index),
                                        language != 0 ? language : 0x0409, data, sizeof(data), 1000);
    if (result != nullptr)
        *result = r;
    if (r < 2 || data[1] != LIBUSB_DT_STRING)
        return {};
    const size_t bytes = std::min<size_t>(static_cast<size_t>(r), data[0]);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return text;
}

} // namespace

uint32_t StatusFromUsb(int usbResult)
{
    if (usbResult >= 0)
        return kStatusSuccess;
    switch (usbResult)
    {
    case LIBUSB_ERROR_PIPE:
        return kStatusRequestStalled;
    case LIBUSB_ERROR_TIMEOUT:
        return kStatusTimeout;
    case LIBUSB_ERROR_BUSY:
        return kStatusDeviceBusy;
    case LIBUSB_ERROR_NO_DEVICE:
        return kStatusDeviceDisconnected;
    case LIBUSB_ERROR_ACCESS:
        return kStatusNotAllowed;
    case LIBUSB_ERROR_NOT_FOUND:
        return kStatusEntityNotFound;
    case LIBUSB_ERROR_INVALID_PARAM:
        return kStatusInvalidParameter;
    case LIBUSB_ERROR_NO_MEM:
        return kStatusNoMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return kStatusNotSupported;
    case LIBUSB_ERROR_OVERFLOW:
        return kStatusBufferTooSmall;
    case LIBUSB_ERROR_INTERRUPTED:
        return kStatusRequestAborted;
    case kResultHeldByKernel:
        return kStatusDeviceBusy;
    case kResultHeldByOtherProgram:
        return kStatusResourceInUse;
    case kResultInterfacesAway:
        return kStatusDeviceDisconnected;
    default:
        return kStatusGenericError;
    }
}

DriverOptions DefaultDriverOptions()
{
    DriverOptions options;
    // Every model's application-mode ids (and the rack's companion); units in DFU, bulk or
    // loader mode are reached through libusb by the programs themselves.
    for (const Tarvel::BaltaroLib::UnitModel& model : Tarvel::BaltaroLib::kUnitModels)
        for (const uint16_t id : {model.productId, model.secondProductId, model.companionProductId})
            if (id != 0)
                options.productIds.push_back(id);
    // The runtime folder goes with the session (a reboot leaves no stale marks behind).
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        options.markFolder = std::string(runtime) + "/tarvel-usb";
    else
        options.markFolder = "/tmp/tarvel-usb-" + std::to_string(::getuid());
    if (const char* pause = std::getenv("QC_USB_GIVE_BACK_PAUSE_MS"))
        options.giveBackPauseMs = static_cast<unsigned>(std::min(2000L, std::max(0L, std::strtol(pause, nullptr, 10))));
    if (const char* own = std::getenv("QC_USB_OWN_CONTEXT"))
        options.ownContextAtRebind = std::string(own) == "1";
    if (const char* pause = std::getenv("QC_USB_TAKE_PAUSE_MS"))
        options.takePauseMs = static_cast<unsigned>(std::min(2000L, std::max(0L, std::strtol(pause, nullptr, 10))));
    return options;
}

UsbAudioDriver::UsbAudioDriver(const UsbCalls& calls, DriverOptions options)
    : m_calls(calls)
    , m_options(std::move(options))
{
    HandlesChanged();
    m_initResult = m_calls.init(&m_context);
    if (m_initResult != 0)
        m_context = nullptr;
}

UsbAudioDriver::~UsbAudioDriver()
{
    SetHotplugCallback(nullptr, nullptr);
    if (m_kernelEventThread.joinable())
    {
        m_kernelEventStop = true;
        m_kernelEventThread.join();
    }
    if (m_kernelEvents >= 0)
        m_calls.closeKernelEvents(m_kernelEvents);
    std::vector<std::shared_ptr<Unit>> units;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& [device, unit] : m_known)
            units.push_back(unit);
        m_known.clear();
        m_enumerated.clear();
        m_handles.clear();
        HandlesChanged();
    }
    for (auto& unit : units)
        ForgetUnit(unit);
    units.clear(); // their handles close here, before libusb goes
    if (m_hotplugUsb != nullptr)
        m_calls.exit(m_hotplugUsb);
    if (m_context != nullptr)
        m_calls.exit(m_context);
}

bool UsbAudioDriver::IsFamily(const libusb_device_descriptor& descriptor) const
{
    if (descriptor.idVendor != m_options.vendorId)
        return false;
    return m_options.productIds.empty() || std::find(m_options.productIds.begin(), m_options.productIds.end(),
                                                     descriptor.idProduct) != m_options.productIds.end();
}

std::shared_ptr<UsbAudioDriver::Unit> UsbAudioDriver::MakeUnit(libusb_device* device,
                                                               const libusb_device_descriptor& descriptor)
{
    auto unit = std::make_shared<Unit>();
    unit->calls = &m_calls;
    unit->device = m_calls.refDevice(device);
    unit->descriptor = descriptor;
    unit->bus = m_calls.getBusNumber(device);
    unit->address = m_calls.getDeviceAddress(device);
    unit->highSpeed = m_calls.getDeviceSpeed(device) >= LIBUSB_SPEED_HIGH;

    uint8_t ports[8] = {};
    const int portCount = m_calls.getPortNumbers(device, ports, 8);
    std::string location = "BUS" + std::to_string(unit->bus) + "-";
    for (int i = 0; i < portCount; ++i)
    {
        location += (i > 0 ? "." : "") + std::to_string(ports[i]);
        unit->ports.push_back(ports[i]);
    }

    libusb_device_handle* usb = nullptr;
    const int opened = m_calls.open(device, &usb);
    unit->usb = opened == 0 ? usb : nullptr;
    if (opened != 0)
    {
        unit->accessDenied = opened == LIBUSB_ERROR_ACCESS;
        if (unit->accessDenied)
            std::fprintf(stderr,
                         "tusbaudio_usb: no access to the unit %04x:%04x on bus %u address %u: install the udev "
                         "rule %s (see the README) and plug the unit in again\n",
                         descriptor.idVendor, descriptor.idProduct, unit->bus, unit->address, kUdevRuleName);
        unit->serialToken = location;
        return unit;
    }

    // Texts and the configuration are read once: they do not change while the unit is on the bus.
    if (descriptor.iSerialNumber != 0)
        unit->serial = UsbAudioDriverString(m_calls, unit->usb, descriptor.iSerialNumber, 0);
    if (descriptor.iManufacturer != 0)
        unit->manufacturer = UsbAudioDriverString(m_calls, unit->usb, descriptor.iManufacturer, 0);
    if (descriptor.iProduct != 0)
        unit->product = UsbAudioDriverString(m_calls, unit->usb, descriptor.iProduct, 0);
    std::string token;
    for (char16_t c : unit->serial)
    {
        // Only what a device path can carry; anything else would break its parsing.
        if ((c >= 'a' && c <= 'z'))
            token.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')
            token.push_back(static_cast<char>(c));
    }
    unit->serialToken = token.empty() ? location : token;

    uint8_t head[9] = {};
    if (m_calls.controlTransfer(unit->usb, 0x80, LIBUSB_REQUEST_GET_DESCRIPTOR, LIBUSB_DT_CONFIG << 8, 0, head, 9,
                                1000) == 9)
    {
        const uint16_t total = static_cast<uint16_t>(head[2] | (head[3] << 8));
        std::vector<uint8_t> config(std::max<uint16_t>(total, 9));
        const int r = m_calls.controlTransfer(unit->usb, 0x80, LIBUSB_REQUEST_GET_DESCRIPTOR, LIBUSB_DT_CONFIG << 8, 0,
                                              config.data(), static_cast<uint16_t>(config.size()), 1000);
        if (r > 0)
        {
            config.resize(static_cast<size_t>(r));
            unit->config = std::move(config);
            unit->audio = ParseAudioDescriptors(unit->config.data(), unit->config.size());
        }
    }
    ReattachAfterCrash(*unit);
    for (const ClockEntity& clock : unit->audio.clocks)
        if (clock.nameIndex != 0)
            unit->strings[clock.nameIndex] = UsbAudioDriverString(m_calls, unit->usb, clock.nameIndex, 0);
    for (const StreamFormat& format : unit->audio.formats)
        if (format.nameIndex != 0 && !unit->strings.count(format.nameIndex))
            unit->strings[format.nameIndex] = UsbAudioDriverString(m_calls, unit->usb, format.nameIndex, 0);
    return unit;
}

void UsbAudioDriver::ForgetUnit(const std::shared_ptr<Unit>& unit)
{
    // The handle itself goes with the unit's last reference (see Unit).
    unit->gone = true;
    StopReader(*unit);
}

void UsbAudioDriver::StopReader(Unit& unit)
{
    std::thread reader;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!unit.reader.joinable() || unit.reader.get_id() == std::this_thread::get_id())
            return;
        unit.stopReader = true;
        reader = std::move(unit.reader);
    }
    reader.join();
    unit.stopReader = false;
}

std::string UsbAudioDriver::MarkPath(const Unit& unit) const
{
    // Named by the unit's place on the bus (its bus and port path, as sysfs names the device:
    // two units are never at one place at once) and its serial token (a unit plugged there
    // later is another's): two units of one serial, or of serials that differ only in case,
    // have a mark each. The token holds only capitals, digits and "-_.", the place digits,
    // "-" and ".": no folder can be named by either.
    if (m_options.markFolder.empty() || unit.serialToken.empty())
        return {};
    std::string place = std::to_string(unit.bus) + "-";
    for (size_t i = 0; i < unit.ports.size(); ++i)
        place += (i > 0 ? "." : "") + std::to_string(unit.ports[i]);
    if (unit.ports.empty())
        place += "0";
    return m_options.markFolder + "/" + place + "_" + unit.serialToken + ".held";
}

namespace
{

// The mark folder as this user would write in it: a folder of this user's alone. Marks are
// read only from there: a folder of that name another user made (without XDG_RUNTIME_DIR, in
// /tmp) could hold marks planted to keep a killed holder's unit from being given back.
bool UsbAudioDriverOwnMarkFolder(const std::string& folder)
{
    struct stat info = {};
    return !folder.empty() && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

// The mark folder, made for this user alone; none when a path of another user is in the way.
bool UsbAudioDriverMarkFolder(const std::string& folder)
{
    ::mkdir(folder.c_str(), 0700);
    return UsbAudioDriverOwnMarkFolder(folder);
}

// The process a mark names from its text ("pid N" first); 0 when there is none.
long UsbAudioDriverMarkPid(const std::string& path)
{
    std::ifstream file(path);
    std::string word;
    long pid = 0;
    return file >> word >> pid && word == "pid" && pid > 0 ? pid : 0;
}

} // namespace

std::string UsbAudioDriver::ReadableMarkPath(const Unit& unit) const
{
    return UsbAudioDriverOwnMarkFolder(m_options.markFolder) ? MarkPath(unit) : std::string();
}

bool UsbAudioDriver::TakeLives(const Unit& unit, long pid) const
{
    // Decided by the take's own mark on the device node, which goes with the holder's open
    // file: a killed holder's pid may have gone to another process since, which holds none.
    if (pid <= 0)
        return false;
    if (pid == ::getpid())
        return true;
    const int marked = unit.device != nullptr ? m_calls.takeMarked(unit.device, pid) : LIBUSB_ERROR_NO_DEVICE;
    if (marked != LIBUSB_ERROR_BUSY)
        return marked == 1;
    // A reader's lock over the whole node hides the mark, and /proc/locks could not be read: by
    // the pid, the one thing left.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

namespace
{

// How often a give-back binds the kernel's driver again and looks whether it holds every
// interface it had, and the pause before the next round.
constexpr int kGiveBackRounds = 5;
constexpr auto kGiveBackPause = std::chrono::milliseconds(20);

} // namespace

// The request gate (see Unit): shared by every request, taken alone by a change of the hold.
class UsbAudioDriver::RequestGate
{
public:
    explicit RequestGate(Unit& unit)
        : m_unit(unit)
    {
        std::unique_lock<std::mutex> lock(m_unit.gateLock);
        m_unit.gateChanged.wait(lock, [this] { return !m_unit.takenAlone && m_unit.takersWaiting == 0; });
        ++m_unit.requestsInFlight;
    }
    ~RequestGate()
    {
        {
            std::lock_guard<std::mutex> lock(m_unit.gateLock);
            --m_unit.requestsInFlight;
        }
        m_unit.gateChanged.notify_all();
    }
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

private:
    Unit& m_unit;
};

class UsbAudioDriver::GateAlone
{
public:
    explicit GateAlone(Unit& unit)
        : m_unit(unit)
    {
        std::unique_lock<std::mutex> lock(m_unit.gateLock);
        ++m_unit.takersWaiting;
        m_unit.gateChanged.wait(lock, [this] { return !m_unit.takenAlone && m_unit.requestsInFlight == 0; });
        --m_unit.takersWaiting;
        m_unit.takenAlone = true;
    }
    ~GateAlone()
    {
        {
            std::lock_guard<std::mutex> lock(m_unit.gateLock);
            m_unit.takenAlone = false;
        }
        m_unit.gateChanged.notify_all();
    }
    GateAlone(const GateAlone&) = delete;
    GateAlone& operator=(const GateAlone&) = delete;

private:
    Unit& m_unit;
};

UsbAudioDriver::HandOver UsbAudioDriver::HandToKernelDriver(Unit& unit)
{
    HandOver over;
    const int controlInterface = std::max(0, unit.audio.controlInterface);
    std::vector<int> audio{controlInterface};
    for (uint8_t n : unit.audio.interfaces)
        if (n != controlInterface && n != unit.audio.dfuInterface)
            audio.push_back(n);
    const auto whoHolds = [this, &unit, &over] {
        // Of the streams the card lacks: another program's interfaces, and those no driver took.
        over.others.clear();
        over.unbound.clear();
        for (const int n : over.lacking)
        {
            int claimed = LIBUSB_ERROR_BUSY;
            if (m_calls.kernelDriverActive(unit.usb, n) != 1 && (claimed = m_calls.claimInterface(unit.usb, n)) == 0)
                m_calls.releaseInterface(unit.usb, n);
            (claimed == LIBUSB_ERROR_BUSY ? over.others : over.unbound).push_back(n);
        }
    };
    const int first = m_calls.kernelDriverActive(unit.usb, controlInterface);
    if (first == LIBUSB_ERROR_NO_DEVICE)
    {
        over.result = HandOver::Left;
        return over;
    }
    if (first == 1)
    {
        // The kernel's driver has interface 0: whole when its card has every stream. A card
        // made while another program held a streaming interface is left as it is while that
        // program still holds it (a probe again would make the same card).
        over.lacking = StreamsTheCardLacks(unit);
        if (over.lacking.empty())
        {
            over.result = HandOver::Whole;
            NoteCard(unit, over);
            return over;
        }
        whoHolds();
        if (!over.others.empty())
        {
            over.result = HandOver::Lacking;
            NoteCard(unit, over);
            return over;
        }
    }
    // Under the take lock: no process of any user claims interface 0 between the unbind and
    // the bind. One that holds it already (a give-back of its own take) keeps it.
    const bool ownLock = unit.takeLock < 0;
    if (ownLock && LockForTake(unit) != 0)
    {
        over.result = HandOver::Busy;
        return over;
    }
    if (first == 0)
    {
        // Free of kernel drivers, but perhaps another program's claim (usbfs's): left alone.
        const int claimed = m_calls.claimInterface(unit.usb, controlInterface);
        if (claimed == 0)
            m_calls.releaseInterface(unit.usb, controlInterface);
        else if (claimed == LIBUSB_ERROR_BUSY)
        {
            if (ownLock)
                UnlockTake(unit);
            over.result = HandOver::Claimed;
            return over;
        }
    }
    over.bound = true;
    // Every audio interface a card of the kernel's driver holds is unbound first: one the old
    // card kept (interface 0 unbound through sysfs or by a USB tool leaves the streaming
    // interfaces with the card it disconnected) would be passed over by the new probe.
    bool unbound = true;
    for (const int n : audio)
        if (m_calls.kernelDriverActive(unit.usb, n) == 1)
        {
            const int detached = m_calls.detachKernelDriver(unit.usb, n);
            unbound = unbound && (detached == 0 || detached == LIBUSB_ERROR_NOT_FOUND);
        }
    if (!unbound)
        std::fprintf(stderr, "tusbaudio_usb: not every audio interface of the unit %s could be unbound\n",
                     unit.serialToken.c_str());
    // A claim usbfs made for a request of this process keeps the kernel's driver out of an
    // interface (its connect answers EBUSY, its probe passes a streaming interface over):
    // taken over and let go first.
    for (const int n : audio)
        if (m_calls.kernelDriverActive(unit.usb, n) == 0 && m_calls.claimInterface(unit.usb, n) == 0)
            m_calls.releaseInterface(unit.usb, n);
    // Interface 0 bound: its probe makes the card, with a stream of every streaming interface
    // free then (a streaming interface bound alone adds none).
    for (int round = 0; round < kGiveBackRounds; ++round)
    {
        if (round > 0)
            std::this_thread::sleep_for(kGiveBackPause * round);
        const int driver = m_calls.kernelDriverActive(unit.usb, controlInterface);
        if (driver == LIBUSB_ERROR_NO_DEVICE)
        {
            over.result = HandOver::Left;
            if (ownLock)
                UnlockTake(unit);
            return over;
        }
        if (driver == 1)
            break;
        if (round > 0 && m_calls.claimInterface(unit.usb, controlInterface) == 0)
            m_calls.releaseInterface(unit.usb, controlInterface);
        // No driver takes it (none loaded): not asked again here.
        if (m_calls.attachKernelDriver(unit.usb, controlInterface) == LIBUSB_ERROR_NOT_FOUND)
            break;
    }
    // Whole when the card's streams name every streaming interface, not when some driver is
    // bound to each: the probe may still be making the card.
    for (int round = 0; round < kGiveBackRounds; ++round)
    {
        if (m_calls.kernelDriverActive(unit.usb, controlInterface) != 1)
            break;
        if (round > 0)
            std::this_thread::sleep_for(kGiveBackPause * round);
        over.lacking = StreamsTheCardLacks(unit);
        if (over.lacking.empty())
            break;
    }
    const int control = m_calls.kernelDriverActive(unit.usb, controlInterface);
    if (control == LIBUSB_ERROR_NO_DEVICE)
        over.result = HandOver::Left;
    else if (control != 1)
        over.result = HandOver::NotBound;
    else if (!over.lacking.empty())
    {
        whoHolds();
        over.result = HandOver::Lacking;
    }
    else
        over.result = HandOver::Whole;
    if (ownLock)
        UnlockTake(unit);
    NoteCard(unit, over);
    return over;
}

void UsbAudioDriver::NoteCard(Unit& unit, const HandOver& over) const
{
    // Said beside the hold until a hand-over makes the card whole or the unit is taken.
    if (over.result == HandOver::Whole)
        unit.cardLacking.clear();
    else if (over.result == HandOver::Lacking)
        unit.cardLacking = SayLacking(unit, over);
}

std::string UsbAudioDriver::SayLacking(const Unit& unit, const HandOver& over) const
{
    const auto list = [](const std::vector<int>& interfaces) {
        std::string text;
        for (const int n : interfaces)
            text += " " + std::to_string(n);
        return interfaces.empty() ? std::string(" none") : text;
    };
    char line[512];
    std::snprintf(line, sizeof line,
                  "the kernel's audio driver has the unit %s, but its card lacks the streams of interfaces:%s "
                  "(held by another program:%s, bound by no driver:%s)",
                  unit.serialToken.c_str(), list(over.lacking).c_str(), list(over.others).c_str(),
                  list(over.unbound).c_str());
    return line;
}

void UsbAudioDriver::ReattachAfterCrash(Unit& unit)
{
    const std::string path = ReadableMarkPath(unit);
    if (path.empty() || unit.usb == nullptr)
        return;
    const long pid = UsbAudioDriverMarkPid(path);
    if (pid == 0)
        return;
    // A process still running holds the unit on purpose (this one included, say during a
    // firmware update): only a dead one's units are given back.
    if (TakeLives(unit, pid))
        return;
    // Given back under the take lock, as a give-back of this process's own is: no process of
    // another user claims interface 0 meanwhile. Another process taking the unit just now
    // leaves it to the next scan. The mark stays until the kernel's driver has the unit again:
    // the next scan tries once more.
    const HandOver over = HandToKernelDriver(unit);
    if (over.result == HandOver::Busy || over.result == HandOver::Claimed || over.result == HandOver::NotBound)
    {
        if (over.result == HandOver::NotBound)
            std::fprintf(stderr,
                         "tusbaudio_usb: the unit %s was held by process %ld, which ended: its audio could not be "
                         "given back yet\n",
                         unit.serialToken.c_str(), pid);
        return;
    }
    std::remove(path.c_str());
    if (over.result == HandOver::Left)
        return;
    if (over.result == HandOver::Lacking)
        std::fprintf(stderr, "tusbaudio_usb: the unit %s was held by process %ld, which ended: %s\n",
                     unit.serialToken.c_str(), pid, SayLacking(unit, over).c_str());
    else if (over.bound)
        std::fprintf(stderr,
                     "tusbaudio_usb: the unit %s was held by process %ld, which ended: its audio is given back\n",
                     unit.serialToken.c_str(), pid);
    else
        std::fprintf(stderr,
                     "tusbaudio_usb: the unit %s was held by process %ld, which ended, and the kernel's audio driver "
                     "had it again already: only the process's mark was left, and is removed\n",
                     unit.serialToken.c_str(), pid);
}

bool UsbAudioDriver::MarkedByAnotherProcess(const Unit& unit) const
{
    const std::string path = ReadableMarkPath(unit);
    if (path.empty())
        return false;
    const long pid = UsbAudioDriverMarkPid(path);
    return pid != 0 && pid != ::getpid() && TakeLives(unit, pid);
}

uint32_t UsbAudioDriver::HeldByAnotherStatus(const Unit& unit)
{
    return unit.hold == kHoldOtherUser ? kStatusHeldByOtherUser : kStatusResourceInUse;
}

uint32_t UsbAudioDriver::ClaimantHold(const Unit& unit) const
{
    // Whose claim is in the way, as its mark on the node says: this user's other program
    // (which the console can ask to let go) or another user's (which it cannot).
    const long user = unit.device != nullptr ? m_calls.holderOf(unit.device) : -1;
    return user >= 0 && static_cast<uid_t>(user) != ::getuid() ? kHoldOtherUser : kHoldOtherProgram;
}

void UsbAudioDriver::ClaimLost(Unit& unit)
{
    // A reset of the unit (a firmware tool, hub error recovery, a resume) ends usbfs's claim,
    // and the kernel's audio driver binds the unit again by itself: it has its audio back,
    // so there is nothing left to give back.
    unit.SetClaimed(false);
    unit.heldForWantOfDriver = false;
    unit.freshHandleNeeded = true;
    unit.detached.clear();
    if (!unit.markPath.empty())
        std::remove(unit.markPath.c_str());
    unit.markPath.clear();
    UnlockTake(unit);
    unit.hold = kHoldKernelDriver;
    std::fprintf(stderr,
                 "tusbaudio_usb: the unit %s was reset and the kernel's audio driver holds it again: take control "
                 "again to reach it\n",
                 unit.serialToken.c_str());
}

void UsbAudioDriver::RenewHandle(Unit& unit)
{
    // After an unbind every handle open on the device is dead, and libusb takes the error its
    // file reports at the next event handling for the device's unplugging (it would drop the
    // device and say it left): they are closed before the fresh one is used, the reader (which
    // uses the handle) ended first. On the reader's own thread they are only retired.
    bool closeDead = false;
    if (unit.reboundInPlace)
    {
        StopReader(unit);
        std::lock_guard<std::mutex> lock(m_lock);
        closeDead = !unit.reader.joinable();
    }
    GateAlone alone(unit);
    std::lock_guard<std::mutex> guard(unit.holdLock);
    if (!unit.freshHandleNeeded || unit.usb == nullptr)
        return;
    libusb_device_handle* fresh = nullptr;
    const int opened = OpenAfresh(unit, &fresh);
    if (opened != 0)
    {
        // Not opened now (a reset under way, say): tried again at the next call, unless the
        // bus says the unit left.
        if (opened == LIBUSB_ERROR_NO_DEVICE && !AtItsPlace(unit))
            unit.gone = true;
        return;
    }
    libusb_device_handle* old = unit.usb;
    unit.usb = fresh;
    unit.freshHandleNeeded = false;
    if (!unit.reboundInPlace.exchange(false))
    {
        unit.retiredHandles.push_back(old);
        return;
    }
    if (closeDead)
    {
        m_calls.close(old);
        for (libusb_device_handle* retired : unit.retiredHandles)
            m_calls.close(retired);
        unit.retiredHandles.clear();
    }
    else
        unit.retiredHandles.push_back(old);
    LetGoOfWhatTheUnbindEnded(unit);
}

void UsbAudioDriver::LetGoOfWhatTheUnbindEnded(Unit& unit)
{
    // The unbind ended whatever the old handle held: its claim, and with the kernel's driver
    // detached from nothing now, the take (its mark and lock go). The kernel's driver probes
    // the unit at the bind; who holds it is asked afresh.
    unit.SetClaimed(false);
    unit.heldForWantOfDriver = false;
    unit.detached.clear();
    if (!unit.markPath.empty())
        std::remove(unit.markPath.c_str());
    unit.markPath.clear();
    UnlockTake(unit);
    unit.interfacesAway = false;
    unit.hold = kHoldUnknown;
    unit.pollable = true;
}

int UsbAudioDriver::MayReach(Unit& unit, int interfaceNumber, bool afterRefusal)
{
    // Nothing is sent to an interface another owner holds: usbfs would refuse it (and the
    // kernel log each refusal). Who holds it is asked without a request.
    const int controlInterface = std::max(0, unit.audio.controlInterface);
    const int driver = m_calls.kernelDriverActive(unit.usb, interfaceNumber);
    if (driver == LIBUSB_ERROR_NO_DEVICE)
        return LIBUSB_ERROR_NO_DEVICE;
    // A de-authorised unit keeps its address but loses its configuration, and with it every
    // interface (usbfs answers "no driver" for one that is gone): asked after a refused
    // request and while it lasts, so that a held unit is not taken for still reachable.
    if (afterRefusal || unit.interfacesAway)
    {
        int configuration = -1;
        if (m_calls.getConfiguration(unit.usb, &configuration) == 0 && configuration == 0)
        {
            if (!unit.interfacesAway.exchange(true))
                std::fprintf(stderr,
                             "tusbaudio_usb: the unit %s is on the bus without its interfaces (de-authorised, or "
                             "its configuration ended): nothing is sent to it until they are back\n",
                             unit.serialToken.c_str());
            unit.hold = kHoldUnknown;
            return kResultInterfacesAway;
        }
        if (unit.interfacesAway.exchange(false))
            std::fprintf(stderr, "tusbaudio_usb: the unit %s has its interfaces again\n", unit.serialToken.c_str());
    }
    if (interfaceNumber != controlInterface)
        return driver == 1 ? kResultHeldByKernel : 0;
    if (unit.claimedControl)
    {
        if (driver != 1)
            return 0;
        ClaimLost(unit);
        return kResultHeldByKernel;
    }
    if (driver == 1)
    {
        unit.hold = kHoldKernelDriver;
        return kResultHeldByKernel;
    }
    if (unit.freshHandleNeeded)
        return LIBUSB_ERROR_INTERRUPTED; // the next request claims it on a fresh handle
    // Another process of this user took the unit from the kernel's driver and has not given
    // it back yet (its mark is there): free for a moment while it takes or gives back, and not
    // to be claimed, or the kernel's driver could not bind it again.
    if (MarkedByAnotherProcess(unit))
    {
        unit.hold = kHoldOtherProgram;
        return kResultHeldByOtherProgram;
    }
    // Another process, of any user, is between the kernel's driver and its hold (taking the
    // unit or giving it back): free for a moment, and not to be claimed, or the kernel's
    // driver could not bind it again. Its lock is seen through the device node; a shared lock
    // is held over the claim, so that no take starts in between.
    int probe = -1;
    if (unit.takeLock < 0)
    {
        probe = m_calls.lockNode(unit.device, false);
        if (probe == LIBUSB_ERROR_BUSY)
        {
            unit.hold = ClaimantHold(unit); // another user's, once its claim is marked
            return kResultHeldByOtherProgram;
        }
    }
    // Free with no driver bound, and no process of any user between the kernel's driver and
    // its hold (the lock), nor a living one of this user (its mark): whoever took the unit
    // from the kernel's driver ended holding it (killed, or a process of another user whose
    // mark this one cannot see), or the kernel's driver was unbound from interface 0 alone
    // (through sysfs, by a USB tool). The whole unit goes to the kernel's driver rather than
    // interface 0 being claimed, or the unit would have no audio while this process keeps it
    // open.
    if (driver == 0 && unit.detached.empty() && unit.takeLock < 0)
    {
        if (probe >= 0)
            m_calls.unlockNode(probe);
        probe = -1;
        const HandOver over = HandToKernelDriver(unit);
        if (over.result == HandOver::Left)
            return LIBUSB_ERROR_NO_DEVICE;
        if (over.result == HandOver::Busy || over.result == HandOver::Claimed)
        {
            unit.hold = ClaimantHold(unit);
            return kResultHeldByOtherProgram;
        }
        if (over.result == HandOver::Whole || over.result == HandOver::Lacking)
        {
            unit.hold = kHoldKernelDriver;
            // A mark this user's holder left as it ended goes with the give-back, not at the
            // next start.
            const std::string mark = ReadableMarkPath(unit);
            const long pid = mark.empty() ? 0 : UsbAudioDriverMarkPid(mark);
            if (pid != 0 && !TakeLives(unit, pid))
                std::remove(mark.c_str());
            if (over.result == HandOver::Lacking)
                std::fprintf(stderr,
                             "tusbaudio_usb: the unit %s had no audio driver bound and no program holding it: %s\n",
                             unit.serialToken.c_str(), SayLacking(unit, over).c_str());
            else
                std::fprintf(stderr,
                             "tusbaudio_usb: the unit %s had no audio driver bound and no program holding it: it is "
                             "given to the kernel's audio driver\n",
                             unit.serialToken.c_str());
            return kResultHeldByKernel;
        }
        // No kernel driver takes it: claimed below, under the shared lock again.
        probe = m_calls.lockNode(unit.device, false);
        if (probe == LIBUSB_ERROR_BUSY)
        {
            unit.hold = ClaimantHold(unit);
            return kResultHeldByOtherProgram;
        }
    }
    // Free (another process let it go, and no kernel driver takes it): claimed explicitly, as
    // usbfs's implicit claim by the request would hold it without saying so. Held for want of
    // a kernel driver, it goes to one as soon as one arrives: the kernel's uevents are watched
    // from before the claim, so that none arriving after it goes unseen.
    if (unit.detached.empty())
        WatchKernelDrivers();
    const int claimed = m_calls.claimInterface(unit.usb, controlInterface);
    if (probe >= 0)
        m_calls.unlockNode(probe);
    if (claimed == 0)
    {
        unit.SetClaimed(true);
        unit.heldForWantOfDriver = unit.detached.empty();
        unit.hold = unit.detached.empty() ? kHoldThisProgram : kHoldTakenFromKernel;
        return 0;
    }
    if (claimed == LIBUSB_ERROR_BUSY)
    {
        unit.hold = ClaimantHold(unit);
        return kResultHeldByOtherProgram;
    }
    return claimed;
}

void UsbAudioDriver::AcquireControl(Unit& unit)
{
    std::lock_guard<std::mutex> guard(unit.holdLock);
    if (unit.usb == nullptr)
    {
        unit.hold = kHoldUnknown;
        return;
    }
    // A unit left detached by a process that died is given back before it is claimed.
    if (unit.detached.empty())
        ReattachAfterCrash(unit);
    if (MayReach(unit, std::max(0, unit.audio.controlInterface)) == LIBUSB_ERROR_NO_DEVICE)
        unit.hold = kHoldUnknown;
}

int UsbAudioDriver::LockForTake(Unit& unit)
{
    if (unit.takeLock >= 0)
        return 0;
    // Another process's shared lock lasts one claim: asked a few times before the take is
    // refused as the other program's.
    int lock = LIBUSB_ERROR_BUSY;
    for (int attempt = 0; attempt < 10 && lock == LIBUSB_ERROR_BUSY; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lock = m_calls.lockNode(unit.device, true);
    }
    if (lock == LIBUSB_ERROR_BUSY)
        return lock;
    if (lock < 0)
    {
        // The node could not be opened for its lock (an unusual device folder): the take goes
        // on without it, as it did before other users were thought of.
        std::fprintf(stderr,
                     "tusbaudio_usb: the device node of the unit %s could not be locked (%s): another user's "
                     "program could take interface 0 while it is given back\n",
                     unit.serialToken.c_str(), libusb_error_name(lock));
        return 0;
    }
    unit.takeLock = lock;
    return 0;
}

void UsbAudioDriver::UnlockTake(Unit& unit)
{
    if (unit.takeLock < 0)
        return;
    m_calls.unlockNode(unit.takeLock);
    unit.takeLock = -1;
}

void UsbAudioDriver::LetGoLocked(Unit& unit)
{
    GiveBackLocked(unit);
    const int controlInterface = std::max(0, unit.audio.controlInterface);
    if (!unit.claimedControl)
        return;
    m_calls.releaseInterface(unit.usb, controlInterface);
    unit.SetClaimed(false);
    unit.heldForWantOfDriver = false;
    // Held with no driver bound, though this process did not take it from the kernel's driver
    // (a process that died holding it, of any user, left it so): left to the kernel's driver,
    // unless another process is taking the unit right now.
    if (m_calls.kernelDriverActive(unit.usb, controlInterface) != 0)
        return;
    const HandOver over = HandToKernelDriver(unit);
    if (over.result == HandOver::Whole)
        std::fprintf(stderr, "tusbaudio_usb: the unit %s had no audio driver bound: it is given to the kernel's\n",
                     unit.serialToken.c_str());
    else if (over.result == HandOver::Lacking)
        std::fprintf(stderr, "tusbaudio_usb: the unit %s had no audio driver bound: %s\n", unit.serialToken.c_str(),
                     SayLacking(unit, over).c_str());
}

uint32_t UsbAudioDriver::GiveBackLocked(Unit& unit)
{
    if (unit.detached.empty())
    {
        UnlockTake(unit);
        return kStatusSuccess;
    }
    const int controlInterface = std::max(0, unit.audio.controlInterface);
    if (unit.claimedControl)
        m_calls.releaseInterface(unit.usb, controlInterface);
    unit.SetClaimed(false);
    if (m_options.giveBackPauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_options.giveBackPauseMs));
    const HandOver over = HandToKernelDriver(unit);
    if (over.result == HandOver::NotBound || over.result == HandOver::Busy || over.result == HandOver::Claimed)
    {
        // Kept, with its mark: a give-back on request, at the last close, at the process's end
        // or from the mark at the next start tries again. Meanwhile this process holds it.
        if (m_calls.claimInterface(unit.usb, controlInterface) == 0)
            unit.SetClaimed(true);
        unit.hold = kHoldTakenFromKernel;
        std::fprintf(stderr, "tusbaudio_usb: %s (unit %s)\n", StatusText(kStatusAudioNotGivenBack),
                     unit.serialToken.c_str());
        return kStatusAudioNotGivenBack;
    }
    unit.detached.clear();
    if (!unit.markPath.empty())
        std::remove(unit.markPath.c_str());
    unit.markPath.clear();
    UnlockTake(unit);
    if (over.result == HandOver::Left)
    {
        unit.hold = kHoldUnknown;
        // Its file ended in the middle while it stays at its place (unbound and bound in
        // place, or reset): the kernel's driver probed it again itself. Asked afresh next.
        if (AtItsPlace(unit))
        {
            unit.freshHandleNeeded = true;
            return kStatusRequestAborted;
        }
        // Unplugged in the middle: nothing is left to give back, and the unit is gone, as
        // its caller is told (not that its audio is back).
        unit.gone = true;
        return kStatusDeviceDisconnected;
    }
    unit.hold = kHoldKernelDriver;
    if (over.result == HandOver::Lacking)
    {
        // Another program claimed one of the unit's audio interfaces meanwhile (a virtual
        // machine's USB pass-through, a USB tool), and the card was made without it. The unit
        // is the kernel's driver's: said as it is.
        std::fprintf(stderr, "tusbaudio_usb: %s; given back again once they are free, it is whole\n",
                     SayLacking(unit, over).c_str());
        return kStatusAudioBackWithoutInterface;
    }
    return kStatusSuccess;
}

namespace
{

// A kernel uevent ("ACTION@DEVPATH", then KEY=VALUE words, each ended by a zero) that tells of
// a driver which may bind a unit's interface now: a module loaded (its uevent comes once its
// drivers are registered) or a USB driver registered.
bool UsbAudioDriverDriverArrived(const char* message, size_t size)
{
    std::string action, subsystem, path;
    for (size_t at = 0; at < size;)
    {
        const char* end = static_cast<const char*>(std::memchr(message + at, 0, size - at));
        const std::string word(message + at, end != nullptr ? static_cast<size_t>(end - (message + at)) : size - at);
        at += word.size() + 1;
        if (word.rfind("ACTION=", 0) == 0)
            action = word.substr(7);
        else if (word.rfind("SUBSYSTEM=", 0) == 0)
            subsystem = word.substr(10);
        else if (word.rfind("DEVPATH=", 0) == 0)
            path = word.substr(8);
    }
    return action == "add" &&
           (subsystem == "module" || (subsystem == "drivers" && path.rfind("/bus/usb/drivers/", 0) == 0));
}

} // namespace

void UsbAudioDriver::WatchKernelDrivers()
{
    std::lock_guard<std::mutex> lock(m_kernelEventsLock);
    if (m_kernelEventsTried)
        return;
    m_kernelEventsTried = true;
    m_kernelEvents = m_calls.openKernelEvents();
    if (m_kernelEvents < 0)
    {
        std::fprintf(stderr,
                     "tusbaudio_usb: the kernel's device events cannot be watched (%s): a unit held for want of a "
                     "kernel driver goes to one only at its last close\n",
                     libusb_error_name(m_kernelEvents));
        return;
    }
    m_kernelEventThread = std::thread([this] { KernelEventLoop(); });
}

void UsbAudioDriver::KernelEventLoop()
{
    std::vector<char> message(16384);
    bool offer = false;
    while (!m_kernelEventStop)
    {
        const int n = m_calls.readKernelEvent(m_kernelEvents, message.data(), static_cast<int>(message.size()), 200);
        // Events lost (the socket's buffer ran over) may have told of a driver: offered too.
        if ((n > 0 && UsbAudioDriverDriverArrived(message.data(), static_cast<size_t>(n))) ||
            n == LIBUSB_ERROR_OVERFLOW)
            offer = true;
        else if (n < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!offer)
            continue;
        std::vector<std::shared_ptr<Unit>> held;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (auto& [device, unit] : m_known)
                if (unit->heldForWantOfDriver && !unit->gone)
                    held.push_back(unit);
        }
        offer = false;
        for (const auto& unit : held)
            if (!OfferToKernelDriver(unit))
                offer = true; // tried again at the next round
    }
}

bool UsbAudioDriver::OfferToKernelDriver(const std::shared_ptr<Unit>& unit)
{
    // The reader uses the claim: it ends first, and starts again if the claim stays.
    StopReader(*unit);
    bool done = true;
    {
        GateAlone alone(*unit);
        std::lock_guard<std::mutex> guard(unit->holdLock);
        if (unit->usb != nullptr && !unit->gone && unit->claimedControl && unit->heldForWantOfDriver &&
            unit->detached.empty())
        {
            const int controlInterface = std::max(0, unit->audio.controlInterface);
            // Under the take lock, as every hand-over to the kernel's driver.
            if (LockForTake(*unit) != 0)
                done = false;
            else
            {
                m_calls.releaseInterface(unit->usb, controlInterface);
                unit->SetClaimed(false);
                unit->heldForWantOfDriver = false;
                const HandOver over = HandToKernelDriver(*unit);
                if (over.result == HandOver::Whole || over.result == HandOver::Lacking)
                {
                    if (over.result == HandOver::Lacking)
                        std::fprintf(stderr, "tusbaudio_usb: %s\n", SayLacking(*unit, over).c_str());
                    unit->hold = kHoldKernelDriver;
                    std::fprintf(stderr,
                                 "tusbaudio_usb: a kernel driver arrived for the unit %s, which this program held "
                                 "only for want of one: it is given to the kernel's audio driver\n",
                                 unit->serialToken.c_str());
                }
                else
                {
                    // Not the unit's driver: held again as before.
                    const int claimed = m_calls.claimInterface(unit->usb, controlInterface);
                    unit->SetClaimed(claimed == 0);
                    unit->heldForWantOfDriver = claimed == 0;
                    unit->hold = claimed == 0                   ? kHoldThisProgram
                                 : claimed == LIBUSB_ERROR_BUSY ? ClaimantHold(*unit)
                                                                : kHoldUnknown;
                }
                UnlockTake(*unit);
            }
        }
    }
    StartNoticeReader(unit);
    return done;
}

void UsbAudioDriver::ReleaseControl(const std::shared_ptr<Unit>& unit)
{
    StopReader(*unit);
    GateAlone alone(*unit);
    std::lock_guard<std::mutex> guard(unit->holdLock);
    if (unit->usb == nullptr)
        return;
    LetGoLocked(*unit);
    unit->hold = kHoldUnknown;
    unit->pollable = true;
}

uint32_t UsbAudioDriver::GetUnitHold(uint32_t handle, uint32_t* hold)
{
    if (hold == nullptr)
        return kStatusNullPointer;
    *hold = kHoldUnknown;
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (unit->usb == nullptr)
        return kStatusSuccess;
    // Asked afresh each time, without a request: another program's claim may have ended (the
    // agent lets a unit go to the console that owns it), or a reset given the unit back to the
    // kernel's driver. A unit unbound and bound again in place since the last look is asked
    // again at once, on a fresh handle.
    for (int look = 0; look < 2; ++look)
    {
        if (unit->freshHandleNeeded)
            RenewHandle(*unit);
        std::lock_guard<std::mutex> guard(unit->holdLock);
        if (MayReach(*unit, std::max(0, unit->audio.controlInterface)) != LIBUSB_ERROR_NO_DEVICE)
        {
            *hold = unit->hold;
            // The kernel's driver has the unit, but the card a hand-over of this process made
            // lacks a stream: said with the hold, for the window to say it.
            return unit->hold == kHoldKernelDriver && !unit->cardLacking.empty() ? kStatusAudioBackWithoutInterface
                                                                                 : kStatusSuccess;
        }
        if (!StillOnBus(*unit))
        {
            unit->gone = true;
            return kStatusSuccess;
        }
    }
    return kStatusSuccess;
}

std::shared_ptr<UsbAudioDriver::Unit> UsbAudioDriver::UnitToChangeHands(uint32_t handle, uint32_t& status)
{
    auto unit = UnitOf(handle, status);
    if (!unit)
        return nullptr;
    if (unit->usb == nullptr)
    {
        status = unit->accessDenied ? kStatusNotAllowed : kStatusDeviceDisconnected;
        return nullptr;
    }
    // A click may come before the hold was looked at since an unbind and bind in place: the
    // take it ended is nothing to give back (the kernel's driver probed the unit at the bind),
    // and the change is made on a fresh handle.
    if (!StillOnBus(*unit))
    {
        unit->gone = true;
        status = kStatusDeviceDisconnected;
        return nullptr;
    }
    if (unit->freshHandleNeeded)
        RenewHandle(*unit);
    return unit;
}

uint32_t UsbAudioDriver::TakeControl(uint32_t handle)
{
    uint32_t status;
    auto unit = UnitToChangeHands(handle, status);
    if (!unit)
        return status;
    {
        GateAlone alone(*unit);
        std::lock_guard<std::mutex> guard(unit->holdLock);
        if (!unit->detached.empty())
            return kStatusSuccess;
        const int controlInterface = std::max(0, unit->audio.controlInterface);
        std::vector<int> held;
        for (uint8_t n : unit->audio.interfaces)
            if (n != unit->audio.dfuInterface && m_calls.kernelDriverActive(unit->usb, n) == 1)
                held.push_back(n);
        // The user's now: kept until given back, whatever kernel driver arrives meanwhile.
        unit->heldForWantOfDriver = false;
        if (held.empty())
        {
            if (unit->claimedControl)
                return kStatusSuccess;
            // Not to be claimed while another process of any user is between the kernel's
            // driver and its hold (see MayReach).
            const int probe = m_calls.lockNode(unit->device, false);
            if (probe == LIBUSB_ERROR_BUSY)
            {
                unit->hold = ClaimantHold(*unit);
                return HeldByAnotherStatus(*unit);
            }
            const int claimed = m_calls.claimInterface(unit->usb, controlInterface);
            if (probe >= 0)
                m_calls.unlockNode(probe);
            if (claimed == 0)
            {
                unit->SetClaimed(true);
                unit->hold = kHoldThisProgram;
                return kStatusSuccess;
            }
            unit->hold = claimed == LIBUSB_ERROR_BUSY ? ClaimantHold(*unit) : kHoldUnknown;
            return claimed == LIBUSB_ERROR_BUSY ? HeldByAnotherStatus(*unit) : StatusFromUsb(claimed);
        }
        // Locked first, for every process of every user to see (see Unit::takeLock).
        if (LockForTake(*unit) != 0)
        {
            unit->hold = ClaimantHold(*unit);
            return HeldByAnotherStatus(*unit);
        }
        // The mark next: a process that dies from here on leaves what the next start needs
        // to give the unit back.
        const std::string path = UsbAudioDriverMarkFolder(m_options.markFolder) ? MarkPath(*unit) : std::string();
        if (!path.empty())
        {
            std::ofstream mark(path, std::ios::trunc);
            mark << "pid " << ::getpid() << "\n";
            for (int n : held)
                mark << "interface " << n << "\n";
            if (mark.flush())
                unit->markPath = path;
        }
        if (unit->markPath.empty())
            std::fprintf(stderr,
                         "tusbaudio_usb: no mark could be left in %s: should this process die holding the unit %s, "
                         "plug it in again to get its audio back\n",
                         m_options.markFolder.c_str(), unit->serialToken.c_str());
        for (int n : held)
        {
            const int r = m_calls.detachKernelDriver(unit->usb, n);
            if (r == 0)
                unit->detached.push_back(n);
            else if (r != LIBUSB_ERROR_NOT_FOUND)
            {
                // Refused: what was taken goes back, and the unit stays with the kernel.
                if (unit->detached.empty() && !unit->markPath.empty())
                {
                    std::remove(unit->markPath.c_str());
                    unit->markPath.clear();
                }
                GiveBackLocked(*unit);
                unit->hold = kHoldKernelDriver;
                return StatusFromUsb(r);
            }
        }
        if (m_options.takePauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.takePauseMs));
        const int claimed = m_calls.claimInterface(unit->usb, controlInterface);
        if (claimed != 0)
        {
            // The kernel's driver bound the unit again in the middle (its module loaded
            // meanwhile): it is the kernel's, not another program's.
            const bool kernel = m_calls.kernelDriverActive(unit->usb, controlInterface) == 1;
            GiveBackLocked(*unit);
            if (kernel)
            {
                unit->hold = kHoldKernelDriver;
                std::fprintf(stderr,
                             "tusbaudio_usb: the kernel's audio driver bound the unit %s again while control was "
                             "being taken (its module was loaded meanwhile, or another program gave the unit to it): "
                             "take control again\n",
                             unit->serialToken.c_str());
                return kStatusDeviceBusy;
            }
            if (claimed != LIBUSB_ERROR_BUSY)
                return StatusFromUsb(claimed);
            unit->hold = ClaimantHold(*unit);
            return HeldByAnotherStatus(*unit);
        }
        unit->SetClaimed(true);
        unit->hold = kHoldTakenFromKernel;
        unit->pollable = true;
        unit->cardLacking.clear();
    }
    StartNoticeReader(unit);
    return kStatusSuccess;
}

uint32_t UsbAudioDriver::GiveAudioBack(uint32_t handle)
{
    uint32_t status;
    auto unit = UnitToChangeHands(handle, status);
    if (!unit)
        return status;
    // The reader uses the claim: it ends first. Then no request of this process runs until
    // the kernel's driver has the unit again.
    StopReader(*unit);
    GateAlone alone(*unit);
    std::lock_guard<std::mutex> guard(unit->holdLock);
    return unit->detached.empty() ? GiveBackNothingTaken(*unit) : GiveBackLocked(*unit);
}

uint32_t UsbAudioDriver::GiveBackNothingTaken(Unit& unit)
{
    UnlockTake(unit);
    const int controlInterface = std::max(0, unit.audio.controlInterface);
    const auto answer = [this, &unit](const HandOver& over) {
        if (over.result == HandOver::Left)
            return kStatusDeviceDisconnected;
        if (over.result == HandOver::Busy)
            return kStatusResourceInUse;
        if (over.result == HandOver::Claimed)
        {
            unit.hold = ClaimantHold(unit);
            return HeldByAnotherStatus(unit);
        }
        if (over.result == HandOver::NotBound)
            return kStatusAudioNotGivenBack;
        unit.hold = kHoldKernelDriver;
        if (over.result == HandOver::Whole)
        {
            if (over.bound)
                std::fprintf(stderr, "tusbaudio_usb: the unit %s is given to the kernel's audio driver whole\n",
                             unit.serialToken.c_str());
            return kStatusSuccess;
        }
        std::fprintf(stderr, "tusbaudio_usb: %s\n", SayLacking(unit, over).c_str());
        return kStatusAudioBackWithoutInterface;
    };
    if (unit.claimedControl)
    {
        // This process holds interface 0 (taken while no driver had it, or held for want of
        // one): left to the kernel's driver if one binds it, else held on.
        if (LockForTake(unit) != 0)
            return StatusFromUsb(kResultHeldByOtherProgram);
        m_calls.releaseInterface(unit.usb, controlInterface);
        unit.SetClaimed(false);
        unit.heldForWantOfDriver = false;
        const HandOver over = HandToKernelDriver(unit);
        if (over.result == HandOver::NotBound && m_calls.claimInterface(unit.usb, controlInterface) == 0)
            unit.SetClaimed(true);
        UnlockTake(unit);
        if (over.result == HandOver::NotBound)
            unit.hold = unit.claimedControl ? kHoldThisProgram : kHoldUnknown;
        return answer(over);
    }
    // Nothing of this process's (a take refused, say): answered by who holds the unit.
    const int held = MayReach(unit, controlInterface);
    if (held == LIBUSB_ERROR_NO_DEVICE)
        return kStatusDeviceDisconnected;
    if (held == kResultHeldByOtherProgram)
        return HeldByAnotherStatus(unit);
    if (held != kResultHeldByKernel)
        return unit.claimedControl ? kStatusAudioNotGivenBack : StatusFromUsb(held);
    // The kernel's driver has the unit. A card it made while another program held one of the
    // unit's streaming interfaces lacks that stream: with the interface free now, the unit is
    // probed again, so that the card is whole.
    return answer(HandToKernelDriver(unit));
}

std::vector<int> UsbAudioDriver::StreamsTheCardLacks(Unit& unit)
{
    std::vector<int> streaming;
    for (const StreamFormat& format : unit.audio.formats)
        if (std::find(streaming.begin(), streaming.end(), format.interfaceNumber) == streaming.end())
            streaming.push_back(format.interfaceNumber);
    const std::string card =
        FindAlsaCard(m_options.asoundRoot, unit.descriptor.idVendor, unit.descriptor.idProduct, unit.bus, unit.address);
    const std::vector<int> streams = AlsaCardStreamInterfaces(card);
    std::vector<int> lacking;
    for (const int n : streaming)
    {
        // With no card to read (ALSA's files not there), by whether a driver holds the interface.
        const bool there = card.empty() ? m_calls.kernelDriverActive(unit.usb, n) == 1
                                        : std::find(streams.begin(), streams.end(), n) != streams.end();
        if (!there)
            lacking.push_back(n);
    }
    return lacking;
}

void UsbAudioDriver::GiveBackAll()
{
    std::vector<std::shared_ptr<Unit>> units;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& [device, unit] : m_known)
            units.push_back(unit);
    }
    for (auto& unit : units)
    {
        StopReader(*unit);
        GateAlone alone(*unit);
        std::lock_guard<std::mutex> guard(unit->holdLock);
        if (unit->usb != nullptr)
            LetGoLocked(*unit);
    }
}

uint32_t UsbAudioDriver::EnumerateDevices()
{
    if (m_context == nullptr)
        return kStatusGenericError;
    std::lock_guard<std::mutex> scan(m_enumerateLock);
    libusb_device** list = nullptr;
    const ssize_t count = m_calls.getDeviceList(m_context, &list);
    if (count < 0)
        return StatusFromUsb(static_cast<int>(count));

    struct Found
    {
        libusb_device* device;
        libusb_device_descriptor descriptor;
        uint8_t bus;
        std::vector<uint8_t> ports;
    };
    std::vector<Found> found;
    for (ssize_t i = 0; i < count; ++i)
    {
        libusb_device_descriptor descriptor = {};
        if (m_calls.getDeviceDescriptor(list[i], &descriptor) != 0 || !IsFamily(descriptor))
            continue;
        Found f{list[i], descriptor, m_calls.getBusNumber(list[i]), std::vector<uint8_t>(8)};
        f.ports.resize(static_cast<size_t>(std::max(0, m_calls.getPortNumbers(list[i], f.ports.data(), 8))));
        found.push_back(std::move(f));
    }
    // A unit libusb took for unplugged at an unbind is in no list of this context any more:
    // kept while it is at its place.
    std::vector<std::shared_ptr<Unit>> relisted;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& [device, unit] : m_known)
            if (unit->relisted && !unit->gone)
                relisted.push_back(unit);
    }
    for (const auto& unit : relisted)
        if (std::none_of(found.begin(), found.end(), [&unit](const Found& f) { return f.device == unit->device; }) &&
            AtItsPlace(*unit))
            found.push_back(Found{unit->device, unit->descriptor, unit->bus, unit->ports});
    // Bus order, so that the indexes stay the same while nothing is plugged.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return std::tie(a.bus, a.ports) < std::tie(b.bus, b.ports); });

    std::vector<std::shared_ptr<Unit>> units;
    std::vector<std::shared_ptr<Unit>> left;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        std::map<libusb_device*, std::shared_ptr<Unit>> known;
        for (const Found& f : found)
        {
            auto at = m_known.find(f.device);
            std::shared_ptr<Unit> unit;
            if (at != m_known.end() && !at->second->gone)
                unit = at->second;
            else
            {
                lock.unlock();
                unit = MakeUnit(f.device, f.descriptor);
                lock.lock();
            }
            known[f.device] = unit;
            units.push_back(unit);
        }
        for (auto& [device, unit] : m_known)
            if (!known.count(device) || known[device] != unit) // gone, or gone and read afresh
                left.push_back(unit);
        m_known = std::move(known);
        m_enumerated = units;
    }
    m_calls.freeDeviceList(list, 1);
    for (auto& unit : left)
        ForgetUnit(unit);
    // A unit known already may have been held by a process that died since (the console,
    // beside the agent): its mark is looked for at each scan, not only at the unit's arrival.
    for (auto& unit : units)
    {
        const std::string mark = ReadableMarkPath(*unit);
        if (mark.empty() || ::access(mark.c_str(), F_OK) != 0)
            continue;
        GateAlone alone(*unit); // none of this process's requests may claim what goes back
        std::lock_guard<std::mutex> guard(unit->holdLock);
        if (unit->detached.empty())
            ReattachAfterCrash(*unit);
    }
    return kStatusSuccess;
}

std::shared_ptr<UsbAudioDriver::Unit> UsbAudioDriver::UnitAt(uint32_t index) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (index >= m_enumerated.size() || m_enumerated[index]->gone)
        return nullptr;
    return m_enumerated[index];
}

uint32_t UsbAudioDriver::DeviceCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<uint32_t>(m_enumerated.size());
}

uint32_t UsbAudioDriver::OpenDeviceByIndex(uint32_t index, uint32_t* handle)
{
    if (handle == nullptr)
        return kStatusNullPointer;
    *handle = 0;
    std::shared_ptr<Unit> unit;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (index >= m_enumerated.size())
            return kStatusInvalidIndex;
        unit = m_enumerated[index];
        if (unit->gone)
            return kStatusDeviceNotPresent;
        const uint32_t id = m_nextHandle++;
        if (m_nextHandle == 0)
            m_nextHandle = 1;
        m_handles[id].unit = unit;
        HandlesChanged();
        *handle = id;
        first = unit->openHandles++ == 0;
    }
    if (first)
        AcquireControl(*unit);
    StartNoticeReader(unit);
    return kStatusSuccess;
}

uint32_t UsbAudioDriver::CloseDevice(uint32_t handle)
{
    std::shared_ptr<Unit> last;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto at = m_handles.find(handle);
        if (at == m_handles.end())
            return kStatusInvalidHandle;
        if (--at->second.unit->openHandles == 0)
            last = at->second.unit;
        m_handles.erase(at);
        HandlesChanged();
    }
    // The last handle lets the unit go: the claim, and the kernel's driver gets it back.
    if (last)
        ReleaseControl(last);
    return kStatusSuccess;
}

namespace
{

// Versions of the drivers' handle tables, never given twice in a process.
std::atomic<uint64_t> g_handleTableVersions{1};

// The calling thread's last handle lookup. It holds the unit weakly: a unit still closes with
// its last driver reference, whatever threads looked it up.
struct LastHandleLookup
{
    const void* driver = nullptr;
    uint32_t handle = 0;
    uint64_t version = 0;
    std::weak_ptr<UsbAudioDriver::Unit> unit;
};
thread_local LastHandleLookup t_lastHandleLookup;

} // namespace

void UsbAudioDriver::HandlesChanged()
{
    m_handlesVersion.store(g_handleTableVersions.fetch_add(1), std::memory_order_release);
}

std::shared_ptr<UsbAudioDriver::Unit> UsbAudioDriver::UnitOf(uint32_t handle, uint32_t& status)
{
    // A caller's requests go to one handle again and again: the table is read under the lock
    // only when the handle differs from this thread's last one or the table changed since.
    LastHandleLookup& last = t_lastHandleLookup;
    if (last.driver == this && last.handle == handle &&
        last.version == m_handlesVersion.load(std::memory_order_acquire))
    {
        if (std::shared_ptr<Unit> unit = last.unit.lock())
        {
            if (!unit->gone)
            {
                status = kStatusSuccess;
                return unit;
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    auto at = m_handles.find(handle);
    if (at == m_handles.end())
    {
        status = kStatusInvalidHandle;
        return nullptr;
    }
    if (at->second.unit->gone)
    {
        status = kStatusDeviceDisconnected;
        return nullptr;
    }
    last.driver = this;
    last.handle = handle;
    last.version = m_handlesVersion.load(std::memory_order_relaxed);
    last.unit = at->second.unit;
    status = kStatusSuccess;
    return at->second.unit;
}

uint32_t UsbAudioDriver::GetDeviceProperties(uint32_t handle, TUsbAudioDeviceProperties* properties)
{
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (properties == nullptr)
        return kStatusNullPointer;
    std::memset(properties, 0, sizeof(*properties));
    properties->usbVendorId = unit->descriptor.idVendor;
    properties->usbProductId = unit->descriptor.idProduct;
    properties->usbRevisionId = unit->descriptor.bcdDevice;
    UsbAudioDriverCopy(unit->serial, properties->serialNumberString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    UsbAudioDriverCopy(unit->manufacturer, properties->manufacturerString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    UsbAudioDriverCopy(unit->product, properties->productString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    uint32_t flags = 0;
    if (unit->highSpeed)
        flags |= TUSBAUDIO_DEVPROP_FLAG_HIGH_SPEED;
    if (unit->audio.dfuInterface >= 0)
        flags |= TUSBAUDIO_DEVPROP_FLAG_DFU_SUPPORTED;
    if (unit->audio.controlInterface >= 0)
        flags |=
            unit->audio.audioClass2 ? TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS_20 : TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS_10;
    properties->flags = flags;
    return kStatusSuccess;
}

uint32_t UsbAudioDriver::GetDeviceInstanceId(uint32_t handle, char16_t* buffer, uint32_t units)
{
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (buffer == nullptr)
        return kStatusNullPointer;
    char ids[40];
    std::snprintf(ids, sizeof(ids), "USB\\VID_%04X&PID_%04X\\", unit->descriptor.idVendor, unit->descriptor.idProduct);
    const std::u16string text = UsbAudioDriverAscii(std::string(ids) + unit->serialToken);
    if (text.size() + 1 > units)
        return kStatusBufferTooSmall;
    UsbAudioDriverCopy(text, buffer, units);
    return kStatusSuccess;
}

int UsbAudioDriver::Transfer(Unit& unit, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                             uint8_t* data, uint16_t length, uint32_t timeoutMs)
{
    if (unit.usb == nullptr)
        return unit.accessDenied ? LIBUSB_ERROR_ACCESS : LIBUSB_ERROR_NO_DEVICE;
    if (unit.freshHandleNeeded)
        RenewHandle(unit);
    RequestGate gate(unit);
    const unsigned timeout = timeoutMs != 0 ? timeoutMs : m_options.defaultTimeoutMs;
    // usbfs refuses a class or standard request to an interface another owner holds (EBUSY,
    // which libusb reports as an I/O error, and the kernel logs): such a request is not sent.
    const bool toInterface =
        (requestType & 0x1F) == LIBUSB_RECIPIENT_INTERFACE && (requestType & 0x60) != LIBUSB_REQUEST_TYPE_VENDOR;
    if (toInterface)
    {
        std::lock_guard<std::mutex> guard(unit.holdLock);
        const int held = MayReach(unit, index & 0xFF);
        if (held != 0)
            return held;
    }
    int r = m_calls.controlTransfer(unit.usb, requestType, request, value, index, data, length, timeout);
    if (r == LIBUSB_ERROR_IO && toInterface)
    {
        // The hold changed between the look and the request: said as it stands now.
        std::lock_guard<std::mutex> guard(unit.holdLock);
        const int held = MayReach(unit, index & 0xFF, true);
        if (held != 0)
            r = held;
    }
    return r;
}

bool UsbAudioDriver::StillOnBus(Unit& unit)
{
    // A request cut by a reset of the unit answers "no device" too: usbfs says whether the
    // device itself is gone, without a request.
    libusb_device_handle* usb = unit.usb;
    if (usb == nullptr)
        return false;
    if (m_calls.kernelDriverActive(usb, 0) != LIBUSB_ERROR_NO_DEVICE)
        return true;
    // The device unbound from usbcore's driver and bound again in place (a suspend, usbreset,
    // a power-management tool: echo B-P > /sys/bus/usb/drivers/usb/unbind) ends every usbfs
    // file open on it, this handle's too, while it stays on the bus at its place and address
    // with no arrival to follow: a handle opened afresh reaches it. Asked of sysfs, not with a
    // request: libusb's event handling around one would see the dead file and take the
    // device for unplugged. The same device: its address (a replug gets a new one) and ids.
    if (!AtItsPlace(unit))
        return false;
    // A departure is the bus's to tell, never a failed open: a device being reset, or being
    // unplugged and still in sysfs for a moment, may not open, and the next look asks again.
    if (!unit.reboundInPlace.exchange(true))
        std::fprintf(stderr,
                     "tusbaudio_usb: the unit %s was unbound from the USB core and is on the bus again in place: it "
                     "is opened afresh\n",
                     unit.serialToken.c_str());
    unit.freshHandleNeeded = true;
    return true;
}

bool UsbAudioDriver::AtItsPlace(const Unit& unit) const
{
    std::string place = m_options.usbDevicesRoot + "/" + std::to_string(unit.bus) + "-";
    for (size_t i = 0; i < unit.ports.size(); ++i)
        place += (i > 0 ? "." : "") + std::to_string(unit.ports[i]);
    const auto number = [&place](const char* name, int base) {
        std::ifstream file(place + "/" + name);
        std::string text;
        return file >> text ? std::strtol(text.c_str(), nullptr, base) : -1L;
    };
    // Device number 0: the device is being given its address again (a reset under way).
    const long devnum = number("devnum", 10);
    return !unit.ports.empty() && (devnum == unit.address || devnum == 0) &&
           number("idVendor", 16) == unit.descriptor.idVendor && number("idProduct", 16) == unit.descriptor.idProduct;
}

int UsbAudioDriver::OpenAfresh(Unit& unit, libusb_device_handle** handle)
{
    std::lock_guard<std::mutex> guard(unit.renewLock);
    *handle = nullptr;
    libusb_device* device = unit.freshContexts.empty() ? unit.device : unit.freshContexts.back().second;
    // The lane forces the path libusb takes in some runs only (QC_USB_OWN_CONTEXT).
    const bool forced = m_options.ownContextAtRebind && unit.freshContexts.empty() && unit.reboundInPlace;
    const int opened = forced ? LIBUSB_ERROR_NO_DEVICE : m_calls.open(device, handle);
    if (opened != LIBUSB_ERROR_NO_DEVICE)
        return opened;
    // libusb took the device for unplugged (see Unit::freshContexts): a context made now
    // lists it, if it is still at its place.
    libusb_context* context = nullptr;
    if (m_calls.init(&context) != 0)
        return opened;
    libusb_device** list = nullptr;
    const ssize_t count = m_calls.getDeviceList(context, &list);
    libusb_device* found = nullptr;
    for (ssize_t i = 0; i < count && found == nullptr; ++i)
    {
        libusb_device_descriptor descriptor = {};
        std::vector<uint8_t> ports(8);
        ports.resize(static_cast<size_t>(std::max(0, m_calls.getPortNumbers(list[i], ports.data(), 8))));
        if (m_calls.getBusNumber(list[i]) == unit.bus && ports == unit.ports &&
            m_calls.getDeviceAddress(list[i]) == unit.address &&
            m_calls.getDeviceDescriptor(list[i], &descriptor) == 0 && descriptor.idVendor == unit.descriptor.idVendor &&
            descriptor.idProduct == unit.descriptor.idProduct)
            found = m_calls.refDevice(list[i]);
    }
    if (count >= 0)
        m_calls.freeDeviceList(list, 1);
    const int reopened = found != nullptr ? m_calls.open(found, handle) : LIBUSB_ERROR_NO_DEVICE;
    if (reopened != 0)
    {
        *handle = nullptr;
        if (found != nullptr)
            m_calls.unrefDevice(found);
        m_calls.exit(context);
        return reopened;
    }
    unit.freshContexts.emplace_back(context, found);
    if (!unit.relisted.exchange(true))
        std::fprintf(stderr,
                     "tusbaudio_usb: libusb took the unit %s for unplugged at the unbind, though it is in place: it "
                     "is reached through a libusb context of its own\n",
                     unit.serialToken.c_str());
    return 0;
}

uint32_t UsbAudioDriver::Finish(Unit& unit, int result)
{
    if (result == LIBUSB_ERROR_NO_DEVICE)
    {
        if (StillOnBus(unit))
            return kStatusRequestAborted;
        unit.gone = true;
    }
    return StatusFromUsb(result);
}

uint32_t UsbAudioDriver::AudioControlRequest(bool in, uint32_t handle, uint8_t entity, uint8_t request,
                                             uint8_t selector, uint8_t channel, void* data, uint32_t length,
                                             uint32_t* transferred, uint32_t timeoutMs)
{
    if (transferred != nullptr)
        *transferred = 0;
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (length > 0 && data == nullptr)
        return kStatusNullPointer;
    if (length > 0xFFFF)
        return kStatusInvalidLength;
    const uint8_t controlInterface =
        unit->audio.controlInterface >= 0 ? static_cast<uint8_t>(unit->audio.controlInterface) : 0;
    const int r = Transfer(*unit, in ? 0xA1 : 0x21, request, static_cast<uint16_t>((selector << 8) | channel),
                           static_cast<uint16_t>((entity << 8) | controlInterface), static_cast<uint8_t*>(data),
                           static_cast<uint16_t>(length), timeoutMs);
    if (r >= 0 && transferred != nullptr)
        *transferred = static_cast<uint32_t>(r);
    return Finish(*unit, r);
}

uint32_t UsbAudioDriver::ClassVendorRequest(bool in, uint32_t handle, uint8_t recipient, uint8_t classRequest,
                                            uint8_t request, uint16_t wIndex, uint16_t wValue, uint32_t length,
                                            void* data, uint32_t* transferred, uint32_t timeoutMs)
{
    if (transferred != nullptr)
        *transferred = 0;
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (recipient > 3)
        return kStatusInvalidParameter;
    if (length > 0 && data == nullptr)
        return kStatusNullPointer;
    if (length > 0xFFFF)
        return kStatusInvalidLength;
    const uint8_t type = static_cast<uint8_t>((in ? 0x80 : 0x00) | (classRequest != 0 ? 0x20 : 0x40) | recipient);
    const int r = Transfer(*unit, type, request, wValue, wIndex, static_cast<uint8_t*>(data),
                           static_cast<uint16_t>(length), timeoutMs);
    if (r >= 0 && transferred != nullptr)
        *transferred = static_cast<uint32_t>(r);
    return Finish(*unit, r);
}

uint32_t UsbAudioDriver::GetConfigDescriptor(uint32_t handle, void* buffer, uint32_t size, uint32_t* returned)
{
    if (returned != nullptr)
        *returned = 0;
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (buffer == nullptr || returned == nullptr)
        return kStatusNullPointer;
    if (unit->config.empty())
        return unit->accessDenied ? kStatusNotAllowed : kStatusGenericError;
    const size_t n = std::min<size_t>(size, unit->config.size());
    std::memcpy(buffer, unit->config.data(), n);
    *returned = static_cast<uint32_t>(n);
    return kStatusSuccess;
}

uint32_t UsbAudioDriver::GetStringDescriptor(uint32_t handle, uint8_t index, uint16_t language, char16_t* buffer,
                                             uint32_t units)
{
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (buffer == nullptr)
        return kStatusNullPointer;
    if (unit->usb == nullptr)
        return unit->accessDenied ? kStatusNotAllowed : kStatusDeviceDisconnected;
    int r = 0;
    const std::u16string text = UsbAudioDriverString(m_calls, unit->usb, index, language, &r);
    if (r < 0)
        return Finish(*unit, r);
    if (text.size() + 1 > units)
        return kStatusBufferTooSmall;
    UsbAudioDriverCopy(text, buffer, units);
    return kStatusSuccess;
}

uint32_t UsbAudioDriver::ClockRequest(Unit& unit, bool in, uint8_t entity, uint8_t selector, uint8_t* data,
                                      uint16_t length, uint8_t request)
{
    const uint8_t controlInterface =
        unit.audio.controlInterface >= 0 ? static_cast<uint8_t>(unit.audio.controlInterface) : 0;
    const int r = Transfer(unit, in ? 0xA1 : 0x21, request, static_cast<uint16_t>(selector << 8),
                           static_cast<uint16_t>((entity << 8) | controlInterface), data, length, 1000);
    if (r >= 0 && r < length && in)
        return kStatusGenericError;
    return Finish(unit, r);
}

uint8_t UsbAudioDriver::CurrentClockId(Unit& unit, uint32_t& status)
{
    status = kStatusSuccess;
    if (unit.audio.clocks.empty())
    {
        status = kStatusNotSupported;
        return 0;
    }
    if (unit.audio.clockSelector == 0 || unit.audio.selectorPins.empty())
        return unit.audio.clocks.front().id;
    uint8_t pin = 0;
    status = ClockRequest(unit, true, unit.audio.clockSelector, kSelectorControl, &pin, 1);
    if (status != kStatusSuccess)
        return 0;
    if (pin == 0 || pin > unit.audio.selectorPins.size())
    {
        status = kStatusGenericError;
        return 0;
    }
    return unit.audio.selectorPins[pin - 1u];
}

void UsbAudioDriver::FillClockRecord(Unit& unit, const ClockEntity& clock, uint32_t pin, TUsbAudioClockSource& record)
{
    std::memset(&record, 0, sizeof(record));
    record.clockSourceId = clock.id;
    record.reserved = clock.id; // the clock entity
    record.clockSelectorPinNumber = pin;
    uint8_t valid = 0;
    record.clockIsValid = ClockRequest(unit, true, clock.id, kClockValid, &valid, 1) == kStatusSuccess && valid;
    uint8_t rate[4] = {};
    if (ClockRequest(unit, true, clock.id, kSamplingFrequency, rate, 4) == kStatusSuccess)
        record.sampleRate = UsbAudioDriverLe32(rate);
    else
        record.sampleRate = ReadAlsaCardRate(FindAlsaCard(m_options.asoundRoot, unit.descriptor.idVendor,
                                                          unit.descriptor.idProduct, unit.bus, unit.address));
    auto name = unit.strings.find(clock.nameIndex);
    if (name != unit.strings.end())
        UsbAudioDriverCopy(name->second, record.clockNameString, TUSBAUDIO_MAX_CLOCK_SOURCE_NAME_LEN);
}

uint32_t UsbAudioDriver::GetClockSources(uint32_t handle, uint32_t maxCount, TUsbAudioClockSource* records,
                                         uint32_t* count)
{
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (records == nullptr || count == nullptr)
        return kStatusNullPointer;
    *count = 0;
    if (unit->audio.clocks.empty())
        return kStatusNotSupported;
    // Selector order when there is a selector; otherwise descriptor order.
    std::vector<const ClockEntity*> ordered;
    if (!unit->audio.selectorPins.empty())
    {
        for (uint8_t id : unit->audio.selectorPins)
            for (const ClockEntity& clock : unit->audio.clocks)
                if (clock.id == id)
                    ordered.push_back(&clock);
    }
    else
        for (const ClockEntity& clock : unit->audio.clocks)
            ordered.push_back(&clock);
    if (ordered.size() > maxCount)
        return kStatusBufferTooSmall;
    for (size_t i = 0; i < ordered.size(); ++i)
        FillClockRecord(*unit, *ordered[i], static_cast<uint32_t>(i + 1), records[i]);
    *count = static_cast<uint32_t>(ordered.size());
    return kStatusSuccess;
}

uint32_t UsbAudioDriver::GetCurrentClockSource(uint32_t handle, TUsbAudioClockSource* record)
{
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (record == nullptr)
        return kStatusNullPointer;
    uint8_t id = 0;
    if (unit->audio.clockSelector != 0 && !unit->audio.selectorPins.empty())
    {
        id = CurrentClockId(*unit, status);
        // Refused while the kernel holds the audio interfaces: a unit with one clock per
        // selector position is still described, the rate coming from ALSA.
        if (status != kStatusSuccess && status != kStatusDeviceBusy)
            return status;
        if (status == kStatusDeviceBusy)
            id = unit->audio.selectorPins.front();
    }
    else
    {
        id = CurrentClockId(*unit, status);
        if (status != kStatusSuccess)
            return status;
    }
    uint32_t pin = 1;
    for (size_t i = 0; i < unit->audio.selectorPins.size(); ++i)
        if (unit->audio.selectorPins[i] == id)
            pin = static_cast<uint32_t>(i + 1);
    for (const ClockEntity& clock : unit->audio.clocks)
        if (clock.id == id)
        {
            FillClockRecord(*unit, clock, pin, *record);
            if (record->sampleRate == 0)
                return kStatusDeviceBusy; // neither the unit nor ALSA tells the rate
            return kStatusSuccess;
        }
    return kStatusGenericError;
}

uint32_t UsbAudioDriver::SetCurrentClockSource(uint32_t handle, uint32_t clockId)
{
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (unit->audio.clockSelector == 0 || unit->audio.selectorPins.empty())
    {
        // One clock: choosing it is no change; any other id names no clock of the unit.
        if (!unit->audio.clocks.empty() && unit->audio.clocks.front().id == clockId)
            return kStatusSuccess;
        return kStatusInvalidParameter;
    }
    for (size_t i = 0; i < unit->audio.selectorPins.size(); ++i)
        if (unit->audio.selectorPins[i] == clockId)
        {
            uint8_t pin = static_cast<uint8_t>(i + 1);
            status = ClockRequest(*unit, false, unit->audio.clockSelector, kSelectorControl, &pin, 1);
            return status == kStatusDeviceBusy ? kStatusDeviceInUse : status;
        }
    return kStatusInvalidParameter;
}

uint32_t UsbAudioDriver::GetSampleRates(uint32_t handle, uint32_t maxCount, uint32_t* rates, uint32_t* count)
{
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (rates == nullptr || count == nullptr)
        return kStatusNullPointer;
    *count = 0;
    const uint8_t clock = CurrentClockId(*unit, status);
    if (status != kStatusSuccess)
        return status;
    uint8_t data[2 + 12 * 32] = {};
    const uint8_t controlInterface =
        unit->audio.controlInterface >= 0 ? static_cast<uint8_t>(unit->audio.controlInterface) : 0;
    const int r = Transfer(*unit, 0xA1, kUacRange, kSamplingFrequency << 8,
                           static_cast<uint16_t>((clock << 8) | controlInterface), data, sizeof(data), 1000);
    if (r < 0)
        return Finish(*unit, r);
    const size_t ranges = std::min<size_t>(static_cast<size_t>(data[0] | (data[1] << 8)), (r - 2) / 12);
    static const uint32_t kCommonRates[] = {8000,  11025, 16000, 22050,  32000,  44100,  48000,
                                            64000, 88200, 96000, 176400, 192000, 352800, 384000};
    std::vector<uint32_t> list;
    for (size_t i = 0; i < ranges; ++i)
    {
        const uint8_t* range = data + 2 + 12 * i;
        const uint32_t low = UsbAudioDriverLe32(range);
        const uint32_t high = UsbAudioDriverLe32(range + 4);
        if (low == high)
            list.push_back(low);
        else
            for (uint32_t rate : kCommonRates)
                if (rate >= low && rate <= high)
                    list.push_back(rate);
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list.size() > maxCount)
        list.resize(maxCount);
    std::copy(list.begin(), list.end(), rates);
    *count = static_cast<uint32_t>(list.size());
    return kStatusSuccess;
}

uint32_t UsbAudioDriver::SetSampleRate(uint32_t handle, uint32_t rate)
{
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    const uint8_t clock = CurrentClockId(*unit, status);
    if (status == kStatusDeviceBusy)
        return kStatusDeviceInUse;
    if (status != kStatusSuccess)
        return status;
    uint8_t data[4] = {static_cast<uint8_t>(rate), static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate >> 16),
                       static_cast<uint8_t>(rate >> 24)};
    status = ClockRequest(*unit, false, clock, kSamplingFrequency, data, 4);
    // The kernel's audio driver holds the interfaces: the audio server sets the rate.
    return status == kStatusDeviceBusy ? kStatusDeviceInUse : status;
}

uint32_t UsbAudioDriver::GetCurrentStreamFormat(uint32_t handle, uint32_t direction, TUsbAudioStreamFormat* format)
{
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    if (format == nullptr)
        return kStatusNullPointer;
    if (direction > 1)
        return kStatusInvalidParameter;
    // The first alternate setting of the stream: on Linux the audio server picks the format
    // when it opens the stream, so that is the one the unit offers first.
    uint16_t id = 0;
    for (const StreamFormat& candidate : unit->audio.formats)
    {
        if (candidate.input != (direction == 1))
            continue;
        ++id;
        std::memset(format, 0, sizeof(*format));
        format->formatId = id;
        const uint32_t fields[4] = {candidate.channels, candidate.bits, candidate.subslotBytes, 1};
        std::memcpy(format->reserved + 2, fields, sizeof(fields)); // offsets 4 to 19 of the record
        auto name = unit->strings.find(candidate.nameIndex);
        if (name != unit->strings.end())
        {
            const size_t units = std::min<size_t>(name->second.size(), 127);
            std::memcpy(format->reserved + 18, name->second.data(), units * 2); // offset 20
        }
        return kStatusSuccess;
    }
    return kStatusNotSupported;
}

void UsbAudioDriver::PushNotice(const std::shared_ptr<Unit>& unit, const Notice& notice)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& [id, open] : m_handles)
        if (open.unit == unit)
        {
            if (open.notices.size() >= kMaxNotices)
                open.notices.pop_front();
            open.notices.push_back(notice);
        }
}

void UsbAudioDriver::StartNoticeReader(const std::shared_ptr<Unit>& unit)
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The endpoint is this process's only while it holds the control interface.
        if (unit->readerRunning || unit->usb == nullptr || unit->audio.notifyEndpoint == 0 ||
            unit->audio.controlInterface < 0 || unit->audio.featureUnits.empty() || !unit->claimedControl || unit->gone)
            return;
        finished = std::move(unit->reader); // one that ended on an error of the endpoint
        unit->stopReader = false;
        unit->readerRunning = true;
        unit->reader = std::thread([this, unit] { NoticeReader(unit); });
    }
    if (finished.joinable())
        finished.join();
}

void UsbAudioDriver::NoticeReader(std::shared_ptr<Unit> unit)
{
    struct Ended
    {
        Unit& unit;
        ~Ended() { unit.readerRunning = false; }
    } ended{*unit};
    std::vector<uint8_t> data(std::max<uint16_t>(unit->audio.notifyPacketSize, 6));
    while (!unit->stopReader)
    {
        int got = 0;
        const int r = m_calls.interruptTransfer(unit->usb, unit->audio.notifyEndpoint, data.data(),
                                                static_cast<int>(data.size()), &got, 200);
        if (r == LIBUSB_ERROR_TIMEOUT)
            continue;
        if (r != 0)
        {
            if (r != LIBUSB_ERROR_NO_DEVICE)
                return;
            if (!StillOnBus(*unit))
                unit->gone = true;
            else if (unit->reboundInPlace)
            {
                // The take ended with the file: let go of at once, not at the holder's next
                // call (a library's holder may make none for long). The handle is renewed by
                // the next call, off this thread, which may still be inside it.
                std::lock_guard<std::mutex> guard(unit->holdLock);
                LetGoOfWhatTheUnbindEnded(*unit);
            }
            return;
        }
        // Audio class 2 interrupt data: bInfo, bAttribute, wValue (selector, channel), wIndex (entity).
        if (got < 6 || data[1] != kUacCur)
            continue;
        const uint8_t channel = data[2];
        const uint8_t selector = data[3];
        const uint8_t entity = data[5];
        if (selector != kMuteControl && selector != kVolumeControl)
            continue;
        uint8_t value[2] = {};
        const uint16_t length = selector == kMuteControl ? 1 : 2;
        const int v =
            Transfer(*unit, 0xA1, kUacCur, static_cast<uint16_t>((selector << 8) | channel),
                     static_cast<uint16_t>((entity << 8) | unit->audio.controlInterface), value, length, 1000);
        if (v != length)
            continue;
        Notice notice;
        notice.kind = selector == kMuteControl ? TUSBAUDIO_NOTIFY_MUTE_CHANGE : TUSBAUDIO_NOTIFY_VOLUME_CHANGE;
        notice.bytes[0] = entity;
        notice.bytes[1] = channel;
        notice.bytes[2] = value[0];
        notice.bytes[3] = value[1];
        notice.count = selector == kMuteControl ? 3 : 4;
        PushNotice(unit, notice);
    }
}

void UsbAudioDriver::PollNotices(const std::shared_ptr<Unit>& unit)
{
    // Polled only while this process holds the control interface and no reader takes the
    // notices: held by another owner, each request would be refused.
    std::unique_lock<std::mutex> polling(unit->pollLock, std::try_to_lock);
    if (!polling.owns_lock())
        return; // another caller polls it now
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (unit->readerRunning || !unit->pollable || !unit->claimedControl || unit->audio.featureUnits.empty() ||
            now - unit->lastPoll < std::chrono::milliseconds(m_options.pollIntervalMs))
            return;
        unit->lastPoll = now;
    }
    // A mute and a volume per channel, the master included, across the feature units; a poll
    // makes a bounded number of those requests and the next goes on where it stopped, so
    // that a unit declaring many channels cannot hold a caller for long.
    size_t total = 0;
    for (const FeatureUnit& fu : unit->audio.featureUnits)
        total += (fu.channels + 1u) * 2u;
    size_t cursor = unit->pollCursor % total;
    const size_t budget = std::min<size_t>(total, std::max(1u, m_options.maxPollRequests));
    for (size_t done = 0; done < budget; ++done, cursor = (cursor + 1) % total)
    {
        size_t at = cursor;
        const FeatureUnit* fu = nullptr;
        for (const FeatureUnit& candidate : unit->audio.featureUnits)
        {
            const size_t n = (candidate.channels + 1u) * 2u;
            if (at < n)
            {
                fu = &candidate;
                break;
            }
            at -= n;
        }
        const uint8_t channel = static_cast<uint8_t>(at / 2);
        const uint8_t selector = at % 2 == 0 ? kMuteControl : kVolumeControl;
        uint8_t value[2] = {};
        const uint16_t length = selector == kMuteControl ? 1 : 2;
        const int r = Transfer(*unit, 0xA1, kUacCur, static_cast<uint16_t>((selector << 8) | channel),
                               static_cast<uint16_t>((fu->id << 8) | std::max(0, unit->audio.controlInterface)), value,
                               length, 500);
        if (r == kResultHeldByKernel || r == kResultHeldByOtherProgram || r == LIBUSB_ERROR_NO_DEVICE)
        {
            // Another owner has it now (or the unit left): the kernel's driver reports its
            // own changes to ALSA, not to us.
            unit->pollable = false;
            Finish(*unit, r);
            unit->pollCursor = cursor;
            return;
        }
        if (r == LIBUSB_ERROR_TIMEOUT)
        {
            cursor = (cursor + 1) % total; // one wait per poll at most
            break;
        }
        if (r != length)
            continue;
        const int32_t current = selector == kMuteControl ? value[0] : static_cast<int16_t>(value[0] | (value[1] << 8));
        const uint32_t key = static_cast<uint32_t>(fu->id << 16 | selector << 8 | channel);
        auto known = unit->lastValues.find(key);
        const bool changed = known != unit->lastValues.end() && known->second != current;
        unit->lastValues[key] = current;
        if (!changed)
            continue;
        Notice notice;
        notice.kind = selector == kMuteControl ? TUSBAUDIO_NOTIFY_MUTE_CHANGE : TUSBAUDIO_NOTIFY_VOLUME_CHANGE;
        notice.bytes[0] = fu->id;
        notice.bytes[1] = channel;
        notice.bytes[2] = value[0];
        notice.bytes[3] = value[1];
        notice.count = selector == kMuteControl ? 3 : 4;
        PushNotice(unit, notice);
    }
    unit->pollCursor = cursor;
}

uint32_t UsbAudioDriver::ReadNotification(uint32_t handle, uint32_t* kind, void* buffer, uint32_t size, uint32_t* count)
{
    if (kind == nullptr || count == nullptr)
        return kStatusNullPointer;
    *kind = 0;
    *count = 0;
    uint32_t status;
    auto unit = UnitOf(handle, status);
    if (!unit)
        return status;
    PollNotices(unit);
    std::lock_guard<std::mutex> lock(m_lock);
    auto at = m_handles.find(handle);
    if (at == m_handles.end() || at->second.notices.empty())
        return kStatusSuccess;
    const Notice notice = at->second.notices.front();
    if (buffer == nullptr || size < notice.count)
        return kStatusBufferTooSmall;
    at->second.notices.pop_front();
    *kind = notice.kind;
    *count = notice.count;
    std::memcpy(buffer, notice.bytes, notice.count);
    return kStatusSuccess;
}

int UsbAudioDriver::HotplugEvent(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* self)
{
    // Called inside libusb's event handling: only queued, handled on the event thread after.
    auto* driver = static_cast<UsbAudioDriver*>(self);
    PlugEvent plug{driver->m_calls.getBusNumber(device), std::vector<uint8_t>(8),
                   event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED};
    plug.ports.resize(static_cast<size_t>(std::max(0, driver->m_calls.getPortNumbers(device, plug.ports.data(), 8))));
    std::lock_guard<std::mutex> lock(driver->m_hotplugLock);
    driver->m_hotplugPending.push_back(std::move(plug));
    return 0;
}

void UsbAudioDriver::HotplugLoop()
{
    while (!m_hotplugStop)
    {
        timeval wait = {0, 100000};
        m_calls.handleEventsTimeout(m_hotplugUsb, &wait);
        std::vector<PlugEvent> pending;
        HotplugNoticeFn callback;
        void* context;
        {
            std::lock_guard<std::mutex> lock(m_hotplugLock);
            pending.swap(m_hotplugPending);
            callback = m_hotplugCallback;
            context = m_hotplugContext;
        }
        // A relisted unit (see Unit::freshContexts) is in no list of the context these notices
        // come from: its leaving is seen at its place in sysfs, and said before a unit that
        // arrives there now.
        std::vector<std::shared_ptr<Unit>> watched;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (auto& [device, known] : m_known)
                if ((known->relisted || known->placeWatched) && !known->leftNoticed)
                    watched.push_back(known);
        }
        // Left when the bus says so (its device folder gone, or another device number there),
        // not when an open or a request failed (a reset under way).
        for (const auto& known : watched)
            if (!AtItsPlace(*known))
            {
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    known->gone = true;
                    known->leftNoticed = true;
                }
                Announce(callback, context, *known, false);
            }
        for (const PlugEvent& plug : pending)
        {
            std::shared_ptr<Unit> unit;
            if (plug.arrived)
            {
                // The same device as the transfers' context sees it, found by its bus place.
                std::lock_guard<std::mutex> scan(m_enumerateLock);
                libusb_device** list = nullptr;
                const ssize_t count = m_calls.getDeviceList(m_context, &list);
                for (ssize_t i = 0; i < count && !unit; ++i)
                {
                    libusb_device_descriptor descriptor = {};
                    std::vector<uint8_t> ports(8);
                    ports.resize(static_cast<size_t>(std::max(0, m_calls.getPortNumbers(list[i], ports.data(), 8))));
                    if (m_calls.getBusNumber(list[i]) != plug.bus || ports != plug.ports ||
                        m_calls.getDeviceDescriptor(list[i], &descriptor) != 0 || !IsFamily(descriptor))
                        continue;
                    std::shared_ptr<Unit> old;
                    {
                        std::lock_guard<std::mutex> lock(m_lock);
                        auto at = m_known.find(list[i]);
                        if (at != m_known.end() && !at->second->gone)
                            unit = at->second;
                        else if (at != m_known.end())
                            old = at->second;
                    }
                    if (!unit)
                    {
                        unit = MakeUnit(list[i], descriptor);
                        std::lock_guard<std::mutex> lock(m_lock);
                        m_known[list[i]] = unit;
                    }
                    if (old)
                        ForgetUnit(old); // read afresh: the old copy answers that it is gone
                }
                if (count >= 0)
                    m_calls.freeDeviceList(list, 1);
            }
            else
            {
                std::vector<std::shared_ptr<Unit>> there;
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    for (auto& [device, known] : m_known)
                        if (known->bus == plug.bus && known->ports == plug.ports && !known->leftNoticed)
                            there.push_back(known);
                }
                for (const auto& known : there)
                {
                    // libusb says so of a unit unbound and bound again in place too, when its
                    // event handling saw the file the unbind ended: that one has not left.
                    if (!known->gone)
                    {
                        // Its handle is swapped (and a dead one closed) only with the gate alone.
                        RequestGate gate(*known);
                        if (StillOnBus(*known))
                        {
                            // In place for now: its leaving, if it is leaving, is seen there.
                            std::lock_guard<std::mutex> lock(m_lock);
                            known->placeWatched = true;
                            continue;
                        }
                    }
                    std::lock_guard<std::mutex> lock(m_lock);
                    // A unit whose requests already found it gone is still announced, once.
                    known->gone = true;
                    known->leftNoticed = true;
                    unit = known;
                }
            }
            if (unit)
                Announce(callback, context, *unit, plug.arrived);
        }
    }
}

void UsbAudioDriver::Announce(HotplugNoticeFn callback, void* context, const Unit& unit, bool arrived)
{
    if (callback == nullptr)
        return;
    char path[64];
    std::snprintf(path, sizeof(path), "\\\\?\\USB#VID_%04X&PID_%04X#", unit.descriptor.idVendor,
                  unit.descriptor.idProduct);
    const std::string text = path + unit.serialToken + "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    callback(context, text.c_str(), unit.descriptor.idVendor, unit.descriptor.idProduct, arrived ? 1 : 0);
}

void UsbAudioDriver::SetHotplugCallback(HotplugNoticeFn callback, void* context)
{
    {
        std::lock_guard<std::mutex> lock(m_hotplugLock);
        m_hotplugCallback = callback;
        m_hotplugContext = context;
    }
    if (callback != nullptr && !m_hotplugThread.joinable() && m_context != nullptr &&
        m_calls.hasCapability(LIBUSB_CAP_HAS_HOTPLUG))
    {
        if (m_hotplugUsb == nullptr && m_calls.init(&m_hotplugUsb) != 0)
            m_hotplugUsb = nullptr;
        m_hotplugRegistered = m_hotplugUsb != nullptr &&
                              m_calls.hotplugRegister(
                                  m_hotplugUsb, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                                  0, m_options.vendorId, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                  &UsbAudioDriver::HotplugEvent, this, &m_hotplugHandle) == 0;
        if (m_hotplugRegistered)
        {
            m_hotplugStop = false;
            m_hotplugThread = std::thread([this] { HotplugLoop(); });
        }
    }
    else if (callback == nullptr && m_hotplugThread.joinable())
    {
        m_hotplugStop = true;
        m_hotplugThread.join();
        if (m_hotplugRegistered)
            m_calls.hotplugDeregister(m_hotplugUsb, m_hotplugHandle);
        m_hotplugRegistered = false;
        std::lock_guard<std::mutex> lock(m_hotplugLock);
        m_hotplugPending.clear();
    }
}

const char* UsbAudioDriver::StatusText(uint32_t status)
{
    switch (status)
    {
    case kStatusSuccess:
        return "success";
    case kStatusTimeout:
        return "the unit did not answer in time";
    case kStatusDeviceBusy:
        return "the kernel's audio driver (snd-usb-audio) holds the unit, so the request was refused: take control "
               "of the unit to reach it (its audio stops until it is given back)";
    case kStatusResourceInUse:
        return "another program has the unit open and holds its control interface: the request was refused";
    case kStatusHeldByOtherUser:
        return "a program of another user of this computer has the unit open and holds its control interface: the "
               "request was refused";
    case kStatusDeviceInUse:
        std::call_once(m_serverOnce, [this] {
            m_inUseText = "the kernel's audio driver holds the unit's audio interfaces: change the sample rate or "
                          "clock in " +
                          RunningAudioServer(m_options.procRoot);
        });
        return m_inUseText.c_str();
    case kStatusAudioBackWithoutInterface:
        return "the unit's audio is given back, but not all of it: another program holds one of its audio interfaces "
               "(a virtual machine's USB pass-through or a USB tool, say), so the kernel's audio driver made its card "
               "without it; once that program has let it go, give audio back again (or take control and give it "
               "back)";
    case kStatusAudioNotGivenBack:
        return "the unit's audio could not be given back: the kernel's audio driver (snd-usb-audio) did not bind "
               "it again, so the console still holds it; give audio back again, or plug the unit in again";
    case kStatusNotSupported:
        return "not supported by the Linux USB driver";
    case kStatusNotAllowed:
        return "no access to the unit's USB device: install the udev rule 70-tarvel-usb.rules";
    case kStatusInvalidParameter:
        return "invalid parameter";
    case kStatusNullPointer:
        return "null pointer";
    case kStatusBufferTooSmall:
        return "buffer too small";
    case kStatusInvalidIndex:
        return "invalid device index";
    case kStatusInvalidLength:
        return "invalid length";
    case kStatusInvalidHandle:
        return "invalid handle";
    case kStatusDeviceNotPresent:
        return "the device is not present";
    case kStatusVersionMismatch:
        return "API version mismatch";
    case kStatusRequestStalled:
        return "the unit stalled the request";
    case kStatusDeviceDisconnected:
        return "the device was disconnected";
    case kStatusEntityNotFound:
        return "entity not found";
    case kStatusRequestAborted:
        return "request aborted";
    case kStatusNoMemory:
        return "no memory";
    default:
        return "generic error";
    }
}

} // namespace Tarvel::UsbDriver
