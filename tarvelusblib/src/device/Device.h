#pragma once

#include "DeviceIdentifier.h"
#include "DeviceRecord.h"
#include "ICommunicationInterface.h"
#include "IUsbGenericIface.h"
#include "InterfaceContext.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

struct libusb_device;

namespace Tarvel::USB
{

// One connected unit as a device manager lists it: its record, the context it was built
// with, the generic interface used to discover its functions and one communication
// interface object per function found (all closed until a manager opens them).
//
// Threads: a device is only touched under its manager's list mutex. The interface objects
// it hands out may be used by other threads and may outlive it: CloseAllInterfaces waits a
// little for other holders before closing them, and the record they point to stays until
// the last of them is gone.
class Device
{
public:
    struct KindHash
    {
        size_t operator()(InterfaceKind kind) const noexcept;
    };
    using InterfaceMap = std::unordered_map<InterfaceKind, std::shared_ptr<ICommunicationInterface>, KindHash>;

    // Runs the interface discovery: over the vendor driver when the manager kind is 3 or
    // 4, over libusb otherwise. May throw on device data it cannot take (a configuration
    // that lists an interface without alternate settings); managers skip such a unit.
    Device(const UniqueDeviceIdentifier& identifier, const InterfaceContext& context, int32_t managerKind,
           int32_t productKind);
    ~Device();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool HasInterface(InterfaceKind kind) const;
    // Empty when the map lacks the kind or the object is not of the asked class.
    template <typename T>
    std::shared_ptr<T> GetInterface(InterfaceKind kind) const
    {
        return std::dynamic_pointer_cast<T>(GetInterface(kind));
    }
    std::shared_ptr<ICommunicationInterface> GetInterface(InterfaceKind kind) const;
    // Opens the kind's interface with the context (its result is not passed on) and
    // returns it; empty when the map lacks the kind.
    std::shared_ptr<ICommunicationInterface> OpenInterface(InterfaceKind kind, const InterfaceContext& context);
    // Whether OpenInterface ran for the kind since the last CloseAllInterfaces. The unit's
    // handle is shared by all its interfaces, so IsOpen alone does not tell whether this
    // interface object was ever set up.
    bool WasOpened(InterfaceKind kind) const { return m_openedKinds.count(kind) != 0; }
    // Closes every interface, first waiting up to 900 ms for other holders of each. Returns 0.
    int32_t CloseAllInterfaces();

    const InterfaceContext& GetContext() const { return m_context; }
    // The driver renumbered its units.
    void SetIndex(uint32_t index) { m_context.index = index; }
    const UniqueDeviceIdentifier& GetIdentifier() const { return m_record->identifier; }
    const DeviceRecord& GetRecord() const { return *m_record; }
    int32_t GetProductKind() const { return m_productKind; }
    // The kinds the map holds, in rising order.
    std::set<InterfaceKind> GetInterfaceKinds() const;

    // Identifier of a libusb device: ids from its descriptor, uid from the object's
    // address, locationId from bus and port numbers; serial empty.
    static UniqueDeviceIdentifier MakeIdentifierFromLibusb(libusb_device* device);
    // "USB\<second part>\<third part in capitals>" from a device-interface path of four
    // "#"-separated parts; any other path logs an error and leaves uid as it was.
    static void MakeUidFromPath(const std::string& path, std::string& uid);
    // The bus number as two hexadecimal digits, leading zeros dropped unless all are
    // zeros, lower case; then the six port numbers in decimal (0 where the device has no
    // port): bus 1 with ports 3 and 2 gives "1320000".
    static std::string MakeLocationId(libusb_device* device);

    // How long CloseAllInterfaces waits for other holders: the step and the number of steps.
    static constexpr std::chrono::milliseconds kCloseWaitStep{100};
    static constexpr int kCloseWaitSteps = 9;

private:
    std::set<InterfaceKind> DiscoverOverDriver();
    std::set<InterfaceKind> DiscoverOverLibusb();
    std::shared_ptr<ICommunicationInterface> CreateInterface(InterfaceKind kind);

    std::shared_ptr<DeviceRecord> m_record; // also held by each interface object's deleter
    InterfaceContext m_context;
    std::unique_ptr<IUsbGenericIface> m_mainInterface;
    InterfaceMap m_interfaces;
    int32_t m_productKind = 5;
    std::set<InterfaceKind> m_openedKinds;
};

} // namespace Tarvel::USB
