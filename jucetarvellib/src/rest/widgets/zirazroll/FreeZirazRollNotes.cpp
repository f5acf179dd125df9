/*
 * Sorts and compares fixed-capacity note lists, packs them into a fixed-size byte block and back,
 * and moves pitches onto a scale. Encode and Decode share one record layout through the little
 * byte helpers, so a change to an offset in one must be made in the other. Snap rests on Contains,
 * which tests one bit of the set that SetOf picks.
 */
#include "rest/widgets/zirazroll/FreeZirazRollNotes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Tarvel::JuceTarvelLib
{

// Entries past count stay where they are. The comparison needs starts that are not NaN, or the
// order std::sort relies on breaks.
template <uint32_t Capacity>
void FreeZirazRollNoteListOf<Capacity>::SortByStart()
{
    std::sort(notes.begin(), notes.begin() + count,
              [](const FreeZirazRollNote& a, const FreeZirazRollNote& b) { return a.start < b.start; });
}

// Order matters, and so do all fields of a note: two lists that differ only in a selection or
// hover flag are not the same.
template <uint32_t Capacity>
bool FreeZirazRollNoteListOf<Capacity>::SameNotes(const FreeZirazRollNoteListOf& other) const
{
    return count == other.count && std::equal(notes.begin(), notes.begin() + count, other.notes.begin());
}

// The member bodies live in this .cpp, so another capacity needs its own instantiation here to
// link.
template struct FreeZirazRollNoteListOf<1024>;

namespace FreeZirazRollData
{

namespace
{

void PutU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* in)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}

void PutFloat(uint8_t* out, float value)
{
    PutU32(out, std::bit_cast<uint32_t>(value));
}

float GetFloat(const uint8_t* in)
{
    return std::bit_cast<float>(GetU32(in));
}

} // namespace

void Encode(const FreeZirazRollNoteList& list, Block& block)
{
    PutU32(block.data(), list.count);
    for (size_t i = 0; i < FreeZirazRollNoteList::kCapacity; ++i)
    {
        const FreeZirazRollNote& note = list.notes[i];
        // The count takes the first 4 bytes, so record 0 starts at byte 4 and record 1 at byte 16.
        uint8_t* record = block.data() + 4 + kRecordSize * i;
        PutFloat(record, note.start);
        PutFloat(record + 4, note.length);
        record[8] = note.pitch;
        record[9] = note.velocity;
        record[10] = note.channel;
        record[11] =
            static_cast<uint8_t>(note.flags & ~(FreeZirazRollNote::kHighlighted | FreeZirazRollNote::kHovered));
    }
}

uint32_t Decode(std::string_view bytes, FreeZirazRollNoteList& list)
{
    list.count = 0;
    if (bytes.size() < 4)
        return 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The size check above keeps this subtraction from wrapping. A partial last record is dropped:
    // 30 bytes give 26 / 12 = 2 records.
    const size_t held = (bytes.size() - 4) / kRecordSize;
    const size_t count = std::min<size_t>({GetU32(data), FreeZirazRollNoteList::kCapacity, held});
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* record = data + 4 + kRecordSize * i;
        FreeZirazRollNote note;
        note.start = GetFloat(record);
        note.length = GetFloat(record + 4);
        // Skipping closes the gap, since list.count advances only for kept notes.
        if (!std::isfinite(note.start) || !std::isfinite(note.length))
            continue;
        note.pitch = record[8];
        note.velocity = record[9];
        note.channel = record[10];
        note.flags = record[11];
        // The block has no field for the source pitch: a note placed at 61 but shown at 60 comes
        // back with 60 in both.
        note.sourcePitch = note.pitch;
        list.notes[list.count++] = note;
    }
    return list.count;
}

} // namespace FreeZirazRollData

namespace FreeZirazRollScales
{

namespace
{

constexpr std::array<uint16_t, kCount> kSets{0xFFF, 0xAB5, 0x5AD, 0x9AD, 0xAAD, 0xAD5, 0x6B5, 0x6AD, 0x5AB,
                                             0x56B, 0x295, 0x4A9, 0x4E9, 0x081, 0x18D, 0x9CD, 0x9B3, 0x5B3};

} // namespace

uint16_t SetOf(int32_t scaleIndex)
{
    return scaleIndex >= 0 && scaleIndex < kCount ? kSets[static_cast<size_t>(scaleIndex)] : kSets[0];
}

// Pitch 61 in scale 1 tests bit 61 % 12 = 1 of 0xAB5, which is clear, so the answer is false.
bool Contains(int32_t scaleIndex, int32_t pitch)
{
    return pitch >= 0 && ((SetOf(scaleIndex) >> (pitch % 12)) & 1) != 0;
}

// Mode 0 takes the neighbour below, mode 3 the one above, the others the nearer one (a tie goes
// up in mode 2, down otherwise). The ends of the range are taken even outside the set.
uint8_t Snap(uint8_t sourcePitch, int32_t scaleIndex, int32_t scaleMode)
{
    int32_t down = sourcePitch;
    while (!Contains(scaleIndex, down) && down > 0)
        --down;
    int32_t up = sourcePitch;
    while (!Contains(scaleIndex, up) && up < 127)
        ++up;
    if (scaleMode == 0)
        return static_cast<uint8_t>(down);
    if (scaleMode == 3)
        return static_cast<uint8_t>(up);
    const int32_t below = sourcePitch - down;
    const int32_t above = up - sourcePitch;
    // A pitch already in the set has both distances 0 and returns unchanged. In scale 1, pitch 61
    // lies between 60 and 62: mode 2 gives 62, mode 1 gives 60.
    if (below == above)
        return static_cast<uint8_t>(scaleMode == 2 ? up : down);
    return static_cast<uint8_t>(below < above ? down : up);
}

} // namespace FreeZirazRollScales

} // namespace Tarvel::JuceTarvelLib
