#pragma once

#include "ICommunicationInterface.h"

#include <atomic>
#include <cstdint>

namespace Tarvel::USB
{

class LibusbInterface;

// The vendor bulk data interface (libusb only). Open claims interface 0 and drains what the
// unit has queued on its IN endpoint, logging it.
// Threads: Open and Close on the device manager's caller; the endpoints are atomics, read from any thread.
class BulkInterface : public ICommunicationInterface
{
public:
    BulkInterface(InterfaceKind kind, DeviceRecord* record, uint32_t firstValue = 8000, uint32_t secondValue = 131072);
    ~BulkInterface() override;

    DeviceStatus Open(const InterfaceContext& context) override;
    void Close() override;
    // Record with an open handle and a uid, and a generic interface bound to a device.
    bool IsOpen() const override;

    uint8_t GetFirstEndpoint() const { return m_firstEndpoint.load(); }
    uint8_t GetSecondEndpoint() const { return m_secondEndpoint.load(); }
    uint32_t GetFirstValue() const { return m_firstValue; }
    uint32_t GetSecondValue() const { return m_secondValue; }

    // Reads at most this many times while draining, so a unit that never stops sending
    // cannot keep Open running.
    static constexpr int kMaxDrainReads = 1024;

private:
    std::shared_ptr<LibusbInterface> GetLibusbInterface() const;

    const uint32_t m_firstValue;
    const uint32_t m_secondValue;
    std::atomic<uint8_t> m_firstEndpoint{0};
    std::atomic<uint8_t> m_secondEndpoint{0};
};

} // namespace Tarvel::USB
