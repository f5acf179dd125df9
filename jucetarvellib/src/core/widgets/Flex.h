#pragma once

// The flex layout container: places its child smart components along a row or a column with
// JUCE's flexible-box engine, and can make its own length follow its content, optionally
// with an eased animation of its size. Its children read their flex item settings from their
// descriptions when they find it as their parent (SmartComponent::ReadFlexItemAttributes).
//
// Thread: message thread only (layout, child events and the animation timer).

#include <functional>

#include <juce_events/juce_events.h>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class Flex : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener, public juce::Timer
{
public:
    // The least length used along the adapted axis while the content is measured.
    static constexpr int kMeasuringLength = 100000;

    explicit Flex(const std::string& name);
    ~Flex() override;

    static Flex* Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
                        bool horizontal);
    // Errors are Tarvel::CException ("NAME: 'VALUE' doesn't exist." for an unknown value name).
    void ReadAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                        const rapidxml::xml_node<>* style, bool horizontal);

    // SmartComponent
    void setVisible(bool visible) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void InitAsynchronouslyAtTheEnd() override;
    void UpdateChildrenLayout() override;
    bool LaysOutFlexItems() const override { return true; }
    void UpdateScaleFactor() override;
    void NotifyVisibilityChanged(bool showing) override;
    void AddSmartChild(DeclarativeUI::SmartComponent* child) override;
    void RemoveSmartChild(DeclarativeUI::SmartComponent* child) override;
    DeclarativeUI::SmartComponent* ReleaseSmartChild(const std::string& name) override;
    void DeleteSmartChild(DeclarativeUI::SmartComponent* child) override;
    void DeleteAllSmartChildren() override;
    const AttributeTable& GetAttributeDescriptors() const override;

    // ISmartComponentListener
    void onSmartComponentResized(DeclarativeUI::SmartComponent* child) override;
    void onSmartComponentVisibilityChanged(DeclarativeUI::SmartComponent* child, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* child) override;

    // One animation step.
    void timerCallback() override;

    void UpdateLayout();
    void DeriveAdaptationFlags();
    juce::FlexItem MakeFlexItem(DeclarativeUI::SmartComponent& child) const;
    int ComputeItemWidth(const DeclarativeUI::SmartComponent& child) const;
    int ComputeItemHeight(const DeclarativeUI::SmartComponent& child) const;
    int ComputeContentLength() const;
    void ApplyAdaptedLength(int length);

    // The animation's clock in milliseconds (a steady clock by default); tests replace it.
    std::function<uint32_t()> clock;
    // Set while the view changes its resolution: an adapted length is then applied at once.
    std::function<bool()> resolutionChanging;

    juce::FlexBox box;
    bool ignoreChildrenVisibility = false;
    bool ignoreOwnVisibility = false;
    bool containerForceScaleResize = true;
    bool adaptToChildrenLength = false;
    bool animateResize = false;
    int32_t animationDurationMs = 500;
    int32_t easingType = 2;
    int32_t animationFramesPerSecond = 1000;
    bool fullWidthItems = false;

    bool lengthFromLastItem = true;
    bool adaptsHeight = false;
    bool initialised = false;
    bool inLayout = false;
    bool animating = false;
    double progress = 0.0;
    double progressPerMs = 0.0;
    int startLength = 0, targetLength = 0, lengthDifference = 0;
    uint32_t lastStepTime = 0;
    bool growing = false;
    juce::Component* view = nullptr;

private:
    bool ChildAdmitted(const DeclarativeUI::SmartComponent& child) const;
    float ItemScale(const DeclarativeUI::SmartComponent& child) const;
    bool HasOwnAdaptedLength(const DeclarativeUI::SmartComponent& child) const;
    void StopAnimation();
    bool m_ownVisible = true;
    // While a visibility change runs down through the children, each child's notice asks for a
    // layout; one pass at the end places them all, or a long list lays itself out once per child.
    int m_layoutHolds = 0;
    bool m_layoutAsked = false;
};

} // namespace Tarvel::JuceTarvelLib
