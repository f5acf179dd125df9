#include "TutoFocusComponent.h"

#include "CException.h"
#include "CLog.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/graphics/gl/GLGeometry.h"
#include "core/graphics/gl/GLHelpers.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/TTopLevelComponent.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{
using namespace DeclarativeUI;

namespace
{

juce::Rectangle<int> ToJuce(const TutoRect& r)
{
    return {r.x, r.y, r.w, r.h};
}

TutoRect FromJuce(const juce::Rectangle<int>& r)
{
    return {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
}

void CollectTopLevel(SmartComponent& component, std::set<SmartComponent*>& found)
{
    for (size_t i = 0; i < component.GetSmartChildCount(); ++i)
        if (SmartComponent* child = component.GetSmartChild(static_cast<int>(i)))
        {
            if (dynamic_cast<TTopLevelComponent*>(child) != nullptr)
                found.insert(child);
            CollectTopLevel(*child, found);
        }
}

} // namespace

juce::Colour TextColourOn(juce::Colour focusColour)
{
    return focusColour.getBrightness() > 0.9f ? juce::Colour(0xFF000000u) : juce::Colour(0xFFFFFFFFu);
}

TutoFocusComponent::TutoFocusComponent(const std::string& name, SShared* buildContext)
    : OpenGLRenderedSmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , builder(buildContext)
{
    SetOpenGLRendered(true);
    RegisterSlot<void(int)>("ViewportScrolled", std::function<void(int)>([this](int) { UpdateFocusArea(); }));
}

TutoFocusComponent::~TutoFocusComponent()
{
    for (SmartComponent* component : focusComponents)
        RemoveListener(component, this);
    for (SmartComponent* component : topLevelComponents)
        RemoveListener(component, this);
}

TutoFocusComponent* TutoFocusComponent::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                               SShared& context)
{
    auto overlay = std::make_unique<TutoFocusComponent>(name, &context);
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const auto text = [&](const char* attribute) {
        const XmlAttribute* found = GetAttribute(attribute, &node, style);
        return found != nullptr ? context.ExpandConstants(std::string(ValueOf(*found))) : std::string();
    };
    if (const std::string colour = text("focus-color"); !colour.empty())
        overlay->focusColour = TColour::ParseColour(context, colour);
    if (const std::string viewportName = text("viewport"); !viewportName.empty())
    {
        const auto found = context.components.find(viewportName);
        if (found == context.components.end() || found->second == nullptr)
            throw CException(name + ": viewport comp " + viewportName + " not found.", "Tutorials/TutoFocusComponent",
                             650);
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(found->second))
        {
            overlay->viewport = zoomable;
            if (!SignalConnector(zoomable, overlay.get()).ConnectSignalToSlot("IsScrolling", "ViewportScrolled"))
                throw CException(name + ": can't connect to signal IsScrolling of zoomable " + viewportName,
                                 "Tutorials/TutoFocusComponent", 582);
        }
    }
    return overlay.release();
}

float TutoFocusComponent::Scale() const
{
    return GetRenderScale();
}

void TutoFocusComponent::SetFocusComponents(const std::set<SmartComponent*>& components)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (SmartComponent* component : focusComponents)
        RemoveListener(component, this);
    focusComponents = components;
    for (SmartComponent* topLevel : topLevelComponents)
        focusComponents.erase(topLevel);
    for (SmartComponent* component : components)
        AddListener(component, this);
    UpdateFocusArea();
}

void TutoFocusComponent::RegisterTopLevelComponents()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (builder == nullptr || builder->rootComponent == nullptr)
        return;
    std::set<SmartComponent*> found;
    CollectTopLevel(*builder->rootComponent, found);
    for (SmartComponent* component : found)
    {
        AddListener(component, this);
        topLevelComponents.insert(component);
    }
}

SmartComponent* TutoFocusComponent::ViewportContent() const
{
    return viewport != nullptr ? viewport->GetAttached() : nullptr;
}

int TutoFocusComponent::ViewportScrollY() const
{
    return ViewportContent() != nullptr ? viewport->GetViewport().getViewPositionY() : 0;
}

juce::Rectangle<int> TutoFocusComponent::InOverlay(const juce::Component& component) const
{
    return getLocalArea(&component, component.getLocalBounds());
}

void TutoFocusComponent::PlaceTooltipsOf(const TutoZone& zone)
{
    if (zone.id.empty())
        return;
    const auto found = tooltips.find(zone.id);
    if (found == tooltips.end())
        return;
    const float scale = Scale();
    const int half = static_cast<int>(labelHeight * 0.5f);
    for (TutoTooltip& tooltip : found->second)
    {
        tooltip.parentName = zone.parentName;
        if (!tooltip.autoPlaced)
        {
            const int d =
                static_cast<int>(std::lround(scale * static_cast<float>(zone.designRect.y - tooltip.designRect.y)));
            tooltip.scaledRect.y =
                d >= 0 ? zone.displayRect.y - d : zone.displayRect.y + zone.displayRect.h - zone.scaledRect.h - d;
        }
        else
        {
            int y = zone.displayRect.y - half - tooltip.scaledRect.h;
            if (y < 0)
                y = zone.displayRect.y + zone.displayRect.h + half;
            tooltip.scaledRect.y = y;
        }
    }
}

void TutoFocusComponent::PositionZones(std::vector<TutoZone>& list, bool stepZones)
{
    const float scale = Scale();
    for (TutoZone& zone : list)
    {
        SmartComponent* parent = zone.parentComponent;
        if (zone.parentName.empty() || parent == nullptr)
            continue;
        int limit = 0;
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(parent); zoomable == nullptr)
        {
            // The parent's top in overlay coordinates; the zone hangs offset-y below it.
            const juce::Rectangle<int> area = InOverlay(*parent);
            zone.displayRect.y = area.getY() + static_cast<int>(std::lround(scale * static_cast<float>(zone.offsetY)));
            limit = area.getBottom();
        }
        else
        {
            SmartComponent* content = zoomable->GetAttached();
            const juce::Point<int> pos = content != nullptr ? content->getPosition() : juce::Point<int>();
            if (stepZones)
                zone.displayRect.y += pos.y;
            const juce::Point<int> topLeft(zone.displayRect.x, zone.displayRect.y);
            const juce::Point<int> inContent =
                content != nullptr ? content->getLocalPoint(getParentComponent(), topLeft) : topLeft;
            const juce::Point<int> parentTop = getLocalPoint(parent->getParentComponent(), parent->getPosition());
            if (inContent.y + pos.y < 0)
            {
                zone.displayRect.y = parentTop.y;
                zone.displayRect.h += inContent.y - std::abs(pos.y);
            }
            limit =
                getLocalPoint(parent->getParentComponent(), juce::Point<int>(parent->getX(), parent->getBottom())).y;
        }
        if (zone.displayRect.y + zone.displayRect.h > limit)
            zone.displayRect.h = limit - zone.displayRect.y;
        PlaceTooltipsOf(zone);
    }
}

void TutoFocusComponent::UpdateFocusArea()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!isVisible())
        return;
    const float scale = Scale();
    layoutDirty = false;
    labelHeight = 40.0f * scale;
    tooltipHeight = 0.85f * labelHeight;
    focusRects.clear();
    const int width = getWidth(), height = getHeight();

    std::vector<TutoZone> componentZones;
    for (SmartComponent* component : focusComponents)
    {
        if (component == nullptr || !component->IsVisibilityRequested())
            continue;
        const std::string name = component->getName().toStdString();
        SmartComponent* parent = nullptr;
        if (const auto cached = parentCache.find(name); cached != parentCache.end())
            parent = cached->second;
        else if (viewport != nullptr && viewport->isParentOf(component))
            parent = parentCache[name] = viewport;
        TutoZone zone;
        zone.designRect = zone.scaledRect = zone.displayRect = FromJuce(InOverlay(*component));
        if (parent != nullptr)
        {
            zone.parentName = parent->getName().toStdString();
            zone.parentComponent = parent;
        }
        componentZones.push_back(std::move(zone));
    }
    PositionZones(componentZones, false);
    for (const TutoZone& zone : componentZones)
        TutoFocusGeometry::AddFocusRectangle(focusRects, zone.displayRect, width, height);

    hoverLocked = false;
    std::vector<TutoRect> shown;
    for (SmartComponent* topLevel : topLevelComponents)
        if (topLevel != nullptr && topLevel->IsVisibilityRequested())
        {
            shown.push_back(FromJuce(InOverlay(*topLevel)));
            hovering = hoverLocked = true;
        }
    for (const TutoRect& r : shown)
        TutoFocusGeometry::AddFocusRectangle(focusRects, r, width, height);

    for (TutoZone& zone : zones)
        zone.displayRect = zone.scaledRect;
    PositionZones(zones, true);

    const int newOffset = ViewportScrollY();
    for (TutoZone& zone : zones)
        if (zone.parentName.empty())
            zone.scaledRect.y += scrollOffset - newOffset;
    for (auto& [id, list] : tooltips)
        for (TutoTooltip& tooltip : list)
            if (tooltip.parentName.empty())
                tooltip.scaledRect.y += scrollOffset - newOffset;
    for (const TutoZone& zone : zones)
        TutoFocusGeometry::AddFocusRectangle(focusRects, zone.parentName.empty() ? zone.scaledRect : zone.displayRect,
                                             width, height);

    TutoFocusGeometry::NormaliseRectangles(focusRects);
    juce::Path path;
    for (const TutoFocusGeometry::Outline& corners : TutoFocusGeometry::BuildOutlinePath(focusRects))
    {
        if (corners.empty())
            continue;
        path.startNewSubPath(static_cast<float>(corners[0].x), static_cast<float>(corners[0].y));
        for (size_t i = 1; i < corners.size(); ++i)
            path.lineTo(static_cast<float>(corners[i].x), static_cast<float>(corners[i].y));
        path.closeSubPath();
    }
    path.setUsingNonZeroWinding(true);
    outline.clear();
    PathToPolylines(path.createPathWithRoundedCorners(5.0f), outline);

    if (sidePanel != nullptr)
        focusRects.push_back(FromJuce(InOverlay(*sidePanel)));

    darkRegion.clear();
    if (width > 0 && height > 0)
        darkRegion.add(getLocalBounds());
    for (const TutoRect& r : focusRects)
    {
        if (darkRegion.isEmpty())
            break;
        darkRegion.subtract(ToJuce(r));
    }
    if (hovering)
        if (const auto found = tooltips.find(hoveredZone); found != tooltips.end())
            for (const TutoTooltip& tooltip : found->second)
                darkRegion.subtract(ToJuce(tooltip.scaledRect));
    scrollOffset = newOffset;
    repaint();
}

void TutoFocusComponent::LayOutHoveredTooltips(TutoZone& zone)
{
    const auto found = tooltips.find(zone.id);
    if (found == tooltips.end())
        return;
    const juce::Font font = typeface.withHeight(tooltipHeight);
    const int half = static_cast<int>(labelHeight * 0.5f);
    for (TutoTooltip& tooltip : found->second)
    {
        juce::GlyphArrangement glyphs;
        if (!tooltip.autoPlaced)
            glyphs.addJustifiedText(font, juce::String(tooltip.text), static_cast<float>(tooltip.scaledRect.x),
                                    static_cast<float>(tooltip.scaledRect.y), static_cast<float>(tooltip.scaledRect.w),
                                    juce::Justification::centred);
        else
        {
            glyphs.addJustifiedText(font, juce::String(tooltip.text), static_cast<float>(zone.scaledRect.x), 0.0f,
                                    static_cast<float>(zone.scaledRect.w), juce::Justification::centred);
            tooltip.scaledRect.x = zone.scaledRect.x;
            tooltip.scaledRect.w = zone.scaledRect.w;
        }
        tooltip.scaledRect.h = static_cast<int>(glyphs.getBoundingBox(0, -1, true).getHeight());
        if (tooltip.autoPlaced)
        {
            int y = zone.displayRect.y - half - tooltip.scaledRect.h;
            if (y < 0)
                y = zone.displayRect.y + zone.displayRect.h + half;
            tooltip.scaledRect.y = y;
        }
    }
}

bool TutoFocusComponent::hitTest(int x, int y)
{
    TutoZone* hovered = nullptr;
    for (TutoZone& zone : zones)
    {
        if (tooltips.count(zone.id) == 0 || !ToJuce(zone.displayRect).contains(x, y))
            continue;
        if (hoverLocked && zone.id != hoveredZone)
            continue;
        hovered = &zone;
    }
    if (hovered != nullptr)
        LayOutHoveredTooltips(*hovered);
    const bool nowHovering = hovered != nullptr;
    if (nowHovering != hovering || (nowHovering && hovered->id != hoveredZone))
    {
        hovering = nowHovering;
        if (hovered != nullptr)
            hoveredZone = hovered->id;
        UpdateFocusArea();
        repaint();
    }
    for (const TutoRect& r : focusRects)
        if (ToJuce(r).contains(x, y))
            return false;
    if (viewport != nullptr)
    {
        juce::ScrollBar& bar = viewport->GetViewport().getVerticalScrollBar();
        if (bar.isVisible() && InOverlay(bar).contains(x, y))
            return false;
    }
    return true;
}

void TutoFocusComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (SmartComponent* content = ViewportContent())
        content->mouseWheelMove(e.getEventRelativeTo(content), wheel);
    else if (juce::Component* parent = getParentComponent())
        parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
}

void TutoFocusComponent::visibilityChanged()
{
    OpenGLRenderedSmartComponent::visibilityChanged();
    scrollOffset = 0;
    if (keyboard == nullptr)
        return;
    const juce::Colour wanted = isVisible() ? darkColour : savedKeyboardColour;
    if (keyboard->GetBackground().GetColour() != wanted)
    {
        keyboard->SetBackgroundColour(wanted);
        keyboard->repaint();
    }
}

void TutoFocusComponent::UpdateAfterChildrenLoading()
{
    if (builder != nullptr)
    {
        const auto find = [this](const char* name) -> SmartComponent* {
            const auto found = builder->components.find(name);
            return found != builder->components.end() ? found->second : nullptr;
        };
        sidePanel = find("SidePanel Tabs Container");
        if (sidePanel != nullptr)
            AddListener(sidePanel, this);
        keyboard = find("Keyboard");
        if (keyboard != nullptr)
            savedKeyboardColour = keyboard->GetBackground().GetColour();
    }
    try
    {
        typeface = TFont::GetInstance()->GetFont(fontName);
    }
    catch (const std::exception& e)
    {
        TLOG("gui", CLog::Warning, "Tutorials - " << e.what());
    }
    textColour = TextColourOn(focusColour);
}

void TutoFocusComponent::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    scrollOffset = 0;
    const float scale = Scale();
    if (scale != lastScale)
    {
        for (TutoZone& zone : zones)
            zone.scaledRect = TutoFocusGeometry::ScaleRect(zone.designRect, scale);
        for (auto& [id, list] : tooltips)
            for (TutoTooltip& tooltip : list)
                tooltip.scaledRect = TutoFocusGeometry::ScaleRect(tooltip.designRect, scale);
        lastScale = scale;
    }
    layoutDirty = true;
    repaint();
}

void TutoFocusComponent::PaintDrawables(juce::Graphics& g)
{
    // Without an OpenGL context no render pass draws the dark region and the outline under the
    // labels: they are painted here.
    if (GetCachedTexture() == nullptr)
        PaintFocusArea(g);
    const int label = static_cast<int>(labelHeight);
    for (const TutoZone& zone : zones)
    {
        if (zone.id.empty() || (hoverLocked && zone.id != hoveredZone) || zone.displayRect.h <= label)
            continue;
        const juce::Rectangle<float> square(static_cast<float>(zone.displayRect.x - 3),
                                            static_cast<float>(zone.displayRect.y - 3), labelHeight, labelHeight);
        g.setColour(focusColour);
        g.fillRect(square);
        g.setColour(textColour);
        g.setFont(typeface.withHeight(labelHeight));
        g.drawFittedText(juce::String(zone.id), square.toNearestInt(), juce::Justification::centred, 1, 0.0f);
    }
    if (!hovering)
        return;
    const auto found = tooltips.find(hoveredZone);
    if (found == tooltips.end())
        return;
    for (const TutoTooltip& tooltip : found->second)
    {
        g.setColour(focusColour);
        g.fillRect(ToJuce(tooltip.scaledRect));
        g.setColour(textColour);
        g.setFont(typeface.withHeight(tooltipHeight));
        g.drawFittedText(juce::String(tooltip.text), ToJuce(tooltip.scaledRect), juce::Justification::centred, 5);
    }
}

void TutoFocusComponent::PaintFocusArea(juce::Graphics& g)
{
    if (layoutDirty)
        UpdateFocusArea();
    g.setColour(darkColour);
    for (const juce::Rectangle<int>& r : darkRegion)
        g.fillRect(r);
    g.setColour(focusColour);
    for (const std::vector<juce::Point<float>>& polyline : outline)
    {
        if (polyline.size() < 2)
            continue;
        juce::Path path;
        path.startNewSubPath(polyline.front());
        for (size_t i = 1; i < polyline.size(); ++i)
            path.lineTo(polyline[i]);
        g.strokePath(path, juce::PathStrokeType(2.0f));
    }
}

void TutoFocusComponent::RenderOpenGLUnder()
{
    using namespace juce::gl;
    if (layoutDirty)
        UpdateFocusArea();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, getWidth(), getHeight(), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SetGLColour(darkColour);
    for (const juce::Rectangle<int>& r : darkRegion)
        glRectf(static_cast<float>(r.getX()), static_cast<float>(r.getY()), static_cast<float>(r.getRight()),
                static_cast<float>(r.getBottom()));
    for (const GLPoints& polyline : outline)
        DrawPolylineBand(polyline, focusColour, focusColour);
    glPopMatrix();
}

void TutoFocusComponent::onSmartComponentResized(SmartComponent* component)
{
    if (component == sidePanel)
    {
        scrollOffset = 0;
        UpdateFocusArea();
    }
}

void TutoFocusComponent::onSmartComponentMoved(SmartComponent*)
{
    UpdateFocusArea();
}

bool TutoFocusComponent::onSmartComponentVisibilityChangeRequested(SmartComponent*, bool)
{
    UpdateFocusArea();
    return true;
}

void TutoFocusComponent::onSmartComponentDeleted(SmartComponent* component)
{
    focusComponents.erase(component);
    topLevelComponents.erase(component);
    if (component == sidePanel)
        sidePanel = nullptr;
    if (component == keyboard)
        keyboard = nullptr;
}

} // namespace Tarvel::JuceTarvelLib
