#pragma once

#include "BaltaroLib/BTDevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Tarvel::BaltaroLib
{

// Facade of the models whose firmware exchanges parameters through vendor requests:
// parameters by id map onto vendor IN/OUT requests (bRequest 0x90 / 0x10 + block,
// wValue = id, wIndex = sub-index), and the screen image is read page by page.
//
// Vendor requests go to a second weak reference, the vendor interface: the unit's own
// audio interface at first, a companion interface once a subclass points it there. The
// reference is guarded, as it may change while requests of other threads use it.
class GenericUsbDevice : public BTDevice
{
public:
    struct ScreenInfo
    {
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t pixelFormat = 0; // 0 = RGB565
    };

    // Raw screen bytes to 32-bit pixels (alpha, red, green, blue).
    class IPixelStreamConverter
    {
    public:
        virtual ~IPixelStreamConverter() = default;
        virtual std::vector<uint8_t> Convert(const std::vector<uint8_t>& raw) const = 0;
        virtual uint16_t BytesPerPixel() const = 0;
    };

    class PixelRgb565StreamConverter : public IPixelStreamConverter
    {
    public:
        // A trailing odd byte is ignored.
        std::vector<uint8_t> Convert(const std::vector<uint8_t>& raw) const override;
        uint16_t BytesPerPixel() const override { return 2; }
    };

    static constexpr uint8_t kGetParamRequest = 0x90;
    static constexpr uint8_t kSetParamRequest = 0x10;
    static constexpr uint8_t kScreenshotRequest = 200;
    static constexpr uint16_t kScreenshotPageSize = 1024;
    static constexpr uint32_t kVendorTimeoutMs = 1000;

    explicit GenericUsbDevice(const InterfacePtr& audioInterface);
    ~GenericUsbDevice() override;

    using BTDevice::GetParam;
    using BTDevice::SetParam;
    bool GetParam(uint16_t id, uint16_t subIndex, void* value, uint8_t block) override;
    bool SetParam(uint16_t id, uint16_t subIndex, const void* value, uint8_t block) override;

    // Vendor requests, device recipient, 1000 ms; false when the vendor interface is gone
    // (without a log). `transferred` may be null.
    bool VendorRequestIn(uint8_t request, uint16_t value, uint16_t index, uint16_t length, void* data,
                         uint32_t* transferred);
    bool VendorRequestOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length, const void* data,
                          uint32_t* transferred);

    // Reads the whole screen; on any failed or short page nothing is returned.
    bool ReadScreenshot(const ScreenInfo& info, std::vector<uint8_t>& pixels);

    // Where the vendor requests go from now on.
    void SetVendorInterface(const std::weak_ptr<USB::AudioInterface>& vendorInterface);

protected:
    InterfacePtr LockVendorInterface() const;

private:
    mutable std::mutex m_vendorMutex;
    std::weak_ptr<USB::AudioInterface> m_vendorInterface;
};

} // namespace Tarvel::BaltaroLib
