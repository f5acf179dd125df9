/*
 * Shows one content component inside a viewport and lets the user scroll, zoom and drag it, with
 * headers that stay fixed to an edge. The content is named in the description, taken out of the
 * loaded children and handed to the viewport, so calls meant for children, such as rendering and
 * scale changes, are passed to it by hand. Every move of the view comes back through
 * OnVisibleAreaChanged, which records the scroll position as a proportion; the next layout
 * restores the view from it. Headers join the viewport after loading and place themselves again on
 * the same notification.
 */
#include "core/widgets/layout/ZoomableComponent.h"

#include "core/widgets/ManualTimerClock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "CException.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"
#include "core/widgets/buttons/ButtonBase.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// Scrolls the view by a fixed step on each tick of timer 0 while a drag rests near the top or
// bottom edge. It keeps ticking until DragAutoScroll or SetAutoScrollMode stops it.
struct ZoomableComponent::DragStepper : ClockedMultiTimer
{
    explicit DragStepper(ZoomableComponent& zoomable)
        : owner(zoomable)
    {
    }
    // The callback uses the owner's viewport, so the timer must not outlive this object.
    ~DragStepper() override { StopTimerId(0); }
    void timerCallback(int) override
    {
        const juce::Point<int> position = owner.viewport.getViewPosition();
        owner.viewport.setViewPosition(position.x, position.y + step);
    }
    ZoomableComponent& owner;
    int step = 0;
};

namespace
{
constexpr int kMaxInt = 2147483647;

// A position over a scroll range; 0 when the content does not exceed the view on that axis.
float Proportion(int position, int contentSize, int viewSize)
{
    // Content exactly as large as the view gives a range of 0, which must not reach the division.
    const int range = contentSize - viewSize;
    return range != 0 ? static_cast<float>(position) / static_cast<float>(range) : 0.0f;
}
} // namespace

ZoomableComponent::ZoomableComponent(const std::string& name, const std::string& attached,
                                     const std::string& controller, bool zoomingOn, bool stretch, bool combos,
                                     bool keyboard)
    : SmartComponent(name)
    , ISmartComponentListener(name)
    , attachedName(attached)
    , controllerName(controller)
    , zooming(zoomingOn)
    , stretchWidth(stretch)
    , buttonCombos(combos)
    , useKeyboard(keyboard)
{
    setBufferedToImage(false);
    viewport.AddListener(this);
    RegisterSignal("IsScrolling", &isScrollingSignal);
    RegisterSlot<void(int)>("ChildDraggedY", [this](int y) { ChildDraggedY(y); });
    RegisterSlot<void()>("ScrollToTopLeft", [this] { viewport.setViewPosition(0, 0); });
    RegisterSlot<void()>("ScrollToBottomRight", [this] { viewport.setViewPositionProportionately(1.0, 1.0); });
    // Values outside 0 to 1 are clamped, so 1.5 scrolls to the end and -0.2 to the start.
    RegisterSlot<void(double, double)>("ScrollToProportion", [this](double x, double y) {
        viewport.setViewPositionProportionately(std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0));
    });
    viewport.setWantsKeyboardFocus(useKeyboard);
}

ZoomableComponent::~ZoomableComponent()
{
    // Taking the content out of the viewport moves its visible area: no signal from here on.
    m_destroying = true;
    isScrollingSignal.disconnect_all_slots();
    stopTimer(kScrollEndTimer);
    stopTimer(kDragScrollTimer);
    // The controller is the content or a part of it, so the listener is removed while the content
    // still exists.
    if (m_controller != nullptr)
        m_controller->removeMouseListener(this);
    // The viewport does not own the content; passing null detaches it before the members are
    // destroyed. The headers are children of the viewport by now and are detached in the same way.
    viewport.setViewedComponent(nullptr, false);
    for (ZoomableHeader* header : headers)
        viewport.removeChildComponent(header);
}

// Throws when "attached_comp" is missing or when both adapt flags are set, since FitToChild fits
// one dimension at most. The caller takes ownership of the returned pointer.
ZoomableComponent* ZoomableComponent::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& k = context.doubleConstants;
    const auto flag = [&](const char* attribute, bool defaultValue) {
        return GetBoolAttributeOrDefault(attribute, &node, style, defaultValue, k);
    };
    const XmlAttribute* attached = GetAttribute("attached_comp", &node, style);
    if (attached == nullptr)
        ThrowRequiredAttribute("attached_comp", name, TARVEL_SOURCE_FILE_NAME, __LINE__);
    const XmlAttribute* controller = GetAttribute("controller_comp", &node, style);
    const std::string controllerText =
        controller == nullptr ? std::string() : context.ExpandConstants(std::string(ValueOf(*controller)));
    if (flag("adapt-to-children-height", false) && flag("adapt-to-children-width", false))
        THROW_TARVEL_EXCEPTION(name + " : A zoomable comp can't adapt to children both width and height.");
    // Held by a unique_ptr while the remaining attributes are read, so an exception there does not
    // leak the component.
    auto zoomable = std::make_unique<ZoomableComponent>(
        name, context.ExpandConstants(std::string(ValueOf(*attached))), controllerText, flag("zooming", true),
        flag("stretch-width", false), flag("button-combos", true), flag("use-keyboard", true));
    zoomable->ReadZoomableAttributes(node, context, style);
    return zoomable.release();
}

void ZoomableComponent::ReadZoomableAttributes(const XmlNode& node, SShared& context, const XmlNode* style)
{
    const auto& k = context.doubleConstants;
    const auto flag = [&](const char* attribute, bool defaultValue) {
        return GetBoolAttributeOrDefault(attribute, &node, style, defaultValue, k);
    };
    scrollXOnDrag = flag("scroll-x-on-drag", scrollXOnDrag);
    bool showVertical = true, showHorizontal = true;
    // "vertical" or "horizontal" shows that bar alone, other text is read as a flag for both bars,
    // and an empty text leaves both shown.
    if (const XmlAttribute* shown = GetAttribute("show-scrollbar", &node, style))
    {
        const std::string text = context.ExpandConstants(std::string(ValueOf(*shown)));
        if (text == "vertical")
            showHorizontal = false;
        else if (text == "horizontal")
            showVertical = false;
        else if (!text.empty())
            showVertical = showHorizontal = ReadNodeAttribute(shown, NameOf(node), k);
    }
    const bool withoutBar = flag("scroll-without-bar", true);
    // The last two arguments allow scrolling while a bar is hidden. Horizontally this also needs
    // "scroll-x-on-drag", which therefore has to be read before this line.
    viewport.setScrollBarsShown(showVertical, showHorizontal, withoutBar, withoutBar && scrollXOnDrag);
    viewport.getVerticalScrollBar().setAutoHide(flag("v-scrollbar-autohide", true));
    viewport.getHorizontalScrollBar().setAutoHide(flag("h-scrollbar-autohide", true));
    const int width = GetIntAttribute("scrollbar-width", &node, style, 0, k, kMaxInt);
    viewport.setScrollBarThickness(width > 0 ? width : getLookAndFeel().getDefaultScrollbarWidth());
    // Kept free of the render scale so that ApplyScrollBarThickness can follow later scale
    // changes: 12 read at scale 1.5 is stored as 8 and becomes 16 at scale 2.
    scrollBarWidth = static_cast<double>(width) / GetRenderScale();
    adaptToChildrenHeight = flag("adapt-to-children-height", false);
    maxHeight = GetIntAttribute("max-height", &node, style, 0, k, kMaxInt);
    adaptToChildrenWidth = flag("adapt-to-children-width", false);
    maxWidth = GetIntAttribute("max-width", &node, style, 0, k, kMaxInt);
    const juce::Colour thumb =
        TColour::GetColourAttributeOrDefault("scrollbar-color", &node, style, juce::Colour(0xFF6B6B6Fu), context);
    const juce::Colour background =
        TColour::GetColourAttributeOrDefault("scrollbar-bg-color", &node, style, juce::Colour(0x00FFFFFFu), context);
    for (juce::ScrollBar* bar : {&viewport.getVerticalScrollBar(), &viewport.getHorizontalScrollBar()})
    {
        bar->setColour(juce::ScrollBar::thumbColourId, thumb);
        bar->setColour(juce::ScrollBar::backgroundColourId, background);
    }
    defaultScroll = {GetIntAttribute("default-scroll-x", &node, style, 0, k, kMaxInt),
                     GetIntAttribute("default-scroll-y", &node, style, 0, k, kMaxInt)};
    forceScrollToEnd = flag("force-scroll-to-end", forceScrollToEnd);
}

// ---- Loading and layout -------------------------------------------------------------------------

namespace
{

// Searches depth first through the JUCE children and returns the first smart component with the
// name, or null. A child is tested before its own subtree, and plain components are searched
// through as well.
DeclarativeUI::SmartComponent* ZoomableViewedPart(juce::Component& from, const juce::String& name)
{
    for (juce::Component* child : from.getChildren())
    {
        if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(child);
            smart != nullptr && child->getName() == name)
            return smart;
        if (DeclarativeUI::SmartComponent* found = ZoomableViewedPart(*child, name))
            return found;
    }
    return nullptr;
}

} // namespace

DeclarativeUI::SmartComponent* ZoomableComponent::FindPartBelow(DeclarativeUI::SmartComponent& from,
                                                                const std::string& name)
{
    // The smart children are asked first. The second search walks the JUCE tree because content
    // shown in a viewport hangs below a component that is not a smart one.
    if (DeclarativeUI::SmartComponent* found = from.GetChild(name, true))
        return found;
    return ZoomableViewedPart(from, juce::String(name));
}

// Moves the content from the loaded children into the viewport and connects the controller and the
// zoom buttons. Both names are resolved before anything is moved, so a wrong name throws with the
// tree still unchanged.
void ZoomableComponent::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    SmartComponent* attached = GetChild(attachedName, true);
    if (attached == nullptr)
        THROW_TARVEL_EXCEPTION("ZoomableComponent " + name + " : undefined attached_comp " + attachedName);
    // Read before the content leaves its parent, so that the viewport can take over its place in
    // the z-order. Content nested deeper is no direct child and gives -1, which puts the viewport
    // in front.
    const int zOrder = getIndexOfChildComponent(attached);
    SmartComponent* controller = attached;
    if (!controllerName.empty())
    {
        controller = attached->GetChild(controllerName, true);
        if (controller == nullptr)
            THROW_TARVEL_EXCEPTION("ZoomableComponent " + name + " : undefined controller_comp " + controllerName);
    }
    m_attachedOwned = TakeChild(attachedName, true);
    m_attached = attached;
    // When no ownership was handed over, the content is still detached from its old parent before
    // the viewport adopts it.
    if (m_attachedOwned == nullptr && attached->getParentComponent() != nullptr)
        attached->getParentComponent()->removeChildComponent(attached);
    m_controller = controller;
    // The second argument also delivers the events of components nested inside the controller.
    m_controller->addMouseListener(this, true);
    // False keeps the viewport from deleting the content when it is replaced or the viewport goes
    // away.
    viewport.setViewedComponent(attached, false);
    viewport.setVisible(true);
    addChildComponent(viewport, zOrder);
    // Each button is looked for among this component's own children and then inside the content.
    // The buttons are optional: a missing one, or one that is no ButtonBase, is skipped.
    for (const char* buttonName : {"h_zoom_in", "h_zoom_out"})
    {
        SmartComponent* found = GetChild(buttonName, true);
        if (found == nullptr)
            found = attached->GetChild(buttonName, true);
        auto* button = dynamic_cast<ButtonBase*>(found);
        if (button == nullptr)
            continue;
        button->setWantsKeyboardFocus(false);
        // Raises the button above its siblings without giving it the keyboard focus.
        button->toFront(false);
        AddListener(button, this);
        (std::string_view(buttonName) == "h_zoom_in" ? zoomInButton : zoomOutButton) = button;
    }
}

void ZoomableComponent::InitAfterAllGUILoaded()
{
    viewport.setViewPosition(defaultScroll);
}

// Turns the unscaled width into whole pixels at the current render scale, rounding down: 7 at
// scale 1.25 is 8.75 and becomes 8. A result of 0 falls back to the look-and-feel's default, and
// an unchanged thickness is not set again.
void ZoomableComponent::ApplyScrollBarThickness()
{
    const int thickness = static_cast<int>(GetRenderScale() * scrollBarWidth);
    const int applied = thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth();
    if (applied != m_appliedThickness)
    {
        m_appliedThickness = applied;
        viewport.setScrollBarThickness(applied);
    }
}

// Top and bottom headers shorten the vertical bar, left and right ones the horizontal bar. In a
// viewport 200 high, a top header of 30 gives the range 30 to 200 and a bottom header of 30 gives
// 0 to 170.
void ZoomableComponent::PlaceBarsClearOfHeaders()
{
    const int vw = viewport.getWidth(), vh = viewport.getHeight();
    for (const ZoomableHeader* header : headers)
    {
        switch (header->fixedEdge)
        {
        case ZoomableHeaderEdge::Top:
            viewport.SetVerticalBarPlacement(juce::Range<int>(header->getHeight(), vh));
            break;
        case ZoomableHeaderEdge::Bottom:
            viewport.SetVerticalBarPlacement(juce::Range<int>(0, vh - header->getHeight()));
            break;
        case ZoomableHeaderEdge::Left:
            viewport.SetHorizontalBarPlacement(juce::Range<int>(header->getWidth(), vw));
            break;
        case ZoomableHeaderEdge::Right:
            viewport.SetHorizontalBarPlacement(juce::Range<int>(0, vw - header->getWidth()));
            break;
        }
    }
}

void ZoomableComponent::UpdateChildrenLayout()
{
    // Copied first because resizing the viewport below can report a new visible area, which
    // overwrites scrollProportion before it is used.
    const juce::Point<float> kept = scrollProportion;
    SmartComponent::UpdateChildrenLayout();
    UpdateDrawablesBounds();
    viewport.setBounds(0, 0, getWidth(), getHeight());
    // Set before scrolling, as the thickness of the bars changes the room left for the content.
    ApplyScrollBarThickness();
    // The stored proportion is zero or negative, like the content's position, so its sign is
    // turned for the viewport. With -0.5, content 400 wide in a view 200 wide is scrolled to x
    // 100.
    if (forceScrollToEnd)
        viewport.setViewPositionProportionately(1.0, 1.0);
    else
        viewport.setViewPositionProportionately(-kept.x, -kept.y);
    PlaceBarsClearOfHeaders();
    if ((stretchWidth || adaptToChildrenHeight) && m_attached != nullptr)
    {
        if (stretchWidth && m_attached->getHeight() > 0)
        {
            const double r = static_cast<double>(m_attached->getWidth()) / m_attached->getHeight();
            // A ratio that differs from the one left by the last stretch means the content was
            // resized elsewhere, so its new ratio is adopted; -1.0 stands for no ratio yet.
            if (lastAttachedRatio == -1.0 || lastAttachedRatio != r)
                aspectRatio = lastAttachedRatio = r;
            int w = getWidth();
            if (viewport.isVerticalScrollBarShown() && viewport.isHorizontalScrollBarShown())
                w -= viewport.getScrollBarThickness();
            int h = aspectRatio > 0.0 ? static_cast<int>(w / aspectRatio) : getHeight();
            // A difference of up to 2 pixels is taken as rounding and the height snaps to the
            // component's, so that it does not cause a needless vertical scroll.
            if (std::abs(h - getHeight()) <= 2)
                h = getHeight();
            m_attached->setSize(w, h);
            // The new height has moved the end of the content, so the view goes there again.
            if (forceScrollToEnd)
                viewport.setViewPositionProportionately(1.0, 1.0);
            // Remembers the ratio after rounding, while aspectRatio keeps the exact one. Content
            // of 400 by 200 has ratio 2; at width 301 it becomes 150 high, about 2.007. The next
            // pass finds that same value and still stretches with 2, so rounding errors do not add
            // up.
            if (m_attached->getHeight() > 0)
                lastAttachedRatio = static_cast<double>(m_attached->getWidth()) / m_attached->getHeight();
        }
        FitToChild();
    }
}

// Sizes this component to its content, up to a limit given without the render scale. With a
// "max-height" of 300 at scale 1.5 the limit is 450: content 600 high gives 450, content 200 high
// gives 200.
void ZoomableComponent::FitToChild()
{
    if (m_attached == nullptr)
        return;
    const float scale = GetRenderScale();
    if (adaptToChildrenHeight)
    {
        const int h = std::min(m_attached->getHeight(), static_cast<int>(scale * static_cast<float>(maxHeight)));
        // An unchanged size stops here, which matters because the layout itself calls this method
        // and a resize may lead back to it.
        if (h != getHeight())
        {
            // The parent's record of this child is updated before the resize, so both hold the
            // same bounds.
            if (SmartComponent* parent = FindSmartParent())
                parent->UpdateChildRecordBounds(this, getX(), getY(), getWidth(), h);
            SetHeight(h);
        }
    }
    else if (adaptToChildrenWidth)
    {
        const int w = std::min(m_attached->getWidth(), static_cast<int>(scale * static_cast<float>(maxWidth)));
        if (w != getWidth())
        {
            if (SmartComponent* parent = FindSmartParent())
                parent->UpdateChildRecordBounds(this, getX(), getY(), w, getHeight());
            SetWidth(w);
        }
    }
}

void ZoomableComponent::setVisible(bool visible)
{
    SmartComponent::setVisible(visible);
    FitToChild();
}

void ZoomableComponent::NotifyVisibilityChanged(bool showing)
{
    // The content is told before this component is fitted to it, since it may change its size on
    // being shown.
    if (showing && m_attached != nullptr)
        m_attached->NotifyVisibilityChanged(true);
    SmartComponent::NotifyVisibilityChanged(showing);
    if (showing)
        FitToChild();
}

void ZoomableComponent::UpdateScaleFactor()
{
    // The content takes the new scale first, because FitToChild measures its size.
    if (m_attached != nullptr)
        m_attached->UpdateScaleFactor();
    FitToChild();
}

void ZoomableComponent::onSmartComponentResized(SmartComponent*)
{
    FitToChild();
}

void ZoomableComponent::RenderOpenGL(juce::Point<int> origin)
{
    SmartComponent::RenderOpenGL(origin);
    // The viewport is no smart component: its content is rendered here, at its place.
    const juce::Point<int> viewOrigin = origin + viewport.getPosition();
    // Positions add up along the way: with an origin of (10, 20), a viewport at (0, 0) and content
    // scrolled to (-50, -100), the content is rendered at (-40, -80). The headers follow and so
    // lie over it.
    if (m_attached != nullptr && m_attached->isVisible())
        m_attached->RenderOpenGL(viewOrigin + m_attached->getPosition());
    for (ZoomableHeader* header : headers)
        if (header->isVisible())
            header->RenderOpenGL(viewOrigin + header->getPosition());
}

void ZoomableComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    // Passed on by hand because the content hangs below the viewport; the closing of the context
    // is forwarded in the same way.
    if (m_attached != nullptr)
        m_attached->OpenGLContextCreated();
}

void ZoomableComponent::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    if (m_attached != nullptr)
        m_attached->OpenGLContextClosing();
}

// ---- Moving and zooming -------------------------------------------------------------------------

void ZoomableComponent::UpdateScrollProportion()
{
    if (m_attached == nullptr)
        return;
    // Scrolled content has a negative position, so the proportions run from 0 at the start to -1
    // at the end: content 400 wide at x -150 in a view 100 wide gives -150 / 300 = -0.5.
    scrollProportion = {Proportion(m_attached->getX(), m_attached->getWidth(), viewport.getWidth()),
                        Proportion(m_attached->getY(), m_attached->getHeight(), viewport.getHeight())};
}

// Moves the content vertically for axis 0 and horizontally otherwise, without leaving a gap at the
// edges. Content 500 high in a component 200 high stays between -300 and 0, so a delta of -50 from
// -280 ends at -300.
void ZoomableComponent::MoveContentBy(int axis, int delta)
{
    if (m_attached == nullptr)
        return;
    if (axis == 0)
        m_attached->setTopLeftPosition(m_attached->getX(), std::max(std::min(m_attached->getY() + delta, 0),
                                                                    getHeight() - m_attached->getHeight()));
    else
        m_attached->setTopLeftPosition(
            std::max(std::min(m_attached->getX() + delta, 0), getWidth() - m_attached->getWidth()), m_attached->getY());
    // Recorded here as well, because OnVisibleAreaChanged returns early for some visible areas and
    // the next layout would then restore an older place.
    UpdateScrollProportion();
}

void ZoomableComponent::AutoScrollAt(int x, int y, int border, int speed)
{
    // The point comes in this component's coordinates and the viewport expects its own.
    viewport.autoScroll(x - viewport.getX(), y - viewport.getY(), border, speed);
}

void ZoomableComponent::SetAutoScrollMode(int mode)
{
    // Mode 1 is the one in which DragAutoScroll works; a change to another mode also ends a scroll
    // that is running.
    m_autoScrollMode = mode;
    if (mode != 1 && m_dragStepper != nullptr)
        m_dragStepper->StopTimerId(0);
}

void ZoomableComponent::DragAutoScroll(int y)
{
    if (m_autoScrollMode != 1)
        return;
    if (m_dragStepper == nullptr)
        m_dragStepper = std::make_unique<DragStepper>(*this);
    // The 10 pixels at either edge scroll. In a component 200 high, y up to 9 steps up, y from 190
    // steps down, and anything between stops the timer.
    const int step = y <= 9 ? -kDragScrollStep : (y >= getHeight() - 10 ? kDragScrollStep : 0);
    if (step == 0)
    {
        m_dragStepper->StopTimerId(0);
        return;
    }
    // Moves near the edge keep the running interval: each step comes 500 ms after the last.
    if (step != m_dragStepper->step || !m_dragStepper->IsTimerOn(0))
        m_dragStepper->StartTimerMs(0, kDragScrollIntervalMs);
    // Stored after the comparison above, which needs the previous step to notice a change of
    // direction.
    m_dragStepper->step = step;
}

void ZoomableComponent::SetDragScrollClock(ManualTimerClock* clock)
{
    // The stepper is made on demand, so that the clock is already in place for the first drag.
    if (m_dragStepper == nullptr)
        m_dragStepper = std::make_unique<DragStepper>(*this);
    m_dragStepper->SetTimerClock(clock);
}

// Scales the width around the point m, which stays over the same spot of the content. Content at x
// -100 and 400 wide, with m 100 and factor 1.5, becomes 600 wide at x -200: m lies halfway across
// before and after. The width never falls below the component's own.
void ZoomableComponent::ZoomHorizontally(double factor, int m)
{
    if (m_attached == nullptr)
        return;
    const int newWidth = std::max(getWidth(), static_cast<int>(m_attached->getWidth() * factor));
    const int x = static_cast<int>(m_attached->getX() - (m - m_attached->getX()) * (factor - 1.0));
    m_attached->setBounds(x, m_attached->getY(), newWidth, m_attached->getHeight());
}

void ZoomableComponent::mouseDown(const juce::MouseEvent& e)
{
    // Saved before the movement is unbounded, so that mouseUp can put the pointer back where the
    // drag began.
    mouseDownScreenPosition = e.source.getScreenPosition().roundToInt();
    lastScreenPosition = e.getScreenPosition();
    // With button combos a zoom drag needs Ctrl; without them any press starts one. Unbounded
    // movement lets the drag go on past the screen's edge.
    if (zooming && (!buttonCombos || e.mods.isCtrlDown()))
    {
        e.source.enableUnboundedMouseMovement(true);
        zoomDragActive = true;
    }
}

void ZoomableComponent::mouseDrag(const juce::MouseEvent& e)
{
    const juce::Point<int> p = e.getScreenPosition();
    if (zoomDragActive && m_attached != nullptr)
    {
        const int d = p.y - lastScreenPosition.y;
        if (buttonCombos && e.mods.isShiftDown())
        {
            // The content grows by about as many pixels as the pointer moved down, and is centred
            // vertically. Content 400 high dragged by 100 has factor 1.25 and becomes 500 high; in
            // a component 200 high it is then placed at y -150.
            const double factor = 1.0 + static_cast<double>(d) / std::max(1, m_attached->getHeight());
            const int newHeight = std::max(getHeight(), static_cast<int>(m_attached->getHeight() * factor));
            m_attached->setBounds(m_attached->getX(), (getHeight() - newHeight) / 2, m_attached->getWidth(), newHeight);
        }
        else
        {
            // Vertical movement drives the horizontal zoom, measured against the component's
            // height: 50 pixels down at a height of 200 gives factor 1.25, and moving up makes the
            // content narrower.
            const double f = static_cast<double>(d) / std::max(1, getHeight());
            ZoomHorizontally(1.0 + f, juce::roundToInt(e.mouseDownPosition.x));
        }
    }
    // The content follows the pointer, so a move of 10 to the right lowers the view's x by 10.
    // With button combos a zoom drag suppresses this; without them one drag may zoom and scroll
    // together.
    if (scrollXOnDrag && !e.mods.isShiftDown() && (!buttonCombos || !zoomDragActive))
        viewport.setViewPosition(viewport.getViewPositionX() + lastScreenPosition.x - p.x, viewport.getViewPositionY());
    // Updated on every event, as the zoom and the scroll work with the distance since the last
    // one.
    lastScreenPosition = p;
}

void ZoomableComponent::mouseUp(const juce::MouseEvent& e)
{
    if (zoomDragActive)
    {
        e.source.enableUnboundedMouseMovement(false);
        // The event's source is const, so the pointer is moved through a copy, which refers to the
        // same input device.
        juce::MouseInputSource source = e.source;
        source.setScreenPosition(mouseDownScreenPosition.toFloat());
        zoomDragActive = false;
    }
    // Releasing the button also ends the scrolling started by ChildDraggedY.
    stopTimer(kDragScrollTimer);
}

void ZoomableComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    // Ctrl with a double click resets the zoom: the content gets exactly the component's size.
    if (e.mods.isCtrlDown() && zooming && m_attached != nullptr)
        m_attached->setBounds(0, 0, getWidth(), getHeight());
}

void ZoomableComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The base class hands the wheel on to the parent. While this view is scrolling the event is
    // dropped, so an enclosing view does not start to move when this one reaches its end.
    if (!isScrolling)
        juce::Component::mouseWheelMove(e, wheel);
}

void ZoomableComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr || (component != zoomInButton && component != zoomOutButton))
        return;
    // The zoom steps in single precision, as the buttons always used them.
    const float step = component == zoomInButton ? 1.1f - 1.0f : 0.9f - 1.0f;
    // The two steps do not cancel out: content 1000 wide grows to 1100 and shrinks back to 989,
    // unless the component is wider than that.
    ZoomHorizontally(1.0 + static_cast<double>(step), juce::roundToInt(e.mouseDownPosition.x));
}

// ---- Scrolling state ----------------------------------------------------------------------------

void ZoomableComponent::OnVisibleAreaChanged(const juce::Rectangle<int>& visibleArea)
{
    if (m_destroying)
        return;
    // A visible area as large as the whole component leaves the proportion and the scrolling state
    // as they are.
    if (visibleArea.getWidth() == getWidth() && visibleArea.getHeight() == getHeight())
        return;
    UpdateScrollProportion();
    // Every move starts the 500 ms again, so the signal's 0 follows once the view has rested that
    // long, while the 1 is sent on each move.
    startTimer(kScrollEndTimer, 500);
    isScrollingSignal(1);
    isScrolling = true;
}

void ZoomableComponent::ChildDraggedY(int y)
{
    // With no step set, the position picks one: in a component 200 high, y up to 9 gives -10, y
    // from 191 gives 10, and anything between gives none. A call that finds a step already set
    // clears it and stops the timer, wherever y is.
    int& d = dragScrollDelta;
    if (y > 9 || d != 0)
    {
        if (y <= getHeight() - 10 || d != 0)
        {
            d = 0;
            stopTimer(kDragScrollTimer);
            return;
        }
        d = 10;
    }
    else
    {
        d = -10;
    }
    // The first step waits 500 ms; timerCallback then repeats it at a shorter interval.
    startTimer(kDragScrollTimer, 500);
}

void ZoomableComponent::timerCallback(int timerID)
{
    if (timerID == kScrollEndTimer)
    {
        if (isScrolling)
        {
            isScrollingSignal(0);
            isScrolling = false;
        }
        stopTimer(kScrollEndTimer);
        return;
    }
    if (timerID == kDragScrollTimer)
    {
        stopTimer(kDragScrollTimer);
        const juce::Point<int> before = viewport.getViewPosition();
        viewport.setViewPosition(before.x, before.y + dragScrollDelta);
        // Goes on every 20 ms while the view still moves. At the end of the content the position
        // stays the same and the timer is not started again.
        if (viewport.getViewPosition() != before)
            startTimer(kDragScrollTimer, 20);
    }
}

// ---- Header -------------------------------------------------------------------------------------

ZoomableHeader::ZoomableHeader(const std::string& name, ZoomableHeaderEdge edge)
    : SmartComponent(name)
    , fixedEdge(edge)
{
}

// The attribute must stand on the node itself, as one found in the style alone is refused; this
// also means the lookup below has something to dereference. Text other than the four edges throws.
// The caller takes ownership of the returned header.
ZoomableHeader* ZoomableHeader::Create(const XmlNode& node, const std::string& name, SShared& context)
{
    if (FindAttribute(node, "fixed-edge") == nullptr)
        THROW_TARVEL_EXCEPTION(name + " : A zoomable header must have fixed-edge attribute.");
    const XmlNode* style = context.GetNodeStyle(&node);
    const std::string edge = context.ExpandConstants(std::string(ValueOf(*GetAttribute("fixed-edge", &node, style))));
    ZoomableHeaderEdge fixed;
    if (edge == "top")
        fixed = ZoomableHeaderEdge::Top;
    else if (edge == "bottom")
        fixed = ZoomableHeaderEdge::Bottom;
    else if (edge == "left")
        fixed = ZoomableHeaderEdge::Left;
    else if (edge == "right")
        fixed = ZoomableHeaderEdge::Right;
    else
        THROW_TARVEL_EXCEPTION(
            name + " : zoomable header fixed-edge attribute should be one of \"top\", \"bottom\", \"left\", "
                   "\"right\".");
    return new ZoomableHeader(name, fixed);
}

void ZoomableHeader::InitAfterAllGUILoaded()
{
    // The parent has to be read before the header moves into the viewport below, which then
    // becomes its parent.
    zoomable = dynamic_cast<ZoomableComponent*>(getParentComponent());
    if (zoomable == nullptr)
        throw std::runtime_error("Parent of ZoomableHeader should be a ZoomableComponent");
    const float s = GetRenderScale();
    // Position and size are stored without the render scale, so that they can be placed at any
    // later one: x 30 at scale 1.5 is kept as 20 and becomes 40 at scale 2.
    unscaledPosition = {static_cast<float>(getX()) / s, static_cast<float>(getY()) / s};
    unscaledSize = {static_cast<float>(getWidth()) / s, static_cast<float>(getHeight()) / s};
    setVisible(true);
    zoomable->GetViewport().addAndMakeVisible(this);
    zoomable->GetViewport().AddListener(this);
    // The zoomable uses this list to keep its bars clear, to render the headers and to detach them
    // when it is destroyed.
    zoomable->headers.push_back(this);
}

// Scrolls the header along its edge with the content and holds it still across the edge. A scroll
// bar lying on the same edge pushes it inwards by the bar's thickness.
void ZoomableHeader::OnVisibleAreaChanged(const juce::Rectangle<int>&)
{
    if (zoomable == nullptr)
        return;
    TarvelViewport& view = zoomable->GetViewport();
    const float s = GetRenderScale();
    const int X = static_cast<int>(unscaledPosition.x * s);
    const int Y = static_cast<int>(unscaledPosition.y * s);
    const int V = static_cast<int>(view.getVerticalScrollBar().getCurrentRangeStart());
    const int H = static_cast<int>(view.getHorizontalScrollBar().getCurrentRangeStart());
    const int T = view.getScrollBarThickness();
    const bool verticalOn = view.isVerticalScrollBarShown();
    const bool horizontalOn = view.isHorizontalScrollBarShown();
    const bool verticalOnLeft = !view.isVerticalScrollbarOnTheRight();
    const bool horizontalOnTop = !view.isHorizontalScrollbarAtBottom();
    int x = X, y = Y;
    switch (fixedEdge)
    {
    // Left and right headers follow the vertical scroll: a right header at (380, 0), with the view
    // scrolled down by 50 and a bar 12 wide on the right, goes to (368, -50).
    case ZoomableHeaderEdge::Left:
        x = verticalOn && verticalOnLeft ? T : X;
        y = Y - V;
        break;
    case ZoomableHeaderEdge::Right:
        x = X - (verticalOn && !verticalOnLeft ? T : 0);
        y = Y - V;
        break;
    // Top and bottom headers follow the horizontal scroll: one at x 30 goes to -70 when the view
    // is scrolled by 100.
    case ZoomableHeaderEdge::Top:
        x = X - H;
        y = horizontalOn && horizontalOnTop ? T : Y;
        break;
    case ZoomableHeaderEdge::Bottom:
        x = X - H;
        y = Y - (horizontalOn && !horizontalOnTop ? T : 0);
        break;
    }
    setBounds(x, y, static_cast<int>(unscaledSize.x * s), static_cast<int>(unscaledSize.y * s));
}

} // namespace Tarvel::JuceTarvelLib
