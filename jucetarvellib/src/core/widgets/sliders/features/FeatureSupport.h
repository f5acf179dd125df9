#pragma once

// Small services the slider features share: finding a titled parameter entry, reading
// colours from slot texts without throwing, and the exceptions that name the component.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CException.h"
#include "core/graphics/AttributesHolder.h"
#include "core/widgets/sliders/SliderAttributeTable.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
struct ParametersAttributes;
}

namespace SliderFeatures
{

// The entry index of the "multiple-param" entry with this title, or -1.
int32_t FindParamTitle(const DeclarativeUI::ParametersAttributes& params, std::string_view title);

// A colour slot's hexadecimal 0xAARRGGBB text. A text that does not convert is logged in "gui"
// and leaves the colour as it was; answers whether the colour changed.
bool SetColourFromSlotText(const std::string& text, juce::Colour& colour, std::string_view slot);

// An attribute-table entry bound to a field of feature F; the holder is the composer, which
// derives from F beside its view. Writes repaint the slider.
template <class F, class V>
void AddFeatureField(AttributeTable& t, const std::string& name, V defaultValue, V F::*field)
{
    constexpr bool isUnsigned = std::is_same_v<V, uint32_t> || std::is_same_v<V, uint64_t>;
    t.Add(name, {isUnsigned ? AttributeType::Unsigned : SliderAttributeTable::TypeOf<V>(),
                 AttributeValue(defaultValue),
                 [field](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const F&>(h).*field); },
                 [field](AttributesHolder& h, const AttributeValue& v) {
                     if constexpr (std::is_same_v<V, uint64_t>)
                         dynamic_cast<F&>(h).*field = v.ToUInt64Checked();
                     else if constexpr (std::is_same_v<V, uint32_t>)
                         dynamic_cast<F&>(h).*field = v.ToUnsignedChecked();
                     else
                         dynamic_cast<F&>(h).*field = SliderAttributeTable::Convert<V>(v);
                     if (auto* c = dynamic_cast<juce::Component*>(&h))
                         c->repaint();
                 },
                 {},
                 AttributeFlagNone});
}

// "(" name ") " rest, thrown from the feature's source file.
[[noreturn]] void ThrowFeatureError(const std::string& name, const std::string& rest, const char* file, unsigned line);

} // namespace SliderFeatures
} // namespace Tarvel::JuceTarvelLib
