#pragma once

// The hint display of an interface description: a hint popup next to the hovered component
// and a one-line description in the bottom toolbar's label "Toolbar_bottom_Description". The
// tooltip managers tell it when the pointer enters or leaves a component. The controlled
// variant asks an audio engine for the hovered parameter's description over two bound
// parameters (request, then a text answer); until the answer comes the description reads
// "waitingforengine".
//
// Thread: message thread only (mouse-driven calls, timers, parameter notifications).

#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "core/widgets/AutoScrollLabel.h"
#include "core/widgets/TooltipComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class MessageManager : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::ISmartComponentListener,
                       public juce::MultiTimer
{
public:
    static constexpr const char* kName = "Message Manager";
    static constexpr const char* kDescriptionLabelName = "Toolbar_bottom_Description";

    explicit MessageManager(const std::string& name);
    ~MessageManager() override;

    // A controlled manager when the node has a "multiple_params" child, else a plain one; the
    // context must outlive it (it finds the tooltip root and the description label there).
    static MessageManager* Create(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    void ReadManagerAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

    virtual void ShowMessages(const std::vector<ParameterInfo>& lines, DeclarativeUI::SmartComponent* container);
    virtual void PushMessage(const std::string& text);

    void PlacePopup(DeclarativeUI::SmartComponent* component);
    void HidePopup();

    void parentHierarchyChanged() override;
    // Throws Tarvel::CException when the parent is no smart component.
    void UpdateAfterChildrenLoading() override;
    // Throws Tarvel::CException for a missing tooltip root.
    void InitAfterAllGUILoaded() override;
    void RenderOpenGL(juce::Point<int> origin) override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void timerCallback(int) override {}

    TooltipComponent& GetPopup() { return popup; }

    TooltipComponent popup;
    DeclarativeUI::SmartComponent* parentSmartComponent = nullptr;
    bool popupActive = true;
    bool textPopupActive = false;
    bool popupArmed = false;
    int32_t showDescription = 0;
    juce::Colour popupBgColour{0xFF000000u};
    juce::Colour popupTextColour;
    std::string tooltipRoot;
    juce::Component::SafePointer<juce::Component> tooltipRootComponent;
    juce::Component::SafePointer<AutoScrollLabel> descriptionLabel;
    bool openGLRendering = false;
    bool popupContextSent = false;
    boost::signals2::signal<void(int)> isShowingTooltip;
    DeclarativeUI::SShared* context = nullptr;

protected:
    void SetDescriptionText(const std::string& text);
    // Writes the text into the label and tells "is-showing-tooltip", with a parent set.
    void WriteDescription(const std::string& text);
    void ShowLines(const std::vector<ParameterInfo>& lines, DeclarativeUI::SmartComponent* container);
};

class MessageManagerControlled : public MessageManager, public DeclarativeUI::IViewControlled
{
public:
    static constexpr const char* kWaiting = "waitingforengine";
    static constexpr char kMoreMarker = '@';
    static constexpr int kRequestTimer = 0;

    MessageManagerControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<int32_t>& paramIds);
    ~MessageManagerControlled() override;

    void ShowMessages(const std::vector<ParameterInfo>& lines, DeclarativeUI::SmartComponent* container) override;
    void PushMessage(const std::string& text) override;
    void SetHoveredView(DeclarativeUI::IViewControlled* view);
    void UpdateViewFromModel(int32_t id) override;
    void timerCallback(int timerID) override;

    DeclarativeUI::IViewControlled* currentView = nullptr;
    int32_t currentParamId = -1;
    std::string tooltipName;
    std::string description;
    std::string valueText;
    std::string paramName;

private:
    bool DescriptionAsksForMore() const { return !description.empty() && description.back() == kMoreMarker; }
    DeclarativeUI::SmartComponent* HoveredContainer() const;
};

} // namespace Tarvel::JuceTarvelLib
