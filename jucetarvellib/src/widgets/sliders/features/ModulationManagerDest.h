#pragma once

// What the modulation manager asks of a widget that can be a modulation destination; it
// finds such widgets by a run-time type check.
//
// Thread: message thread only.

#include <cstdint>

namespace Tarvel::JuceTarvelLib
{

class ModulationManagerDest
{
public:
    virtual ~ModulationManagerDest() = default;
    virtual int32_t GetAmountParamIndex() const = 0;
    // -1 when the destination has no activated entry.
    virtual int32_t GetActivatedParamIndex() const = 0;
    virtual int32_t GetAssignedParamIndex() const = 0;
    virtual void SetDestIndex(int64_t index) = 0;
    // The normalised amount that means no modulation.
    virtual float GetNeutralAmount() const = 0;
    virtual void SetModulationActive(bool active) = 0;
};

} // namespace Tarvel::JuceTarvelLib
