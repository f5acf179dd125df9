#pragma once

namespace Tarvel::MappingTools
{

// Curve between a control's normalised position in [0, 1] and the value it stands for.
// Mappings are immutable once built, so every operation may run on any thread.
class IPotardMapping
{
public:
    virtual ~IPotardMapping() = default;

    // Normalised position to mapped value.
    virtual float Map(float x) const = 0;
    // Mapped value back to the normalised position.
    virtual float Unmap(float y) const = 0;
    // The values the mapping was made with; 0 for kinds without them.
    virtual float FirstShapeValue() const = 0;
    virtual float SecondShapeValue() const = 0;
    // Map applied in place to count values; any alignment and any count.
    virtual void MapBlock(float* values, unsigned count) const = 0;
    // True when Map yields the parameter's value itself, so no range applies.
    virtual bool IsAbsolute() const = 0;

protected:
    IPotardMapping() = default;
    IPotardMapping(const IPotardMapping&) = default;
    IPotardMapping& operator=(const IPotardMapping&) = default;
};

} // namespace Tarvel::MappingTools
