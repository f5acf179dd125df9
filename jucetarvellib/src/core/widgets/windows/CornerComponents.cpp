/*
 * Lets the user resize a parent component by dragging a grip in its bottom-right corner. A press
 * records the parent's bounds and works out the limits, each drag step adds the total mouse offset
 * to those starting bounds, and CornerConstraint turns the proposal into an allowed size. The
 * shared base class follows the parent's size to stay in the corner. ScaleCornerComponent keeps
 * the parent's proportions and on release picks the closest listed resolution, while
 * ResizableCornerComponent leaves the size as dragged. BeginDrag has to come before DragBy, which
 * relies on the recorded bounds.
 */
#include "core/widgets/windows/CornerComponents.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CLog.h"
#include "language/performance/CTiming.h"
#include "core/widgets/IWindowResizer.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/WindowResizerButtons.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// When low exceeds high, low wins: Clamp(50, 100, 80) gives 100. std::clamp has undefined
// behaviour for such a range, which can arise here when the space on screen is smaller than a
// minimum.
int Clamp(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

int Truncate(double value)
{
    // Only NaN differs from itself. Casting NaN, or a value outside the int range, to int is
    // undefined, so NaN becomes 0 and the rest is held to the range first.
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

} // namespace

// ---- CornerConstraint -------------------------------------------------------------------------

juce::Rectangle<int> CornerConstraint::Apply(juce::Rectangle<int> b, juce::Rectangle<int> previous) const
{
    // Only the size is worked on; the position passes through unchanged. Both sides are limited
    // before the ratio is applied.
    b.setWidth(Clamp(b.getWidth(), minWidth, maxWidth));
    b.setHeight(Clamp(b.getHeight(), minHeight, maxHeight));
    if (b.getWidth() < 1 || b.getHeight() < 1 || !(aspectRatio > 0.0))
        return b;
    // A previous height below 1 gives ratio 0, which leads to the second branch, where the height
    // follows the width.
    const double oldRatio =
        previous.getHeight() < 1 ? 0.0 : std::abs(static_cast<double>(previous.getWidth()) / previous.getHeight());
    const double newRatio = std::abs(static_cast<double>(b.getWidth()) / b.getHeight());
    // The side that the user pulled leads. From 800x400 at ratio 2, a proposed 800x500 is narrower
    // than before (1.6), so the height leads and the width becomes 1000. A proposed 1000x400 is
    // wider (2.5), so the width leads and the height becomes 500.
    if (oldRatio > newRatio)
    {
        b.setWidth(Truncate(b.getHeight() * aspectRatio));
        if (b.getWidth() > maxWidth || b.getWidth() < minWidth)
        {
            // The following side hit its own limit, so the roles swap: with maxWidth 900 in the
            // 800x500 example, the width is 900 and the height becomes 450. That height is not
            // limited again, so the ratio takes precedence.
            b.setWidth(Clamp(b.getWidth(), minWidth, maxWidth));
            b.setHeight(Truncate(b.getWidth() / aspectRatio + 0.5));
        }
    }
    else
    {
        b.setHeight(Truncate(b.getWidth() / aspectRatio));
        if (b.getHeight() < minHeight || b.getHeight() > maxHeight)
        {
            // Mirror of the case above: with maxHeight 450, the 1000x400 example ends at 900x450.
            // The added 0.5 rounds to the nearest whole pixel.
            b.setHeight(Clamp(b.getHeight(), minHeight, maxHeight));
            b.setWidth(Truncate(b.getHeight() * aspectRatio + 0.5));
        }
    }
    return b;
}

// ---- CornerComponentBase ----------------------------------------------------------------------

CornerComponentBase::CornerComponentBase(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
{
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

CornerComponentBase::~CornerComponentBase()
{
    if (m_listenedParent != nullptr)
        DeclarativeUI::RemoveListener(m_listenedParent, this);
}

SmartComponent* CornerComponentBase::SmartParent() const
{
    return dynamic_cast<SmartComponent*>(getParentComponent());
}

void CornerComponentBase::UpdateAfterChildrenLoading()
{
    SmartComponent* parent = SmartParent();
    // Children may be loaded more than once; a parent already listened to is not registered again.
    if (parent == nullptr || parent == m_listenedParent)
        return;
    DeclarativeUI::AddListener(parent, this);
    m_listenedParent = parent;
}

void CornerComponentBase::onSmartComponentResized(SmartComponent* component)
{
    if (component != m_listenedParent || component == nullptr)
        return;
    // Keeps the grip flush with the corner: in a 400x300 parent, a 16x16 grip sits at 384, 284.
    setTopLeftPosition(component->getWidth() - getWidth(), component->getHeight() - getHeight());
}

// Height available from the parent's top edge to the bottom of the screen area, used as a limit on
// the dragged height. With the bottom at 1080 and the top at 200 it is 880.
int CornerComponentBase::SpaceBelowParent() const
{
    juce::Rectangle<int> box;
    // A screen area set on the component replaces the query of the real displays.
    if (m_screenArea)
        box = *m_screenArea;
    else
    {
        const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
        bool first = true;
        for (const juce::Displays::Display& display : displays.displays)
        {
            // The displays are merged into one rectangle, so the limit is the lowest bottom edge
            // among them, not that of the display the parent is on.
            box = first ? display.totalArea : box.getUnion(display.totalArea);
            first = false;
        }
    }
    const SmartComponent* parent = SmartParent();
    // A parent that is neither on the desktop nor inside another component has no screen position
    // to ask for, so its own y is used.
    const int top = parent != nullptr && (parent->isOnDesktop() || parent->getParentComponent() != nullptr)
                        ? parent->getScreenY()
                        : (parent != nullptr ? parent->getY() : 0);
    return box.getBottom() - top;
}

void CornerComponentBase::ApplyToParent(juce::Rectangle<int> proposed)
{
    SmartComponent* parent = SmartParent();
    if (parent == nullptr)
        return;
    // The parent's present bounds serve as the previous size, so each step decides the leading
    // side against the size reached so far.
    const juce::Rectangle<int> size = m_constraint.Apply(proposed, parent->getBounds());
    parent->SetSize(size.getWidth(), size.getHeight());
}

// ---- ScaleCornerComponent ---------------------------------------------------------------------

ScaleCornerComponent::ScaleCornerComponent(const std::string& name, std::vector<std::string> resizerNames,
                                           ResolutionSource source)
    : CornerComponentBase(name)
    , m_resizerNames(std::move(resizerNames))
    , m_source(std::move(source))
{
}

void ScaleCornerComponent::UpdateAfterChildrenLoading()
{
    SmartComponent* parent = SmartParent();
    if (parent == nullptr)
        return;
    // Rebuilt from scratch, so a repeated load does not count a resizer twice. Names that are not
    // found, or that are not window resizers, are left out.
    m_resizers.clear();
    if (SmartComponent* root = m_source.root ? m_source.root() : nullptr)
        for (const std::string& name : m_resizerNames)
            if (auto* resizer = dynamic_cast<IWindowResizer*>(root->GetChild(name, true)))
                m_resizers.push_back(resizer);
    // The width at load time stands for scale 1: EndDrag measures both the parent and the listed
    // resolutions against it.
    m_baseWidth = static_cast<float>(parent->getWidth());
    CornerComponentBase::UpdateAfterChildrenLoading();
}

void ScaleCornerComponent::BeginDrag()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent* parent = SmartParent();
    if (parent == nullptr)
        return;
    m_startBounds = parent->getBounds().toFloat();
    // The proportions at the moment of the press are held for the whole drag. A parent without
    // height gives 0, which CornerConstraint takes as no fixed ratio.
    m_constraint.aspectRatio =
        parent->getHeight() > 0 ? std::max(static_cast<double>(parent->getWidth()) / parent->getHeight(), 0.0) : 0.0;
    // Switched on for the drag; both ways through EndDrag that have a parent switch it off again.
    parent->SetCache(true, true);
    parent->repaint();
    const float scale = GetRenderScale();
    const int below = SpaceBelowParent();
    // Dividing by the render scale gives the size at scale 1, which m_minScale then reduces: 1200
    // wide at scale 1.5 with m_minScale 0.5 gives a minimum of 400.
    m_constraint.minWidth = Truncate(m_startBounds.getWidth() / scale * m_minScale);
    m_constraint.minHeight = std::min(below, Truncate(m_startBounds.getHeight() / scale * m_minScale));
    // The ceiling is the height at scale 1, or the space below the parent's top where that is
    // smaller.
    m_constraint.maxHeight = std::min(below, Truncate(m_startBounds.getHeight() / scale));
}

void ScaleCornerComponent::DragBy(int dx, int dy)
{
    if (SmartParent() == nullptr)
        return;
    // dx and dy count from the start of the drag, so they are added to the recorded size; adding
    // them to the current size would count earlier movement again.
    ApplyToParent({0, 0, Truncate(m_startBounds.getWidth()) + dx, Truncate(m_startBounds.getHeight()) + dy});
}

void ScaleCornerComponent::EndDrag()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent* parent = SmartParent();
    if (parent == nullptr)
        return;
    const std::vector<std::pair<std::string, int>> resolutions =
        m_source.list ? m_source.list() : std::vector<std::pair<std::string, int>>{};
    // A base width of 0 would make the divisions below meaningless, so it is treated like an empty
    // list.
    if (resolutions.empty() || !(m_baseWidth > 0.0f))
    {
        // Nothing to snap to: the dragged size stays.
        parent->SetCache(false, true);
        CLog::Log("gui", CLog::Warning, getName().toStdString(), ": no resolution to snap to; the dragged size stays");
        return;
    }
    float totalWidth = m_baseWidth;
    for (IWindowResizer* resizer : m_resizers)
    {
        auto* button = dynamic_cast<ButtonBase*>(resizer);
        auto* amounts = dynamic_cast<ResizerAttributes*>(resizer);
        // A resizer that is toggled on has widened the parent by its own amount, which must not be
        // mistaken for scaling. With base width 1000 and 200 from a resizer, a parent 1500 wide
        // has the ratio 1500 / 1200 = 1.25.
        if (button != nullptr && amounts != nullptr && button->GetToggleState())
            totalWidth += static_cast<float>(amounts->widthResize);
    }
    const float ratio = static_cast<float>(parent->getWidth()) / totalWidth;
    size_t picked = 0;
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        // Each listed width is put on the same footing as the ratio: with base width 1000, widths
        // 1000, 1250 and 1500 become 1.0, 1.25 and 1.5, so a ratio of 1.25 picks the second.
        const float distance = std::abs(static_cast<float>(resolutions[i].second) * (1.0f / m_baseWidth) - ratio);
        // The strict comparison lets the earlier entry win a tie.
        if (distance < best)
        {
            best = distance;
            picked = i;
        }
    }
    // A small nudge so that the switch below finds a size to change even when the drag ended
    // on the resolution's own size.
    const int nudge = picked == 0 ? 10 : -10;
    ApplyToParent({0, 0, parent->getWidth() + nudge, parent->getHeight() + nudge});
    parent->SetCache(false, true);
    if (m_source.select)
        m_source.select(resolutions[picked].first);
    CTiming timing("Reload Cache after ScaleCornerComponent change", CLog::Info, "timing");
}

void ScaleCornerComponent::mouseDown(const juce::MouseEvent&)
{
    BeginDrag();
}

void ScaleCornerComponent::mouseDrag(const juce::MouseEvent& e)
{
    const juce::Point<int> offset = e.getOffsetFromDragStart();
    DragBy(offset.x, offset.y);
}

void ScaleCornerComponent::mouseUp(const juce::MouseEvent&)
{
    EndDrag();
}

void ScaleCornerComponent::PaintDrawables(juce::Graphics& g)
{
    // The floor of 0.0001 keeps a render scale of 0 from dividing by zero.
    double writtenWidth = getWidth() / std::max(GetRenderScale(), 0.0001f);
    // A positive width in the parent's child record takes precedence over the width worked back
    // from the current size.
    if (const SmartComponent* parent = SmartParent())
        if (const ChildRecord* record = parent->GetChildRecord(this); record != nullptr && record->absW > 0)
            writtenWidth = record->absW;
    // A quarter of the scaled width separates the three diagonal lines: a grip 16 wide at scale 1
    // has them 4, 8 and 12 pixels from the corner.
    const float a = static_cast<float>(GetRenderScale() * writtenWidth * 0.25);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    for (int k = 1; k <= 3; ++k)
    {
        const float step = static_cast<float>(k) * a;
        g.setColour(juce::Colour(0xFF555555u));
        g.drawLine(w - step, h, w, h - step, 1.0f);
        g.setColour(juce::Colour(0xFFD3D3D3u));
        // The light line runs one pixel further from the corner than the dark one, which gives
        // each groove its relief.
        g.drawLine(w - step - 1.0f, h, w, h - step - 1.0f, 1.0f);
    }
}

// ---- ResizableCornerComponent -----------------------------------------------------------------

ResizableCornerComponent::ResizableCornerComponent(const std::string& name, const Limits& limits)
    : CornerComponentBase(name)
    , m_limits(limits)
{
    // Unscaled starting values; BeginDrag replaces them with scaled ones at each press.
    m_constraint.minWidth = limits.minWidth;
    m_constraint.minHeight = limits.minHeight;
}

void ResizableCornerComponent::BeginDrag()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SmartComponent* parent = SmartParent();
    if (parent == nullptr)
        return;
    m_startBounds = parent->getBounds();
    // Without the uniform limit, aspectRatio is left as it is and the sides can move
    // independently.
    if (m_limits.uniform)
        m_constraint.aspectRatio = parent->getHeight() > 0
                                       ? std::max(static_cast<double>(parent->getWidth()) / parent->getHeight(), 0.0)
                                       : 0.0;
    const float scale = GetRenderScale();
    const int below = SpaceBelowParent();
    // The limits are written for scale 1, so a minimum of 300 becomes 450 at scale 1.5. Starting
    // from m_limits each time keeps the scale from being applied twice.
    m_constraint.minWidth = Truncate(static_cast<double>(m_limits.minWidth) * scale);
    m_constraint.minHeight = std::min(below, Truncate(static_cast<double>(m_limits.minHeight) * scale));
    m_constraint.maxHeight = std::min(below, Truncate(static_cast<double>(m_limits.maxHeight) * scale));
}

void ResizableCornerComponent::DragBy(int dx, int dy)
{
    SmartComponent* parent = SmartParent();
    if (parent == nullptr)
        return;
    juce::Rectangle<int> proposed = m_startBounds;
    // A side that may not move keeps its starting length in the proposal, although a fixed aspect
    // ratio can still change it in Apply.
    if (!m_limits.verticalOnly)
        proposed.setWidth(m_startBounds.getWidth() + dx);
    if (!m_limits.horizontalOnly)
        proposed.setHeight(m_startBounds.getHeight() + dy);
    const juce::Rectangle<int> size = m_constraint.Apply(proposed, parent->getBounds());
    // Built from the starting bounds, so the parent's top-left corner stays put during the drag.
    parent->setBounds(m_startBounds.withSize(size.getWidth(), size.getHeight()));
}

void ResizableCornerComponent::mouseDown(const juce::MouseEvent&)
{
    m_dragging = true;
    BeginDrag();
}

void ResizableCornerComponent::mouseDrag(const juce::MouseEvent& e)
{
    const juce::Point<int> offset = e.getOffsetFromDragStart();
    DragBy(offset.x, offset.y);
}

void ResizableCornerComponent::mouseUp(const juce::MouseEvent&)
{
    m_dragging = false;
    // PaintDrawables draws the grip according to m_dragging, so it is repainted once the flag has
    // changed, even when there is no parent.
    repaint();
    if (SmartParent() == nullptr)
        return;
    CTiming timing("Reload Cache after ResizableCornerComponent change", CLog::Info, "timing");
}

void ResizableCornerComponent::PaintDrawables(juce::Graphics& g)
{
    getLookAndFeel().drawCornerResizer(g, getWidth(), getHeight(), isMouseOverOrDragging(), m_dragging);
}

} // namespace Tarvel::JuceTarvelLib
