#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "CLog.h"
#include "Controller/USBParameter.h"

namespace Tarvel::Baltaro
{

// Firmware state records: fixed arrays of 16-bit words, little-endian as the device sends
// them. A field is addressed by a parameter enumerator (its first word, or its entry in the
// block's shift table) and a sub-index. Reads outside the record give 0 and writes outside
// it store nothing, so a bad table cannot reach past the record.
namespace StateRecord
{

template <typename State>
constexpr size_t WordCount()
{
    return sizeof(State) / sizeof(uint16_t);
}

template <typename State>
uint16_t LoadWord(const State& state, size_t word)
{
    if (word >= WordCount<State>())
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&state) + 2 * word;
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

template <typename State>
void StoreWord(State& state, size_t word, uint16_t value)
{
    if (word >= WordCount<State>())
        return;
    auto* bytes = reinterpret_cast<unsigned char*>(&state) + 2 * word;
    bytes[0] = static_cast<unsigned char>(value & 0xFF);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}

// The first word of a parameter: its shift-table entry, or the enumerator itself.
template <typename Enum>
size_t BaseWord(Enum index, const uint16_t* shift)
{
    const auto position = static_cast<size_t>(index);
    return shift != nullptr ? shift[position] : position;
}

} // namespace StateRecord

// Accessors of one field. Bit fields: bit (sub mod 16) of word base + sub / 16. Word fields:
// word base + sub.
template <typename State, typename Enum>
uint16_t GetBitValFromState(const State& state, Enum index, int32_t sub, const uint16_t* shift)
{
    const auto bit = static_cast<size_t>(sub);
    const uint16_t word = StateRecord::LoadWord(state, StateRecord::BaseWord(index, shift) + bit / 16);
    return static_cast<uint16_t>((word >> (bit % 16)) & 1u);
}

template <typename State, typename Enum>
void SetBitValFromState(State& state, Enum index, int32_t sub, uint16_t value, const uint16_t* shift)
{
    const auto bit = static_cast<size_t>(sub);
    const size_t position = StateRecord::BaseWord(index, shift) + bit / 16;
    const uint16_t word = StateRecord::LoadWord(state, position);
    const auto mask = static_cast<uint16_t>(1u << (bit % 16));
    const uint16_t current = (word & mask) != 0 ? 1 : 0;
    if (current == value)
        return;
    StateRecord::StoreWord(state, position, static_cast<uint16_t>(value != 0 ? (word | mask) : (word & ~mask)));
}

template <typename State, typename Enum>
uint16_t GetWordValFromState(const State& state, Enum index, int32_t sub, const uint16_t* shift)
{
    return StateRecord::LoadWord(state, StateRecord::BaseWord(index, shift) + static_cast<size_t>(sub));
}

template <typename State, typename Enum>
void SetWordValFromState(State& state, Enum index, int32_t sub, uint16_t value, const uint16_t* shift)
{
    StateRecord::StoreWord(state, StateRecord::BaseWord(index, shift) + static_cast<size_t>(sub), value);
}

template <typename State, typename Enum>
uint16_t DummyGetValFromState(const State&, Enum, int32_t, const uint16_t*)
{
    TLOG("state", CLog::Warning, "Using dummy GetValFromState for param.");
    return 0;
}

template <typename State, typename Enum>
void DummySetValFromState(State&, Enum, int32_t, uint16_t, const uint16_t*)
{
    TLOG("state", CLog::Warning, "Using dummy SetValFromState for param.");
}

// One field of a state record bound to a handler. The registry record it is built from
// lends it its value kind (which picks the accessors) and its data size.
template <typename State, typename Enum>
struct StateField
{
    using Getter = uint16_t (*)(const State&, Enum, int32_t, const uint16_t*);
    using Setter = void (*)(State&, Enum, int32_t, uint16_t, const uint16_t*);

    Enum index;
    int32_t sub = 0;
    bool isText = false;
    int32_t dataSize = 0;
    Getter get = nullptr;
    Setter set = nullptr;

    StateField(Enum fieldIndex, int32_t fieldSub, const USBParameter& record)
        : index(fieldIndex)
        , sub(fieldSub)
        , isText(record.valueType == ParamValueType::String)
        , dataSize(record.dataSize)
    {
        switch (record.valueType)
        {
        case ParamValueType::Bitfield:
            get = &GetBitValFromState<State, Enum>;
            set = &SetBitValFromState<State, Enum>;
            break;
        case ParamValueType::Value:
        case ParamValueType::Enum:
        case ParamValueType::Level:
        case ParamValueType::String:
            get = &GetWordValFromState<State, Enum>;
            set = &SetWordValFromState<State, Enum>;
            break;
        default:
            TLOG("state", CLog::Warning, "GetValFromState function cannot be deduced for param " << record.name);
            get = &DummyGetValFromState<State, Enum>;
            TLOG("state", CLog::Warning, "SetValFromState function cannot be deduced for param " << record.name);
            set = &DummySetValFromState<State, Enum>;
            break;
        }
    }
};

// Binds registry parameters to fields of a state record, with the callback that reports a
// changed field to the application and the setter that writes a changed parameter to the
// device. Both callbacks get the handler; they capture their controller, which outlives
// its handlers. Records belong to the registry. Built once in the controller's constructor
// and read-only afterwards.
//
// Threads: the on-change callback runs on the thread that reads the state (the controller's
// polling thread, or ReadAll's for a first read), the setter on the one that writes the
// parameter (SetStateParam's: the parameter sender).
//
// Block is the state block number (0 on the small interfaces); Shift the block's table of
// first words by enumerator, or null when the enumerator is the first word.
template <typename State, typename Enum, int Block = 0, const uint16_t* Shift = nullptr>
class SParamHandler
{
public:
    using Field = StateField<State, Enum>;
    using Callback = std::function<void(SParamHandler&)>;

    static constexpr int kBlock = Block;
    static constexpr const uint16_t* kShift = Shift;

    // A handler with empty maps: the model adds its fields and parameters.
    SParamHandler(Callback changed, Callback write)
        : onChange(std::move(changed))
        , setter(std::move(write))
    {
    }

    // One field and one parameter under the same key.
    SParamHandler(USBParameter& record, Enum index, int32_t sub, const std::string& key, Callback changed,
                  Callback write)
        : onChange(std::move(changed))
        , setter(std::move(write))
    {
        AddField(key, index, sub, record);
        AddParam(key, record);
    }

    void AddField(const std::string& key, Enum index, int32_t sub, const USBParameter& typedBy)
    {
        fields.insert_or_assign(key, Field(index, sub, typedBy));
    }

    void AddParam(const std::string& key, USBParameter& record) { params[key] = &record; }
    // A parameter the callbacks only read: its changes are another handler's to write, so
    // they do not run this handler's setter.
    void AddReadParam(const std::string& key, USBParameter& record)
    {
        params[key] = &record;
        readOnly.insert(key);
    }

    uint16_t Read(const Field& field, const State& state) const
    {
        return field.get(state, field.index, field.sub, Shift);
    }

    void Write(const Field& field, State& state, uint16_t value) const
    {
        field.set(state, field.index, field.sub, value, Shift);
    }

    // True when any field differs between the two copies; a text field compares its bytes
    // first, then its word.
    bool HasChanged(const State& current, const State& previous) const
    {
        for (const auto& [key, field] : fields)
        {
            if (field.isText && TextDiffers(field, current, previous))
                return true;
            if (Read(field, current) != Read(field, previous))
                return true;
        }
        return false;
    }

    // Whether a change of the parameter runs this handler's setter.
    bool RefersTo(uint32_t id) const
    {
        return std::any_of(params.begin(), params.end(), [&](const auto& entry) {
            return entry.second != nullptr && entry.second->id == id && readOnly.count(entry.first) == 0;
        });
    }

    std::unordered_map<std::string, USBParameter*> params;
    std::unordered_set<std::string> readOnly; // keys of params added by AddReadParam
    std::unordered_map<std::string, Field> fields;
    Callback onChange;
    Callback setter;

private:
    static bool TextDiffers(const Field& field, const State& current, const State& previous)
    {
        const size_t offset = 2 * StateRecord::BaseWord(field.index, Shift);
        if (offset >= sizeof(State) || field.dataSize <= 0)
            return false;
        const size_t length = std::min(static_cast<size_t>(field.dataSize), sizeof(State) - offset);
        return std::memcmp(reinterpret_cast<const unsigned char*>(&current) + offset,
                           reinterpret_cast<const unsigned char*>(&previous) + offset, length) != 0;
    }
};

} // namespace Tarvel::Baltaro
