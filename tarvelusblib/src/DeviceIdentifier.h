#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Tarvel::USB
{

// USB vendor and product id of a device (16-bit values held in 32 bits).
// Threads: values, copied between threads (hot-plug, message, state threads); no shared state.
struct DeviceIdentifier
{
    int32_t vid = -1;
    int32_t pid = -1;

    virtual ~DeviceIdentifier() = default;
    // "{ vid: 0x<hex>, pid: 0x<hex> }"
    virtual std::string ToString() const;
};

// Names one physical device instance. Plain value: copies share nothing.
struct UniqueDeviceIdentifier : DeviceIdentifier
{
    std::string uid;        // the reporting manager's instance name
    std::string serial;     // filled in from the opened device
    std::string locationId; // bus location (libusb devices only)

    // The text the stream output writes (the serial is left out).
    std::string ToString() const override;

    // Same ids, then: serials when both are set, else locations when both are set,
    // else uids; texts compared without regard to case.
    bool IsSameDevice(const UniqueDeviceIdentifier& other) const;

    // Orders by (vid, pid, serial, locationId); the uid takes no part.
    bool operator<(const UniqueDeviceIdentifier& other) const;
};

// Writes "{ vid: 0x.., pid: 0x.., uid: .., locationId: .. }" and leaves the stream in hex mode.
std::ostream& operator<<(std::ostream& stream, const UniqueDeviceIdentifier& identifier);

// Reads one line and takes vid, pid, uid and locationId from it when it has the written
// form (with or without a serial part). A line of another form changes nothing; a number
// that is not hexadecimal or does not fit 32 bits throws std::invalid_argument or
// std::out_of_range after the fields before it were assigned.
std::istream& operator>>(std::istream& stream, UniqueDeviceIdentifier& identifier);

} // namespace Tarvel::USB
