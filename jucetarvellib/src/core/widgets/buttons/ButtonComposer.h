#pragma once

// An "ibutton" extended by exactly one feature. Each hook runs the button's own handling
// first and then the feature's; the tag type names the composition.
//
// Thread: the message thread only.

#include <string>
#include <vector>

#include "language/description/SShared.h"
#include "core/widgets/buttons/IButton.h"

namespace Tarvel::JuceTarvelLib
{

// What a feature sees of the button it is part of. Features hide the hooks they take part in.
class ButtonFeature
{
public:
    virtual ~ButtonFeature() = default;
    virtual const IButton& GetButton() const = 0;
    virtual IButton& GetButton() = 0;

    void SetAttributes(const rapidxml::xml_node<>&, const rapidxml::xml_node<>*, DeclarativeUI::SShared&) {}
    void PaintFeature(juce::Graphics&) {}
    void PaintUnderFeature(juce::Graphics&) {}
    void LayoutFeature() {}
    static void AddAttributeDescriptors(AttributeTable&) {}
};

template <class ButtonType, class Feature>
class ButtonComposer : public IButton, public Feature
{
public:
    ButtonComposer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId)
        : IButton(name, generator, paramId)
    {
    }
    explicit ButtonComposer(const std::string& name)
        : IButton(name)
    {
    }

    const IButton& GetButton() const override { return *this; }
    IButton& GetButton() override { return *this; }

    void ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& context) override
    {
        IButton::ReadExtraAttributes(node, style, context);
        Feature::SetAttributes(node, style, context);
    }
    void PaintDrawables(juce::Graphics& g) override
    {
        SmartComponent::PaintDrawables(g);
        Feature::PaintFeature(g);
    }
    void PaintUnderDrawables(juce::Graphics& g) override
    {
        IButton::PaintUnderDrawables(g);
        Feature::PaintUnderFeature(g);
    }
    void UpdateChildrenLayout() override
    {
        IButton::UpdateChildrenLayout();
        Feature::LayoutFeature();
    }
    float GetValueForState(bool state) override
    {
        if constexpr (requires(Feature & f) { f.NextValue(state); })
            return Feature::NextValue(state);
        else
            return IButton::GetValueForState(state);
    }
    bool GetStateFromParam(int32_t id) override
    {
        // A stepping button's state is its press, not the parameter's value.
        if constexpr (requires(Feature & f) { f.NextValue(true); })
            return GetToggleState();
        else
            return IButton::GetStateFromParam(id);
    }
    const AttributeTable& GetAttributeDescriptors() const override
    {
        static const AttributeTable table = [this] {
            AttributeTable t(IButton::GetAttributeDescriptors(), std::string("ibutton_") + ButtonType::Type);
            t.AddConstant("type", AttributeValue(std::string(ButtonType::Type)));
            Feature::AddAttributeDescriptors(t);
            return t;
        }();
        return table;
    }
};

struct MouseGroupButton
{
    static constexpr const char* Type = "mousegroup";
};
struct ToggleSwitch
{
    static constexpr const char* Type = "toggle-switch";
};
struct IconButton
{
    static constexpr const char* Type = "icon";
};
struct IncrementButton
{
    static constexpr const char* Type = "increment";
};

} // namespace Tarvel::JuceTarvelLib
