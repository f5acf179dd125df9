/*
 * Lets the user draw, move, resize, number and delete rectangular zones over a view that may
 * scroll, and darkens what lies outside them. Zones are held in content coordinates, and the
 * scroll offset is applied when handles are hit or shapes are drawn with OpenGL. A left press
 * selects a zone and a drag mode, or starts a new zone; drags change the selected rectangle, and
 * the release adds a new zone if one was drawn and resets the gesture. A right press inside a zone
 * opens a menu whose result number is turned into an edit.
 */
#include "TutoZoneSelection.h"

#include "CException.h"
#include "CLog.h"
#include "core/graphics/gl/GLHelpers.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/layout/ZoomableComponent.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{
using namespace DeclarativeUI;
using namespace TutoFocusGeometry;

namespace
{

// Shared by hover and press, so a given mode shows the same cursor in both.
juce::MouseCursor::StandardCursorType CursorOf(ZoneDragMode mode)
{
    switch (mode)
    {
    case kZoneMove:
        return juce::MouseCursor::DraggingHandCursor;
    case kZoneRightEdge:
        return juce::MouseCursor::RightEdgeResizeCursor;
    case kZoneBottomEdge:
        return juce::MouseCursor::BottomEdgeResizeCursor;
    case kZoneTopEdge:
        return juce::MouseCursor::TopEdgeResizeCursor;
    case kZoneLeftEdge:
        return juce::MouseCursor::LeftEdgeResizeCursor;
    case kZoneNoDrag:
        break;
    }
    return juce::MouseCursor::NormalCursor;
}

// Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
Point ToPoint(juce::Point<float> p)
{
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
}

// Returns the chosen item's number, which ApplyMenuResult decodes, so the two must change
// together. JUCE returns 0 for a dismissed menu, so no item may use 0.
int ShowZoneMenu(const TutoZone&)
{
    juce::PopupMenu ids;
    ids.addItem(2, "None");
    // Shifted by 2 because 1 and 2 are taken: zone ID 5 is item 7.
    for (int i = 1; i <= 9; ++i)
        ids.addItem(i + 2, std::to_string(i));
    juce::PopupMenu menu;
    menu.addItem(1, "Delete");
    menu.addSubMenu("Zone ID", ids);
    return menu.show();
}

} // namespace

TutoZoneSelection::TutoZoneSelection(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , showMenu(ShowZoneMenu)
{
    SetOpenGLRendered(true);
    // The slot must exist before Create connects to it. It ignores the value, because ScrollY asks
    // the viewport for the offset whenever one is needed.
    RegisterSlot<void(int)>("ViewportScrolled", std::function<void(int)>([](int) {}));
}

TutoZoneSelection::~TutoZoneSelection() = default;

// The viewport attribute is optional. A name that matches no component, or a failed connection,
// throws; a component of another type just logs a warning and leaves the viewport unset, which
// makes the scroll offset 0.
TutoZoneSelection* TutoZoneSelection::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                             SShared& context)
{
    // Held by a unique_ptr until the end, so the throws below do not leak it; the caller receives
    // the raw pointer and with it the ownership.
    auto selection = std::make_unique<TutoZoneSelection>(name);
    const XmlAttribute* attribute = GetAttribute("viewport", &node, context.GetNodeStyle(&node));
    const std::string viewportName =
        attribute != nullptr ? context.ExpandConstants(std::string(ValueOf(*attribute))) : std::string();
    if (!viewportName.empty())
    {
        const auto found = context.components.find(viewportName);
        if (found == context.components.end() || found->second == nullptr)
            throw CException(name + ": viewport comp " + viewportName + " not found.", "Tutorials/TutoZoneSelection",
                             321);
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(found->second))
        {
            selection->viewport = zoomable;
            if (!SignalConnector(zoomable, selection.get()).ConnectSignalToSlot("IsScrolling", "ViewportScrolled"))
                throw CException(name + ": can't connect to signal IsScrolling of zoomable " + viewportName,
                                 "Tutorials/TutoZoneSelection", 215);
        }
        else
            TLOG("common", CLog::Warning, "The main viewport of this plugin is not a zoomable component.");
    }
    return selection.release();
}

int TutoZoneSelection::ScrollY() const
{
    return viewport != nullptr && viewport->GetAttached() != nullptr ? viewport->GetViewport().getViewPositionY() : 0;
}

// Mouse moves come often, so the cursor is set just when it changes. currentCursor stays right
// only if changes go through here.
void TutoZoneSelection::SetCursor(juce::MouseCursor::StandardCursorType shown)
{
    if (shown == currentCursor)
        return;
    currentCursor = shown;
    setMouseCursor(shown);
}

void TutoZoneSelection::mouseMove(const juce::MouseEvent& e)
{
    const Point p = ToPoint(e.position);
    const int scrollY = ScrollY();
    // The first zone in the list with a handle under the pointer wins, as in mouseDown, so
    // overlapping zones hover and press alike.
    for (const TutoZone& zone : zones)
        if (const ZoneDragMode hovered = HoveredHandle(HandlesOf(zone.scaledRect, scrollY), p); hovered != kZoneNoDrag)
        {
            SetCursor(CursorOf(hovered));
            return;
        }
    SetCursor(juce::MouseCursor::NormalCursor);
}

// Results 3 to 11 stand for the IDs 1 to 9, so 7 sets "5". False means nothing changed, as for a
// dismissed menu. After a deletion the later zones move down by one index, so a caller must stop
// using its index once this returns true.
bool TutoZoneSelection::ApplyMenuResult(size_t index, int result)
{
    if (result == 1)
        zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(index));
    else if (result == 2)
        zones[index].id.clear();
    else if (result >= 3 && result <= 11)
        zones[index].id = std::to_string(result - 2);
    else
        return false;
    repaint();
    return true;
}

void TutoZoneSelection::mouseDown(const juce::MouseEvent& e)
{
    const Point p = ToPoint(e.position);
    const int scrollY = ScrollY();
    if (e.mods.isLeftButtonDown())
    {
        // Forgets the previous gesture first, so a press that hits no handle leaves no zone
        // selected.
        mode = kZoneNoDrag;
        hasSelection = false;
        for (size_t i = 0; i < zones.size(); ++i)
            if (const ZoneDragMode pressed = PressedHandle(HandlesOf(zones[i].scaledRect, scrollY), p);
                pressed != kZoneNoDrag)
            {
                selected = i;
                hasSelection = true;
                mode = pressed;
                SetCursor(CursorOf(pressed));
                repaint();
                return;
            }
    }
    else if (e.mods.isRightButtonDown())
    {
        // A dismissed menu hands the press on to the next zone under it.
        for (size_t i = 0; i < zones.size(); ++i)
            if (Contains(HandlesOf(zones[i].scaledRect, scrollY).inner, p) && showMenu &&
                ApplyMenuResult(i, showMenu(zones[i])))
                return;
    }
    else
        return;
    // Reached when no handle was pressed and no menu choice was applied; mouseUp compares this
    // point with the release to tell a click from a drawn zone.
    dragStart = {p.x, p.y};
    creating = true;
}

void TutoZoneSelection::mouseDrag(const juce::MouseEvent& e)
{
    // The index is checked against the present size, since zones may have been removed since the
    // press.
    if (!e.mods.isLeftButtonDown() || !hasSelection || selected >= zones.size())
        return;
    // The distance runs from the press, not from the last event. lastDx and lastDy record how much
    // is already applied: events at 5 and then 8 move a zone by 5 and then 3.
    const juce::Point<int> distance = (e.position - e.mouseDownPosition).roundToInt();
    ApplyZoneDrag(zones[selected].scaledRect, mode, distance.x, distance.y, lastDx, lastDy);
    repaint();
}

void TutoZoneSelection::mouseUp(const juce::MouseEvent& e)
{
    // JUCE reports the button that was down just before the release, so this still recognises the
    // left one.
    if (!e.mods.isLeftButtonDown())
        return;
    const Point end = ToPoint(e.position);
    // A release on the very pixel of the press is a click and makes no zone.
    if (mode == kZoneNoDrag && creating && !(end == Point{dragStart.x, dragStart.y}))
    {
        const float scale = GetRenderScale();
        TutoZone zone;
        // The unscaled rectangle is rounded outwards first and the scaled one derived from it, so
        // the two agree. At scale 1.5, a drag from x 10 to 25 gives 6 to 17 unscaled and 9 to 26
        // scaled.
        zone.designRect = ZoneFromDrag({dragStart.x, dragStart.y}, end, ScrollY(), scale);
        zone.scaledRect = ScaleRect(zone.designRect, scale);
        zones.push_back(std::move(zone));
        creating = false;
    }
    mode = kZoneNoDrag;
    hasSelection = false;
    // The next drag counts from its own press; a leftover amount would make the zone jump.
    lastDx = lastDy = 0;
    SetCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

void TutoZoneSelection::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Hands the wheel to the scrolled content, or to the parent without one, with the position
    // converted to the receiver's coordinates.
    if (SmartComponent* content = viewport != nullptr ? viewport->GetAttached() : nullptr)
        content->mouseWheelMove(e.getEventRelativeTo(content), wheel);
    else if (juce::Component* parent = getParentComponent())
        parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
}

void TutoZoneSelection::PaintDrawables(juce::Graphics& g)
{
    const float side = 40.0f * GetRenderScale();
    g.setFont(GetTextDrawable().GetFont().withHeight(side));
    for (const TutoZone& zone : zones)
    {
        // Zones without an ID get no label.
        if (zone.id.empty())
            continue;
        const juce::Rectangle<float> square(static_cast<float>(zone.scaledRect.x),
                                            static_cast<float>(zone.scaledRect.y), side, side);
        g.setColour(juce::Colour(0xFFFF0000u));
        g.fillRect(square);
        g.setColour(juce::Colour(0xFF000000u));
        g.drawFittedText(juce::String(zone.id), square.toNearestInt(), juce::Justification::centred, 1, 0.0f);
    }
}

void TutoZoneSelection::RenderOpenGLContent()
{
    using namespace juce::gl;
    const int scrollY = ScrollY();
    // Starts as the whole component without a viewport, or as the visible part of the content with
    // one. A viewport with nothing attached leaves it empty, so no shading is drawn.
    juce::RectangleList<int> dark;
    SmartComponent* content = viewport != nullptr ? viewport->GetAttached() : nullptr;
    if (viewport == nullptr)
        dark.add(getLocalBounds());
    else if (content != nullptr)
        dark.add(viewport->GetViewport().getViewArea());
    // Subtracting cuts the area into rectangles that do not overlap, so the half-transparent black
    // is blended once per pixel, even where zones overlap.
    for (const TutoZone& zone : zones)
        dark.subtract({zone.scaledRect.x, zone.scaledRect.y, zone.scaledRect.w, zone.scaledRect.h});
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Top is 0 and bottom is the height, so y grows downwards in pixels as in JUCE.
    glOrtho(0.0, getWidth(), getHeight(), 0.0, -1.0, 1.0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SetGLColour(juce::Colour::fromRGBA(0, 0, 0, 125));
    // Content coordinates become screen ones here: y 500 with a scroll of 300 is drawn at 200.
    for (const juce::Rectangle<int>& r : dark)
        glRectf(static_cast<float>(r.getX()), static_cast<float>(r.getY() - scrollY), static_cast<float>(r.getRight()),
                static_cast<float>(r.getBottom() - scrollY));
    SetGLColour(juce::Colour(0xFFFF0000u));
    // Set before glBegin, since OpenGL does not allow a width change between glBegin and glEnd.
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    for (const TutoZone& zone : zones)
    {
        const float x0 = static_cast<float>(zone.scaledRect.x);
        const float y0 = static_cast<float>(zone.scaledRect.y - scrollY);
        const float x1 = x0 + static_cast<float>(zone.scaledRect.w);
        const float y1 = y0 + static_cast<float>(zone.scaledRect.h);
        // GL_LINES takes separate pairs of points, so each side lists both of its ends and corners
        // appear twice.
        const float edges[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
        for (const auto& edge : edges)
        {
            glVertex2f(edge[0], edge[1]);
            glVertex2f(edge[2], edge[3]);
        }
    }
    glEnd();
    // Puts the width back to OpenGL's default. The pop then restores the projection pushed above,
    // which relies on the matrix mode still being GL_PROJECTION.
    glLineWidth(1.0f);
    glPopMatrix();
}

} // namespace Tarvel::JuceTarvelLib
