#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Controller/State/IDeviceStateController.h"
#include "Controller/State/Multistate/StateHandler.h"

namespace juce
{
class Image;
}

namespace Tarvel::BaltaroLib
{
class GenericUsbDevice;
}

namespace Tarvel::Baltaro
{

// Base of the state controllers whose firmware state is split into numbered blocks. It
// speaks the multi-state protocol over the device's vendor requests: full reads of a block
// (GET_STATE), incremental updates chained across blocks (GET_UPDATE), single value and text
// writes, the display's screenshot and preset recall and store. The model controller owns
// the blocks (StateHandler members), registers them in ascending id in its constructor and
// runs RunUpdateCycle from a polling task.
//
// Threads: the full reads and the update cycle on the scheduler thread (ReadAll on the
// opening thread before polling starts); SetStateParam, the screenshot, preset and text
// commands on the parameter-sender thread. Each block guards its own copies.
class GenericMultistateController : public IDeviceStateController
{
public:
    // Word 0 of a GET_UPDATE reply.
    struct UpdateHeader
    {
        uint8_t status = 0;       // bits 15-11
        uint8_t reserved = 0;     // bits 10-8
        uint8_t continuation = 0; // bits 7-3: 1 asks for the next block
        uint8_t nextStateId = 0;  // bits 2-0
    };

    static constexpr uint8_t kGetStateRequest = 0x80;
    static constexpr uint8_t kGetUpdateRequest = 0x88;
    static constexpr uint8_t kSetStateValueRequest = 0x10;
    static constexpr uint8_t kSetStateTextRequest = 0x18;
    static constexpr uint8_t kScreenshotRequest = 0xC8;
    static constexpr uint8_t kPresetCommandRequest = 0x48;
    static constexpr uint16_t kUpdateReplyBytes = 194;
    static constexpr uint8_t kStatusUnknownState = 16;
    static constexpr uint8_t kStatusReadState = 17;
    static constexpr uint8_t kStatusAskedReadState = 18;
    static constexpr uint8_t kStatusAskedReadStateToo = 19;
    // A unit that keeps asking to go on would hold the scheduler thread (and with it the
    // meters and every other task): a cycle follows at most this many links after block 0.
    static constexpr int kMaxUpdateHops = 16;

    GenericMultistateController(ParameterSet* registry, IStateControllerHost* controller, DeviceRef device);
    ~GenericMultistateController() override;

    // The audio interface's notices: nothing here; the model takes those it needs.
    void OnControlValueChanged(uint8_t, uint8_t, uint16_t, uint8_t, int32_t) override {}
    void OnClockListChanged(uint8_t, uint8_t, std::vector<std::string>) override {}
    void OnCurrentClockChanged(uint8_t, uint8_t, uint8_t) override {}
    void OnSampleRateChanged(uint8_t, uint8_t, uint32_t) override {}
    void OnMemoryBlockChanged(const USB::UniqueDeviceIdentifier&, uint8_t, uint8_t, uint16_t,
                              const std::vector<uint8_t>&) override
    {
    }

    // Offers the parameter to every block; true when at least one serves it.
    bool SetStateParam(uint32_t id, float value, const std::string& text) override;

    // The display as an opaque RGB image; `out` is left alone on any failure.
    bool ReadScreenshot(juce::Image& out);
    bool LoadPreset(uint16_t slot);
    bool SavePreset(uint16_t slot);
    // SET_STATE_TEXT of a text field: the text with a zero byte appended (in place).
    bool WriteStateText(uint16_t index, std::string& text, uint8_t stateId);
    // SET_STATE_VALUE of one word or bit of a block.
    bool WriteStateValue(uint8_t stateId, uint16_t index, uint16_t sub, uint16_t value);

    // One period of the update cycle: GET_UPDATE of block 0, then of each block the unit
    // names while it asks to continue. Does nothing while the application imports a preset.
    void RunUpdateCycle();

    uint16_t GetUpdateCounter() const { return updateCounter.load(); }

protected:
    // The device when it is still there and speaks vendor requests; else empty.
    std::shared_ptr<BaltaroLib::GenericUsbDevice> GetDevice() const;
    void AddStateHandler(IStateHandler* handler);
    // GET_STATE of one block, then its change notification (every binding when forced).
    void ReadStateBlock(uint8_t stateId, bool forceNotify);
    // One GET_UPDATE; true when a reply arrived and `header` was filled from it.
    bool ReadStateUpdate(uint8_t stateId, UpdateHeader& header);
    void LogStateUpdate(uint8_t stateId, const uint16_t* words, size_t wordCount, const UpdateHeader& header) const;

private:
    IStateHandler* FindHandler(uint8_t stateId) const;

    std::vector<IStateHandler*> stateHandlers;
    std::atomic<uint16_t> updateCounter{0};
    std::atomic<bool> isUpdating{false};
    // Scheduler thread only: the hop limit was logged and has been hit every cycle since.
    bool hopLimitLogged = false;
};

} // namespace Tarvel::Baltaro
