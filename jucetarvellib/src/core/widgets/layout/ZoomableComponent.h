#pragma once

// A view that shows one of its children, the attached component, in a scrolling viewport and
// lets the user zoom it: Ctrl-drag (vertically with Shift), two optional zoom buttons, and a
// Ctrl double-click back to fit. It scrolls by drag, keeps its scroll proportions across
// layouts, can stretch the attached component to its width or fit its own height or width to
// it, scrolls while a child is dragged near its top or bottom edge, and emits "IsScrolling"
// when scrolling starts (1) and 500 ms after it ends (0). Headers stay at one edge of the
// viewport while the content scrolls along that edge.
//
// Thread: message thread only (mouse events and the two timers).

#include <memory>
#include <optional>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "core/component/SmartComponent.h"
#include "core/widgets/layout/TarvelViewport.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class ButtonBase;
class ManualTimerClock;
class ZoomableHeader;

class ZoomableComponent : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public juce::MultiTimer,
                          public TarvelViewport::IListener
{
public:
    enum TimerId : int
    {
        kScrollEndTimer = 0,
        kDragScrollTimer = 1,
    };

    // The smart component of that name below from, also one a zoomable view below shows in its
    // viewport (taken out of the smart children, where GetChild no longer finds it); null when
    // there is none.
    static DeclarativeUI::SmartComponent* FindPartBelow(DeclarativeUI::SmartComponent& from, const std::string& name);

    ZoomableComponent(const std::string& name, const std::string& attached, const std::string& controller,
                      bool zoomingOn, bool stretch, bool combos, bool keyboard);
    ~ZoomableComponent() override;

    // Errors are Tarvel::CException (both adapt switches).
    static ZoomableComponent* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                     DeclarativeUI::SShared& context);
    void ReadZoomableAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                                const rapidxml::xml_node<>* style);

    virtual void MoveContentBy(int axis, int delta);
    virtual void AutoScrollAt(int x, int y, int border, int speed);
    // The drag auto-scroll of mode 1: while on, DragAutoScroll steps the view 10 pixels up when
    // y (in this component) is within 9 of the top, down within 10 of the bottom, every 500 ms,
    // and stops in between. Mode 0 stops it.
    void SetAutoScrollMode(int mode);
    int GetAutoScrollMode() const { return m_autoScrollMode; }
    void DragAutoScroll(int y);
    // Moves the 500 ms steps onto a manual clock (null: JUCE's timers).
    void SetDragScrollClock(ManualTimerClock* clock);
    static constexpr int kDragScrollStep = 10;
    static constexpr int kDragScrollIntervalMs = 500;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override;
    void UpdateScaleFactor() override;
    void RenderOpenGL(juce::Point<int> origin) override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void NotifyVisibilityChanged(bool showing) override;
    void setVisible(bool visible) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void timerCallback(int timerID) override;
    void OnVisibleAreaChanged(const juce::Rectangle<int>& visibleArea) override;

    void FitToChild();
    void ChildDraggedY(int y);
    // Zooms the attached component horizontally by factor about the x position m.
    void ZoomHorizontally(double factor, int m);

    TarvelViewport& GetViewport() { return viewport; }
    DeclarativeUI::SmartComponent* GetAttached() const { return m_attached; }

    TarvelViewport viewport;
    std::string attachedName;
    std::string controllerName;
    bool zooming = true;
    bool zoomDragActive = false;
    bool stretchWidth = false;
    juce::Point<int> mouseDownScreenPosition;
    juce::Point<int> lastScreenPosition{-1, -1};
    juce::Point<int> defaultScroll;
    juce::Point<float> scrollProportion;
    int dragScrollDelta = 0;
    ButtonBase* zoomInButton = nullptr;
    ButtonBase* zoomOutButton = nullptr;
    bool buttonCombos = true;
    bool scrollXOnDrag = true;
    bool useKeyboard = true;
    bool forceScrollToEnd = false;
    double aspectRatio = -1.0;
    double lastAttachedRatio = -1.0;
    double scrollBarWidth = 5.0;
    bool isScrolling = false;
    bool adaptToChildrenHeight = false;
    bool adaptToChildrenWidth = false;
    int maxHeight = 0;
    int maxWidth = 0;
    std::vector<ZoomableHeader*> headers;
    boost::signals2::signal<void(int)> isScrollingSignal;

private:
    struct DragStepper;
    void UpdateScrollProportion();
    void ApplyScrollBarThickness();
    void PlaceBarsClearOfHeaders();

    DeclarativeUI::SmartComponent* m_attached = nullptr;
    std::unique_ptr<DeclarativeUI::SmartComponent> m_attachedOwned;
    DeclarativeUI::SmartComponent* m_controller = nullptr;
    int m_appliedThickness = -1;
    bool m_destroying = false;
    int m_autoScrollMode = 0;
    std::unique_ptr<DragStepper> m_dragStepper;
};

enum class ZoomableHeaderEdge : int32_t
{
    Top = 1,
    Bottom = 2,
    Left = 4,
    Right = 8,
};

class ZoomableHeader : public DeclarativeUI::SmartComponent, public TarvelViewport::IListener
{
public:
    ZoomableHeader(const std::string& name, ZoomableHeaderEdge edge);

    // Errors are Tarvel::CException (no or a wrong "fixed-edge").
    static ZoomableHeader* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                  DeclarativeUI::SShared& context);

    // Throws std::runtime_error outside a zoomable component.
    void InitAfterAllGUILoaded() override;
    void OnVisibleAreaChanged(const juce::Rectangle<int>& visibleArea) override;

    ZoomableHeaderEdge fixedEdge;
    juce::Point<float> unscaledPosition;
    juce::Point<float> unscaledSize;
    ZoomableComponent* zoomable = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
