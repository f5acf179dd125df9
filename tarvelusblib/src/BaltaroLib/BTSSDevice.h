#pragma once

#include "BaltaroLib/GenericUsbDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tarvel::USB
{
class IDeviceManager;
}

namespace Tarvel::BaltaroLib
{

// The rack model. It shows up as two interfaces: its audio interface (0xAF20), for which
// this object is built, and a companion communication interface (0xAF21) that carries the
// firmware's vendor requests. It starts not ready; a background search finds the companion
// with the same serial, points the vendor requests at it (SetVendorInterface) and makes
// the device ready (MarkReady, which runs the stored ready notification).
//
// Only the file names and entities are defined here. Construction, destruction, the
// companion search, the five name tables, the sample-rate change with its stream format
// and ReadStateWord are defined with the rack model's behaviour, which owns the search
// state behind CompanionSearch.
class BTSSDevice : public GenericUsbDevice
{
public:
    static constexpr uint16_t kProductId = 0xAF20;
    static constexpr uint16_t kCompanionProductId = 0xAF21;

    // The manager is not owned; the search lists and opens interfaces through it.
    BTSSDevice(const InterfacePtr& audioInterface, USB::IDeviceManager* deviceManager);
    // Stops the search and waits for its thread.
    ~BTSSDevice() override;

    using GenericUsbDevice::GetParam;
    using GenericUsbDevice::SetParam;
    // Blocks 0 to 4 select a name table; any other block answers false without a log.
    bool GetParam(const std::string& name, uint16_t subIndex, void* value, uint8_t block) override;
    bool SetParam(const std::string& name, uint16_t subIndex, const void* value, uint8_t block) override;
    // Sets the rate together with the matching stream format.
    bool SetSampleRate(uint32_t rate, uint32_t timeoutMs) override;
    bool ReadStateWord(uint16_t& value) override;

    std::string GetFirmwareFileWildcard() const override { return "*.tower"; }
    std::string GetPresetFileExtension() const override { return "bttowerp"; }
    uint8_t EntityId() const override { return 79; }
    uint16_t DataSize(uint16_t) const override { return 2; }
    uint8_t Entity() const override { return 78; }

    // (Re)starts the companion search; the application's device manager calls it when a
    // companion is plugged while the search has ended.
    void StartCompanionSearch();
    // True once the search has ended (companion found, or stopped).
    bool IsSearchStopped() const;

private:
    struct CompanionSearch; // stop flag, thread and whatever the search needs
    std::unique_ptr<CompanionSearch> m_search;
    USB::IDeviceManager* const m_deviceManager;
};

} // namespace Tarvel::BaltaroLib
