#pragma once

// The two connections of a discrete converter action: a source's signal into its conversion,
// and its result into a destination's slot. The builder wires them from the element's
// "signal"/"src" and "slot"/"dest" pairs.
//
// Thread: message thread only.

#include <string>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class Signals;
class Slots;

class IDiscreteConverter
{
public:
    virtual bool ConnectConversion(Signals* source, const std::string& signal) = 0;
    virtual bool ConnectResult(Slots* destination, const std::string& slot) = 0;

protected:
    ~IDiscreteConverter() = default;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
