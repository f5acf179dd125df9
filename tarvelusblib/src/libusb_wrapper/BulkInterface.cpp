/*
 * Opens the vendor bulk interface over a libusb-backed generic interface and empties what the unit
 * had queued. Open keeps a generic interface that is already bound to a device; otherwise it
 * installs a new one, claims interface 0, publishes the two endpoint addresses and reads the IN
 * endpoint until a transfer does not succeed or the read limit is reached. IsOpen and Close go
 * through the generic interface held by the base class.
 */
#include "libusb_wrapper/BulkInterface.h"

#include "libusb_wrapper/LibusbInterface.h"

#include <CLog.h>

#include <vector>

namespace Tarvel::USB
{

BulkInterface::BulkInterface(InterfaceKind kind, DeviceRecord* record, uint32_t firstValue, uint32_t secondValue)
    : ICommunicationInterface(kind, record)
    , m_firstValue(firstValue)
    , m_secondValue(secondValue)
{
}

BulkInterface::~BulkInterface()
{
    try
    {
        Close();
    }
    catch (const std::exception& error)
    {
        TLOG("bulk", CLog::Error, "BulkInterface: close failed: " << error.what());
    }
}

std::shared_ptr<LibusbInterface> BulkInterface::GetLibusbInterface() const
{
    return std::dynamic_pointer_cast<LibusbInterface>(GetGenericInterface());
}

DeviceStatus BulkInterface::Open(const InterfaceContext& context)
{
    if (std::shared_ptr<IUsbGenericIface> current = GetGenericInterface())
    {
        InterfaceContext bound;
        if (current->GetContext(bound) == DeviceStatus::Success && bound.deviceReference != nullptr)
            return DeviceStatus::Success;
    }
    auto fresh = std::make_shared<LibusbInterface>(m_record, context.deviceReference);
    SetGenericInterface(fresh);
    (void)fresh->Open();

    uint8_t first = m_firstEndpoint.load();
    uint8_t second = m_secondEndpoint.load();
    (void)fresh->ClaimInterface(0, 0, first, second);
    // The two stores are separate, so a reader on another thread can see the new first address
    // with the old second one.
    m_firstEndpoint.store(first);
    m_secondEndpoint.store(second);

    // Drain what the unit queued before we came. Only an IN endpoint is read: a transfer
    // on an OUT address would send the buffer to the unit instead.
    const uint8_t drainEndpoint = (first & LIBUSB_ENDPOINT_IN) != 0    ? first
                                  : (second & LIBUSB_ENDPOINT_IN) != 0 ? second
                                                                       : 0;
    // Addresses 0x02 and 0x81 give 0x81, the one with the direction bit 0x80; two OUT addresses,
    // or two of 0, leave nothing to read.
    if (drainEndpoint == 0)
        return DeviceStatus::Success;
    std::vector<uint8_t> buffer(1024, 0);
    int32_t transferred = 0;
    DeviceStatus status = fresh->BulkTransfer(drainEndpoint, buffer.data(), 1024, transferred, 1);
    // A first read that does not succeed is taken to mean that nothing was waiting, and does not
    // make Open fail.
    if (status != DeviceStatus::Success)
        return DeviceStatus::Success;
    // One read came before the loop, so a unit that keeps sending is read at most 1 + 1024 times.
    // Each turn logs the byte count of the read before it.
    for (int reads = 1; status == DeviceStatus::Success && reads <= kMaxDrainReads; ++reads)
    {
        TLOG("bulk", CLog::Warning, "BulkInterface::Open: unexpected " << std::dec << transferred << " bytes received");
        status = fresh->BulkTransfer(drainEndpoint, buffer.data(), 1024, transferred, 1);
    }
    TLOG("bulk", CLog::Warning, "BulkInterface::Open: unexpected data received");
    return DeviceStatus::Success;
}

void BulkInterface::Close()
{
    if (std::shared_ptr<IUsbGenericIface> generic = GetGenericInterface())
        (void)generic->Close();
}

bool BulkInterface::IsOpen() const
{
    if (!ICommunicationInterface::IsOpen())
        return false;
    std::shared_ptr<IUsbGenericIface> generic = GetGenericInterface();
    InterfaceContext bound;
    return generic != nullptr && generic->GetContext(bound) == DeviceStatus::Success &&
           bound.deviceReference != nullptr;
}

} // namespace Tarvel::USB
