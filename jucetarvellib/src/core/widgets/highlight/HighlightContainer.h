#pragma once

// Sound-design tips. A preset marks some controls as highlighted; HighlightContainer
// ("highlightcontainer") wraps one control, shows whether it is highlighted (through the
// control's own region, a coloured border, or not at all), colours, toggles or opens its label,
// darkens itself while the tips are previewed, and carries a small "Edit" toggle that marks or
// unmarks the control. HighlightOverlay ("highlight_overlay", one per interface, named
// "Highlight Overlay") darkens everything but the highlighted containers and a list of LEDs.
//
// The state lives in parameters, so that it travels with the preset: "highlight-on" (tips
// shown), "highlight-edit" (edit mode), "highlight-hover" (preview) and "highlighted-region"
// (8 bytes, two floats {start, end}; {-1, -1}: not highlighted).
//
// Thread: the message thread only.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/binding/IViewControlledWithParamList.h"
#include "core/component/OpenGLRenderedSmartComponent.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class Button;
class Highlightable;
class HighlightOverlay;

class HighlightContainer : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlledWithParamList,
                           public DeclarativeUI::ISmartComponentListener
{
public:
    enum ParamIndex : size_t
    {
        On = 0,
        Edit = 1,
        Hover = 2,
        Region = 3,
    };
    enum class Method
    {
        Knob = 0,
        Border = 1,
        None = 2,
    };
    enum class LabelMethod
    {
        TextColour = 0,
        Toggle = 1,
        OpenClose = 2,
    };
    static constexpr juce::uint32 kDefaultHighlightColour = 0xFFFFFF00u;
    static constexpr juce::uint32 kDefaultHighlightedBackground = 0x90000000u;
    // The edit toggle's glyph in the framework's icon font.
    static constexpr const char* kEditGlyph = "\xEE\xA5\xBD"; // U+E97D

    HighlightContainer(const std::string& name, std::string compName, std::string labelName,
                       DeclarativeUI::IParameterControllerGenerator* generator,
                       const DeclarativeUI::ParamListSpec& spec);
    ~HighlightContainer() override;

    // The creator of "highlightcontainer". Errors are Tarvel::CException.
    static std::unique_ptr<HighlightContainer> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                      DeclarativeUI::SShared& context);

    // SmartComponent
    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

    // IViewControlled
    void UpdateViewFromModel(int32_t id) override;

    // ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    virtual void UpdateBackground();
    virtual void SetHovered(bool hovered);
    virtual void UpdateEditButton();
    // The container's own attributes, then its registration with the overlay.
    virtual void ReadHighlightAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                         const std::string& name, DeclarativeUI::SShared& context);

    // Whether the tips show at all, and whether this control shows as highlighted.
    bool ShouldShowTips();
    bool IsHighlighted();
    bool HasRegion();
    // The region {start, end}; {-1, -1} when none or when the value is not two floats.
    std::pair<float, float> GetRegion();
    // Writes the region with notification.
    void WriteRegion(float start, float end);
    // Where the edit toggle sits; -1 keeps a default (6, 6, 24, 34).
    void LayoutEditButton(std::array<int, 4> area);

    // Plain accessors.
    Button& GetEditButton() { return *m_editButton; }
    DeclarativeUI::SmartComponent* GetComp() const { return m_comp; }
    DeclarativeUI::SmartComponent* GetLabel() const { return m_label; }
    const std::string& GetCompName() const { return m_compName; }
    const std::string& GetLabelName() const { return m_labelName; }
    Method GetMethod() const { return m_method; }
    LabelMethod GetLabelMethod() const { return m_labelMethod; }
    bool IsHoverOnly() const { return m_hoverOnly; }
    bool IsHovered() const override { return m_hovered; }
    bool GetHasHighlight() const { return m_hasHighlight; }
    juce::Colour GetHighlightColour() const { return m_highlightColour; }
    void SetOverlay(HighlightOverlay* overlay);

private:
    float ValueAt(size_t index);
    bool IsBound(size_t index) const;
    void ApplyHighlight();
    void UpdateHasHighlight();
    void ClearHover();
    bool InsideInner(juce::Point<int> p) const;
    void ListenToDescendants(juce::Component& parent);
    void StopListening();

    juce::Colour m_highlightColour{kDefaultHighlightColour};
    std::string m_compName;
    std::string m_labelName;
    // Owned here until it joins the container's children, then by the child list.
    std::unique_ptr<Button> m_ownedEditButton;
    Button* m_editButton = nullptr;
    std::array<int, 4> m_editArea{-1, -1, -1, -1};
    DeclarativeUI::SmartComponent* m_comp = nullptr;
    DeclarativeUI::SmartComponent* m_label = nullptr;
    Highlightable* m_highlightable = nullptr;
    juce::Colour m_compOriginalBorderColour{0x00FFFFFFu};
    juce::Colour m_labelOriginalColour{0x00FFFFFFu};
    juce::Colour m_highlightedBgColour{kDefaultHighlightedBackground};
    bool m_hovered = false;
    bool m_hasHighlight = false;
    Method m_method = Method::Knob;
    LabelMethod m_labelMethod = LabelMethod::TextColour;
    bool m_hoverOnly = false;
    DeclarativeUI::SShared* m_context = nullptr;
    std::vector<juce::Component::SafePointer<DeclarativeUI::SmartComponent>> m_listened;
    juce::Component::SafePointer<HighlightOverlay> m_overlay;
    struct OwnSignals;
    std::unique_ptr<OwnSignals> m_signals;
};

class HighlightOverlay : public OpenGLRenderedSmartComponent
{
public:
    static constexpr const char* kName = "Highlight Overlay";

    HighlightOverlay(const std::string& name, std::vector<std::string> ledNames);
    ~HighlightOverlay() override;

    // The creator of "highlight_overlay"; the name must be "Highlight Overlay".
    static std::unique_ptr<HighlightOverlay> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                    DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void Show() override;
    void Hide() override;
    virtual void SubtractHighlightedAreas(juce::RectangleList<int>& list);

    // Containers register at creation and leave when they are destroyed.
    void AddContainer(HighlightContainer* container);
    void RemoveContainer(HighlightContainer* container);
    const std::vector<HighlightContainer*>& GetContainers() const { return m_containers; }
    const std::vector<std::string>& GetLedNames() const { return m_ledNames; }
    size_t GetLedCount() const { return m_leds.size(); }
    // The rectangles the overlay fills: its area minus the highlighted ones.
    juce::RectangleList<int> GetFilledArea();

private:
    std::vector<HighlightContainer*> m_containers;
    std::vector<std::string> m_ledNames;
    std::vector<juce::Component::SafePointer<DeclarativeUI::SmartComponent>> m_leds;
    DeclarativeUI::SShared* m_context = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
