#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace Tarvel::Quillet
{

// The callbacks of the mix-channel handlers of the small interfaces' mixers:
// - level/pan: one mono channel whose left and right level words come from a level and a
//   pan parameter (fields "LevelLeft", "LevelRight"; parameters "Level", "Pan");
// - replicated level: one stereo pair whose first left word and second right word carry one
//   common level (field and parameter "default", field "replicated");
// - replicated on/off: one stereo pair of mute bits driven by one switch (same keys).
//
// They reach their handler and controller only through IMixChannelAccess, which the
// controller implements over its handler record, its current state copy, the registry
// records and the device.
//
// Threads: the callbacks run on the thread that reads the state (the controller's polling
// thread, or ReadAll's for a first read), the setters on the one that writes the parameter
// (SetStateParam's: the parameter sender); a handler's memory is touched only under the
// controller's mixer lock (IMixChannelAccess::MixerLock).

// What a level/pan handler keeps between its calls; touched under the mixer lock only.
struct LevelPanMemory
{
    struct Words
    {
        uint16_t left = 0;
        uint16_t right = 0;
        bool operator==(const Words&) const = default;
    };
    // The unit's words a level and pan were read from: writing that level and pan again
    // gives back those words, not the pan law's spelling of them (a silent pair, a word the
    // law does not reach exactly).
    struct Spelling
    {
        float level = 0.f;
        float pan = 0.f;
        bool anyPan = false; // a silent pair: every pan
        Words words;
    };
    static constexpr size_t kSpellings = 16;

    // The words the registry's level and pan stand for (last reported or written).
    std::optional<Words> known;
    // A read that changed one word only, held back until the next read confirms it.
    std::optional<Words> pending;
    std::vector<Spelling> spellings; // oldest first
};

class IMixChannelAccess
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~IMixChannelAccess() = default;

    // The controller's lock of the mix words in its current state copy. Recursive: a state
    // read holds it across its callbacks, which take it again.
    virtual std::recursive_mutex& MixerLock() = 0;

    // Fields of the handler, by key.
    virtual uint16_t ReadField(std::string_view key) = 0;              // from the current copy
    virtual void StoreField(std::string_view key, uint16_t value) = 0; // into the current copy
    virtual int32_t FieldSub(std::string_view key) = 0;                // the field's sub-index
    // Writes the field's enumerator and sub-index with the value to the device (flag
    // false). Nothing when the device is gone: then no value, else whether it was written.
    virtual std::optional<bool> WriteField(std::string_view key, uint16_t value) = 0;

    // Registry records of the handler, by key.
    virtual uint32_t ParamId(std::string_view key) = 0;
    virtual float ParamNormalized(std::string_view key) = 0; // current normalised value
    virtual float ParamToScaled(std::string_view key, float normalised) = 0;
    virtual float ParamToNormalized(std::string_view key, float scaled) = 0;
    virtual float ParamMappingMin(std::string_view key) = 0;
    virtual float ParamMappingMax(std::string_view key) = 0;

    // A value read from the device, for the application (empty text, from the device).
    virtual void Report(uint32_t parameterId, float normalised) = 0;

    // The handler's memory; none: every read is reported and every write spelled by the law.
    virtual LevelPanMemory* Memory() { return nullptr; }
    // The next state read runs the handler's on-change callback even when its words look
    // unchanged.
    virtual void RereadNextPoll() {}

    // The pause between the two writes of a pair; tests replace them.
    virtual Clock::time_point Now() { return Clock::now(); }
    virtual void SleepUntil(Clock::time_point time) { std::this_thread::sleep_until(time); }
};

// Pause between the two device writes of a level pair.
constexpr std::chrono::milliseconds kPairWriteSpacing{5};

// Level/pan handler.
void LevelPanSetter(IMixChannelAccess& access);
void LevelPanOnChange(IMixChannelAccess& access);

// Replicated level handler.
void ReplicatedLevelSetter(IMixChannelAccess& access);
void ReplicatedLevelOnChange(IMixChannelAccess& access);

// Replicated on/off handler.
void ReplicatedOnOffSetter(IMixChannelAccess& access);
void ReplicatedOnOffOnChange(IMixChannelAccess& access);

} // namespace Tarvel::Quillet
