#pragma once

// The notes of the free ziraz roll and of its companions: the note record, the fixed note list,
// the stored "Data" block and the roll's own scale table. Plain data, no JUCE.
//
// Thread: none of its own; the roll and its companions use it on the message thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

struct FreeZirazRollNote
{
    // Bits of flags.
    static constexpr uint8_t kSelected = 1;
    static constexpr uint8_t kHighlighted = 2; // the velocity roll's handle is under the mouse
    static constexpr uint8_t kHovered = 4;     // the note is under the mouse in the roll

    float start = 0.0f;  // steps from the left edge
    float length = 0.0f; // steps
    uint8_t pitch = 0;   // row shown, after scale snapping
    uint8_t velocity = 0;
    uint8_t channel = 0;
    uint8_t flags = 0;
    uint8_t sourcePitch = 0; // pitch as placed, before scale snapping

    bool IsSelected() const { return (flags & kSelected) != 0; }
    void SetSelected(bool selected)
    {
        flags = selected ? static_cast<uint8_t>(flags | kSelected) : static_cast<uint8_t>(flags & ~kSelected);
    }
    float End() const { return start + length; }
    bool operator==(const FreeZirazRollNote&) const = default;
};

// A count and room for Capacity notes; only the first count are meaningful. Copied whole, so
// that editing never allocates.
template <uint32_t Capacity>
struct FreeZirazRollNoteListOf
{
    static constexpr uint32_t kCapacity = Capacity;
    uint32_t count = 0;
    std::array<FreeZirazRollNote, Capacity> notes{};

    bool IsFull() const { return count >= Capacity; }
    // Sorts the meaningful notes by start (unstable).
    void SortByStart();
    // The meaningful part equals the other's.
    bool SameNotes(const FreeZirazRollNoteListOf& other) const;
};

using FreeZirazRollNoteList = FreeZirazRollNoteListOf<1024>;

// The stored block: a count and 1024 records of 12 bytes, little-endian.
namespace FreeZirazRollData
{
constexpr size_t kRecordSize = 12;
constexpr size_t kBlockSize = 4 + kRecordSize * FreeZirazRollNoteList::kCapacity; // 12292
using Block = std::array<uint8_t, kBlockSize>;

// All records are written; the hover and highlight bits stay live in the roll only, so a
// reloaded block never shows notes as hovered.
void Encode(const FreeZirazRollNoteList& list, Block& block);

// Reads at most the records the bytes hold and at most 1024; records whose start or length is
// not a finite number are skipped. The source pitch is the stored pitch. Returns the list's
// count.
uint32_t Decode(std::string_view bytes, FreeZirazRollNoteList& list);
} // namespace FreeZirazRollData

// The roll's 18 pitch-class sets (bit k: pitch class k belongs to the scale).
namespace FreeZirazRollScales
{
constexpr int32_t kCount = 18;
// An index outside the table is the chromatic set of index 0.
uint16_t SetOf(int32_t scaleIndex);
bool Contains(int32_t scaleIndex, int32_t pitch);
// The pitch shown for a source pitch: a neighbour in the set (see the mode rules in the .cpp).
uint8_t Snap(uint8_t sourcePitch, int32_t scaleIndex, int32_t scaleMode);
} // namespace FreeZirazRollScales

} // namespace Tarvel::JuceTarvelLib
