#pragma once

// What the modulation manager asks of a widget that can be a modulation destination (a slider
// with the modulation display, a modulable button); it finds such widgets by a run-time type
// check.
//
// Thread: message thread only.

#include <cstdint>

namespace Tarvel::JuceTarvelLib
{

class ModulationManagerDest
{
public:
    virtual ~ModulationManagerDest() = default;
    // Index, in the widget's own parameter list, of the entry that shows the amount cell.
    virtual int32_t GetModAmountIndex() const = 0;
    // Index of the entry that shows the activated cell; -1 when the destination has none.
    virtual int32_t GetModActivatedIndex() const = 0;
    // Index of the entry that shows whether the destination is assigned; -1 when none.
    virtual int32_t GetAssignedIndex() const = 0;
    virtual void SetDestIndex(uint64_t index) = 0;
    // The normalised amount that means no modulation.
    virtual float GetNeutralAmount() const = 0;
    // Whether the source on display may modulate this destination.
    virtual void SetModulationEditable(bool editable) = 0;
};

} // namespace Tarvel::JuceTarvelLib
