/*
 * Composes a drawable from a background, a border, a text and a foreground, and derives the
 * outline they are painted with from its bounds, corner and border values. InitFromXML reads the
 * parts first and then the drawable's own values, some of which depend on the parts. Area, parent,
 * render context and repaint handler are passed on to all four parts. At painting, GetShapePath
 * gives the outline for the fills and GetBorderPath the line for the stroke, both from the same
 * corner values. GetAttributeDescriptors offers the drawable and its parts through one table of
 * named attributes.
 */
#include "core/graphics/TDrawable.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "CException.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TFont.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// GetBorderPath draws its own corner arcs for partial borders; with another factor they would
// round differently from full borders, which JUCE draws.
constexpr float kCubicFactor = 0.45f; // as juce::Path::addRoundedRectangle

struct Corners
{
    bool topLeft, topRight, bottomLeft, bottomRight;
};

// A corner is rounded when either side meeting there is in the set.
Corners RoundedCornersOf(int32_t sides)
{
    // Each side brings in two corners: top alone rounds both upper ones, and top with left rounds
    // three, leaving only the bottom right square.
    return {(sides & (SideTop | SideLeft)) != 0, (sides & (SideTop | SideRight)) != 0,
            (sides & (SideBottom | SideLeft)) != 0, (sides & (SideBottom | SideRight)) != 0};
}

// A negative o grows the rectangle. Sizes stop at zero: 10 by 4 inset by 3 becomes 4 by 0, with
// its corner moved by 3.
juce::Rectangle<float> Inset(juce::Rectangle<float> b, float o)
{
    return {b.getX() + o, b.getY() + o, std::max(b.getWidth() - 2.0f * o, 0.0f),
            std::max(b.getHeight() - 2.0f * o, 0.0f)};
}

// A drawable's attribute name, its prefix and name joined on the stack: most are read to find
// them absent, and building each as a string would cost more than the question.
class PrefixedName
{
public:
    // The view points into the caller's name, into m_buffer or into m_long, so both the characters
    // of name and this object have to outlive its use. In InitFromXML the temporaries last to the
    // end of the call they are passed to.
    PrefixedName(const std::string& prefix, std::string_view name)
    {
        if (prefix.empty())
            m_view = name;
        else if (prefix.size() + name.size() <= sizeof m_buffer)
        {
            std::copy(prefix.begin(), prefix.end(), m_buffer);
            std::copy(name.begin(), name.end(), m_buffer + prefix.size());
            m_view = std::string_view(m_buffer, prefix.size() + name.size());
        }
        else
        {
            m_long = prefix;
            m_long.append(name);
            m_view = m_long;
        }
    }
    // The view of a copy would still point into the original's buffer, so copying is ruled out.
    PrefixedName(const PrefixedName&) = delete;
    PrefixedName& operator=(const PrefixedName&) = delete;
    operator std::string_view() const { return m_view; }

private:
    char m_buffer[64];
    std::string m_long;
    std::string_view m_view;
};

// Used by DrawBorderWith: its temporary stroke must not ask the owner to repaint while painting.
class NoRepaint : public IDrawable::RepaintHandler
{
public:
    void RepaintDrawable(IDrawable&) override {}
};

} // namespace

TDrawable::TDrawable(std::string title)
    : IDrawable(std::move(title))
{
}

// Reads a number first, and letters only if the text does not start with one. 1 means all sides
// and any other number, 0 included, means none; tl gives top and left. maxLetters is 2 for corners
// and 3 for border sides.
int32_t TDrawable::GetSidesFromAttribute(const std::string& text, const std::string& title, size_t maxLetters)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 also takes hexadecimal and octal forms, so 0x1 counts as 1. end stays at begin when
    // nothing was read, which tells a text of letters from the number 0.
    const long number = std::strtol(begin, &end, 0);
    if (number == 1)
        return SideAll;
    if (number != 0 || end != begin)
        return 0;

    constexpr const char* kLocation = "Tarvel::JuceTarvelLib::TDrawable::GetSidesFromAttribute";
    const std::string quoted = " for drawable " + title + ": \"" + text + "\".";
    // Empty text throws, which is why InitFromXML checks for it before calling. Repeated letters
    // count towards the length: ttt is too long for corners.
    if (text.empty() || text.size() > maxLetters)
        throw CException("Bad corner flag" + quoted, kLocation, 807);
    int32_t sides = 0;
    for (const char c : text)
    {
        switch (std::tolower(static_cast<unsigned char>(c)))
        {
        case 'a':
            sides |= SideAll;
            break;
        case 't':
            sides |= SideTop;
            break;
        case 'b':
            sides |= SideBottom;
            break;
        case 'l':
            sides |= SideLeft;
            break;
        case 'r':
            sides |= SideRight;
            break;
        default:
            throw CException(std::string("Unknown Corner flag '") + c + "'" + quoted, kLocation, 829);
        }
    }
    return sides;
}

// The fallbacks in this getter and the following ones equal the defaults given for the same names
// in GetAttributeDescriptors; change both together.
float TDrawable::GetRoundedCornersSize() const
{
    return InheritedScaled(this, &TDrawable::m_cornerSize, 0.0f);
}
int32_t TDrawable::GetRoundedCorners() const
{
    return Inherited(this, &TDrawable::m_corners, int32_t{0});
}
bool TDrawable::GetBorderOn() const
{
    return Inherited(this, &TDrawable::m_borderOn, false);
}
bool TDrawable::GetTextDisplay() const
{
    return Inherited(this, &TDrawable::m_textDisplay, true);
}
float TDrawable::GetBorderOffset() const
{
    return InheritedScaled(this, &TDrawable::m_borderOffset, 0.0f);
}
int32_t TDrawable::GetBorderStyle() const
{
    return Inherited(this, &TDrawable::m_borderStyle, int32_t{SideAll});
}

// Visits the parts in painting order. SetParent cannot use it, because each part gets a different
// parent there. A further part would have to be added here, in SetParent and in Draw.
template <class Action>
void TDrawable::ForEachPart(Action action)
{
    action(m_background);
    action(m_border);
    action(m_text);
    action(m_foreground);
}

void TDrawable::SetParentArea(juce::Rectangle<float> area)
{
    // The base goes first because GetBounds may depend on the area just set. The parts then get
    // this drawable's own bounds as their parent area, not the area passed in.
    IDrawable::SetParentArea(area);
    const juce::Rectangle<float> bounds = GetBounds();
    ForEachPart([bounds](IDrawable& part) { part.SetParentArea(bounds); });
}

void TDrawable::SetBoundsInParent(juce::Rectangle<float> bounds)
{
    IDrawable::SetBoundsInParent(bounds);
    ForEachPart([bounds](IDrawable& part) { part.SetParentArea(bounds); });
}

// Each part inherits from its counterpart in the parent, background from background and so on. For
// a null parent, or one that is no TDrawable, dynamic_cast gives null and the parts are left
// without a parent.
void TDrawable::SetParent(IDrawable* parent)
{
    IDrawable::SetParent(parent);
    auto* composite = dynamic_cast<TDrawable*>(parent);
    m_background.SetParent(composite != nullptr ? &composite->m_background : nullptr);
    m_border.SetParent(composite != nullptr ? &composite->m_border : nullptr);
    m_text.SetParent(composite != nullptr ? &composite->m_text : nullptr);
    m_foreground.SetParent(composite != nullptr ? &composite->m_foreground : nullptr);
}

void TDrawable::SetRenderContext(RenderContext* context)
{
    IDrawable::SetRenderContext(context);
    ForEachPart([context](IDrawable& part) { part.SetRenderContext(context); });
}

void TDrawable::SetRepaintHandler(RepaintHandler* handler)
{
    IDrawable::SetRepaintHandler(handler);
    ForEachPart([handler](IDrawable& part) { part.SetRepaintHandler(handler); });
}

void TDrawable::SetText(const std::string& text)
{
    // Only an own text that is already equal makes the call do nothing. A text that is equal
    // merely by inheritance is still stored, so that a later change in the parent does not replace
    // it.
    if (m_text.HasOwnText() && m_text.GetText() == text)
        return;
    m_text.SetText(text);
}

std::string TDrawable::GetText() const
{
    return m_text.GetText();
}

void TDrawable::SetTextColour(juce::Colour colour)
{
    m_text.SetColour(colour);
}

void TDrawable::SetFont(const juce::Font& font, bool adjustHeight)
{
    m_text.SetBaseFont(font);
    // juce::Font gives a height while the size wanted is in points, hence the typeface's factor:
    // height 20 with a factor of 0.75 gives 15. Without adjustHeight only the base font is set.
    if (adjustHeight)
        m_text.SetFontSize(font.getHeight() * font.getTypefacePtr()->getHeightToPointsFactor());
}

void TDrawable::SetTextY(float y)
{
    m_text.SetBoundsInParent(m_text.GetBounds().withY(y));
}

// Besides deciding whether DrawBorder paints, the result changes the corner radius in
// GetShapePath. The negated comparison treats a NaN thickness as no border.
bool TDrawable::HasVisibleBorder() const
{
    if (!GetBorderOn() || GetBorderStyle() == 0 || !(m_border.GetThickness() > 0.0f))
        return false;
    const juce::Colour colour = m_border.GetColour();
    if (!m_border.IsGradientOn())
        return colour.getAlpha() != 0;
    // For a gradient, one stop with some opacity is enough. If its single stop is clear, the plain
    // colour's alpha decides, and a gradient without stops counts as invisible.
    const std::vector<GradientStop>& stops = m_border.GetGradientRef().colours;
    for (const GradientStop& stop : stops)
        if (stop.colour.getAlpha() != 0)
            return true;
    return stops.size() == 1 && colour.getAlpha() != 0;
}

// The outline for the fills: the bounds inset by the border offset, a plain rectangle unless
// corners are chosen and the radius is positive. Bounds of 100 by 40 at the origin with an offset
// of 2 give 96 by 36 at 2,2.
DrawableShape TDrawable::GetShapePath(std::optional<juce::Rectangle<float>> bounds) const
{
    const juce::Rectangle<float> b = bounds.value_or(GetBounds());
    float radius = GetRoundedCornersSize();
    const float offset = GetBorderOffset();
    const int32_t corners = GetRoundedCorners();
    const juce::Rectangle<float> area = Inset(b, offset);
    if (corners == 0 || !(radius > 0.0f))
        return DrawableShape::Rect(area);

    // The fill reaches under the border, so its corners are a border thickness wider.
    if (HasVisibleBorder())
        radius = std::max(m_border.GetDrawnThickness() + radius - offset, 0.0f);
    const Corners rounded = RoundedCornersOf(corners);
    juce::Path path;
    path.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                             rounded.topLeft, rounded.topRight, rounded.bottomLeft, rounded.bottomRight);
    // The path shape carries the full bounds rather than the inset area; bounds without a size
    // fall back to the path's own extent.
    const juce::Rectangle<float> shapeBounds = b.getWidth() > 0.0f && b.getHeight() > 0.0f ? b : path.getBounds();
    return DrawableShape::FromPath(std::move(path), shapeBounds);
}

// Shrinks the fill outline by the border thickness. The test is GetBorderOn, not HasVisibleBorder,
// so a switched-on border of a transparent colour still takes up its thickness.
DrawableShape TDrawable::GetInnerShape() const
{
    DrawableShape shape = GetShapePath();
    const float t = m_border.GetDrawnThickness();
    if (!GetBorderOn() || t == 0.0f)
        return shape;
    if (shape.kind == DrawableShape::Path)
    {
        const juce::Rectangle<float> pathBounds = shape.path.getBounds();
        // The scale takes two thicknesses off each dimension and the shift moves the result in
        // from the edge: a path from 0 to 100 with t 5 becomes 0 to 90, then 5 to 95. The lower
        // limit of 1 keeps an empty path from dividing by zero.
        shape.path.applyTransform(juce::AffineTransform::scale(1.0f - 2.0f * t / std::max(pathBounds.getWidth(), 1.0f),
                                                               1.0f - 2.0f * t / std::max(pathBounds.getHeight(), 1.0f))
                                      .translated(t, t));
        shape.bounds = shape.path.getBounds();
    }
    else
    {
        shape.bounds = Inset(shape.bounds, t);
    }
    return shape;
}

// Gives the line the stroke is centred on, half a thickness inside the bounds, so that the
// stroke's outer edge lies on them. With bounds from 0 to 100 and t 4 the line runs from 2 to 98.
// A thickness passed in replaces the border's own, and the border offset plays no part.
DrawableShape TDrawable::GetBorderPath(std::optional<juce::Rectangle<float>> bounds,
                                       std::optional<float> thickness) const
{
    const juce::Rectangle<float> b = bounds.value_or(GetBounds());
    const float r = GetRoundedCornersSize();
    const int32_t corners = GetRoundedCorners();
    const float t = thickness.value_or(m_border.GetDrawnThickness());

    const float half = t / 2.0f;
    const float x0 = b.getX() + half;
    const float y0 = b.getY() + half;
    const float w = std::max(b.getWidth() - t, 0.0f);
    const float h = std::max(b.getHeight() - t, 0.0f);
    const float xr = x0 + w;
    const float yb = y0 + h;
    const int32_t sides = GetBorderStyle();

    juce::Path path;
    // All four sides make a closed figure with every corner joined; the open strokes of the other
    // branch would leave two loose ends at the top left.
    if (sides == SideAll)
    {
        if (corners != 0)
        {
            const Corners rounded = RoundedCornersOf(corners);
            path.addRoundedRectangle(x0, y0, w, h, r, r, rounded.topLeft, rounded.topRight, rounded.bottomLeft,
                                     rounded.bottomRight);
        }
        else
        {
            path.addRectangle(x0, y0, w, h);
        }
    }
    else
    {
        // Open strokes along the chosen sides, clockwise from the top. A side ends short of a
        // rounded corner, exactly at a square corner shared with a drawn side, and half a
        // thickness past a square corner whose other side is not drawn (a square stroke end).
        const Corners rounded = corners != 0 ? RoundedCornersOf(corners) : Corners{false, false, false, false};
        // Limited to half the line's size so that two rounded corners on one side cannot overlap:
        // with w 12 a radius of 10 becomes 6.
        const float rx = std::min(r, w / 2.0f);
        const float ry = std::min(r, h / 2.0f);
        const float k = kCubicFactor;
        const bool top = (sides & SideTop) != 0;
        const bool right = (sides & SideRight) != 0;
        const bool bottom = (sides & SideBottom) != 0;
        const bool left = (sides & SideLeft) != 0;
        // direction is 1 towards a right or bottom corner and -1 towards a left or top one. With
        // xr 98, half 2 and rx 10, a rounded end lies at 88, a square one beside a drawn side at
        // 98, and a free one at 100, the edge of the bounds.
        const auto end = [half](bool roundedCorner, bool neighbourDrawn, float corner, float shortBy, float direction) {
            if (roundedCorner)
                return corner - direction * shortBy;
            return neighbourDrawn ? corner : corner + direction * half;
        };
        // A side after a drawn one starts where that one ended.
        const auto moveOrContinue = [&path](bool continues, float x, float y) {
            // A new sub-path between two drawn sides would replace the mitred join at their corner
            // with two butt ends.
            if (!continues)
                path.startNewSubPath(x, y);
        };

        if (top)
        {
            path.startNewSubPath(end(rounded.topLeft, left, x0, rx, -1.0f), y0);
            path.lineTo(end(rounded.topRight, right, xr, rx, 1.0f), y0);
            // Each arc is drawn by the side that comes first clockwise, and only if the next side
            // is drawn too; otherwise the line just stops short of the corner. With xr 98 and rx
            // 10 the arc leaves the top at 88, its first control point at 93.5.
            if (rounded.topRight && right)
                path.cubicTo(xr - k * rx, y0, xr, y0 + k * ry, xr, y0 + ry);
        }
        if (right)
        {
            moveOrContinue(top, xr, end(rounded.topRight, top, y0, ry, -1.0f));
            path.lineTo(xr, end(rounded.bottomRight, bottom, yb, ry, 1.0f));
            if (rounded.bottomRight && bottom)
                path.cubicTo(xr, yb - k * ry, xr - k * rx, yb, xr - rx, yb);
        }
        if (bottom)
        {
            moveOrContinue(right, end(rounded.bottomRight, right, xr, rx, 1.0f), yb);
            path.lineTo(end(rounded.bottomLeft, left, x0, rx, -1.0f), yb);
            if (rounded.bottomLeft && left)
                path.cubicTo(x0 + k * rx, yb, x0, yb - k * ry, x0, yb - ry);
        }
        if (left)
        {
            moveOrContinue(bottom, x0, end(rounded.bottomLeft, bottom, yb, ry, 1.0f));
            path.lineTo(x0, end(rounded.topLeft, top, y0, ry, -1.0f));
            if (rounded.topLeft && top)
                path.cubicTo(x0, y0 + k * ry, x0 + k * rx, y0, x0 + rx, y0);
        }
    }
    const juce::Rectangle<float> shapeBounds = b.getWidth() > 0.0f && b.getHeight() > 0.0f ? b : path.getBounds();
    return DrawableShape::FromPath(std::move(path), shapeBounds);
}

void TDrawable::DrawBackground(juce::Graphics& g) const
{
    m_background.DrawShape(g, GetShapePath());
}

void TDrawable::DrawBorder(juce::Graphics& g) const
{
    if (HasVisibleBorder())
        m_border.DrawShape(g, GetBorderPath());
}

void TDrawable::DrawText(juce::Graphics& g) const
{
    if (!GetTextDisplay() || m_text.IsInvisible())
        return;
    const juce::Rectangle<float> b = GetBounds();
    // The text is drawn relative to the drawable's corner, so bounds at 10,5 shift the context by
    // 10 and 5. At the origin the state save and the transform are not needed.
    if (b.getX() == 0.0f && b.getY() == 0.0f)
    {
        m_text.Draw(g);
        return;
    }
    const juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(juce::AffineTransform::translation(b.getX(), b.getY()));
    m_text.Draw(g);
}

void TDrawable::DrawForeground(juce::Graphics& g) const
{
    m_foreground.DrawShape(g, GetShapePath());
}

void TDrawable::Draw(juce::Graphics& g) const
{
    AssertMessageThread();
    DrawBackground(g);
    DrawBorder(g);
    DrawText(g);
    DrawForeground(g);
}

// Paints the fill outline in one flat colour, whatever fill the background has. No state is saved,
// so g keeps this colour afterwards.
void TDrawable::FillShape(juce::Graphics& g, juce::Colour colour) const
{
    if (colour.getAlpha() == 0)
        return;
    const DrawableShape shape = GetShapePath();
    g.setColour(colour);
    if (shape.kind == DrawableShape::Rectangle)
    {
        g.fillRect(shape.bounds);
        return;
    }
    juce::Path path = shape.path;
    if (shape.kind == DrawableShape::Ellipse)
        path.addEllipse(shape.bounds);
    if (!g.isClipEmpty() && !path.isEmpty())
        g.fillPath(path);
}

// Draws the border in another colour and thickness without setting them on m_border. The temporary
// stroke has m_border as its parent, so that values it does not set itself, such as the dash
// length, come from there.
void TDrawable::DrawBorderWith(juce::Graphics& g, juce::Colour colour, float thickness,
                               juce::Rectangle<float> bounds) const
{
    // Declared before frame so that it is destroyed after it, and attached before the colour and
    // thickness are set, so that their repaint requests end here.
    NoRepaint quiet;
    StrokeDrawable frame;
    frame.SetRepaintHandler(&quiet);
    frame.SetParent(const_cast<StrokeDrawable*>(&m_border));
    frame.SetColour(colour);
    frame.SetThickness(thickness);
    // Bounds without a size mean the drawable's own. The thickness goes to the path as well as to
    // the stroke, so that the line is inset by half of the width being drawn.
    const bool usable = bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f;
    frame.DrawShape(g, GetBorderPath(usable ? std::optional(bounds) : std::nullopt, thickness));
}

// A part is read only if an attribute with its prefix is found. Background, border and foreground
// do not read bounds, since they are drawn with the drawable's outline; the text gets the prefix
// unextended and reads a box of its own.
void TDrawable::InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                            const std::string& prefix, bool readBounds)
{
    if (HasAnyAttribute(PrefixedName(prefix, "bg-"), &node, style))
        m_background.InitFromXML(node, style, context, prefix + "bg-", false);
    if (HasAnyAttribute(PrefixedName(prefix, "border-"), &node, style))
        m_border.InitFromXML(node, style, context, prefix + "border-", false);
    if (HasAnyAttribute(PrefixedName(prefix, "text"), &node, style))
        m_text.InitFromXML(node, style, context, prefix, true);
    if (HasAnyAttribute(PrefixedName(prefix, "fg-"), &node, style))
        m_foreground.InitFromXML(node, style, context, prefix + "fg-", false);

    if (const auto corners = ReadExpandedText(context, PrefixedName(prefix, "rounded-corners"), node, style);
        corners && !corners->empty())
        m_corners = GetSidesFromAttribute(*corners, GetTitle(), 2);
    // Read after the corner letters, because a positive size with no corners chosen rounds all
    // four: a size of 8 alone is enough. A corner value of 0 counts as none chosen here.
    m_cornerSize = ReadOptionalFloat(context, PrefixedName(prefix, "rounded-corners-size"), node, style);
    if (m_cornerSize.value_or(0.0f) > 0.0f && GetRoundedCorners() == 0)
        m_corners = SideAll;
    m_borderOffset = ReadOptionalFloat(context, PrefixedName(prefix, "border-offset"), node, style);
    if (const auto sides = ReadExpandedText(context, PrefixedName(prefix, "border-style"), node, style);
        sides && !sides->empty())
        m_borderStyle = GetSidesFromAttribute(*sides, GetTitle(), 3);
    m_borderOn = ReadOptionalBool(context, PrefixedName(prefix, "border"), node, style);
    // A border thickness alone switches the border on, unless this drawable says otherwise or
    // already inherits it.
    if (m_border.GetDrawnThickness() > 0.0f && !m_borderOn.has_value() && !GetBorderOn())
        m_borderOn = true;
    m_textDisplay = ReadOptionalBool(context, PrefixedName(prefix, "text-display"), node, style);
    if (readBounds)
        InitBoundsFromXML(node, style, context, prefix);
    // Runs last, so that the unprefixed names win over what the parts have already read, and only
    // without a prefix, since several prefixed drawables read from one node would otherwise all
    // take the same values.
    if (prefix.empty())
        ReadLegacyAttributes(node, style, context);
}

void TDrawable::ReadLegacyAttributes(const XmlNode& node, const XmlNode* style, const BasicShared& context)
{
    if (HasGradientAttributes(node, style, ""))
    {
        Gradient gradient;
        ParseGradient(gradient, node, style, context, GetTitle(), "");
        m_background.SetGradient(gradient);
    }
    if (const auto font = ReadExpandedText(context, "font", node, style); font && !font->empty())
        m_text.SetBaseFont(TFont::GetInstance()->GetFont(*font));
    if (const auto size = ReadOptionalFloat(context, "fontsize", node, style))
        m_text.SetFontSize(*size);
    if (const auto ellipsize = ReadOptionalBool(context, "ellipsize", node, style))
        m_text.SetEllipsize(*ellipsize);
    // These two are read only for fitted text, so the layout mode has to be known by now; m_text
    // was read earlier in InitFromXML.
    if (m_text.GetLayoutMode() == TextDrawable::Fitted)
    {
        if (const auto lines = ReadOptionalInt(context, "fitted-max-lines", node, style))
            m_text.SetFittedMaxLines(*lines);
        if (const auto squeeze = ReadOptionalFloat(context, "fitted-horizontal-squeeze", node, style))
            m_text.SetFittedMinScale(*squeeze);
    }
    if (const auto underline = ReadOptionalFloat(context, "underline", node, style))
        m_text.SetUnderline(*underline != 0.0f);
    // An attribute of 0 still sets CaseNone, which differs from leaving it out: then the case mode
    // is not touched.
    if (const auto upper = ReadOptionalFloat(context, "uppercase", node, style))
        m_text.SetCaseMode(*upper != 0.0f ? TextDrawable::CaseUpper : TextDrawable::CaseNone);
    if (const auto spacing = ReadOptionalFloat(context, "text-spacing", node, style))
        m_text.SetCharSpacing(*spacing);
}

const AttributeTable& TDrawable::GetAttributeDescriptors() const
{
    // Built once, at the first call, and shared by all drawables. The part tables come in as
    // arguments because the builder captures nothing, and the entries reach a part through the
    // holder they are given, not through this.
    static const AttributeTable table = [](const AttributeTable& fill, const AttributeTable& textTable,
                                           const AttributeTable& stroke) {
        using Self = TDrawable;
        AttributeTable t("drawable");
        t.AddPrefixed(
            "bg-", [](AttributesHolder& h) -> AttributesHolder& { return static_cast<Self&>(h).m_background; }, fill);
        t.AddPrefixed(
            "fg-", [](AttributesHolder& h) -> AttributesHolder& { return static_cast<Self&>(h).m_foreground; }, fill);
        t.AddPrefixed(
            "", [](AttributesHolder& h) -> AttributesHolder& { return static_cast<Self&>(h).m_text; }, textTable);
        t.AddPrefixed(
            "border-", [](AttributesHolder& h) -> AttributesHolder& { return static_cast<Self&>(h).m_border; }, stroke);

        t.Add("title",
              {AttributeType::String,
               std::string(),
               [](const AttributesHolder& h) { return AttributeValue(AttributeTable::Cast<Self>(h).GetTitle()); },
               [](AttributesHolder& h, const AttributeValue& v) {
                   AttributeTable::Cast<Self>(h).SetTitle(v.ToStringChecked());
               },
               {},
               AttributeFlagNotCopied});
        t.AddAccessors<Self>("border", false, &Self::GetBorderOn, &Self::SetBorderOn);
        t.AddAccessors<Self>("border-style", int32_t{SideAll}, &Self::GetBorderStyle, &Self::SetBorderStyle);
        t.AddAccessors<Self>("rounded-corners", 0, &Self::GetRoundedCorners, &Self::SetRoundedCorners);
        t.descriptors["rounded-corners"].parser = [](const std::string& text, const std::string& owner) {
            return AttributeValue(GetSidesFromAttribute(text, owner, 2));
        };
        t.AddAccessors<Self>("rounded-corners-size", 0.0f, &Self::GetRoundedCornersSize, &Self::SetRoundedCornersSize);
        t.AddAccessors<Self>("border-offset", 0.0f, &Self::GetBorderOffset, &Self::SetBorderOffset);
        t.AddAccessors<Self>("text", std::string(), &Self::GetText, &Self::SetText);

        // Entries that reach the text part.
        const auto textEntry = [&t](const char* name, AttributeDescriptor entry) { t.Add(name, std::move(entry)); };
        const auto text = [](const AttributesHolder& h) -> const TextDrawable& {
            return AttributeTable::Cast<Self>(h).m_text;
        };
        const auto textRef = [](AttributesHolder& h) -> TextDrawable& { return AttributeTable::Cast<Self>(h).m_text; };
        // Makes an entry for one value of the text box: it takes the current box, changes that
        // value and writes the whole box back, so 5,6,50,20 with text-x 8 becomes 8,6,50,20. The
        // stored lambdas capture by value because they outlive this builder; the reference
        // captures are used only while it runs.
        const auto boundsEntry = [&](const char* name, auto read, auto write) {
            textEntry(name,
                      {AttributeType::Float,
                       0.0f,
                       [text, read](const AttributesHolder& h) { return AttributeValue(read(text(h).GetBounds())); },
                       [textRef, write](AttributesHolder& h, const AttributeValue& v) {
                           TextDrawable& part = textRef(h);
                           part.SetBoundsInParent(write(part.GetBounds(), v.ToFloatChecked()));
                       },
                       {},
                       AttributeFlagNone});
        };
        textEntry("ellipsize", {AttributeType::Bool,
                                false,
                                [text](const AttributesHolder& h) { return AttributeValue(text(h).GetEllipsize()); },
                                [textRef](AttributesHolder& h, const AttributeValue& v) {
                                    textRef(h).SetEllipsize(v.ToBoolChecked());
                                },
                                {},
                                AttributeFlagNone});
        boundsEntry(
            "text-x", [](juce::Rectangle<float> r) { return r.getX(); },
            [](juce::Rectangle<float> r, float v) { return r.withX(v); });
        textEntry("text-y", {AttributeType::Float,
                             0.0f,
                             [text](const AttributesHolder& h) { return AttributeValue(text(h).GetBounds().getY()); },
                             [](AttributesHolder& h, const AttributeValue& v) {
                                 AttributeTable::Cast<Self>(h).SetTextY(v.ToFloatChecked());
                             },
                             {},
                             AttributeFlagNone});
        boundsEntry(
            "text-w", [](juce::Rectangle<float> r) { return r.getWidth(); },
            [](juce::Rectangle<float> r, float v) { return r.withWidth(std::max(v, 0.0f)); });
        boundsEntry(
            "text-h", [](juce::Rectangle<float> r) { return r.getHeight(); },
            [](juce::Rectangle<float> r, float v) { return r.withHeight(std::max(v, 0.0f)); });
        textEntry("text-color", {AttributeType::Colour,
                                 juce::Colour(0xFF000000u),
                                 [text](const AttributesHolder& h) { return AttributeValue(text(h).GetColour()); },
                                 [](AttributesHolder& h, const AttributeValue& v) {
                                     AttributeTable::Cast<Self>(h).SetTextColour(v.ToColourChecked());
                                 },
                                 {},
                                 AttributeFlagNone});
        textEntry(
            "text-justify",
            {AttributeType::Int, int64_t{juce::Justification::centred},
             [text](const AttributesHolder& h) { return AttributeValue(text(h).GetJustification()); },
             [textRef](AttributesHolder& h, const AttributeValue& v) { textRef(h).SetJustification(v.ToIntChecked()); },
             [](const std::string& value, const std::string& owner) {
                 return AttributeValue(TextDrawable::GetJustificationFromAttribute(value, owner));
             },
             AttributeFlagNone});
        t.AddAccessors<Self>("text-display", true, &Self::GetTextDisplay, &Self::SetTextDisplay);
        textEntry("fitted-max-lines",
                  {AttributeType::Int,
                   int64_t{1000},
                   [text](const AttributesHolder& h) { return AttributeValue(text(h).GetFittedMaxLines()); },
                   [textRef](AttributesHolder& h, const AttributeValue& v) {
                       textRef(h).SetFittedMaxLines(v.ToIntChecked());
                   },
                   {},
                   AttributeFlagNone});
        textEntry("fitted-horizontal-squeeze",
                  {AttributeType::Float,
                   0.0f,
                   [text](const AttributesHolder& h) { return AttributeValue(text(h).GetFittedMinScale()); },
                   [textRef](AttributesHolder& h, const AttributeValue& v) {
                       textRef(h).SetFittedMinScale(v.ToFloatChecked());
                   },
                   {},
                   AttributeFlagNone});
        textEntry("fontsize", {AttributeType::Float,
                               14.0f,
                               [text](const AttributesHolder& h) { return AttributeValue(text(h).GetFontSize()); },
                               [textRef](AttributesHolder& h, const AttributeValue& v) {
                                   textRef(h).SetFontSize(v.ToFloatChecked());
                               },
                               {},
                               AttributeFlagNone});
        textEntry("font", {AttributeType::String,
                           std::string("<Sans-Serif>"),
                           [text](const AttributesHolder& h) {
                               return AttributeValue(TFont::GetInstance()->GetFontName(text(h).GetBaseFont()));
                           },
                           [](AttributesHolder& h, const AttributeValue& v) {
                               AttributeTable::Cast<Self>(h).SetFont(TFont::GetInstance()->GetFont(v.ToStringChecked()),
                                                                     false);
                           },
                           {},
                           AttributeFlagNone});
        textEntry("underline", {AttributeType::Bool,
                                false,
                                [text](const AttributesHolder& h) { return AttributeValue(text(h).GetUnderline()); },
                                [textRef](AttributesHolder& h, const AttributeValue& v) {
                                    textRef(h).SetUnderline(v.ToBoolChecked());
                                },
                                {},
                                AttributeFlagNone});
        // Only CaseUpper reads as true. Writing false sets CaseNone and so replaces any other case
        // mode.
        textEntry("uppercase",
                  {AttributeType::Bool,
                   false,
                   [text](const AttributesHolder& h) {
                       return AttributeValue(text(h).GetCaseMode() == TextDrawable::CaseUpper);
                   },
                   [textRef](AttributesHolder& h, const AttributeValue& v) {
                       textRef(h).SetCaseMode(v.ToBoolChecked() ? TextDrawable::CaseUpper : TextDrawable::CaseNone);
                   },
                   {},
                   AttributeFlagNone});
        return t;
    }(m_background.GetAttributeDescriptors(), m_text.GetAttributeDescriptors(), m_border.GetAttributeDescriptors());
    return table;
}

} // namespace Tarvel::JuceTarvelLib
