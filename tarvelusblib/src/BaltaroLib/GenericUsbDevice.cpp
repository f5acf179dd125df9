#include "BaltaroLib/GenericUsbDevice.h"

#include <cmath>
#include <memory>

namespace Tarvel::BaltaroLib
{

using USB::DeviceStatus;

namespace
{

// Page indices travel in wIndex: a screen larger than 65536 pages cannot be addressed.
constexpr uint64_t kMaxScreenshotBytes = uint64_t{65536} * GenericUsbDevice::kScreenshotPageSize;

std::unique_ptr<GenericUsbDevice::IPixelStreamConverter> ConverterFor(uint8_t pixelFormat)
{
    if (pixelFormat == 0)
        return std::make_unique<GenericUsbDevice::PixelRgb565StreamConverter>();
    return nullptr;
}

uint8_t Scale(uint32_t value, double factor)
{
    return static_cast<uint8_t>(std::floor(value * factor + 0.5));
}

} // namespace

GenericUsbDevice::GenericUsbDevice(const InterfacePtr& audioInterface)
    : BTDevice(audioInterface)
    , m_vendorInterface(audioInterface)
{
}

GenericUsbDevice::~GenericUsbDevice()
{
    std::lock_guard<std::mutex> lock(m_vendorMutex);
    m_vendorInterface.reset();
}

void GenericUsbDevice::SetVendorInterface(const std::weak_ptr<USB::AudioInterface>& vendorInterface)
{
    std::lock_guard<std::mutex> lock(m_vendorMutex);
    m_vendorInterface = vendorInterface;
}

BTDevice::InterfacePtr GenericUsbDevice::LockVendorInterface() const
{
    std::lock_guard<std::mutex> lock(m_vendorMutex);
    return m_vendorInterface.lock();
}

bool GenericUsbDevice::VendorRequestIn(uint8_t request, uint16_t value, uint16_t index, uint16_t length, void* data,
                                       uint32_t* transferred)
{
    const InterfacePtr vendor = LockVendorInterface();
    if (!vendor)
        return false;
    uint32_t scratch = 0;
    uint32_t& count = transferred != nullptr ? *transferred : scratch;
    return vendor->VendorRequestIn(0xC0, request, value, index, length, static_cast<uint8_t*>(data), count,
                                   kVendorTimeoutMs) == DeviceStatus::Success;
}

bool GenericUsbDevice::VendorRequestOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                                        const void* data, uint32_t* transferred)
{
    const InterfacePtr vendor = LockVendorInterface();
    if (!vendor)
        return false;
    uint32_t scratch = 0;
    uint32_t& count = transferred != nullptr ? *transferred : scratch;
    // OUT requests only read the buffer.
    auto* bytes = static_cast<uint8_t*>(const_cast<void*>(data));
    return vendor->VendorRequestOut(0x40, request, value, index, length, bytes, count, kVendorTimeoutMs) ==
           DeviceStatus::Success;
}

bool GenericUsbDevice::GetParam(uint16_t id, uint16_t subIndex, void* value, uint8_t block)
{
    constexpr uint16_t kLength = 2;
    uint32_t transferred = 0;
    if (!VendorRequestIn(static_cast<uint8_t>(block + kGetParamRequest), id, subIndex, kLength, value, &transferred))
        return false;
    // A short reply would leave part of the caller's value as it was.
    return transferred == kLength;
}

bool GenericUsbDevice::SetParam(uint16_t id, uint16_t subIndex, const void* value, uint8_t block)
{
    uint32_t transferred = 0;
    return VendorRequestOut(static_cast<uint8_t>(block + kSetParamRequest), id, subIndex, 2, value, &transferred);
}

bool GenericUsbDevice::ReadScreenshot(const ScreenInfo& info, std::vector<uint8_t>& pixels)
{
    const auto converter = ConverterFor(info.pixelFormat);
    if (!converter)
    {
        TLOG("state", CLog::Error, "SCREENSHOT : Cannot find a pixel converter for this pixel format.");
        return false;
    }

    const uint64_t total = uint64_t{info.width} * info.height * converter->BytesPerPixel();
    if (total > kMaxScreenshotBytes)
    {
        TLOG("state", CLog::Error,
             "SCREENSHOT : Screen of " << info.width << " x " << info.height << " is too large to be read.");
        return false;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(total), 0);

    const uint32_t fullPages = static_cast<uint32_t>(total / kScreenshotPageSize);
    for (uint32_t page = 0; page < fullPages; ++page)
    {
        uint32_t transferred = 0;
        if (!VendorRequestIn(kScreenshotRequest, 0, static_cast<uint16_t>(page), kScreenshotPageSize,
                             raw.data() + size_t{page} * kScreenshotPageSize, &transferred) ||
            transferred != kScreenshotPageSize)
        {
            TLOG("state", CLog::Error, "SCREENSHOT : Received corrupted page. NB = " << std::dec << page);
            return false;
        }
    }

    const uint16_t rest = static_cast<uint16_t>(total % kScreenshotPageSize);
    if (rest != 0)
    {
        uint32_t transferred = 0;
        if (!VendorRequestIn(kScreenshotRequest, 0, static_cast<uint16_t>(fullPages), rest,
                             raw.data() + size_t{fullPages} * kScreenshotPageSize, &transferred) ||
            transferred != rest)
        {
            TLOG("state", CLog::Error, "SCREENSHOT : Received corrupted page for last page");
            return false;
        }
    }

    pixels = converter->Convert(raw);
    return true;
}

std::vector<uint8_t> GenericUsbDevice::PixelRgb565StreamConverter::Convert(const std::vector<uint8_t>& raw) const
{
    constexpr double kFiveBits = 8.225806451612902; // 255 / 31
    constexpr double kSixBits = 4.0476190476190474; // 255 / 63
    std::vector<uint8_t> out;
    out.reserve(raw.size() / 2 * 4);
    for (size_t i = 0; i + 1 < raw.size(); i += 2)
    {
        const uint32_t pixel = raw[i] | (uint32_t{raw[i + 1]} << 8);
        out.push_back(255);
        out.push_back(Scale((pixel >> 11) & 0x1F, kFiveBits));
        out.push_back(Scale((pixel >> 5) & 0x3F, kSixBits));
        out.push_back(Scale(pixel & 0x1F, kFiveBits));
    }
    return out;
}

} // namespace Tarvel::BaltaroLib
