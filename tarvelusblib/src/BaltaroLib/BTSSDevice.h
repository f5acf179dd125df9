#pragma once

#include "BaltaroLib/GenericUsbDevice.h"
#include "BaltaroLib/UnitModels.h"
#include "BaltaroLib/ParamNames.h"

#include <cstdint>
#include <memory>
#include <span>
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
// Threads: the search runs on a thread of its own (one walk of the connected interfaces a
// second) and runs the ready notification there. The device may be released from inside
// that notification (its last holder letting go on the search thread): the thread then
// leaves without touching the device again.
class BTSSDevice : public GenericUsbDevice
{
public:
    static constexpr const UnitModel& kModel = UnitModelNamed("BtTower");
    static constexpr uint16_t kProductId = kModel.productId;
    static constexpr uint16_t kCompanionProductId = kModel.companionProductId;

    // The manager is not owned; the search lists and opens interfaces through it.
    BTSSDevice(const InterfacePtr& audioInterface, USB::IDeviceManager* deviceManager);
    // Stops the search and waits for its thread (unless released on that thread itself).
    ~BTSSDevice() override;

    using GenericUsbDevice::GetParam;
    using GenericUsbDevice::SetParam;
    // Blocks 0 to 4 select a name table; any other block answers false without a log.
    bool GetParam(const std::string& name, uint16_t subIndex, void* value, uint8_t block) override;
    bool SetParam(const std::string& name, uint16_t subIndex, const void* value, uint8_t block) override;
    // Sets the rate together with the matching stream format.
    bool SetSampleRate(uint32_t rate, uint32_t timeoutMs) override;
    bool ReadStateWord(uint16_t& value) override;

    std::string GetFirmwareFileWildcard() const override { return std::string(kModel.firmwareWildcard); }
    std::string GetPresetFileExtension() const override { return std::string(kModel.presetExtension); }
    uint8_t EntityId() const override { return 79; }
    uint16_t DataSize(uint16_t) const override { return 2; }
    uint8_t Entity() const override { return 78; }

    // (Re)starts the companion search; the application's device manager calls it when a
    // companion is plugged while the search has ended. Throws std::system_error when no
    // thread can be started.
    void StartCompanionSearch();
    // Ends the search and waits for its thread; the device manager must not go while a
    // search may still use it.
    void StopCompanionSearch();
    // True once the search has ended (companion found, or stopped).
    bool IsSearchStopped() const;

    // The name table of a block (0 to 4); empty for any other block.
    static std::span<const ParamName> Names(uint8_t block);

private:
    struct CompanionSearch; // stop flag, thread; shared with the thread, which may outlive the device
    static void RunSearch(const std::shared_ptr<CompanionSearch>& search, BTSSDevice* device,
                          USB::IDeviceManager* deviceManager);
    // True when the companion was found and taken.
    bool TakeCompanion(const USB::UniqueDeviceIdentifier& candidate, USB::IDeviceManager& deviceManager);

    const std::shared_ptr<CompanionSearch> m_search;
    USB::IDeviceManager* const m_deviceManager;
};

} // namespace Tarvel::BaltaroLib
