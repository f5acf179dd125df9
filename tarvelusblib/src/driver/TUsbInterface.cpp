/*
 * Carries the generic USB calls of one interface to the driver's entry points, using the handle
 * kept in the device record. Open closes a handle still stored there, finds the right unit, stores
 * the new handle and caches the properties that the descriptor and string getters answer from.
 * Driver codes pass through ToDeviceStatus, which also logs failures. A control transfer that
 * fails because its handle is no longer valid goes through Reopen back into Open. Since that can
 * happen while other threads use the interface, handle, index and flags are atomic, and the cached
 * properties have a mutex of their own.
 */
#include "driver/TUsbInterface.h"

#include "UsbText.h"
#include "driver/TUsbAudioApiDll.h"

#include <CLog.h>

#include <atomic>
#include <cstring>

namespace Tarvel::USB
{

namespace
{

// One parser for the whole process, shared by the interfaces; null until SetConfigurationParser
// stores one.
std::atomic<TUsbInterface::ConfigurationParser> s_configurationParser{nullptr};

// A null record gives the text of a default identifier, so the log lines need no check of their
// own.
std::string IdentifierText(const DeviceRecord* record)
{
    return record != nullptr ? record->identifier.ToString() : UniqueDeviceIdentifier{}.ToString();
}

} // namespace

// Takes effect at the next GetConfigDescriptor, which loads the pointer once per call; nullptr
// turns parsing off again.
void TUsbInterface::SetConfigurationParser(ConfigurationParser parser)
{
    s_configurationParser.store(parser);
}

// The index is copied out of the context because the context is const, while OpenOwnUnit moves the
// index when the unit is found elsewhere.
TUsbInterface::TUsbInterface(DeviceRecord* record, const InterfaceContext& context)
    : m_record(record)
    , m_context(context)
    , m_index(context.index)
{
}

TUsbInterface::~TUsbInterface() = default;

// 0 stands for no open unit, and also for an interface without a record.
TUsbAudioHandle TUsbInterface::GetHandle() const
{
    return m_record != nullptr ? static_cast<TUsbAudioHandle>(m_record->handle.load()) : 0;
}

// Copies under the lock, so a caller sees one complete set even while Open replaces it on another
// thread.
TUsbAudioDeviceProperties TUsbInterface::GetDeviceProperties() const
{
    std::lock_guard<std::mutex> lock(m_propertiesMutex);
    return m_properties;
}

DeviceStatus TUsbInterface::Open()
{
    // A handle still held is closed first: dropped, it would stay open in the driver for good.
    if (m_record != nullptr)
    {
        // Taking the handle and clearing it is one step: of two threads closing at once, only one
        // gets the value and calls CloseDevice.
        const uint64_t previous = m_record->handle.exchange(0);
        if (previous != 0 && m_context.driverApi != nullptr)
            m_context.driverApi->Call(&TUsbAudioApiFunctions::CloseDevice, static_cast<TUsbAudioHandle>(previous));
    }

    // This value remains when there is no API or no record to open with.
    DeviceStatus status = DeviceStatus::GenericFailure;
    if (m_context.driverApi != nullptr && m_record != nullptr)
    {
        TUsbAudioHandle handle = 0;
        status = OpenOwnUnit(handle);
        if (status == DeviceStatus::Success)
        {
            m_lostOnReopen.store(false);
            // Must come before ReadDeviceProperties, which takes the handle from the record and
            // would answer InvalidDevice on 0. If that read fails, the handle stays stored for the
            // next Open or Close to close.
            m_record->handle.store(handle);
            TUsbAudioDeviceProperties properties{};
            status = ReadDeviceProperties(properties);
            // Locked only after the driver has answered, so readers of the cached properties don't
            // wait for the driver.
            std::lock_guard<std::mutex> lock(m_propertiesMutex);
            if (status == DeviceStatus::Success)
            {
                m_properties = properties;
                ForgetSaidRefusals();
                m_saidOpenFailure = false;
                TLOG("usb", CLog::Info, "Successfuly opened device: " << IdentifierText(m_record));
                return DeviceStatus::Success;
            }
            // Zeroed rather than left from an earlier open: GetDeviceDescriptor takes zero ids as
            // not read yet and asks the driver again.
            m_properties = TUsbAudioDeviceProperties{};
            TLOG("usb", CLog::Info, "Failed to get device properties: " << IdentifierText(m_record));
            return status;
        }
    }
    // Said once until the unit opens again: a unit that left the bus fails every reopening
    // its pollers make until the device manager has dropped it.
    if (!m_saidOpenFailure.exchange(true))
        TLOG("usb", CLog::Info, "Failed to open device: " << IdentifierText(m_record));
    return status;
}

// Uses the API without a null check; Open tests API and record before it goes through OpenOwnUnit
// to here.
bool TUsbInterface::IsOwnUnit(TUsbAudioHandle handle)
{
    TUsbAudioApiDll* const api = m_context.driverApi;
    if (m_record == nullptr || m_record->identifier.uid.empty() ||
        !api->Has(&TUsbAudioApiFunctions::GetDeviceInstanceIdString))
        return true;
    char16_t buffer[TUSBAUDIO_INSTANCE_ID_LEN] = {};
    if (api->Call(&TUsbAudioApiFunctions::GetDeviceInstanceIdString, handle, buffer, TUSBAUDIO_INSTANCE_ID_LEN) != 0)
        return true;
    return Utf16ToUtf8(buffer, TUSBAUDIO_INSTANCE_ID_LEN) == m_record->identifier.uid;
}

// Tries the known index first and searches only if that open succeeds on a different unit; a
// failed open there is returned as it is. With known index 1 and three units listed, the search
// tries 0 and 2. A match at 2 is kept in m_index, so the next Open starts there.
DeviceStatus TUsbInterface::OpenOwnUnit(TUsbAudioHandle& handle)
{
    TUsbAudioApiDll* const api = m_context.driverApi;
    const uint32_t known = m_index.load();
    handle = 0;
    DeviceStatus status = ToDeviceStatus(api->Call(&TUsbAudioApiFunctions::OpenDeviceByIndex, known, &handle));
    if (status != DeviceStatus::Success || IsOwnUnit(handle))
        return status;
    // The handle belongs to another unit and must be closed before it is forgotten, or the driver
    // would keep it open.
    api->Call(&TUsbAudioApiFunctions::CloseDevice, handle);
    handle = 0;
    const uint32_t count = api->GetDeviceCount();
    for (uint32_t index = 0; index < count; ++index)
    {
        TUsbAudioHandle candidate = 0;
        // A unit that can't be opened is passed over, so one held elsewhere doesn't end the
        // search.
        if (index == known || ToDeviceStatus(api->Call(&TUsbAudioApiFunctions::OpenDeviceByIndex, index, &candidate)) !=
                                  DeviceStatus::Success)
            continue;
        if (IsOwnUnit(candidate))
        {
            TLOG("usb", CLog::Info,
                 "Device " << IdentifierText(m_record) << " found at index " << std::dec << index << ", not " << known);
            m_index.store(index);
            handle = candidate;
            return DeviceStatus::Success;
        }
        api->Call(&TUsbAudioApiFunctions::CloseDevice, candidate);
    }
    // No unit listed is ours, and each one opened on the way has been closed again.
    return DeviceStatus::InvalidDevice;
}

DeviceStatus TUsbInterface::Reopen(TUsbAudioHandle failed)
{
    // Held through Open, so threads that failed on the same handle queue here. If two fail on
    // handle 7 and the first stores 9, the second sees 9 and returns without closing the fresh
    // handle.
    std::lock_guard<std::mutex> lock(m_reopenMutex);
    if (GetHandle() != failed)
        return DeviceStatus::Success; // opened again since the call that failed
    const DeviceStatus status = Open();
    // Refusals that show the unit is still present but held, busy or not permitted don't count as
    // lost.
    m_lostOnReopen.store(status != DeviceStatus::Success && status != DeviceStatus::ResourceInUse &&
                         status != DeviceStatus::DeviceInUse && status != DeviceStatus::DeviceBusy &&
                         status != DeviceStatus::NotAllowed);
    return status;
}

DeviceStatus TUsbInterface::Close()
{
    m_lostOnReopen.store(false);
    if (m_record != nullptr)
    {
        // A second Close finds 0 here and makes no driver call, yet still succeeds.
        const uint64_t handle = m_record->handle.exchange(0);
        if (handle != 0 && m_context.driverApi != nullptr)
            m_context.driverApi->Call(&TUsbAudioApiFunctions::CloseDevice, static_cast<TUsbAudioHandle>(handle));
    }
    return DeviceStatus::Success;
}

// Asks the driver afresh and leaves the cache alone; callers store the result under the properties
// lock.
DeviceStatus TUsbInterface::ReadDeviceProperties(TUsbAudioDeviceProperties& out)
{
    const TUsbAudioHandle handle = GetHandle();
    if (handle == 0)
        return DeviceStatus::InvalidDevice;
    if (m_context.driverApi == nullptr)
        return DeviceStatus::NotSupported;
    return ToDeviceStatus(m_context.driverApi->Call(&TUsbAudioApiFunctions::GetDeviceProperties, handle, &out));
}

DeviceStatus TUsbInterface::GetDeviceDescriptor(DeviceDescriptor& out)
{
    TUsbAudioDeviceProperties properties = GetDeviceProperties();
    // Both ids zero means no properties are cached, so they are read now and kept for later calls.
    if (properties.usbVendorId == 0 && properties.usbProductId == 0)
    {
        const DeviceStatus status = ReadDeviceProperties(properties);
        if (status != DeviceStatus::Success)
            return status;
        std::lock_guard<std::mutex> lock(m_propertiesMutex);
        m_properties = properties;
    }
    // Only the three ids below come from the driver's properties; the other fields keep their
    // defaults.
    out = DeviceDescriptor{};
    out.idVendor = static_cast<uint16_t>(properties.usbVendorId);
    out.idProduct = static_cast<uint16_t>(properties.usbProductId);
    out.bcdDevice = static_cast<uint16_t>(properties.usbRevisionId);
    return DeviceStatus::Success;
}

DeviceStatus TUsbInterface::GetDeviceStrings(std::string& manufacturer, std::string& product, std::string& serial)
{
    // Answers from the cached copy without a driver call.
    const TUsbAudioDeviceProperties properties = GetDeviceProperties();
    manufacturer = Utf16ToUtf8(properties.manufacturerString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    product = Utf16ToUtf8(properties.productString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    serial = Utf16ToUtf8(properties.serialNumberString, TUSBAUDIO_MAX_STRDESC_STRLEN);
    return DeviceStatus::Success;
}

DeviceStatus TUsbInterface::GetConfigDescriptor(ConfigDescriptor& out)
{
    // The first read fetches just four bytes, because the descriptor's total length sits in bytes
    // 2 and 3.
    std::vector<uint8_t> buffer(4, 0);
    uint32_t transferred = 0;
    DeviceStatus status = ReadDriverConfigDescriptor(buffer.data(), 4, transferred);
    if (status != DeviceStatus::Success)
        return status;
    if (transferred != 4)
        return DeviceStatus::BadDeviceResponse;

    // Low byte first: 0x3B and 0x01 give 0x013B, so 315 bytes are read next.
    const uint16_t total = static_cast<uint16_t>(buffer[2] | (buffer[3] << 8));
    buffer.assign(total, 0);
    transferred = 0;
    status = ReadDriverConfigDescriptor(buffer.data(), total, transferred);
    if (status != DeviceStatus::Success)
        return status;
    if (transferred != total)
        return DeviceStatus::BadDeviceResponse;

    ConfigDescriptor parsed;
    const ConfigurationParser parser = s_configurationParser.load();
    // A parser that fails may have filled some fields, so the result is reset to a default
    // descriptor; the call still succeeds.
    if (parser == nullptr || !parser(buffer.data(), buffer.size(), parsed))
        parsed = ConfigDescriptor{};
    out = parsed;
    return DeviceStatus::Success;
}

DeviceStatus TUsbInterface::GetStringDescriptor(std::string& out, uint8_t index, uint16_t languageId)
{
    // The caller's string is assigned only after a successful read.
    char16_t buffer[TUSBAUDIO_MAX_STRDESC_STRLEN] = {};
    const DeviceStatus status = ReadDriverStringDescriptor(index, languageId, buffer, TUSBAUDIO_MAX_STRDESC_STRLEN);
    if (status != DeviceStatus::Success)
        return status;
    out = Utf16ToUtf8(buffer, TUSBAUDIO_MAX_STRDESC_STRLEN);
    return DeviceStatus::Success;
}

DeviceStatus TUsbInterface::SendControlRequest(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                               uint16_t wIndex, uint16_t wLength, uint8_t* data, uint32_t& transferred,
                                               uint32_t timeoutMs)
{
    // Same request with another parameter order: the length comes before the data above, and after
    // it in ControlTransfer.
    return ControlTransfer(bmRequestType, bRequest, wValue, wIndex, data, wLength, transferred, timeoutMs);
}

DeviceStatus TUsbInterface::ControlTransfer(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                            uint8_t* data, uint16_t wLength, uint32_t& transferred, uint32_t timeoutMs)
{
    // Bits 5 and 6 hold the request type: 1 is class, 2 is vendor, and others are refused. For
    // 0xA1 this gives 1, with recipient 1 (interface) and the top bit set for a read; 0xC0 gives a
    // vendor read from the device.
    const uint32_t type = (bmRequestType >> 5) & 3;
    uint8_t classFlag = 0;
    if (type == 1)
        classFlag = 1;
    else if (type != 2)
        return DeviceStatus::NotSupported;
    const uint8_t recipient = static_cast<uint8_t>(bmRequestType & 3);

    transferred = 0;
    // Stands when there is no API, so that case is converted and logged like a driver's refusal.
    uint32_t code = kDriverCodeNotSupported;
    const TUsbAudioHandle handle = GetHandle();
    if (m_context.driverApi != nullptr)
    {
        // The driver's entry points take wIndex before wValue, the reverse of this method's
        // parameters.
        if (bmRequestType & 0x80)
            code = m_context.driverApi->Call(&TUsbAudioApiFunctions::ClassVendorRequestIn, handle, recipient, classFlag,
                                             bRequest, wIndex, wValue, static_cast<uint32_t>(wLength),
                                             static_cast<void*>(data), &transferred, timeoutMs);
        else
            code = m_context.driverApi->Call(&TUsbAudioApiFunctions::ClassVendorRequestOut, handle, recipient,
                                             classFlag, bRequest, wIndex, wValue, static_cast<uint32_t>(wLength),
                                             static_cast<const void*>(data), &transferred, timeoutMs);
    }
    // The count reported never exceeds the caller's buffer length, whatever the driver wrote.
    if (transferred > wLength)
        transferred = wLength;

    const DeviceStatus status = ToDeviceStatus(code);
    // Passes the handle this request used, not the current one, so Reopen can tell whether another
    // thread has already replaced it. The request isn't repeated: the caller still gets
    // InvalidDevice, and a later call uses the new handle.
    if (status == DeviceStatus::InvalidDevice)
        Reopen(handle); // the driver may have renumbered the unit: take the handle again
    return status;
}

// A failure here is only converted; unlike ControlTransfer, it doesn't reopen the unit.
DeviceStatus TUsbInterface::ReadDriverConfigDescriptor(uint8_t* data, uint16_t size, uint32_t& transferred)
{
    if (m_context.driverApi == nullptr)
        return DeviceStatus::NotSupported;
    const uint32_t code =
        m_context.driverApi->Call(&TUsbAudioApiFunctions::GetUsbConfigDescriptor, GetHandle(), static_cast<void*>(data),
                                  static_cast<uint32_t>(size), &transferred);
    return ToDeviceStatus(code);
}

DeviceStatus TUsbInterface::ReadDriverStringDescriptor(uint8_t index, uint16_t languageId, char16_t* buffer,
                                                       uint32_t sizeInUnits)
{
    if (m_context.driverApi == nullptr)
        return DeviceStatus::NotSupported;
    const uint32_t code = m_context.driverApi->Call(&TUsbAudioApiFunctions::GetUsbStringDescriptorString, GetHandle(),
                                                    index, languageId, buffer, sizeInUnits);
    return ToDeviceStatus(code);
}

DeviceStatus TUsbInterface::GetContext(InterfaceContext& out)
{
    out = m_context;
    // The stored context keeps the index from construction, so the current one replaces it in the
    // copy.
    out.index = m_index.load();
    return DeviceStatus::Success;
}

bool TUsbInterface::IsHighSpeed()
{
    // Reads the cached flags, so the answer is false until properties have been read.
    return (GetDeviceProperties().flags & TUSBAUDIO_DEVPROP_FLAG_HIGH_SPEED) != 0;
}

DeviceStatus TUsbInterface::ToDeviceStatus(uint32_t driverCode)
{
    const DeviceStatus status = DriverCodeToDeviceStatus(driverCode);
    // A unit gone (its handle, its presence, the driver's last device) is told by its unplug.
    if (status != DeviceStatus::Success && driverCode != 0xEE000048u && !IsUnitGoingCode(driverCode))
    {
        // The lasting refusals: held by the kernel's audio driver, held by another program,
        // not supported by the driver. Every poll would meet them again.
        uint32_t lasting = 0;
        if (driverCode == 0xEE000007u)
            lasting = 1;
        else if (driverCode == 0xEE000006u)
            lasting = 2;
        else if (driverCode == 0xEE000030u)
            lasting = 4;
        // fetch_or returns the bits set before. The first 0xEE000006 finds bit 2 clear and is
        // logged, the next finds it set and returns quietly, while a 0xEE000007 has its own bit
        // and is still logged once. Codes with no bit are logged at each failure.
        if (lasting != 0 && (m_saidRefusals.fetch_or(lasting) & lasting) != 0)
            return status;
        // A unit another holds is a state the user chose or will choose (the console offers to
        // take it), not a fault: a warning, which the default log shows.
        TLOG("usb", lasting == 1 || lasting == 2 ? CLog::Warning : CLog::Error,
             "TUSB Command failed: " << (m_context.driverApi != nullptr
                                             ? m_context.driverApi->StatusCodeString(driverCode)
                                             : std::string()));
    }
    return status;
}

} // namespace Tarvel::USB
