#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/component/IComponentFX.h"
#include "core/graphics/ShadowEffect.h"

namespace Tarvel::JuceTarvelLib
{

class BasicShared;

// The effects of a component, in their order; the component owns them.
using ComponentFXStack = std::vector<std::unique_ptr<IComponentFX>>;

// Reads the effects "fx1", "fx2", ... of a component's element (each with its "fxN-" settings)
// up to the first absent or empty type; none when "fx1" is absent or empty.
std::optional<ComponentFXStack> CreateComponentFXStack(DeclarativeUI::SmartComponent& component,
                                                       const rapidxml::xml_node<>& node,
                                                       const rapidxml::xml_node<>* style, const BasicShared& context);

// A shadow cast behind the component's shape, outside its bounds.
// Threads: message thread, where their components paint.
class ComponentDropShadow : public IComponentFX
{
public:
    explicit ComponentDropShadow(DeclarativeUI::SmartComponent& component);
    static std::unique_ptr<IComponentFX> Create(DeclarativeUI::SmartComponent& component, const std::string& prefix,
                                                const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                                const BasicShared& context);
    juce::Rectangle<int> GetEffectBounds() const override;
    std::string GetTypeName() const override { return "drop-shadow"; }
    void Draw(juce::Graphics& g) const override;
    bool CopyToImpl(IComponentFX& other) const override;

    ShadowEffect shadow;
    bool allowApproximation = true;
};

// A shadow cast inside the component's shape from its edges.
class ComponentInnerShadow : public IComponentFX
{
public:
    ComponentInnerShadow(DeclarativeUI::SmartComponent& component, int32_t placement);
    static std::unique_ptr<IComponentFX> Create(DeclarativeUI::SmartComponent& component, const std::string& prefix,
                                                const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                                const BasicShared& context);
    juce::Rectangle<int> GetEffectBounds() const override;
    std::string GetTypeName() const override { return "inner-shadow"; }
    void Draw(juce::Graphics& g) const override;
    bool CopyToImpl(IComponentFX& other) const override;

    ShadowEffect shadow;
    bool allowApproximation = true;
};

// An inner shadow on the shape and a rim cast by the shape inside the border: a recessed look.
class ComponentDualInnerShadow : public IComponentFX
{
public:
    ComponentDualInnerShadow(DeclarativeUI::SmartComponent& component, int32_t placement);
    static std::unique_ptr<IComponentFX> Create(DeclarativeUI::SmartComponent& component, const std::string& prefix,
                                                const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                                const BasicShared& context);
    juce::Rectangle<int> GetEffectBounds() const override;
    std::string GetTypeName() const override { return "dual-inner-shadow"; }
    void Draw(juce::Graphics& g) const override;
    bool CopyToImpl(IComponentFX& other) const override;

    ShadowEffect rimShadow;
    ShadowEffect innerShadow;
    bool allowApproximation = true;
};

} // namespace Tarvel::JuceTarvelLib
