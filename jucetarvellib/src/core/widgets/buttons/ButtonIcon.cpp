// Button: the icon (glyphs of an icon font beside the text) and the switch knob.
#include <algorithm>
#include "JuceText.h"
#include <cmath>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TFont.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/buttons/KnobPlacement.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr const char* kIconAttributeSource = "Tarvel::JuceTarvelLib::Button::GetIconAttribute";
// The largest finite float, passed as the upper limit where an attribute has no bound of its own.
constexpr float kNoMaximum = 3.4028235e38f;
// The automatic margin around an icon, in pixels.
constexpr float kDefaultIconMargin = 8.0f;

// Accepts a null attribute and gives an empty string for it, so a lookup result can be passed in
// directly; the switch positions below rely on this and treat empty as not given.
std::string ExpandedText(const XmlAttribute* attribute, const DeclarativeUI::SShared& context)
{
    return attribute == nullptr ? std::string() : context.ExpandConstants(std::string(ValueOf(*attribute)));
}

} // namespace

// Reads the icon in one of two exclusive ways: automatic placement from margins and order flags,
// or an explicit box from icon-x, icon-y, icon-w and icon-h. Mixing them throws a CException that
// starts with the node's name.
IconAttributes Button::GetIconAttribute(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& numbers = context.doubleConstants;
    IconAttributes icon;
    icon.enabled = true;
    if (const XmlAttribute* font = GetAttribute("icon-font", &node, style))
        icon.fontName = ExpandedText(font, context);
    icon.fontSize = GetFloatAttribute("icon-fontsize", &node, style, icon.fontSize, numbers, kNoMaximum);
    if (const XmlAttribute* text = GetAttribute("icon-text", &node, style))
        icon.text = ExpandedText(text, context);

    // Presence is tested apart from the value, because the conflicts below depend on an attribute
    // being written at all: vertical-icon set to false beside icon-x is still an error.
    const auto has = [&](const char* name) { return GetAttribute(name, &node, style) != nullptr; };
    const bool margin = has("icon-margin");
    const bool before = has("icon-margin-before");
    const bool after = has("icon-margin-after");
    const bool vertical = has("vertical-icon");
    const bool textBefore = has("text-before-icon");
    // One of the four is enough to choose the explicit box; those left out are then read as 0.
    const bool explicitBox = has("icon-x") || has("icon-y") || has("icon-w") || has("icon-h");
    const std::string tag(NameOf(node));
    if (!explicitBox)
    {
        if (!margin)
        {
            if (before)
            {
                // Margins are given in pixels and -1 stands for automatic. Clearing
                // marginsRelative tells UpdateIconLayout to divide them by the button's width,
                // which isn't known yet here.
                icon.marginBefore = GetFloatAttribute("icon-margin-before", &node, style, -1.0f, numbers, kNoMaximum);
                icon.marginsRelative = false;
            }
            if (after)
            {
                icon.marginAfter = GetFloatAttribute("icon-margin-after", &node, style, -1.0f, numbers, kNoMaximum);
                icon.marginsRelative = false;
            }
            icon.textMarginAfter = GetFloatAttribute("text-margin-after", &node, style, 0.0f, numbers, kNoMaximum);
        }
        else
        {
            icon.marginsRelative = false;
            if (before || after)
                throw CException(tag + ": Can't set icon-margin if icon-margin-before or icon-margin-after is set.",
                                 kIconAttributeSource, __LINE__);
            const float both = GetFloatAttribute("icon-margin", &node, style, -1.0f, numbers, kNoMaximum);
            icon.marginBefore = both;
            icon.marginAfter = both;
        }
        icon.verticalIcon = GetBoolAttributeOrDefault("vertical-icon", &node, style, false, numbers);
        icon.textBeforeIcon = GetBoolAttributeOrDefault("text-before-icon", &node, style, false, numbers);
    }
    else
    {
        if (margin || before || after || vertical || textBefore)
            throw CException(tag +
                                 ": icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon.",
                             kIconAttributeSource, __LINE__);
        // With this off, UpdateIconLayout leaves the box alone, and PaintIcon multiplies its four
        // numbers by the button's size: they are fractions, not pixels.
        icon.automaticPlacement = false;
        icon.x = GetFloatAttribute("icon-x", &node, style, 0.0f, numbers, kNoMaximum);
        icon.w = GetFloatAttribute("icon-w", &node, style, 0.0f, numbers, kNoMaximum);
        icon.y = GetFloatAttribute("icon-y", &node, style, 0.0f, numbers, kNoMaximum);
        icon.h = GetFloatAttribute("icon-h", &node, style, 0.0f, numbers, kNoMaximum);
    }
    const float degrees = GetFloatAttribute("icon-rotation", &node, style, 0.0f, numbers, 360.0f);
    // Degrees to radians as pi times 1/180: 90 becomes about 1.5708.
    icon.rotation = degrees * 3.1415927f * 0.0055555557f;
    return icon;
}

// Makes a new Font object instead of changing the shared one, so a copy of the attributes that
// still points at the old font is not affected. The icon's own size counts only when positive and
// absolute; otherwise the height of the button's text font is used.
void Button::ReloadIconFont()
{
    juce::Font font = TFont::GetInstance()->GetFont(m_icon.fontName);
    const float height =
        m_icon.fontSize > 0.0f && !m_iconSizesRelative ? m_icon.fontSize : GetTextDrawable().GetFont().getHeight();
    font.setHeight(height);
    m_icon.font = std::make_shared<juce::Font>(font);
}

// The font is loaded before the layout because the layout measures the glyphs with it; without a
// font their width would count as 0. The colours set at the end replace those the button had, so a
// caller with its own colours must set them after this call.
void Button::SetIconFont(const IconAttributes& icon)
{
    m_icon = icon;
    ReloadIconFont();
    UpdateIconLayout();
    if (GetRoundedCorners() != 15)
        SetRoundedCorners(15);
    SetHoverColour(juce::Colour(0x44FFFFFFu));
    SetBackgroundColour(juce::Colour(0xFF000000u));
    SetDisableColour(juce::Colour(0x80FFFFFFu));
}

// An empty text also disables the icon, which stops both its layout and its painting. No repaint
// is requested here; SetIconText adds it.
void Button::SetIconTextInternal(const std::string& text)
{
    m_icon.text = text;
    m_icon.enabled = !text.empty();
    UpdateIconLayout();
}

void Button::SetIconText(const std::string& text)
{
    SetIconTextInternal(text);
    repaint();
}

// Rounded up to whole pixels, so the box is never narrower than the measured text. Gives 0 without
// font or text.
float Button::IconGlyphWidth() const
{
    if (m_icon.font == nullptr || m_icon.text.empty())
        return 0.0f;
    return std::ceil(m_icon.font->getStringWidthFloat(Tarvel::ToJuceString(m_icon.text)));
}

// Works in two units: the icon box is kept as fractions of the button's size, while the text
// bounds are in pixels. Font height and margins are settled first, since the placement cases below
// depend on them.
void Button::UpdateIconLayout()
{
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    // The width divides nearly everything below. Margins in pixels simply wait for the first
    // layout with a real width.
    if (!m_icon.enabled || width <= 0.0f)
        return;
    if (m_iconFontFollowsWidth && m_iconSizesRelative && m_icon.font != nullptr)
    {
        // Here fontSize is a fraction of the width: 0.2 on a button 100 wide gives a height of 20.
        // This must come before the glyphs are measured.
        const float wanted = std::clamp(width * m_icon.fontSize, 0.1f, 10000.0f);
        if (m_icon.font->getHeight() != wanted)
            m_icon.font->setHeight(wanted);
    }
    // Done once, and the flag keeps a later layout from dividing again. A margin of 10 at width
    // 200 becomes 0.05, so after a resize to 400 it covers 20 pixels. The -1 marker is left out of
    // the division, as the comparisons below need it exact.
    if (!m_icon.marginsRelative)
    {
        if (m_icon.marginBefore != -1.0f)
            m_icon.marginBefore /= width;
        if (m_icon.marginAfter != -1.0f)
            m_icon.marginAfter /= width;
        m_icon.marginsRelative = true;
    }
    if (!m_icon.automaticPlacement)
        return;

    const float scale = GetRenderScale();
    m_icon.x = 0.0f;
    m_icon.y = 0.0f;
    m_icon.h = 1.0f;
    TextDrawable& text = GetTextDrawable();
    juce::Rectangle<float> area = text.GetBounds();
    const float glyphs = IconGlyphWidth();
    if (m_icon.text.empty())
    {
        m_icon.w = 0.0f;
        area.setWidth(width - area.getX() - scale * m_icon.textMarginAfter);
    }
    else if (GetText().empty())
    {
        // Icon without text: centred unless a leading margin is given. Glyphs of 20 in a width of
        // 100 give w = 0.2 and x = 0.4.
        m_icon.w = glyphs / width;
        m_icon.x = m_icon.marginBefore != -1.0f ? m_icon.marginBefore : (1.0f - m_icon.w) / 2.0f;
    }
    else if (m_icon.verticalIcon)
    {
        // Icon and text each get half the height and overlap a little: at height 100 the first one
        // spans 10 to 60 and the second 45 to 95, whichever of them comes first.
        m_icon.w = glyphs / width;
        m_icon.h = 0.5f;
        m_icon.x = (1.0f - m_icon.w) / 2.0f;
        area = {0.0f, (m_icon.textBeforeIcon ? 0.1f : 0.45f) * height, width, 0.5f * height};
        m_icon.y = m_icon.textBeforeIcon ? 0.45f : 0.1f;
    }
    else
    {
        // The automatic margin is worked out anew at each layout and not stored, so it stays 8
        // pixels at any width, unlike a given margin, which scales with the button.
        const float before = m_icon.marginBefore != -1.0f ? m_icon.marginBefore : kDefaultIconMargin / width;
        const float after = m_icon.marginAfter != -1.0f ? m_icon.marginAfter : kDefaultIconMargin / width;
        const float iw = glyphs / width;
        if (m_icon.textBeforeIcon)
        {
            // Icon at the right end, text in what is left. With width 200, glyphs of 20 and
            // automatic margins, x = 1 - 0.1 - 0.04 = 0.86, so the icon spans 172 to 192 and the
            // text 0 to 164.
            m_icon.x = 1.0f - iw - after;
            m_icon.w = iw;
            area.setX(0.0f);
            area.setWidth((1.0f - iw - after - before) * width);
        }
        else
        {
            // The box runs from the left edge to the end of the glyphs, drawn right-aligned in it.
            m_icon.w = std::min((1.0f - iw) / 2.0f, before) + iw;
            // The min above keeps the leading gap from exceeding the one that would centre the
            // glyphs. With width 200, glyphs of 20 and automatic margins, w = 0.04 + 0.1 = 0.14,
            // the glyphs span 8 to 28 and the text starts at (0.14 + 0.04) * 200 = 36.
            const float x = (m_icon.w + after) * width;
            area.setX(x);
            area.setWidth(width - x - scale * m_icon.textMarginAfter);
        }
    }
    // The hover and disabled drawables have text of their own; giving them the same bounds keeps
    // the label in place when the button's look changes.
    text.SetBoundsInParent(area);
    for (TDrawable* other : {&GetHoverDrawable(), &GetDisabledDrawable()})
        if (other->GetTextDrawable().GetBounds() != area)
            other->GetTextDrawable().SetBoundsInParent(area);
}

void Button::PaintIcon(juce::Graphics& g)
{
    if (!m_icon.enabled || m_icon.text.empty() || m_icon.font == nullptr)
        return;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    juce::Colour colour = GetTextDrawable().GetColour();
    // The hover colour gives way when text colours are set and the button is on, so the on state
    // keeps its own text colour under the mouse.
    if (isEnabled() && IsHovered() && m_textColourHover != UnsetColour && (!m_textColoursSet || !m_state))
        colour = m_textColourHover;
    if (!isEnabled())
        colour = GetDisabledDrawable().GetTextDrawable().GetColour().overlaidWith(GetDisableColour());
    const juce::Rectangle<float> box(width * m_icon.x, height * m_icon.y, width * m_icon.w, height * m_icon.h);
    // In JUCE's flags 36 is centred both ways and 34 is right-aligned and vertically centred.
    // Beside a text, the automatic box may include the leading margin on its left, so centring
    // there would pull the glyphs into that margin.
    const juce::Justification justification =
        !m_icon.automaticPlacement || m_icon.verticalIcon ? juce::Justification(36) : juce::Justification(34);
    // Restores the graphics state on every way out, so the rotation below doesn't affect what is
    // painted afterwards.
    const juce::Graphics::ScopedSaveState state(g);
    if (m_icon.rotation > 0.0f)
        g.addTransform(juce::AffineTransform::rotation(m_icon.rotation, box.getCentreX(), box.getCentreY()));
    const juce::String text = Tarvel::ToJuceString(m_icon.text);
    if (GetTextDrawable().GetGlow())
    {
        // The glow needs outlines it can stroke, so the text becomes a path instead of being drawn
        // as text.
        juce::GlyphArrangement glyphs;
        glyphs.addJustifiedText(*m_icon.font, text, box.getX(), box.getY(), box.getWidth(), justification);
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                             justification);
        juce::Path path;
        glyphs.createPath(path);
        // The glow reaches half the button's height. The test for f > 0 in the loop matters at
        // height 0, where the pass for i = 0 would divide by zero.
        const float f = height / 2.0f;
        const int r = static_cast<int>(f);
        float sum = 0.0f;
        for (int i = r; i >= 0 && f > 0.0f; --i)
        {
            const float ratio = 2.0f * static_cast<float>(i) / f;
            const float gauss = std::exp(-(ratio * ratio));
            // Strokes run from wide to narrow and lie over each other, so each adds only the part
            // missing between the level already reached and its own Gaussian level. At height 20,
            // i = 6 reaches 0.237 and i = 5 wants 0.368: (0.368 - 0.237) / 0.763 = 0.17, an alpha
            // of 3 out of 255.
            const float intensity = sum < 1.0f ? (gauss - sum) / (1.0f - sum) : 0.0f;
            juce::Path stroke;
            juce::PathStrokeType(static_cast<float>(i + 1), juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath(stroke, path);
            const int alpha = std::min(255, static_cast<int>(std::lround(18.0f * intensity)));
            g.setColour(colour.withAlpha(static_cast<uint8_t>(std::max(0, alpha))));
            g.fillPath(stroke);
            sum = gauss;
        }
        // The sharp glyphs go on last, on top of the glow.
        g.setColour(colour);
        g.fillPath(path);
        return;
    }
    g.setColour(colour);
    g.setFont(*m_icon.font);
    g.drawText(text, box.toNearestInt(), justification, false);
}

// Without a true "switch" attribute the record is left exactly as passed in. For several
// attributes the record's present value is the default, so the caller's presets survive where
// nothing is given.
void Button::GetSwitchAttribute(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                                SwitchAttributes& record)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& numbers = context.doubleConstants;
    if (!GetBoolAttributeOrDefault("switch", &node, style, false, numbers))
        return;
    record.enabled = true;
    record.width = GetFloatAttribute("switch-w", &node, style, 0.0f, numbers, kNoMaximum);
    record.height = GetFloatAttribute("switch-h", &node, style, 0.0f, numbers, kNoMaximum);
    record.colour = TColour::GetColourAttributeOrDefault("switch-color", &node, style, record.colour, context);
    if (GetAttribute("switch-inactive-color", &node, style) != nullptr)
    {
        record.inactiveColour =
            TColour::GetColourAttributeOrDefault("switch-inactive-color", &node, style, record.inactiveColour, context);
        // Remembers that an inactive colour was given; without it PaintSwitch uses the main colour
        // in both states.
        record.hasInactiveColour = true;
    }
    const std::string title(NameOf(node));
    const std::string position = ExpandedText(GetAttribute("switch-position", &node, style), context);
    if (!position.empty())
        record.position = TDrawable::GetSidesFromAttribute(position, title, 2);
    const std::string positionActive = ExpandedText(GetAttribute("switch-position-active", &node, style), context);
    if (!positionActive.empty())
        record.positionActive = TDrawable::GetSidesFromAttribute(positionActive, title, 2);
    record.shadowRadius =
        GetFloatAttribute("switch-shadow-radius", &node, style, record.shadowRadius, numbers, kNoMaximum);
    // Offsets and colour of the shadow are read only when there is a shadow to draw; the border
    // colour below follows the same rule.
    if (record.shadowRadius > 0.0f)
    {
        record.shadowX = GetFloatAttribute("switch-shadow-x", &node, style, 0.0f, numbers, kNoMaximum);
        record.shadowY = GetFloatAttribute("switch-shadow-y", &node, style, 0.0f, numbers, kNoMaximum);
        record.shadowColour =
            TColour::GetColourAttributeOrDefault("switch-shadow-color", &node, style, record.shadowColour, context);
    }
    record.borderThickness = GetFloatAttribute("switch-border-thickness", &node, style, 0.0f, numbers, kNoMaximum);
    if (record.borderThickness > 0.0f)
        record.borderColour =
            TColour::GetColourAttributeOrDefault("switch-border-color", &node, style, record.borderColour, context);
}

// Knob size, shadow and border are stored unscaled and multiplied by the render scale here; the on
// or off state picks the position handed to KnobOrigin.
void Button::PaintSwitch(juce::Graphics& g)
{
    if (!m_switch.enabled)
        return;
    const float s = GetRenderScale();
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float kw = s * m_switch.width;
    const float kh = s * m_switch.height;
    const juce::Point<float> origin =
        KnobOrigin(m_state ? m_switch.positionActive : m_switch.position, width, height, kw, kh);
    const juce::Rectangle<float> knob(origin.x, origin.y, kw, kh);
    const bool shadow = m_switch.shadowRadius > 0.0f;
    // Built even when no shadow is drawn. The radius is cut to an integer, so 0.6 would become 0;
    // the lower limit of 1 keeps it valid for JUCE, which expects a positive radius.
    const juce::DropShadow drop(m_switch.shadowColour, std::max(1, static_cast<int>(m_switch.shadowRadius * s)),
                                {static_cast<int>(s * m_switch.shadowX), static_cast<int>(s * m_switch.shadowY)});
    const juce::Colour colour = m_switch.hasInactiveColour && !m_state ? m_switch.inactiveColour : m_switch.colour;
    const float border = s * m_switch.borderThickness;
    const int corners = GetRoundedCorners();
    if (corners != 0)
    {
        const float size = GetRoundedCornersSize();
        juce::Path path;
        // Each mask joins the bits of the two sides that meet in a corner: 1 top, 2 bottom, 4
        // left, 8 right. A corner is round when either bit is set, so the value 1 rounds both top
        // corners and 15 all four.
        path.addRoundedRectangle(knob.getX(), knob.getY(), kw, kh, size, size, (corners & 5) != 0, (corners & 9) != 0,
                                 (corners & 6) != 0, (corners & 10) != 0);
        if (shadow)
        {
            if (kw == kh && kw <= 2.0f * size)
                drop.drawForRectangle(g, knob.toNearestInt());
            else
                drop.drawForPath(g, path);
        }
        g.setColour(colour);
        g.fillPath(path);
        g.setColour(m_switch.borderColour);
        g.drawRoundedRectangle(knob, size, border);
        return;
    }
    if (shadow)
        drop.drawForRectangle(g, knob.toNearestInt());
    g.setColour(colour);
    g.fillRect(knob);
    g.setColour(m_switch.borderColour);
    g.drawRect(knob, border);
}

} // namespace Tarvel::JuceTarvelLib
