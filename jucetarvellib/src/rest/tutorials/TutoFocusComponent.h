#pragma once

// The overlay a running tutorial lays over the whole interface ("tuto_focus_component"): it
// darkens everything but the step's components and zones (and the side panel and any open
// top-level panel), outlines the lit areas in the focus colour, labels the zones, shows the
// tooltips of the zone under the mouse and lets clicks through only inside the lit areas. It
// follows the main zoomable view's scrolling, moves, resizes and scale changes. The dark region
// and the outline are drawn by the view's OpenGL render pass, or painted in software when the
// view has no OpenGL context.
//
// Thread: message thread. The OpenGL hook runs under the view's lock of the message manager
// and reads the dark region and the outline that UpdateFocusArea computed (it recomputes a
// layout marked dirty first); nothing else reads the overlay's state from another thread.

#include "TutoFocusGeometry.h"
#include "TutorialModel.h"
#include "core/component/OpenGLRenderedSmartComponent.h"

#include <rapidxml.hpp>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class SShared;
}

namespace Tarvel::JuceTarvelLib
{

class ZoomableComponent;

class TutoFocusComponent : public OpenGLRenderedSmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    using Tooltips = std::unordered_map<std::string, std::vector<TutoTooltip>>;

    TutoFocusComponent(const std::string& name, DeclarativeUI::SShared* builder);
    ~TutoFocusComponent() override;

    // "focus-color" and "viewport"; a missing viewport, or one whose "IsScrolling" cannot be
    // connected, throws CException.
    static TutoFocusComponent* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                      DeclarativeUI::SShared& context);

    void SetFocusComponents(const std::set<DeclarativeUI::SmartComponent*>& components);
    void SetZones(std::vector<TutoZone> stepZones) { zones = std::move(stepZones); }
    void SetTooltips(Tooltips stepTooltips) { tooltips = std::move(stepTooltips); }
    // Recomputes the lit areas, the outline and the dark region (nothing while hidden).
    void UpdateFocusArea();
    // Every top-level panel of the interface: lit and clickable while it shows.
    void RegisterTopLevelComponents();

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    void RenderOpenGLUnder() override;

    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentMoved(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // The render scale the overlay computes with; the component's own unless a test sets one.
    float Scale() const;

    juce::Colour darkColour{0x64000000u};
    juce::Colour savedKeyboardColour;
    std::set<DeclarativeUI::SmartComponent*> focusComponents;
    std::set<DeclarativeUI::SmartComponent*> topLevelComponents;
    std::vector<TutoRect> focusRects;
    juce::RectangleList<int> darkRegion;
    std::vector<TutoZone> zones;
    std::unordered_map<std::string, DeclarativeUI::SmartComponent*> parentCache;
    Tooltips tooltips;
    std::vector<std::vector<juce::Point<float>>> outline;
    float lastScale = 1.0f;
    juce::Colour focusColour{0xFFFFFF00u};
    juce::Font typeface;
    juce::Colour textColour{0xFF000000u};
    std::string fontName = "Inter-Regular.ttf";
    float labelHeight = 40.0f;
    float tooltipHeight = 34.0f;
    bool hovering = false;
    bool hoverLocked = false;
    std::string hoveredZone;
    bool layoutDirty = false;
    int scrollOffset = 0;
    DeclarativeUI::SmartComponent* keyboard = nullptr;
    DeclarativeUI::SmartComponent* sidePanel = nullptr;
    ZoomableComponent* viewport = nullptr;
    DeclarativeUI::SShared* builder = nullptr;

private:
    // The dark region and the outline, for a software paint.
    void PaintFocusArea(juce::Graphics& g);
    // The viewport's vertical view position when it shows its content, else 0.
    int ViewportScrollY() const;
    DeclarativeUI::SmartComponent* ViewportContent() const;
    void PositionZones(std::vector<TutoZone>& list, bool stepZones);
    void PlaceTooltipsOf(const TutoZone& zone);
    void LayOutHoveredTooltips(TutoZone& zone);
    juce::Rectangle<int> InOverlay(const juce::Component& component) const;
};

// White text on a dark focus colour, black on a bright one (HSB brightness above 0.9).
juce::Colour TextColourOn(juce::Colour focusColour);

} // namespace Tarvel::JuceTarvelLib
