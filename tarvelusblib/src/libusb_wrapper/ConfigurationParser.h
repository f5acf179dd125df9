#pragma once

#include "UsbDescriptors.h"

#include <libusb-1.0/libusb.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tarvel::USB
{

// Parses the bytes of a configuration descriptor as a device sends them (the header, then
// interface, endpoint and class-specific descriptors). The parse never reads past `size`
// nor past wTotalLength; bytes after wTotalLength are ignored. A truncated or inconsistent
// descriptor (a length that runs past the data, a length below 2, a count of interfaces or
// endpoints the data does not hold, an interface without alternate settings) is refused:
// false, `out` untouched, and the reason in `error` when given.
bool ParseConfigurationDescriptor(const uint8_t* data, size_t size, ConfigDescriptor& out, std::string* error);

// The same in the form of TUsbInterface's configuration-parser hook.
bool ParseConfigurationBytes(const uint8_t* data, size_t size, ConfigDescriptor& out);

// Installs ParseConfigurationBytes into TUsbInterface (the driver's raw configuration bytes).
// Called by LibusbWrapper's construction; callable any number of times.
void InstallConfigurationParser();

// Fills libusb's structure from a parsed descriptor, arrays allocated with malloc in libusb's
// layout; release them with ReleaseParsedConfiguration (which leaves `config` itself alone).
// Returns 0, or LIBUSB_ERROR_NO_MEM with `config` cleared.
int FillLibusbConfiguration(const ConfigDescriptor& parsed, libusb_config_descriptor& config);
void ReleaseParsedConfiguration(libusb_config_descriptor& config);

// Validates a descriptor libusb produced: every listed interface has at least one alternate
// setting and its arrays are present. False with the reason in `error` otherwise.
bool CheckLibusbConfiguration(const libusb_config_descriptor& config, std::string* error);

} // namespace Tarvel::USB
