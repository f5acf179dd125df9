#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "Controller/IParameterObserver.h"
#include "Controller/ParamValue.h"
#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::Baltaro
{

// Kind of a parameter's USB address.
enum class ParamAddressType : int32_t
{
    AudioControl = 0,
    Clock = 1,
    SampleRate = 2,
    Memory = 3,
    Hid = 4,
    Dfu = 5,
    Asio = 6,
    Vendor = 7,
};

// Kind of a parameter's value ("valtype" of the maps).
enum class ParamValueType : int32_t
{
    Bitfield = 0,
    Value = 1,
    Enum = 2,
    Level = 3,
    String = 4,
    Array = 5,
    None = 6,
};

// Storage and behaviour flags of an application parameter (bits of USBParameter::flags).
namespace ParamFlags
{
enum : uint32_t
{
    SavedInPreset = 0x02,
    SavedInGlobalPref = 0x04,
    SavedInDevicePref = 0x08,
    LoadOnlyAtInit = 0x10,
    Exportable = 0x20,
    CascadeUpdate = 0x40,
};
}

// Where a parameter's value lives on the device.
struct USBParameterAddress
{
    ParamAddressType type = ParamAddressType::AudioControl;
    int32_t interfaceId = -1;
    int32_t entityId = -1;
    int32_t blockId = -1; // memory block id × 256 (+ channel), or HID report id
    uint8_t request = 0;
    uint16_t index = 0;
    uint16_t value = 0;
    uint8_t recipient = 0; // 0 device, 1 interface, 3 endpoint
    int32_t itemId = -1;
    int32_t itemOffset = -1;
    std::string itemName;
    int32_t itemSize = -1;
    uint16_t controlSelector = 0; // selector in the low byte, value size in bytes in the high byte
    int32_t channel = -1;
    int32_t channelRight = -1;
};

// Discrete values: with n values, the index of a normalised x is trunc(n·x) limited to
// 0..n-1 (0 when n < 1); index k stands for k/(n-1) (0 when n is 1).
int32_t ValueToIndex(float normalised, int64_t count);
float IndexToValue(int64_t index, int64_t count);

// The views bound to one parameter (each widget's observer), each once, in the order of
// their addresses. A sorted
// vector rather than a tree: a meter's record notifies a dozen widgets many times a second,
// and walking a tree's scattered nodes cost more than the widgets' own updates.
// A view may hear only of the values at or above a level of its own (a clip light waiting for
// full scale): the record skips it for every other value, without a call.
class ViewSet
{
public:
    using const_iterator = std::vector<IParameterObserver*>::const_iterator;

    // The level of a view that hears of every change.
    static constexpr float kEveryChange = std::numeric_limits<float>::lowest();

    // Whether the observer was not there yet; one that was takes the new level.
    bool insert(IParameterObserver* observer, float atOrAbove = kEveryChange);
    // How many were taken out (0 or 1).
    size_t erase(IParameterObserver* observer);
    size_t count(IParameterObserver* observer) const;
    bool empty() const { return m_observers.empty(); }
    size_t size() const { return m_observers.size(); }
    const_iterator begin() const { return m_observers.begin(); }
    const_iterator end() const { return m_observers.end(); }
    // The level from which the i-th view (in the order above) hears of values.
    float LevelAt(size_t i) const { return m_levels[i]; }

private:
    std::vector<IParameterObserver*> m_observers;
    std::vector<float> m_levels; // one for each observer
};

// One parameter of the registry. Threads: a record of the registry is read and changed on the
// message thread, where its views are notified (see ParameterSet); a copy is any thread's.
struct USBParameter
{
    bool internal = false;
    uint32_t flags = 0;
    uint32_t id = std::numeric_limits<uint32_t>::max();
    int32_t singleId = -1;
    USBParameterAddress address;
    std::string name;
    std::string displayName;
    bool discrete = false;
    bool resetable = true;
    float defaultNormValue = 0.5f;
    ParamValue defaultValue;
    std::string unit;
    std::vector<std::string> items;
    Tarvel::MappingTools::PotardMappingHolder mapping;
    int32_t pollFrequency = 8;
    bool sendToDevice = true;
    ParamValue value;
    std::vector<int32_t> clockIds;
    int32_t dataSize = 0;
    ParamValueType valueType = ParamValueType::None;
    ViewSet views;

    USBParameter();

    // Size in bytes of an audio-control value (high byte of the control word).
    int32_t GetControlSize() const { return address.controlSelector >> 8; }

    // Device value to normalised value, and back (item lists, mappings and the sample-rate
    // and buffer-size texts, by the address kind).
    float ToNormalized(float scaled) const;
    // A sample-rate record's position for a rate: the rate's index among the items over the
    // last index (0 for one item, and for a rate the items lack, which is logged).
    static float SampleRatePosition(const std::vector<std::string>& items, float rate);
    float ToScaled(float normalised) const;
    // The value's bytes up to the first zero byte.
    std::string GetText() const;
    // Tells every attached view's observer that the value changed, in the order of the set;
    // a view with a level only when the value is a number at or above it.
    void NotifyViews() const;
};

// Memory blocks and HID reports: ordered by type, then interface and entity (as unsigned
// numbers, so -1 comes after every real id), then block id (signed).
struct BlockKey
{
    ParamAddressType type = ParamAddressType::Memory;
    int32_t interfaceId = -1;
    int32_t entityId = -1;
    int32_t blockId = -1;

    static BlockKey Of(const USBParameterAddress& address)
    {
        return BlockKey{address.type, address.interfaceId, address.entityId, address.blockId};
    }

    bool operator<(const BlockKey& other) const
    {
        return std::make_tuple(static_cast<int32_t>(type), static_cast<uint32_t>(interfaceId),
                               static_cast<uint32_t>(entityId), blockId) <
               std::make_tuple(static_cast<int32_t>(other.type), static_cast<uint32_t>(other.interfaceId),
                               static_cast<uint32_t>(other.entityId), other.blockId);
    }
    bool operator==(const BlockKey& other) const = default;
};

struct MemoryBlock
{
    uint32_t size = 0; // in the unit of the items' sizes
    int32_t pollFrequency = 8;
    std::vector<int32_t> paramIds; // in the order the map declares them
};

// Identity texts of the last map read, as written.
struct UsbIds
{
    std::string vendorId;
    std::string productId;
    std::string sku;
};

} // namespace Tarvel::Baltaro
