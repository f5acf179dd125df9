#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The binding of the BT4's registry parameters to the fields of its state record: which
// fields are read back when a state block changes, the mixer cells, and how each parameter
// is written. Built once, by the controller's constructor, from name templates.
// Threads: built on the thread that makes the controller; read-only afterwards, so read from
// any of the controller's threads (its worker's polls, the parameter sender's writes).
namespace Tarvel::Baltaro::BT4
{

// A field read back when its block changes. id -1: a composite field with its own decoder.
// The cell read is the sub-index, or the index when the sub-index is -1.
struct ReadBackEntry
{
    int32_t id = -1;
    int32_t code = 0;
    int32_t index = -1;
    int32_t subIndex = -1;
};

// One of the 72 mixer cells: a pair of gain words (left, right) of a mixer's gain block.
struct MixerCellEntry
{
    int32_t id = -1;
    int32_t code = 0;    // gain block: 16, 24, 32 (channels 0-3) or 116, 172, 228
    int32_t index = 0;   // channel number within its type, from 0
    int32_t channel = 0; // 0-23 across the types
    int32_t mixer = 1;   // 1-3
    int32_t cell = 0;    // 2 x channel: the left word of the pair within the block
    uint8_t lowBlock = 0;
};

// Where a write goes: sub-index (bit or cell, -1 for none), index (channel number used in
// the name), state code, entity, mixer (1-3 or -1).
struct FieldAddress
{
    int32_t subIndex = -1;
    int32_t index = 0;
    int32_t code = 0;
    int32_t entity = 79;
    int32_t mixer = -1;
};

// Parameter entity of every field write.
constexpr int32_t kFieldEntity = 79;

// Gain blocks of mixer m (1-3): channels 0-3, and 4-23.
constexpr int32_t LowGainCode(int32_t mixer)
{
    return 8 + 8 * mixer;
}
constexpr int32_t HighGainCode(int32_t mixer)
{
    return 60 + 56 * mixer;
}

class Baltaro4ParameterTable
{
public:
    // Registry id of a name template expanded for (index, channel, mixer); throws
    // std::out_of_range when the map lacks the name.
    using IdOf = std::function<uint32_t(const std::string& nameTemplate, int index, int channel, int mixer)>;

    // Empties the containers and fills them in the table's order.
    void Build(const IdOf& idOf);

    std::vector<ReadBackEntry> block0Fields;
    std::vector<ReadBackEntry> block1Fields;
    std::vector<MixerCellEntry> mixerCells;
    // A second registration of an id is dropped: the first one stays.
    std::map<uint32_t, FieldAddress> directWrites;
    std::map<uint32_t, std::vector<FieldAddress>> handledWrites;

private:
    void AddField(std::vector<ReadBackEntry>& list, const std::string& name, int code, int index, int channel,
                  int mixer);
    void AddBlock0Composite(int code, int index, int subIndex);
    void AddDirectWrite(const std::string& name, int code, int index, int subIndex, int mixer);
    void AddHandledWrite(const std::string& name, std::vector<FieldAddress> addresses, int index, int channel,
                         int mixer);
    void AddHandledWriteAt(const std::string& name, int code, int index, int subIndex, int mixer);

    IdOf m_idOf;
};

} // namespace Tarvel::Baltaro::BT4
