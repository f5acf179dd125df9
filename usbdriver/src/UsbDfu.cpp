/*
 * Loads, sends and reads back a unit's firmware image over USB DFU, with the transfers on a worker
 * thread. Start hands the work to Run, which moves the unit into DFU mode if it is not there yet,
 * calls Download or Upload, and resets the unit into its application mode after the last image.
 * The image, the worker and the unit kept in DFU mode are shared under m_lock, while state and
 * progress are atomics that Status reads without it. One worker runs at a time; m_stop asks its
 * loops to end.
 */
#include "UsbDfu.h"

#include "DriverStatus.h"
#include "UsbAudioUnit.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

namespace Tarvel::UsbDriver
{

namespace
{

// The bRequest codes of DFU 1.1 come first, then the bState values that a unit reports in byte 4
// of its GETSTATUS reply.
constexpr uint8_t kDfuDetach = 0;
constexpr uint8_t kDfuDownload = 1;
constexpr uint8_t kDfuUpload = 2;
constexpr uint8_t kDfuGetStatus = 3;
constexpr uint8_t kDfuClearStatus = 4;
constexpr uint8_t kDfuStateIdle = 2;
constexpr uint8_t kDfuStateDownloadBusy = 4;
constexpr uint8_t kDfuStateManifest = 7;
constexpr uint8_t kDfuStateManifestWaitReset = 8;
constexpr uint8_t kDfuStateError = 10;
// Bounds the memory an image can take: LoadImage gives up on a longer file while still reading it,
// and Upload gives up on a unit that never sends a short block.
constexpr size_t kMaxImageBytes = 64u * 1024u * 1024u;
constexpr size_t kUsbfsMaxControlBytes = 4096; // usbfs refuses a control transfer of more
// Bit 3 of bmAttributes in the DFU functional descriptor.
constexpr uint8_t kDfuWillDetach = 0x08;

void UsbDfuSleep(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// UTF-16 to UTF-8 for a file path (unpaired surrogates become U+FFFD).
std::string UsbDfuPath(const char16_t* path)
{
    std::string out;
    for (size_t i = 0; path[i] != 0; ++i)
    {
        // A high surrogate followed by a low one is joined into one code point and ++i skips the
        // second half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Looking at path[i
        // + 1] stays within the string, because after the last unit it reads the terminating 0,
        // which is no low surrogate.
        uint32_t c = path[i];
        if (c >= 0xD800 && c <= 0xDBFF && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (path[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        // The leading byte tells the length and each further byte carries six bits: 0xE9 becomes
        // C3 A9, and 0x1F600 becomes F0 9F 98 80.
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
            out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

} // namespace

UsbDfu::UsbDfu(UsbAudioDriver& driver, DfuTimings timings)
    : m_driver(driver)
    , m_timings(timings)
{
}

UsbDfu::~UsbDfu()
{
    // Set before the join, which could otherwise wait out a whole update. The worker uses this
    // object's members, so it must have ended before they go.
    m_stop = true;
    Join();
    if (m_dfuUnit)
        m_driver.ForgetUnit(m_dfuUnit);
}

void UsbDfu::Join()
{
    // Joining a thread that was never started, or was joined or moved away before, would throw.
    if (m_worker.joinable())
        m_worker.join();
}

uint32_t UsbDfu::LoadImage(const char16_t* path, uint32_t)
{
    if (path == nullptr)
        return kStatusNullPointer;
    std::ifstream file(UsbDfuPath(path), std::ios::binary);
    if (!file)
        return kStatusInvalidParameter;
    std::vector<uint8_t> image;
    char chunk[65536];
    // The last read usually fails for want of a full chunk but still delivers its bytes, so gcount
    // decides: a file of 70000 bytes comes as 65536 and then 4464, and the third read ends the
    // loop with 0.
    while (file.read(chunk, sizeof(chunk)) || file.gcount() > 0)
    {
        image.insert(image.end(), chunk, chunk + file.gcount());
        if (image.size() > kMaxImageBytes)
            return kStatusInvalidLength;
    }
    // An empty file gets this far and is refused there with kStatusInvalidLength.
    return SetImage(std::move(image));
}

uint32_t UsbDfu::SetImage(std::vector<uint8_t> image)
{
    if (image.empty() || image.size() > kMaxImageBytes)
        return kStatusInvalidLength;
    std::lock_guard<std::mutex> lock(m_lock);
    // A thread that has ended stays joinable until someone joins it, so the state tells whether it
    // still runs. The next image can therefore be set after a finished or failed run without
    // calling End.
    if (m_worker.joinable() && m_state != Finished && m_state != Failed)
        return kStatusDeviceBusy;
    m_image = std::move(image);
    return kStatusSuccess;
}

uint32_t UsbDfu::ImageSize(uint32_t* size, uint32_t)
{
    if (size == nullptr)
        return kStatusNullPointer;
    std::lock_guard<std::mutex> lock(m_lock);
    *size = static_cast<uint32_t>(m_image.size());
    return kStatusSuccess;
}

uint32_t UsbDfu::Image(void* buffer, uint32_t size, uint32_t* copied, uint32_t)
{
    if (copied != nullptr)
        *copied = 0;
    if (buffer == nullptr || copied == nullptr)
        return kStatusNullPointer;
    std::lock_guard<std::mutex> lock(m_lock);
    // Nothing is cut short: a buffer that is too small gets no bytes, and copied stays 0.
    if (m_image.size() > size)
        return kStatusBufferTooSmall;
    std::memcpy(buffer, m_image.data(), m_image.size());
    *copied = static_cast<uint32_t>(m_image.size());
    return kStatusSuccess;
}

uint32_t UsbDfu::StartDownload(uint32_t deviceIndex, uint32_t, uint32_t flags)
{
    {
        // The lock ends with this block because Start takes the same mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_image.empty())
            return kStatusInvalidParameter;
    }
    return Start(deviceIndex, true, flags);
}

uint32_t UsbDfu::StartUpload(uint32_t deviceIndex, uint32_t, uint32_t flags)
{
    return Start(deviceIndex, false, flags);
}

uint32_t UsbDfu::Start(uint32_t deviceIndex, bool download, uint32_t flags)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_worker.joinable())
    {
        if (m_state != Finished && m_state != Failed)
            return kStatusDeviceBusy;
        // Joining with the lock held cannot hang, because the worker sets Finished or Failed only
        // after its last wait for m_lock. Keep that order in Run: a worker that asked for the lock
        // after setting either state would deadlock here.
        m_worker.join();
    }
    // A unit left in DFU mode by an earlier image of the same update goes on from there.
    std::shared_ptr<UsbAudioDriver::Unit> unit = m_dfuUnit ? m_dfuUnit : m_driver.UnitAt(deviceIndex);
    if (!unit)
        return kStatusDeviceNotPresent;
    // A negative number marks a unit without a DFU interface.
    if (unit->audio.dfuInterface < 0)
        return kStatusNotSupported;
    // Set before the thread starts, so that a second Start or SetImage finds the run busy and not
    // the result of the one before.
    m_state = Initializing;
    m_done = 0;
    // The size of an upload is not known until its short block arrives, so the total stays 0 until
    // then.
    m_total = download ? static_cast<uint32_t>(m_image.size()) : 0;
    m_error = kStatusSuccess;
    // The last image (or an upload) brings the unit back to its application mode.
    const bool last = !download || (flags & 0x20u) != 0;
    // The lambda holds its own shared_ptr, so the unit object outlives any change of the driver's
    // list during the run.
    m_worker = std::thread([this, unit, download, last] { Run(unit, download, last); });
    return kStatusSuccess;
}

void UsbDfu::Fail(uint32_t error)
{
    // The error is stored before the state, and Status reads them the other way round, so a caller
    // that sees Failed also gets its error. Takes no lock, since Run also calls it with m_lock
    // held.
    m_error = error != kStatusSuccess ? error : kStatusGenericError;
    m_state = Failed;
}

// Scans the bus until a unit with this serial shows up in the wanted mode. The serial is what ties
// the two together, since a unit that changes mode comes back as a new device. Returns null on the
// time limit or a stop; a unit returned is the caller's to pass to ForgetUnit.
std::shared_ptr<UsbAudioDriver::Unit> UsbDfu::WaitForUnit(const std::string& serial, bool dfuMode)
{
    const UsbCalls& calls = m_driver.Calls();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timings.reappearMs);
    while (!m_stop && std::chrono::steady_clock::now() < deadline)
    {
        libusb_device** list = nullptr;
        const ssize_t count = calls.getDeviceList(m_driver.Context(), &list);
        std::shared_ptr<UsbAudioDriver::Unit> found;
        for (ssize_t i = 0; i < count && !found; ++i)
        {
            libusb_device_descriptor descriptor = {};
            if (calls.getDeviceDescriptor(list[i], &descriptor) != 0 || descriptor.idVendor != m_driver.VendorId())
                continue;
            // The family test applies only to a unit in application mode; one in DFU mode is
            // picked by its vendor, serial and mode alone.
            if (!dfuMode && !m_driver.IsFamily(descriptor))
                continue;
            auto unit = m_driver.MakeUnit(list[i], descriptor);
            // A candidate that could not be opened, or is still in its old mode, is given up at
            // once and made anew on the next scan.
            if (unit->usb != nullptr && unit->serialToken == serial && unit->audio.dfuInterface >= 0 &&
                unit->audio.dfuMode == dfuMode)
                found = unit;
            else
                m_driver.ForgetUnit(unit);
        }
        // Freed only when the listing succeeded, as a negative count comes without a list.
        if (count >= 0)
            calls.freeDeviceList(list, 1);
        if (found)
            return found;
        UsbDfuSleep(m_timings.scanMs);
    }
    return nullptr;
}

uint32_t UsbDfu::WaitWhileBusy(UsbAudioDriver::Unit& unit, uint8_t& dfuState)
{
    const UsbCalls& calls = m_driver.Calls();
    // The unit names the wait before each next poll; the whole wait is bounded all the same,
    // so that a unit that answers "busy" for ever cannot hold the update.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timings.busyLimitMs);
    while (!m_stop)
    {
        uint8_t status[6] = {};
        const int r = calls.controlTransfer(unit.usb, 0xA1, kDfuGetStatus, 0,
                                            static_cast<uint16_t>(unit.audio.dfuInterface), status, 6, 5000);
        // The reply is six bytes: bStatus, three bytes of poll time, bState and a string index. A
        // shorter one cannot be relied on for the state.
        if (r != 6)
            return r < 0 ? StatusFromUsb(r) : kStatusGenericError;
        dfuState = status[4];
        // CLRSTATUS takes the unit out of its error state, so that a later attempt can start from
        // idle. Its own result does not matter, since the step has failed already.
        if (status[0] != 0 || dfuState == kDfuStateError)
        {
            calls.controlTransfer(unit.usb, 0x21, kDfuClearStatus, 0, static_cast<uint16_t>(unit.audio.dfuInterface),
                                  nullptr, 0, 1000);
            return kStatusRequestStalled;
        }
        if (dfuState != kDfuStateDownloadBusy && dfuState != kDfuStateManifest)
            return kStatusSuccess;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return kStatusTimeout;
        // The poll time is little-endian milliseconds: F4 01 00 is 500. The sleep is the least of
        // that, one second and the time left, so a stop is noticed within about a second. The
        // deadline test above keeps the time left from being negative, which the cast to unsigned
        // would turn into a huge wait.
        const unsigned pollMs = status[1] | (status[2] << 8) | (status[3] << 16);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        UsbDfuSleep(std::min<unsigned>({pollMs, 1000u, static_cast<unsigned>(left)}));
    }
    return kStatusRequestAborted;
}

size_t UsbDfu::BlockSize(const UsbAudioDriver::Unit& unit)
{
    // A unit's blocks may be shorter than its wTransferSize; usbfs takes no more than 4096
    // bytes in one control transfer, so a larger size is split.
    const size_t declared = unit.audio.dfuTransferSize != 0 ? unit.audio.dfuTransferSize : 1024;
    // A declared size of 64 stays 64, 8192 becomes 4096, and 0 (none given) becomes 1024.
    return std::min(declared, kUsbfsMaxControlBytes);
}

uint32_t UsbDfu::Download(UsbAudioDriver::Unit& unit)
{
    const UsbCalls& calls = m_driver.Calls();
    std::vector<uint8_t> image;
    {
        // Works on a copy, so the lock is not held during the transfer and ImageSize and Image
        // still answer meanwhile.
        std::lock_guard<std::mutex> lock(m_lock);
        image = m_image;
    }
    const size_t block = BlockSize(unit);
    uint16_t number = 0;
    uint8_t dfuState = 0;
    // With blocks of 64, an image of 150 bytes goes out as block 0 and 1 of 64 bytes and block 2
    // of 22. The number is 16 bits wide and goes on from 0 after 65535.
    for (size_t at = 0; at < image.size() && !m_stop; at += block, ++number)
    {
        const uint16_t n = static_cast<uint16_t>(std::min(block, image.size() - at));
        const int r = calls.controlTransfer(unit.usb, 0x21, kDfuDownload, number,
                                            static_cast<uint16_t>(unit.audio.dfuInterface), image.data() + at, n, 5000);
        if (r != n)
            return r < 0 ? StatusFromUsb(r) : kStatusGenericError;
        // The unit must have taken the block before the next one is sent; GETSTATUS is also what
        // moves it on to its next state.
        if (const uint32_t s = WaitWhileBusy(unit, dfuState); s != kStatusSuccess)
            return s;
        m_done = static_cast<uint32_t>(at + n);
    }
    // The empty block ends the download; the unit then writes the image (manifestation).
    const int r = calls.controlTransfer(unit.usb, 0x21, kDfuDownload, number,
                                        static_cast<uint16_t>(unit.audio.dfuInterface), nullptr, 0, 5000);
    if (r < 0)
        return StatusFromUsb(r);
    const uint32_t s = WaitWhileBusy(unit, dfuState);
    // A unit may reset itself as soon as it has written the image, so its absence here counts as
    // success.
    if (s != kStatusSuccess && !(s == StatusFromUsb(LIBUSB_ERROR_NO_DEVICE)))
        return s;
    return kStatusSuccess;
}

uint32_t UsbDfu::Upload(UsbAudioDriver::Unit& unit)
{
    const UsbCalls& calls = m_driver.Calls();
    const size_t block = BlockSize(unit);
    std::vector<uint8_t> image;
    std::vector<uint8_t> chunk(block);
    for (uint16_t number = 0; !m_stop; ++number)
    {
        const int r =
            calls.controlTransfer(unit.usb, 0xA1, kDfuUpload, number, static_cast<uint16_t>(unit.audio.dfuInterface),
                                  chunk.data(), static_cast<uint16_t>(block), 5000);
        // A short block, even an empty one, ends the upload: 128 bytes in blocks of 64 come as 64,
        // 64 and 0.
        if (r < 0)
            return StatusFromUsb(r);
        image.insert(image.end(), chunk.begin(), chunk.begin() + r);
        m_done = static_cast<uint32_t>(image.size());
        if (static_cast<size_t>(r) < block)
            break;
        if (image.size() > kMaxImageBytes)
            return kStatusInvalidLength;
    }
    m_total = static_cast<uint32_t>(image.size());
    std::lock_guard<std::mutex> lock(m_lock);
    m_image = std::move(image);
    return kStatusSuccess;
}

void UsbDfu::Run(std::shared_ptr<UsbAudioDriver::Unit> unit, bool download, bool last)
{
    const UsbCalls& calls = m_driver.Calls();
    // Copied while the unit is at hand, to find it again after each change of mode.
    const std::string serial = unit->serialToken;
    std::shared_ptr<UsbAudioDriver::Unit> dfu;
    // A unit already in DFU mode, kept from the image before or found so, needs no detach.
    if (unit->audio.dfuMode)
        dfu = unit;
    else
    {
        if (unit->usb == nullptr)
            return Fail(unit->accessDenied ? kStatusNotAllowed : kStatusDeviceDisconnected);
        m_state = EnteringDfu;
        const uint16_t detachMs = unit->audio.dfuDetachTimeoutMs != 0 ? unit->audio.dfuDetachTimeoutMs : 1000;
        const int r = calls.controlTransfer(unit->usb, 0x21, kDfuDetach, detachMs,
                                            static_cast<uint16_t>(unit->audio.dfuInterface), nullptr, 0, 1000);
        // A unit may leave the bus before it has answered, or stall the request. Neither ends the
        // run here: whether it then appears in DFU mode decides.
        if (r < 0 && r != LIBUSB_ERROR_NO_DEVICE && r != LIBUSB_ERROR_PIPE)
            return Fail(StatusFromUsb(r));
        // A unit whose descriptor says it detaches on its own (bitWillDetach) leaves the bus
        // by itself; any other (and one that gave no descriptor) waits for a reset.
        const bool willDetach = unit->audio.dfuDescriptor && (unit->audio.dfuAttributes & kDfuWillDetach) != 0;
        UsbDfuSleep(200);
        if (!willDetach && unit->usb != nullptr)
            calls.resetDevice(unit->usb);
        dfu = WaitForUnit(serial, true);
        if (!dfu)
            return Fail(kStatusTimeout);
    }
    m_state = InProgress;
    const uint32_t result = download ? Download(*dfu) : Upload(*dfu);
    if (result != kStatusSuccess)
    {
        if (dfu != unit)
            m_driver.ForgetUnit(dfu);
        // The lock is held across Fail, so that the kept unit is gone by the time another Start
        // gets to look at the state.
        std::lock_guard<std::mutex> lock(m_lock);
        m_dfuUnit.reset();
        return Fail(result);
    }
    if (!last)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The unit is kept open in DFU mode for the next image. Unit and state change under one
        // lock, so the next Start finds both.
        m_dfuUnit = dfu;
        m_state = Finished;
        return;
    }
    m_state = EnteringApplication;
    calls.resetDevice(dfu->usb);
    m_driver.ForgetUnit(dfu);
    {
        // Cleared so that the next Start looks the unit up by its index again.
        std::lock_guard<std::mutex> lock(m_lock);
        m_dfuUnit.reset();
    }
    auto back = WaitForUnit(serial, false);
    if (!back)
        return Fail(kStatusTimeout);
    m_driver.ForgetUnit(back); // the device manager finds it again on its arrival
    m_state = Finished;
}

uint32_t UsbDfu::Status(uint32_t* state, uint32_t* done, uint32_t* total, uint32_t* error)
{
    if (state == nullptr || done == nullptr || total == nullptr || error == nullptr)
        return kStatusNullPointer;
    *state = m_state;
    *done = m_done;
    *total = m_total;
    *error = m_error;
    return kStatusSuccess;
}

uint32_t UsbDfu::End()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_worker.joinable())
        {
            // Only a running worker is told to stop; a finished one just needs joining.
            if (m_state != Finished && m_state != Failed)
                m_stop = true;
            worker = std::move(m_worker);
        }
    }
    // The worker takes the lock itself: joined without it.
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> lock(m_lock);
    // Lowered only after the join, or the worker could miss it; left up, it would end the next run
    // at once.
    m_stop = false;
    if (m_dfuUnit)
    {
        m_driver.ForgetUnit(m_dfuUnit);
        m_dfuUnit.reset();
    }
    m_state = Idle;
    return kStatusSuccess;
}

} // namespace Tarvel::UsbDriver
