#pragma once

#include "ICommunicationInterface.h"

namespace Tarvel::USB
{

// The vendor loader interface (libusb only): opened, but nothing is sent through it.
// Threads: Open and Close on the device manager's caller, as ICommunicationInterface.
class LoaderInterface : public ICommunicationInterface
{
public:
    LoaderInterface(InterfaceKind kind, DeviceRecord* record);
    ~LoaderInterface() override;

    // Binds a fresh generic interface to the device and closes the unit's shared handle
    // (the unit is handed over to whoever loads it).
    DeviceStatus Open(const InterfaceContext& context) override;
    void Close() override;
    // Always true.
    bool IsOpen() const override;
};

} // namespace Tarvel::USB
