// Smart component: geometry, layout of the child records, text fitting and rotation.

#include "core/component/SmartComponentSignals.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/graphics/BaseLookAndFeel.h"
#include "core/graphics/gl/OpenGLRenderContext.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{
// Rounded the way the layout always did: half up, then truncated toward zero. A fraction
// that is not finite (a record written while the parent had no size) yields nothing.
std::optional<int> HalfUp(double value)
{
    // The cast drops the fraction, so 2.5 gives 3 and 2.4 gives 2, while a negative -1.7 becomes
    // -1.2 and then -1, not -2.
    const double v = value + 0.5;
    // The check has to come before the cast, because converting a double outside the range of int
    // is undefined. NaN would pass both range comparisons, so only isfinite catches it.
    if (!std::isfinite(v) || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(v);
}
} // namespace

float SmartComponent::GetRenderScale() const
{
    // Without a render context the scale is 1, so a component that is not attached yet can still
    // be laid out.
    const RenderContext* context = FindRenderContext();
    return context != nullptr ? context->renderScale : 1.0f;
}

juce::Rectangle<int> SmartComponent::GetScaledBounds() const
{
    // Position and size are both scaled, then rounded outwards. At scale 1.25, x 3 and width 5
    // span 3.75 to 10, which gives x 3 and width 7.
    const float s = GetRenderScale();
    return getBounds().toFloat().transformedBy(juce::AffineTransform::scale(s)).getSmallestIntegerContainer();
}

void SmartComponent::SetSize(int width, int height)
{
    setBounds(getX(), getY(), width, height);
}

void SmartComponent::SetHeight(int height)
{
    setBounds(getX(), getY(), getWidth(), height);
}

void SmartComponent::SetWidth(int width)
{
    setBounds(getX(), getY(), width, getHeight());
}

int SmartComponent::GetSpaceBelowOnScreen() const
{
    // A screen position is asked for only when there is a parent or a window. Otherwise the
    // component's own position picks the display.
    const juce::Point<int> topLeft =
        isOnDesktop() || getParentComponent() != nullptr ? getScreenPosition() : getPosition();
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(topLeft);
    // With no display the space counts as unlimited, so a caller comparing a height with it finds
    // room.
    if (display == nullptr)
        return std::numeric_limits<int>::max();
    return display->userArea.getHeight() - getY();
}

void SmartComponent::UpdateDrawablesBounds()
{
    // The area starts at zero because the drawables work in this component's own coordinates, not
    // in those of its parent.
    const juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    TDrawable::SetParentArea(area);
    for (auto& drawable : m_addedDrawables)
        drawable->SetParentArea(area);
}

void SmartComponent::UpdateScaleFactor()
{
    CountChildRecordSteps(m_children.size());
    for (ChildRecord& record : m_children)
        if (record.child != nullptr)
            record.child->UpdateScaleFactor();
}

// Turns each child's record back into bounds, the reverse of UpdateChildRecordBounds. Which half
// of the record is read depends on the child's layout mode, and a child in another mode keeps the
// bounds it has.
void SmartComponent::UpdateChildrenLayout()
{
    const double w = getWidth();
    const double h = getHeight();
    CountChildRecordSteps(m_children.size());
    for (size_t i = 0; i < m_children.size(); ++i)
    {
        // A child's own layout may not change this vector, but index rather than iterate.
        const ChildRecord& r = m_children[i];
        SmartComponent* child = r.child.get();
        if (child == nullptr)
            continue;
        std::optional<int> x, y, cw, ch;
        switch (child->m_layoutMode)
        {
        case LayoutProportional:
            // Fractions of this component's size: with a width of 200, a relX of 0.25 gives 50.
            x = HalfUp(w * r.relX), y = HalfUp(h * r.relY), cw = HalfUp(w * r.relW), ch = HalfUp(h * r.relH);
            break;
        case LayoutScaled:
        {
            const double s = GetRenderScale();
            // The absolute values are stored as if the scale were 1, so a stored 10 becomes 15 at
            // scale 1.5.
            x = HalfUp(s * r.absX), y = HalfUp(s * r.absY), cw = HalfUp(s * r.absW), ch = HalfUp(s * r.absH);
            break;
        }
        case LayoutOpenGLScaled:
        {
            const RenderContext* context = FindRenderContext();
            const double c = context != nullptr ? context->desktopScale : 1.0;
            // The formula reduces to half of c * v before rounding. A stored 101 gives 101 at a
            // desktop scale of 2, and 50.5, rounded to 51, at 1.
            const auto half = [c](double v) { return HalfUp((c * v + 1.0) * 0.5 - 0.5); };
            x = half(r.absX), y = half(r.absY), cw = half(r.absW), ch = half(r.absH);
            break;
        }
        default:
            break;
        }
        // One unusable value is enough to leave the child where it is, so it never gets bounds
        // that are only partly updated.
        if (x && y && cw && ch)
            child->setBounds(*x, *y, *cw, *ch);
    }
    UpdateDrawablesBounds();
    // The rotation turns about the centre of the bounds, so a new size needs a new transform.
    ApplyRotation();
    if (m_ownLookAndFeel != nullptr)
        m_ownLookAndFeel->SetScale(GetRenderScale());
    // The signals go out last, when children, drawables and rotation are in place. They are sent
    // on each pass, without a check that the size changed.
    BuiltInSignals& s = SignalsStore();
    EmitIfCreated(s.heightChanged, getHeight());
    EmitIfCreated(s.widthChanged, getWidth());
}

void SmartComponent::UpdateChildRecordBounds(SmartComponent* child, int x, int y, int w, int h)
{
    UpdateChildRecordBounds(child, x, y, w, h, FindParentArea(), GetRenderScale());
}

// Rewrites both halves of the child's record, relative and absolute, so either kind of layout mode
// can use it. The child's bounds are not touched, and a child without a record is ignored.
void SmartComponent::UpdateChildRecordBounds(SmartComponent* child, int x, int y, int w, int h,
                                             juce::Rectangle<float> area, float s)
{
    // A record owns its child, so there is at most one.
    // The search starts after the record found last and wraps around.
    const auto matches = [child](const ChildRecord& record) {
        CountChildRecordSteps(1);
        return record.child.get() == child;
    };
    // The remembered index can lie past the end once records have been removed, so it is clamped
    // before it becomes an iterator.
    const auto start =
        m_children.begin() + static_cast<std::ptrdiff_t>(std::min(m_recordSearchStart, m_children.size()));
    auto found = std::find_if(start, m_children.end(), matches);
    if (found == m_children.end())
    {
        // The second search covers just the records before the start, so reaching the start means
        // that the child has no record.
        found = std::find_if(m_children.begin(), start, matches);
        if (found == start)
            return;
    }
    // Updating children in record order therefore costs one comparison each, instead of a search
    // from the front every time.
    m_recordSearchStart = static_cast<size_t>(found - m_children.begin()) + 1;
    ++m_childRecordsVersion;
    const float aw = area.getWidth();
    const float ah = area.getHeight();
    {
        ChildRecord& record = *found;
        // An area without size makes these infinite or NaN. They are stored anyway, and HalfUp
        // rejects them at the next layout.
        record.relX = static_cast<float>(x) / aw;
        record.relY = static_cast<float>(y) / ah;
        record.relW = static_cast<float>(w) / aw;
        record.relH = static_cast<float>(h) / ah;
        // Dividing by the scale undoes it: 15 at scale 1.5 is stored as 10, and the scaled mode
        // later turns that back into 15.
        record.absX = (1.0f / s) * static_cast<float>(x);
        record.absY = (1.0f / s) * static_cast<float>(y);
        record.absW = (1.0f / s) * static_cast<float>(w);
        record.absH = (1.0f / s) * static_cast<float>(h);
    }
}

// Needed after a move or resize that should last, since the parent's next layout would otherwise
// put back the recorded bounds.
void SmartComponent::UpdatePositionInParent()
{
    if (SmartComponent* parent = FindSmartParent())
        parent->UpdateChildRecordBounds(this, getX(), getY(), getWidth(), getHeight());
}

void SmartComponent::SetRotation(float degrees)
{
    m_rotationDegrees = degrees;
    ApplyRotation();
}

void SmartComponent::ApplyRotation()
{
    // An angle of zero removes any transform the component has, and skips the call when there is
    // none.
    if (m_rotationDegrees == 0.0f)
    {
        if (isTransformed())
            setTransform({});
        return;
    }
    const float radians = m_rotationDegrees * 0.017453294f;
    // The pivot is in the parent's coordinates, where JUCE applies a component's transform. The
    // halves are integer divisions, so a width of 101 puts it 50 from the left edge.
    const float cx = static_cast<float>(getX() + getWidth() / 2);
    const float cy = static_cast<float>(getY() + getHeight() / 2);
    setTransform(juce::AffineTransform::rotation(radians, cx, cy));
}

// Fitting the height and fitting the width exclude each other: switching one on switches the other
// off, while switching one off leaves the other alone.
void SmartComponent::SetFitHeightToText(bool on)
{
    m_fitHeightToText = on;
    if (on)
        m_fitWidthToText = false;
}

void SmartComponent::SetFitWidthToText(bool on)
{
    m_fitWidthToText = on;
    if (on)
        m_fitHeightToText = false;
}

void SmartComponent::FitHeightToText(const std::string& text, int extra)
{
    const TextDrawable& textPart = GetTextDrawable();
    // Empty text still takes the height of one line of the font, so the component does not
    // collapse.
    const float measured =
        text.empty() ? textPart.GetFont().getHeight() : textPart.GetTextBounds(text, false).getHeight();
    // The measured height is rounded up so that no line is cut. With 17.2 measured, an extra of 4
    // and a padding of 3, the result is 18 + 4 + 6 = 28.
    const int newHeight = extra + static_cast<int>(std::ceil(measured));
    const int height = newHeight + 2 * m_paddingForFitToText;
    // The record is written before the height changes, so a layout of the parent finds the new
    // height and does not restore the old one.
    if (SmartComponent* parent = FindSmartParent())
        parent->UpdateChildRecordBounds(this, getX(), getY(), getWidth(), height);
    SetHeight(height);
}

void SmartComponent::FitWidthToText()
{
    const juce::Font font = GetTextDrawable().GetFont();
    // The two spaces are measured with the text and leave a small gap on each side, on top of the
    // padding.
    const juce::String padded = " " + Tarvel::ToJuceString(TDrawable::GetText()) + " ";
    const int width = static_cast<int>(std::ceil(font.getStringWidthFloat(padded))) + 2 * m_paddingForFitToText;
    if (SmartComponent* parent = FindSmartParent())
        parent->UpdateChildRecordBounds(this, getX(), getY(), width, getHeight());
    SetWidth(width);
}

void SmartComponent::SetDrawableText(const std::string& text)
{
    if (text == TDrawable::GetText())
        return;
    TextDrawable& textPart = GetTextDrawable();
    if (!textPart.HasOwnText() || textPart.GetText() != text)
        textPart.SetText(text); // notifies the repaint handler
    // The signals are sent before the fitting below, so their handlers still see the old size.
    BuiltInSignals& s = SignalsStore();
    EmitIfCreated(s.textChanged, text);
    EmitIfCreated(s.textChangedVoid);
    // Height fitting also depends on the text's layout mode. When that condition fails, width
    // fitting is tried if its flag is set.
    if (textPart.GetLayoutMode() == 1 && m_fitHeightToText)
        FitHeightToText(text, 0);
    else if (m_fitWidthToText)
        FitWidthToText();
    repaint();
}

void SmartComponent::AutoSizeFromImage(const std::string& attributeName)
{
    int w = 0, h = 0;
    if (!GetImageSizeFromAttribute(attributeName, w, h))
        return;
    // The image fills in only the dimensions that are not positive: a 64 by 32 image turns a 0 by
    // 20 component into 64 by 20.
    setBounds(getX(), getY(), getWidth() <= 0 ? w : getWidth(), getHeight() <= 0 ? h : getHeight());
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
