/*
 * Links a discrete parameter and the converter's value table in both directions. A parameter
 * change is turned into an index by ConvertCurrentValue and handed to the base class's Convert; an
 * index arriving on a slot goes through SetParamIndex, which turns it into a normalized value. The
 * two formulas have to stay matched, so that an index written to the parameter is read back as the
 * same index.
 */
#include "core/actions/converters/DiscreteParamConverter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

DiscreteParamConverter::DiscreteParamConverter(IParameterControllerGenerator* generator, int32_t paramId,
                                               const std::string& name, int32_t type,
                                               std::vector<ConverterChild> children)
    : IViewControlled(generator, paramId, nullptr)
    , DiscreteSignalConverter(name, type, std::move(children))
{
    const int32_t count = GetDiscreteValueCount(paramId);
    // Without declared children an int converter gets the indices themselves (three values give 0,
    // 1, 2) and a string converter the value names, with an empty text where a name is lacking.
    // Other types stay empty and go to the count check with 0.
    if (Children().empty())
    {
        const std::vector<std::string>& names = GetParamValueNames(paramId);
        for (int32_t i = 0; i < count && (type == ConverterInt || type == ConverterString); ++i)
        {
            ConverterChild child;
            if (type == ConverterInt)
                child.int1 = i;
            else if (static_cast<size_t>(i) < names.size())
                child.text1 = names[static_cast<size_t>(i)];
            Children().push_back(std::move(child));
        }
    }
    CheckDiscreteValueCount(paramId, static_cast<int32_t>(Children().size()));

    RegisterSlot<void(int)>("SetParamValue", std::function<void(int)>([this](int index) { SetParamIndex(index); }));
    // The slot names are fixed from the count at construction, while SetParamIndex checks the
    // index against the count at the time of the call.
    for (int32_t i = 0; i < count; ++i)
        RegisterSlot<void()>("SetParamValue_" + std::to_string(i),
                             std::function<void()>([this, i] { SetParamIndex(i); }));
    RegisterSlot<void()>("ConvertAndSignalParam", std::function<void()>([this] { ConvertCurrentValue(); }));
}

DiscreteParamConverter::~DiscreteParamConverter() = default;

DiscreteParamConverter* DiscreteParamConverter::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                       SShared& context)
{
    const ParametersAttributes attributes = GetParametersAttributes(node, name, context, "param");
    if (attributes.paramId == -1 && FindAttribute(node, "param") == nullptr)
        GetParamIdFromAttribute(node, std::string(NameOf(node)), nullptr, context);
    int32_t type = 0;
    std::vector<ConverterChild> children = GetTypeAndChildrenInfo(node, context, type);
    // Held by a unique_ptr because reading the attribute below may still throw; after release the
    // caller owns the converter.
    auto converter = std::make_unique<DiscreteParamConverter>(context.parameterControllerGenerator, attributes.paramId,
                                                              name, type, std::move(children));
    converter->m_signalOnParamChanged = GetBoolAttributeOrDefault(
        "signal_on_param_changed", &node, context.GetNodeStyle(&node), true, context.doubleConstants);
    return converter.release();
}

void DiscreteParamConverter::ConvertCurrentValue()
{
    const int32_t id = CurrentParamId();
    const int32_t count = GetParamNumValues(id);
    if (count <= 0)
    {
        Convert(0);
        return;
    }
    // The range 0..1 is cut into count equal parts. With 4 values, 0.5 gives 2.0 and index 2,
    // while 1.0 gives 4.0 and is clamped to 3.
    const float product = static_cast<float>(count) * GetParameterController(id).GetNormalizedValue();
    int32_t index = std::numeric_limits<int32_t>::min();
    // Casting a float outside the int range is undefined, so such a product, or a NaN, keeps the
    // minimum and is clamped to index 0.
    if (std::isfinite(product) && product > -2147483648.0f && product < 2147483648.0f)
        index = static_cast<int32_t>(product);
    index = std::max(std::min(index, count - 1), 0);
    Convert(index);
}

void DiscreteParamConverter::SetParamIndex(int32_t index)
{
    const int32_t count = GetParamNumValues(CurrentParamId());
    if (index < 0 || index >= count)
        return;
    // Spreads the indices from 0 to 1 inclusive: index 2 of 4 becomes 0.667, which
    // ConvertCurrentValue reads as 2.67 and so as 2. A single value needs its own case, as the
    // division would be 0 by 0.
    const float value = count == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
    SetAllParamsValue(value, true);
}

void DiscreteParamConverter::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_signalOnParamChanged)
        ConvertCurrentValue();
}

// Sends the starting value through the same path as a change, so it too is held back when
// signalling on change is off.
void DiscreteParamConverter::onAllGUILoaded()
{
    UpdateViewFromModel(CurrentParamId());
}

} // namespace Tarvel::JuceTarvelLib
