#include "libusb_wrapper/LibusbInterface.h"

#include "libusb_wrapper/ConfigurationParser.h"
#include "libusb_wrapper/LibusbWrapper.h"

#include <CLog.h>
#include <platform/AtomicFile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <thread>

namespace Tarvel::USB
{

namespace
{

constexpr uint8_t kDfuClass = 0xFE;
constexpr uint8_t kDfuSubClass = 1;
constexpr uint8_t kDfuFunctionalType = 0x21;
constexpr uint8_t kRequestOutClassInterface = 0x21;
constexpr uint8_t kRequestInClassInterface = 0xA1;
constexpr uint8_t kDfuStateError = 10;
constexpr uint16_t kUploadBlockSize = 64;

std::shared_ptr<ILibusb> Binding()
{
    std::shared_ptr<ILibusb> binding = LibusbWrapper::GetInstance()->GetLibusb();
    if (binding == nullptr)
        throw std::bad_function_call();
    return binding;
}

std::string IdentifierText(const DeviceRecord* record)
{
    std::ostringstream stream;
    if (record != nullptr)
        stream << record->identifier;
    return stream.str();
}

std::string Uid(const DeviceRecord* record)
{
    return record != nullptr ? record->identifier.uid : std::string();
}

DeviceDescriptor LibusbInterfaceConvert(const libusb_device_descriptor& d)
{
    DeviceDescriptor out;
    out.bLength = d.bLength;
    out.bDescriptorType = d.bDescriptorType;
    out.bcdUSB = d.bcdUSB;
    out.bDeviceClass = d.bDeviceClass;
    out.bDeviceSubClass = d.bDeviceSubClass;
    out.bDeviceProtocol = d.bDeviceProtocol;
    out.bMaxPacketSize0 = d.bMaxPacketSize0;
    out.idVendor = d.idVendor;
    out.idProduct = d.idProduct;
    out.bcdDevice = d.bcdDevice;
    out.iManufacturer = d.iManufacturer;
    out.iProduct = d.iProduct;
    out.iSerialNumber = d.iSerialNumber;
    out.bNumConfigurations = d.bNumConfigurations;
    return out;
}

// Strict UTF-16LE to UTF-8: false on a lone or reversed surrogate.
bool Utf16LeToUtf8(const uint8_t* data, size_t units, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < units; ++i)
    {
        uint32_t code = static_cast<uint32_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false;
        if (code >= 0xD800 && code <= 0xDBFF)
        {
            if (i + 1 >= units)
                return false;
            const uint32_t low = static_cast<uint32_t>(data[2 * i + 2] | (data[2 * i + 3] << 8));
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
        {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return true;
}

DfuState StateFromDfu(uint8_t bState, DfuState previous)
{
    switch (bState)
    {
    case 0:
        return DfuState::Idle;
    case 1:
        return DfuState::EnteringDfuMode;
    case 2:
    case 3:
    case 5:
    case 9:
        return DfuState::InProgress;
    case 4:
        return DfuState::Busy;
    case 6:
    case 7:
        return DfuState::Finished;
    case 8:
        return DfuState::EnteringAppMode;
    case 10:
        return DfuState::Failed;
    default:
        return previous;
    }
}

} // namespace

bool UnpackDescriptor(const uint8_t* data, size_t size, const char* format, void* destination, size_t destinationSize)
{
    if (data == nullptr || format == nullptr || destination == nullptr)
        return false;
    // First pass: sizes, with the fields aligned as a C structure lays them out.
    size_t in = 0;
    size_t out = 0;
    for (const char* f = format; *f != '\0'; ++f)
    {
        switch (*f)
        {
        case 'b':
            in += 1;
            out += 1;
            break;
        case 'w':
            out = (out + 1) & ~size_t(1);
            in += 2;
            out += 2;
            break;
        case 'd':
            out = (out + 3) & ~size_t(3);
            in += 4;
            out += 4;
            break;
        case 'u':
            in += 16;
            out += 16;
            break;
        default:
            return false;
        }
    }
    if (in > size || out > destinationSize)
        return false;
    auto* target = static_cast<uint8_t*>(destination);
    in = 0;
    out = 0;
    for (const char* f = format; *f != '\0'; ++f)
    {
        switch (*f)
        {
        case 'b':
            target[out++] = data[in++];
            break;
        case 'w':
        {
            out = (out + 1) & ~size_t(1);
            const uint16_t value = static_cast<uint16_t>(data[in] | (data[in + 1] << 8));
            std::memcpy(target + out, &value, 2);
            in += 2;
            out += 2;
            break;
        }
        case 'd':
        {
            out = (out + 3) & ~size_t(3);
            const uint32_t value = static_cast<uint32_t>(data[in]) | (static_cast<uint32_t>(data[in + 1]) << 8) |
                                   (static_cast<uint32_t>(data[in + 2]) << 16) |
                                   (static_cast<uint32_t>(data[in + 3]) << 24);
            std::memcpy(target + out, &value, 4);
            in += 4;
            out += 4;
            break;
        }
        default: // 'u'
            std::memcpy(target + out, data + in, 16);
            in += 16;
            out += 16;
            break;
        }
    }
    return true;
}

bool FindDfuFunctionalDescriptor(const std::vector<uint8_t>& extra, DfuFunctionalDescriptor& out)
{
    size_t pos = 0;
    while (pos + 2 <= extra.size())
    {
        const uint8_t length = extra[pos];
        if (length < 2 || length > extra.size() - pos)
            return false;
        if (extra[pos + 1] == kDfuFunctionalType && length >= 7)
        {
            DfuFunctionalDescriptor parsed;
            uint8_t fields[8] = {};
            if (!UnpackDescriptor(extra.data() + pos, length, "bbbww", fields, sizeof(fields)))
                return false;
            parsed.bLength = fields[0];
            parsed.bDescriptorType = fields[1];
            parsed.bmAttributes = fields[2];
            std::memcpy(&parsed.wDetachTimeOut, fields + 4, 2);
            std::memcpy(&parsed.wTransferSize, fields + 6, 2);
            out = parsed;
            return true;
        }
        pos += length;
    }
    return false;
}

LibusbInterface::LibusbInterface(DeviceRecord* record, libusb_device* device)
    : m_record(record)
    , m_device(device)
{
}

LibusbInterface::~LibusbInterface()
{
    // A closed interface (no device) leaves the handle alone: another interface of the unit
    // may have opened it again since.
    if (m_device.load() != nullptr && GetHandle() != nullptr)
    {
        try
        {
            Close();
        }
        catch (const std::exception& error)
        {
            TLOG("usb", CLog::Error, "Close device: " << Uid(m_record) << " failed: " << error.what());
        }
    }
}

libusb_device_handle* LibusbInterface::GetHandle() const
{
    return m_record != nullptr ? reinterpret_cast<libusb_device_handle*>(m_record->handle.load()) : nullptr;
}

void LibusbInterface::CloseHandle()
{
    if (m_record == nullptr)
        return;
    const uint64_t handle = m_record->handle.exchange(0);
    if (handle == 0)
        return;
    TLOG("usb", CLog::Info, "Close device: " << Uid(m_record));
    Binding()->libusb_close(reinterpret_cast<libusb_device_handle*>(handle));
}

DeviceStatus LibusbInterface::Open()
{
    libusb_device* device = m_device.load();
    if (device == nullptr || m_record == nullptr)
        return DeviceStatus::InvalidDevice;
    if (GetHandle() != nullptr)
        return DeviceStatus::Success;

    std::shared_ptr<ILibusb> binding = Binding();
    libusb_device_handle* handle = nullptr;
    const int result = binding->libusb_open(device, &handle);
    if (result != 0)
    {
        const DeviceStatus status = LibusbErrorToDeviceStatus(result);
        TLOG("usb", CLog::Error,
             "Failed to open device with uid=" << IdentifierText(m_record) << "(" << DeviceStatusText(status) << ")");
        return status;
    }
    uint64_t expected = 0;
    if (handle != nullptr && !m_record->handle.compare_exchange_strong(expected, reinterpret_cast<uint64_t>(handle)))
    {
        // Another interface of the unit opened it meanwhile: share that handle.
        binding->libusb_close(handle);
        return DeviceStatus::Success;
    }
    TLOG("usb", CLog::Info, "Successfuly opened device with uid=" << IdentifierText(m_record));

    DeviceDescriptor descriptor;
    if (ReadDeviceDescriptor(descriptor) != DeviceStatus::Success)
        return DeviceStatus::Success;
    TLOG("usb", CLog::Info,
         "Get device descriptor: VID=" << std::dec << descriptor.idVendor << ", PID=" << descriptor.idProduct);

    std::string text;
    if (descriptor.iManufacturer != 0 &&
        GetStringDescriptor(text, descriptor.iManufacturer, kEnglishLanguageId) == DeviceStatus::Success)
        m_record->manufacturer = text;
    if (descriptor.iProduct != 0 &&
        GetStringDescriptor(text, descriptor.iProduct, kEnglishLanguageId) == DeviceStatus::Success)
        m_record->product = text;
    if (descriptor.iSerialNumber != 0 &&
        GetStringDescriptor(text, descriptor.iSerialNumber, kEnglishLanguageId) == DeviceStatus::Success)
        m_record->identifier.serial = text;
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::Close()
{
    if (GetHandle() == nullptr)
        return DeviceStatus::Success;
    CloseHandle();
    m_device.store(nullptr);
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::ClaimInterface(uint8_t configIndex, uint8_t iface, uint8_t& firstEndpoint,
                                             uint8_t& secondEndpoint)
{
    libusb_device_handle* handle = GetHandle();
    if (handle == nullptr)
        return DeviceStatus::InvalidDevice;
    std::shared_ptr<ILibusb> binding = Binding();
    int result = binding->libusb_claim_interface(handle, iface);
    if (result != 0)
    {
        // Most often a kernel driver holds it: detach that one and try once more.
        const int detached = binding->libusb_detach_kernel_driver(handle, iface);
        if (detached != 0)
        {
            TLOG("usb", CLog::Info, "Unable to detach kernel driver");
            Close();
            return LibusbErrorToDeviceStatus(detached);
        }
        result = binding->libusb_claim_interface(handle, iface);
        if (result != 0)
        {
            TLOG("usb", CLog::Info, "Cannot claim interface:");
            Close();
            return LibusbErrorToDeviceStatus(result);
        }
    }

    libusb_config_descriptor* config = nullptr;
    if (ReadConfigDescriptor(configIndex, config) == DeviceStatus::Success && config != nullptr)
    {
        if (CheckLibusbConfiguration(*config, nullptr) && iface < config->bNumInterfaces)
        {
            const libusb_interface_descriptor& setting = config->interface[iface].altsetting[0];
            if (setting.bNumEndpoints >= 2)
            {
                firstEndpoint = setting.endpoint[0].bEndpointAddress;
                secondEndpoint = setting.endpoint[1].bEndpointAddress;
            }
        }
        FreeConfigDescriptor(config);
    }
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::ReleaseInterface(uint8_t iface)
{
    libusb_device_handle* handle = GetHandle();
    if (handle == nullptr)
        return DeviceStatus::InvalidDevice;
    return LibusbErrorToDeviceStatus(Binding()->libusb_release_interface(handle, iface));
}

DeviceStatus LibusbInterface::GetDeviceDescriptor(DeviceDescriptor& out)
{
    return ReadDeviceDescriptor(out);
}

DeviceStatus LibusbInterface::GetDeviceStrings(std::string& manufacturer, std::string& product, std::string& serial)
{
    if (m_record == nullptr)
        return DeviceStatus::InvalidDevice;
    manufacturer = m_record->manufacturer;
    product = m_record->product;
    serial = m_record->identifier.serial;
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::GetConfigDescriptor(ConfigDescriptor& out)
{
    libusb_config_descriptor* config = nullptr;
    const DeviceStatus status = ReadActiveConfigDescriptor(config);
    if (status != DeviceStatus::Success)
        return status;
    if (config == nullptr)
        return DeviceStatus::Success;
    std::string error;
    if (!CheckLibusbConfiguration(*config, &error))
    {
        TLOG("usb", CLog::Error, "Unusable configuration descriptor of device " << Uid(m_record) << ": " << error);
        FreeConfigDescriptor(config);
        return DeviceStatus::BadDeviceResponse;
    }
    out = ConvertConfigDescriptor(*config);
    FreeConfigDescriptor(config);
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::GetStringDescriptor(std::string& out, uint8_t index, uint16_t languageId)
{
    out.clear();
    DeviceStatus status = Open();
    if (status != DeviceStatus::Success)
        return status;
    uint8_t buffer[255] = {};
    int32_t count = 0;
    status = ReadStringDescriptor(index, languageId, buffer, sizeof(buffer), count);
    if (status != DeviceStatus::Success)
        return status;
    if (count < 2 || count != buffer[0])
        return DeviceStatus::BadDeviceResponse;
    std::string text;
    if (!Utf16LeToUtf8(buffer + 2, static_cast<size_t>(count - 2) / 2, text))
    {
        TLOG("usb", CLog::Error,
             "String descriptor " << int(index) << " of device " << Uid(m_record) << " is not valid UTF-16");
        return DeviceStatus::BadDeviceResponse;
    }
    out = std::move(text);
    TLOG("usb", CLog::Info, "Get string descriptor " << int(index) << ": " << out);
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::DataTransfer(uint8_t endpoint, uint8_t* data, int32_t length, int32_t& transferred,
                                           uint32_t timeoutMs)
{
    return BulkTransfer(endpoint, data, length, transferred, timeoutMs);
}

DeviceStatus LibusbInterface::SendControlRequest(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue,
                                                 uint16_t wIndex, uint16_t wLength, uint8_t* data,
                                                 uint32_t& transferred, uint32_t timeoutMs)
{
    const DeviceStatus status = Open();
    if (status != DeviceStatus::Success)
        return status;
    return ControlTransfer(bmRequestType, bRequest, wValue, wIndex, data, wLength, transferred, timeoutMs);
}

DeviceStatus LibusbInterface::SetConfiguration(uint8_t configurationValue)
{
    libusb_device_handle* handle = GetHandle();
    if (handle == nullptr)
        return DeviceStatus::GenericFailure;
    return LibusbErrorToDeviceStatus(Binding()->libusb_set_configuration(handle, configurationValue));
}

DeviceStatus LibusbInterface::ControlTransfer(uint8_t bmRequestType, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                              uint8_t* data, uint16_t wLength, uint32_t& transferred,
                                              uint32_t timeoutMs)
{
    transferred = 0;
    libusb_device_handle* handle = GetHandle();
    if (handle == nullptr)
        return DeviceStatus::GenericFailure;
    const int result =
        Binding()->libusb_control_transfer(handle, bmRequestType, bRequest, wValue, wIndex, data, wLength, timeoutMs);
    if (result < 0)
        return LibusbErrorToDeviceStatus(result);
    transferred = static_cast<uint32_t>(result);
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::BulkTransfer(uint8_t endpoint, uint8_t* data, int32_t length, int32_t& transferred,
                                           uint32_t timeoutMs)
{
    libusb_device_handle* handle = GetHandle();
    if (handle == nullptr)
        return DeviceStatus::GenericFailure;
    int count = 0;
    const int result = Binding()->libusb_bulk_transfer(handle, endpoint, data, length, &count, timeoutMs);
    transferred = count;
    if (result < 0)
        return LibusbErrorToDeviceStatus(result);
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::ReadDeviceDescriptor(DeviceDescriptor& out)
{
    libusb_device* device = m_device.load();
    if (device == nullptr)
        return DeviceStatus::InvalidDevice;
    libusb_device_descriptor descriptor{};
    const int result = Binding()->libusb_get_device_descriptor(device, &descriptor);
    if (result != 0)
        return LibusbErrorToDeviceStatus(result);
    out = LibusbInterfaceConvert(descriptor);
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::ReadDriverConfigDescriptor(uint8_t*, uint16_t, uint32_t&)
{
    return DeviceStatus::NotSupported;
}

DeviceStatus LibusbInterface::ReadActiveConfigDescriptor(libusb_config_descriptor*& out)
{
    out = nullptr;
    libusb_device* device = m_device.load();
    if (device == nullptr)
        return DeviceStatus::InvalidDevice;
    std::shared_ptr<ILibusb> binding = Binding();
    int result = binding->libusb_get_active_config_descriptor(device, &out);
    if (result != LIBUSB_ERROR_NOT_FOUND)
        return LibusbErrorToDeviceStatus(result);

    // Unconfigured: choose the first configuration, then read the one now active.
    out = nullptr;
    libusb_device_handle* handle = GetHandle();
    if (handle == nullptr)
        return DeviceStatus::GenericFailure;
    (void)binding->libusb_set_configuration(handle, 1);
    int value = 0;
    result = binding->libusb_get_configuration(handle, &value);
    if (result != 0)
        return LibusbErrorToDeviceStatus(result);
    // The active configuration is named by its value; descriptors are read by index.
    libusb_device_descriptor descriptor{};
    result = binding->libusb_get_device_descriptor(device, &descriptor);
    if (result != 0)
        return LibusbErrorToDeviceStatus(result);
    for (uint8_t index = 0; index < descriptor.bNumConfigurations; ++index)
    {
        libusb_config_descriptor* config = nullptr;
        result = binding->libusb_get_config_descriptor(device, index, &config);
        if (result != 0)
            return LibusbErrorToDeviceStatus(result);
        if (config != nullptr && config->bConfigurationValue == value)
        {
            out = config;
            return DeviceStatus::Success;
        }
        if (config != nullptr)
            binding->libusb_free_config_descriptor(config);
    }
    return DeviceStatus::EntityNotFound;
}

DeviceStatus LibusbInterface::ReadConfigDescriptor(uint8_t index, libusb_config_descriptor*& out)
{
    out = nullptr;
    libusb_device* device = m_device.load();
    if (device == nullptr)
        return DeviceStatus::InvalidDevice;
    return LibusbErrorToDeviceStatus(Binding()->libusb_get_config_descriptor(device, index, &out));
}

void LibusbInterface::FreeConfigDescriptor(libusb_config_descriptor* config)
{
    if (config != nullptr)
        Binding()->libusb_free_config_descriptor(config);
}

DeviceStatus LibusbInterface::ReadStringDescriptor(uint8_t index, uint16_t languageId, uint8_t* data, int32_t length,
                                                   int32_t& count)
{
    libusb_device_handle* handle = GetHandle();
    if (handle == nullptr)
        return DeviceStatus::InvalidDevice;
    const int result = Binding()->get_string_descriptor(handle, index, languageId, data, length);
    if (result < 0)
        return LibusbErrorToDeviceStatus(result);
    count = result;
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::ReadDriverStringDescriptor(uint8_t, uint16_t, char16_t*, uint32_t)
{
    return DeviceStatus::NotSupported;
}

DeviceStatus LibusbInterface::GetAlternateSetting(uint8_t iface, uint8_t& out, uint32_t timeoutMs)
{
    uint32_t transferred = 0;
    const DeviceStatus status = SendControlRequest(0x81 /* IN, standard, interface */, LIBUSB_REQUEST_GET_INTERFACE, 0,
                                                   iface, 1, &out, transferred, timeoutMs);
    if (status != DeviceStatus::Success)
        return status;
    return transferred == 1 ? DeviceStatus::Success : DeviceStatus::BadDeviceResponse;
}

DeviceStatus LibusbInterface::GetContext(InterfaceContext& out)
{
    out = InterfaceContext{};
    out.deviceReference = m_device.load();
    out.productKind = 5;
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::FindDfuInterface(uint16_t& index, bool& inDfuMode)
{
    DeviceDescriptor descriptor;
    DeviceStatus status = GetDeviceDescriptor(descriptor);
    if (status != DeviceStatus::Success)
        return status;
    libusb_config_descriptor* config = nullptr;
    status = ReadActiveConfigDescriptor(config);
    if (status != DeviceStatus::Success)
        return status;
    if (config == nullptr)
    {
        index = 0;
        return DeviceStatus::IoError;
    }
    status = DeviceStatus::IoError;
    if (CheckLibusbConfiguration(*config, nullptr))
    {
        const uint8_t count = config->bNumInterfaces;
        for (uint8_t i = 0; i < count; ++i)
        {
            const libusb_interface_descriptor& setting = config->interface[i].altsetting[0];
            if (setting.bInterfaceClass == kDfuClass && setting.bInterfaceSubClass == kDfuSubClass)
            {
                index = i;
                inDfuMode = count == 1 || (descriptor.idProduct == 0x0602 && count == 2);
                status = DeviceStatus::Success;
                break;
            }
        }
    }
    FreeConfigDescriptor(config);
    return status;
}

DeviceStatus LibusbInterface::SendDfuDetach(uint8_t iface)
{
    uint32_t transferred = 0;
    return DfuControl(kRequestOutClassInterface, DfuRequest::Detach, 0, iface, nullptr, 0, transferred);
}

bool LibusbInterface::IsHighSpeed()
{
    libusb_device* device = m_device.load();
    return device != nullptr && Binding()->libusb_get_device_speed(device) == LIBUSB_SPEED_HIGH;
}

DeviceStatus LibusbInterface::ToDeviceStatus(uint32_t)
{
    return DeviceStatus::NotSupported;
}

// ---- DFU exchange ----

DeviceStatus LibusbInterface::DfuControl(uint8_t bmRequestType, uint8_t request, uint16_t wValue, uint16_t wIndex,
                                         uint8_t* data, uint16_t wLength, uint32_t& transferred)
{
    return ControlTransfer(bmRequestType, request, wValue, wIndex, data, wLength, transferred,
                           GetDfuTiming().requestTimeoutMs);
}

void LibusbInterface::SetDfuTiming(const DfuTiming& timing)
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    m_timing = timing;
}

DfuTiming LibusbInterface::GetDfuTiming() const
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    return m_timing;
}

DfuProgress LibusbInterface::GetProgress() const
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    return m_progress;
}

void LibusbInterface::SetProgressState(DfuState state)
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    m_progress.state = state;
}

std::vector<uint8_t> LibusbInterface::GetBlockBuffer() const
{
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    return m_blockBuffer;
}

DeviceStatus LibusbInterface::GetDfuFunctionalDescriptor(DfuFunctionalDescriptor& out)
{
    DeviceDescriptor descriptor;
    if (ReadDeviceDescriptor(descriptor) != DeviceStatus::Success)
        return DeviceStatus::GenericFailure;
    for (uint8_t c = 0; c < descriptor.bNumConfigurations; ++c)
    {
        libusb_config_descriptor* raw = nullptr;
        const DeviceStatus status = ReadConfigDescriptor(c, raw);
        if (status != DeviceStatus::Success)
            return status;
        if (raw == nullptr)
            return DeviceStatus::GenericFailure;
        bool found = false;
        if (CheckLibusbConfiguration(*raw, nullptr))
        {
            const ConfigDescriptor config = ConvertConfigDescriptor(*raw);
            for (const auto& settings : config.interfaces)
            {
                for (const InterfaceDescriptor& setting : settings)
                {
                    if (setting.bInterfaceClass == kDfuClass && setting.bInterfaceSubClass == kDfuSubClass &&
                        FindDfuFunctionalDescriptor(setting.extra, out))
                    {
                        found = true;
                        break;
                    }
                }
                if (found)
                    break;
            }
        }
        FreeConfigDescriptor(raw);
        if (found)
            return DeviceStatus::Success;
    }
    return DeviceStatus::GenericFailure;
}

DeviceStatus LibusbInterface::DfuUpdateStatus(uint16_t iface, uint32_t* pollTimeoutMs)
{
    if (pollTimeoutMs != nullptr)
        *pollTimeoutMs = 0;
    if (GetHandle() == nullptr)
    {
        TLOG("usb", CLog::Error, "DfuUpdateStatus: Failed to get libusb handle.");
        return DeviceStatus::GenericFailure;
    }
    uint8_t reply[6] = {};
    uint32_t transferred = 0;
    const DeviceStatus status =
        DfuControl(kRequestInClassInterface, DfuRequest::GetStatus, 0, iface, reply, sizeof(reply), transferred);

    DfuProgress progress;
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        uint8_t bState = kDfuStateError;
        if (status == DeviceStatus::Success && transferred == sizeof(reply))
        {
            m_progress.dfuStatus = reply[0];
            bState = reply[4];
            if (pollTimeoutMs != nullptr)
                *pollTimeoutMs = static_cast<uint32_t>(reply[1] | (reply[2] << 8) | (reply[3] << 16));
        }
        m_progress.state = StateFromDfu(bState, m_progress.state);
        progress = m_progress;
    }
    TLOG("usb", CLog::Debug,
         "state: " << DfuStateName(progress.state) << " transferred: " << progress.transferred
                   << " status byte: " << int(progress.dfuStatus) << "/" << progress.total);
    return status;
}

DeviceStatus LibusbInterface::WaitWhileBusy(uint32_t pollTimeoutMs)
{
    // The unit asks for bwPollTimeout between status requests while it is busy (erasing,
    // writing); asking sooner only loads it. A unit busy for longer than the limit is given up.
    using Clock = std::chrono::steady_clock;
    const DfuTiming timing = GetDfuTiming();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timing.busyLimitMs);
    DeviceStatus status = DeviceStatus::Success;
    while (GetProgress().state == DfuState::Busy)
    {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
        {
            TLOG("usb", CLog::Error, "DFU: device still busy after " << timing.busyLimitMs << " ms");
            SetProgressState(DfuState::Failed);
            return DeviceStatus::Timeout;
        }
        const auto wait = std::min<Clock::duration>(std::chrono::milliseconds(pollTimeoutMs), deadline - now);
        if (wait > Clock::duration::zero())
            std::this_thread::sleep_for(wait);
        status = DfuUpdateStatus(0, &pollTimeoutMs);
    }
    return status;
}

DeviceStatus LibusbInterface::DfuDownload(uint16_t blockNumber, uint16_t size, const uint8_t* data)
{
    if ((size == 0 && data != nullptr) || (size != 0 && data == nullptr))
        return DeviceStatus::InvalidParameter;
    if (CLog::GetInstance()->IsEnabled("usb", CLog::Debug))
    {
        std::ostringstream dump;
        dump << "DfuDownload: sending block " << blockNumber << " (size=" << size << "), Data: " << std::hex
             << std::setfill('0');
        for (uint16_t i = 0; i < size; ++i)
            dump << std::setw(2) << int(data[i]) << ' ';
        CLog::Log("usb", CLog::Debug, dump.str());
    }
    uint32_t transferred = 0;
    const DeviceStatus status = DfuControl(kRequestOutClassInterface, DfuRequest::Download, blockNumber, 0,
                                           const_cast<uint8_t*>(data), size, transferred);
    if (status == DeviceStatus::Success && transferred != size)
        return DeviceStatus::BadDeviceResponse;
    return status;
}

DeviceStatus LibusbInterface::SendStartDownload(uint16_t imageNumber)
{
    uint32_t transferred = 0;
    return DfuControl(kRequestOutClassInterface, DfuRequest::StartDownload, imageNumber, 0, nullptr, 0, transferred);
}

DeviceStatus LibusbInterface::DownloadImage(const std::string& path, uint16_t imageNumber)
{
    DfuFunctionalDescriptor functional;
    const uint16_t blockSize =
        GetDfuFunctionalDescriptor(functional) == DeviceStatus::Success ? functional.wTransferSize : 0;
    if (blockSize == 0)
    {
        TLOG("usb", CLog::Error, "DFU: no transfer size in the functional descriptor; nothing sent");
        SetProgressState(DfuState::Failed);
        return DeviceStatus::NotAllowed;
    }

    std::unique_lock<std::mutex> bufferLock(m_bufferMutex);
    m_blockBuffer.assign(blockSize, 0);
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        m_progress.state = DfuState::InProgress;
        m_progress.transferred = 0;
    }

    auto fileError = [this](const char* text) {
        std::fputs(text, stderr);
        SetProgressState(DfuState::Failed);
        return DeviceStatus::IoError;
    };
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fileError("Error: Failed to open input data file.\n");
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (!file || end < 0)
        return fileError("Error: Failed to discover input data file size.\n");
    const uint64_t size = static_cast<uint64_t>(end);
    if (size > 0xFFFFFFFEu)
        return fileError("Error: Failed to discover input data file size.\n");
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        m_progress.total = static_cast<uint32_t>(size);
    }
    file.seekg(0, std::ios::beg);
    if (!file)
        return fileError("Error: Failed to input file pointer.\n");

    const uint64_t fullBlocks = size / blockSize;
    const uint16_t rest = static_cast<uint16_t>(size % blockSize);
    std::printf("... Downloading image (%s) to device. Number of blocks to send: %d, Total size: %d, Blocks size: "
                "%d\n",
                path.c_str(), static_cast<int>(fullBlocks + (rest > 0 ? 1 : 0)), static_cast<int>(size),
                static_cast<int>(blockSize));
    std::fflush(stdout);

    (void)SendStartDownload(imageNumber);

    uint16_t blockNumber = 0;
    // One block: read, send, then status reads until the unit is no longer busy. False
    // (with the state Failed) when anything goes wrong: the download stops there.
    auto sendBlock = [&](uint16_t length, const char* label) {
        std::fill(m_blockBuffer.begin(), m_blockBuffer.end(), 0);
        if (!file.read(reinterpret_cast<char*>(m_blockBuffer.data()), length))
        {
            std::fputs("Error: Failed to read input data file.\n", stderr);
            SetProgressState(DfuState::Failed);
            return false;
        }
        DeviceStatus status = DfuDownload(blockNumber, length, m_blockBuffer.data());
        if (status != DeviceStatus::Success)
        {
            TLOG("usb", CLog::Error,
                 "Failed to send block " << blockNumber << label << " (size=" << length
                                         << "). Status: " << DeviceStatusText(status));
            SetProgressState(DfuState::Failed);
            return false;
        }
        uint32_t pollTimeoutMs = 0;
        status = DfuUpdateStatus(0, &pollTimeoutMs);
        if (GetProgress().state == DfuState::Busy)
            status = WaitWhileBusy(pollTimeoutMs);
        const DfuProgress progress = GetProgress();
        if (progress.state == DfuState::Failed)
        {
            TLOG("usb", CLog::Error,
                 "Device reports an error after block " << blockNumber << ": " << DfuStatusText(progress.dfuStatus)
                                                        << " (" << DeviceStatusText(status) << ")");
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_progressMutex);
            m_progress.transferred += length;
        }
        ++blockNumber;
        return true;
    };

    bool ok = true;
    for (uint64_t i = 0; ok && i < fullBlocks; ++i)
        ok = sendBlock(blockSize, "");
    if (ok && rest > 0)
        ok = sendBlock(rest, " (last block)");
    if (!ok)
    {
        std::printf("... Download failed!\n");
        std::fflush(stdout);
        SetProgressState(DfuState::Failed);
        return DeviceStatus::GenericFailure;
    }

    const DeviceStatus endStatus = DfuDownload(blockNumber, 0, nullptr);
    if (endStatus != DeviceStatus::Success)
        TLOG("usb", CLog::Error,
             "Failed to send block " << blockNumber
                                     << " (0 length ending block). Status: " << DeviceStatusText(endStatus));
    (void)DfuUpdateStatus(0);
    const bool success = endStatus == DeviceStatus::Success;
    std::printf(success ? "... Download complete\n" : "... Download failed\n");
    std::fflush(stdout);
    SetProgressState(success ? DfuState::Finished : DfuState::Failed);
    return success ? DeviceStatus::Success : DeviceStatus::GenericFailure;
}

DeviceStatus LibusbInterface::UploadImage(const std::string& path)
{
    std::printf("... Uploading image (%s) from device\n", path.c_str());
    std::fflush(stdout);
    SetProgressState(DfuState::InProgress);

    std::vector<uint8_t> received;
    uint8_t block[kUploadBlockSize];
    for (uint32_t n = 0;; ++n)
    {
        uint32_t count = 0;
        const DeviceStatus status = DfuControl(kRequestInClassInterface, DfuRequest::Upload, static_cast<uint16_t>(n),
                                               0, block, kUploadBlockSize, count);
        if (status != DeviceStatus::Success)
        {
            // A failed request is not the end of the image: what arrived so far is incomplete.
            TLOG("usb", CLog::Error, "Upload: block " << n << " failed. Status: " << DeviceStatusText(status));
            SetProgressState(DfuState::Failed);
            return status;
        }
        received.insert(received.end(), block, block + std::min<uint32_t>(count, kUploadBlockSize));
        if (count == 0)
            break;
        (void)DfuUpdateStatus(0);
        if (GetProgress().state == DfuState::Failed)
        {
            TLOG("usb", CLog::Error, "Upload: device reports an error after block " << n);
            return DeviceStatus::GenericFailure;
        }
        // A short block is the last one.
        if (count < kUploadBlockSize)
            break;
    }
    {
        std::lock_guard<std::mutex> lock(m_bufferMutex);
        m_blockBuffer = std::move(received);
    }
    SetProgressState(DfuState::Finished);
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::SaveBlockBuffer(const std::string& path)
{
    std::string content;
    {
        std::lock_guard<std::mutex> lock(m_bufferMutex);
        content.assign(m_blockBuffer.begin(), m_blockBuffer.end());
    }
    std::string error;
    if (!Tarvel::Platform::WriteFileAtomically(path, content, &error))
    {
        TLOG("dfu", CLog::Error, "Failed to open output data file. " << error);
        return DeviceStatus::GenericFailure;
    }
    return DeviceStatus::Success;
}

DeviceStatus LibusbInterface::EndDfu(uint16_t iface)
{
    if (GetHandle() == nullptr)
    {
        TLOG("usb", CLog::Error, "can t call claim interface with NULL handle");
        return DeviceStatus::InvalidDevice;
    }
    uint32_t transferred = 0;
    const DeviceStatus status =
        DfuControl(kRequestOutClassInterface, DfuRequest::EndOfDfu, 0, 0, nullptr, 0, transferred);
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        m_progress.total = 0xFFFFFFFFu;
        m_progress.transferred = 0;
    }
    (void)DfuUpdateStatus(iface);
    return status;
}

} // namespace Tarvel::USB
