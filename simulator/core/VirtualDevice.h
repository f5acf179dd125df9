#pragma once

// One virtual interface: what the driver knows of it (identity, clocks, rates, stream
// formats, ASIO settings, software mixer) and its firmware. Not thread-safe: the driver
// serialises every access.
//
// A unit usually shows one interface. The rack model shows two with the same serial: its
// audio interface and a companion (product id 0xAF21, no audio) that carries the firmware's
// vendor requests; both share one firmware.

#include "BlockFirmware.h"
#include "Bt2Firmware.h"
#include "Bt4Firmware.h"
#include "BtxrFirmware.h"
#include "DspMixer.h"
#include "MemoryFirmware.h"
#include "QuilletFirmware.h"
#include "Scenario.h"
#include "tusbaudio_sim.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qcsim
{

// Firmware images may start with a header that names their version: "QCFW" and the revision
// (bcdDevice form) as a little-endian 16-bit word. A unit that receives such an image reports
// that revision once it has restarted; other images leave its revision as it was.
constexpr char kImageMagic[4] = {'Q', 'C', 'F', 'W'};
std::optional<uint16_t> FirmwareImageRevision(const std::vector<uint8_t>& image);

struct ControlSetup
{
    bool in = false;
    uint8_t recipient = 1; // 0 device, 1 interface, 2 endpoint
    bool classRequest = true;
    uint8_t request = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
};

class VirtualDevice
{
public:
    VirtualDevice(const DeviceConfig& config, uint16_t vendorId);
    // The rack model's companion interface of `main`.
    static std::shared_ptr<VirtualDevice> MakeCompanion(const VirtualDevice& main);

    const DeviceConfig& Config() const { return m_config; }
    const std::string& Serial() const { return m_config.serial; }
    Model GetModel() const { return m_config.model; }
    bool IsCompanion() const { return m_companion; }
    // Audio-class interfaces (clocks, rates, formats, ASIO); the companion has none.
    bool HasAudio() const { return !m_companion; }
    // The firmware revision (bcdDevice), which a firmware update changes.
    uint16_t Revision() const { return m_revision; }
    void SetRevision(uint16_t revision);
    uint16_t VendorId() const { return m_vendorId; }
    uint16_t ProductId() const { return m_productId; }
    bool AwaitingInit() const { return m_awaitingInit; }
    // After the initialisation command the unit restarts under its normal product id.
    void CompleteInit();

    // Plug state, kept by the driver: a handle stays good while the generation it was opened
    // with is the current one.
    bool plugged = false;
    uint64_t generation = 0;
    // A unit bound by the kernel's audio driver: the handle that took control of it, 0 while
    // the kernel's driver holds it (as after every plug).
    uint32_t controlTaker = 0;
    // Takes and give-backs under way: each holds the driver's request gate of the unit.
    int holdChanges = 0;
    // Off the bus because a firmware update restarts the unit; it comes back on its own.
    bool dfuAway = false;
    // Rack model: the main interface's companion, and whether the companion was taken off on
    // its own (it then stays off when the unit is plugged).
    std::weak_ptr<VirtualDevice> companion;
    bool companionDetached = false;
    // Bumped to call off a scheduled return to the bus.
    uint64_t rejoinToken = 0;

    void FillProperties(TUsbAudioDeviceProperties& out, bool asioCurrent) const;
    std::u16string InstanceId() const;
    std::optional<std::u16string> StringDescriptor(uint8_t index) const;
    const std::vector<uint8_t>& ConfigDescriptor() const { return m_configDescriptor; }

    // Control requests; IN replies are at most `length` bytes.
    uint32_t ControlIn(const ControlSetup& setup, uint32_t length, double seconds, std::vector<uint8_t>& reply);
    uint32_t ControlOut(const ControlSetup& setup, const uint8_t* data, uint32_t length);

    // Clocks and rates.
    std::vector<TUsbAudioClockSource> ClockRecords() const;
    TUsbAudioClockSource CurrentClockRecord() const;
    uint32_t SelectClock(uint32_t id);
    uint32_t SetSampleRate(uint32_t rate);
    uint32_t SampleRate() const { return m_sampleRate; }

    // Stream formats; direction 0 output, 1 input.
    uint32_t GetStreamFormat(uint32_t direction, TUsbAudioStreamFormat& out) const;
    uint32_t SetStreamFormat(uint32_t direction, uint32_t value);

    // ASIO settings of this device (the driver's instance 0 shows those of the current device).
    void FillAsio(TUsbAudioAsioInstanceInfo& out) const;
    uint32_t SetAsio(uint32_t instanceId, uint32_t bufferSize, uint32_t flags);

    bool HasDsp() const { return m_dsp != nullptr; }
    uint32_t DspGet(uint8_t* block, uint32_t size, double seconds) const;
    uint32_t DspSet(const uint8_t* block, uint32_t size);

    // A control turned on the unit; returns the notification to queue (kind, payload).
    std::optional<std::pair<uint32_t, std::vector<uint8_t>>> TurnControl(uint8_t entity, uint8_t selector,
                                                                         uint8_t channel, int32_t value);

    // The firmware of the model's family; null for the other families.
    QuilletFirmware* Quillet() { return m_quillet.get(); }
    const QuilletFirmware* Quillet() const { return m_quillet.get(); }
    MemoryFirmware* Memory() { return m_memory.get(); }
    Bt4Firmware* Bt4() { return m_bt4.get(); }
    const Bt4Firmware* Bt4() const { return m_bt4.get(); }
    Bt2Firmware* Bt2() { return m_bt2.get(); }
    BtxrFirmware* Btxr() { return m_btxr.get(); }
    const BtxrFirmware* Btxr() const { return m_btxr.get(); }
    // The memory of the larger models as the unit itself sees it (control API): false or
    // none for an address it does not hold or a bad size.
    bool SetMemory(uint8_t entity, uint16_t control, const uint8_t* data, uint32_t size);
    std::optional<std::vector<uint8_t>> GetMemory(uint8_t entity, uint16_t control, uint32_t size,
                                                  double seconds) const;
    BlockFirmware* Blocks() { return m_blocks.get(); }
    const BlockFirmware* Blocks() const { return m_blocks.get(); }

    // The image a DFU upload reads and a download replaces.
    const std::vector<uint8_t>& FirmwareImage() const { return m_firmwareImage; }
    void SetFirmwareImage(std::vector<uint8_t> image) { m_firmwareImage = std::move(image); }

private:
    struct FeatureUnit
    {
        FeatureUnitConfig config;
        std::vector<int16_t> volume; // per channel, 0 = master
        std::vector<uint8_t> mute;
    };
    FeatureUnit* FindFeatureUnit(uint8_t entity);
    const ClockConfig* FindClockByEntity(uint8_t entity) const;
    const ClockConfig& CurrentClock() const;
    uint32_t ClockRate(const ClockConfig& clock) const;
    Bt2Firmware::Clock Bt2Clock() const;
    uint32_t ClockIn(const ClockConfig& clock, const ControlSetup& setup, std::vector<uint8_t>& reply) const;
    uint32_t FeatureIn(FeatureUnit& unit, const ControlSetup& setup, std::vector<uint8_t>& reply) const;
    void BuildConfigDescriptor();
    void BuildCompanionDescriptor();

    bool AnswersVendor() const;
    // The BT4's stream formats carry rates up to 48 kHz (1), 96 kHz (2) or 192 kHz (3); it
    // refuses a rate the current output format cannot carry.
    bool CarriesRate(uint32_t rate) const;
    // After a host write to the BT4's clock word: the unit moves to the clock it names.
    void FollowBt4ClockRequest();

    DeviceConfig m_config;
    uint16_t m_vendorId;
    uint16_t m_productId;
    bool m_awaitingInit;
    bool m_companion = false;
    uint16_t m_revision;
    std::unique_ptr<QuilletFirmware> m_quillet;
    std::unique_ptr<MemoryFirmware> m_memory;
    std::unique_ptr<Bt4Firmware> m_bt4;
    std::unique_ptr<Bt2Firmware> m_bt2; // BT2: the entities beyond the generic memory
    std::unique_ptr<BtxrFirmware> m_btxr;
    std::shared_ptr<BlockFirmware> m_blocks;
    std::unique_ptr<DspMixer> m_dsp;
    uint32_t m_sampleRate;
    uint32_t m_currentClock;
    std::array<uint16_t, 2> m_currentFormat;
    uint32_t m_asioBufferSize;
    uint32_t m_asioFlags;
    std::vector<FeatureUnit> m_featureUnits;
    std::vector<uint8_t> m_configDescriptor;
    std::vector<uint8_t> m_firmwareImage;
};

} // namespace qcsim
