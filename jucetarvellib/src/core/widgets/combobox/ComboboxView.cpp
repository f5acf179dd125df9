/*
 * Draws one line of text with an optional drop-down glyph beside it, and leaves opening a list to
 * derived classes. The description's attributes are read into fields once, and the glyph's size,
 * area and colour are worked out from those fields again at every paint. New text comes in through
 * SetDisplayedText, which cuts it, stores it in the text drawable, lays it out clear of the glyph
 * and then emits the change signals. Sizes and offsets are kept unscaled and multiplied by the
 * render scale when used, so a change of scale needs no new read of the attributes.
 */
#include "core/widgets/combobox/ComboboxView.h"
#include "JuceText.h"

#include <cmath>
#include <limits>

#include "CException.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Stands for "no colour given". Only this exact value counts as unset: fully transparent black,
// 0x00000000, is a set colour and would be drawn as such.
constexpr uint32_t kComboboxViewUnsetArgb = 0x00FFFFFFu;

bool IsSet(juce::Colour colour)
{
    return colour.getARGB() != kComboboxViewUnsetArgb;
}

} // namespace

// With the four bytes 61 C3 A9 62 and a count of 2, the cut falls on A9, a continuation byte, so
// it moves back to C3 and one byte is returned. The early return also guarantees that text[end]
// exists.
std::string CutUtf8(const std::string& text, size_t count)
{
    if (count >= text.size())
        return text;
    size_t end = count;
    // Back over continuation bytes to the start of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return text.substr(0, end);
}

ComboboxView::ComboboxView(const std::string& name)
    : SmartComponent(name)
{
}

ComboboxView::~ComboboxView() = default;

void ComboboxView::SetComboboxViewAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const DoubleConstantMap& constants = context.doubleConstants;
    const auto text = [&](const char* name, const std::string& defaultValue) {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        return attribute == nullptr ? defaultValue : context.ExpandConstants(std::string(ValueOf(*attribute)));
    };
    const auto flag = [&](const char* name, bool defaultValue) {
        return GetBoolAttributeOrDefault(name, &node, style, defaultValue, constants);
    };
    const auto number = [&](const char* name, int32_t defaultValue) {
        // The node is looked at together with its style, and the constants let an attribute be
        // written as an expression over named values.
        return GetIntAttribute(name, &node, style, defaultValue, constants, std::numeric_limits<int32_t>::max());
    };

    m_maxCharCount = number("nb-char-max", -1);
    m_defaultText = text("default-text", {});
    m_textDisplayed = flag("text-displayed", true);
    // Without this attribute the other drop-down attributes are not read at all, so a colour or
    // icon given alone has no effect.
    if (GetAttribute("display-drop-down", &node, style) == nullptr)
        return;
    const bool displayed = flag("display-drop-down", false);
    const std::string icon = text("custom-dropdown-icon", kDefaultDropDownIcon);
    const int32_t offsetX = number("dropdown-icon-offset-x", 0);
    const int32_t offsetY = number("dropdown-icon-offset-y", 0);
    // The default of -1 makes the glyph follow the component's height; see BoxSize.
    const float size =
        GetFloatAttribute("drop-down-size", &node, style, -1.0f, constants, std::numeric_limits<float>::max());
    const juce::Font font = TFont::GetInstance()->GetFont(text("drop-down-font", kDefaultDropDownFont));
    const bool responsive = flag("responsive-drop-down", false);
    const juce::Colour colour = TColour::GetColourAttributeOrDefault("drop-down-color", &node, style,
                                                                     juce::Colour(kComboboxViewUnsetArgb), context);
    const bool onLeft = flag("drop-down-on-left", false);
    const juce::Colour hover = TColour::GetColourAttributeOrDefault("drop-down-hover-color", &node, style,
                                                                    juce::Colour(kComboboxViewUnsetArgb), context);
    // The glyph changes colour with the pointer, so the component has to be repainted as the
    // pointer comes and goes.
    if (GetAttribute("drop-down-hover-color", &node, style) != nullptr)
        SetRepaintOnMouseActivity(true);
    SetUpDropDown(displayed, colour, hover, font, icon, size, responsive, offsetX, offsetY, onLeft);
}

void ComboboxView::SetUpDropDown(bool displayed, juce::Colour colour, juce::Colour hoverColour, const juce::Font& font,
                                 const std::string& iconText, float size, bool responsive, int32_t offsetX,
                                 int32_t offsetY, bool onLeft)
{
    m_dropDownDisplayed = displayed;
    m_iconColour = colour;
    m_iconHoverColour = hoverColour;
    m_iconFont = font;
    m_iconText = iconText;
    m_iconSize = size;
    m_responsiveIcon = responsive;
    m_iconOffsetX = offsetX;
    m_iconOffsetY = offsetY;
    m_iconOnLeft = onLeft;
    // A long text ends with an ellipsis before the icon.
    if (displayed && !GetTextDrawable().GetEllipsize())
    {
        GetTextDrawable().SetEllipsize(true);
        repaint();
    }
    // A responsive glyph takes its x from the text, which conflicts with a fixed offset. The
    // fields are already stored when this throws.
    if (responsive && offsetX != 0)
        THROW_TARVEL_EXCEPTION("Incompatible attributes ('dropdown-icon-offset-x' and 'responsive-drop-down') on "
                               "component " +
                               getName().toStdString());
}

void ComboboxView::SetDisplayedText(const std::string& text)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::string cut = text;
    // Any negative limit means no limit, while 0 cuts the text to nothing.
    if (m_maxCharCount != -1 && m_maxCharCount >= 0 && static_cast<size_t>(m_maxCharCount) < text.size())
        cut = CutUtf8(text, static_cast<size_t>(m_maxCharCount));
    if (m_textDisplayed)
    {
        const std::string shown = m_defaultText.empty() ? cut : m_defaultText;
        TextDrawable& part = GetTextDrawable();
        // Setting the same text again is skipped unless the drawable has no text of its own yet.
        if (!part.HasOwnText() || part.GetText() != shown)
            part.SetText(shown);
    }
    UpdateTextBounds();
    // Emitted even when the text is hidden or replaced by the default text, so listeners still
    // learn the chosen value.
    BuiltInSignals& s = SignalsStore();
    DeclarativeUI::EmitIfCreated(s.textChanged, cut);
    DeclarativeUI::EmitIfCreated(s.textChangedVoid);
    repaint();
}

float ComboboxView::BoxSize() const
{
    // The height is already in scaled pixels, so only an explicit size is multiplied by the scale.
    return m_iconSize < 0.0f ? static_cast<float>(getHeight()) : GetRenderScale() * m_iconSize;
}

void ComboboxView::UpdateTextBounds()
{
    if (!m_dropDownDisplayed)
        return;
    const float scale = GetRenderScale();
    // At scale 1, a height of 20 and an x offset of 4 reserve 24 pixels. In a component 100 wide
    // with the text at x 5, the text gets 100 - 24 - 5 = 71 pixels, and a glyph on the left moves
    // it to x 29.
    const float reserved = m_iconSize < 0.0f
                               ? static_cast<float>(getHeight()) + scale * static_cast<float>(m_iconOffsetX)
                               : scale * (static_cast<float>(m_iconOffsetX) + m_iconSize);
    TextDrawable& text = GetTextDrawable();
    juce::Rectangle<float> bounds = text.GetBounds();
    const int r = static_cast<int>(reserved);
    bounds.setWidth(static_cast<float>(std::max(0, getWidth() - r - static_cast<int>(bounds.getX()))));
    if (m_iconOnLeft)
        bounds.setX(static_cast<float>(r) + bounds.getX());
    text.SetBoundsInParent(bounds);
}

void ComboboxView::UpdateAfterChildrenLoading()
{
    UpdateTextBounds();
}

juce::Font ComboboxView::SizedIconFont(float boxSize) const
{
    juce::Font font = m_iconFont;
    // The box size is taken as a point size, while JUCE fonts are set by height, hence the
    // division by the typeface's factor.
    font.setHeight(boxSize / font.getTypefacePtr()->getHeightToPointsFactor());
    return font;
}

juce::Rectangle<int> ComboboxView::GetDropDownIconArea() const
{
    const float scale = GetRenderScale();
    const float box = BoxSize();
    const juce::Font font = SizedIconFont(box);
    // At least as wide as the box, so a narrow glyph keeps a square place and a wide one is not
    // cut.
    const float width = std::max(box, font.getStringWidthFloat(Tarvel::ToJuceString(m_iconText)));
    int x = m_iconOnLeft ? static_cast<int>(scale * static_cast<float>(m_iconOffsetX))
                         : getWidth() - static_cast<int>(scale * static_cast<float>(m_iconOffsetX) + width);
    // The glyph moves towards the text but not past its fixed place at the edge. With a width of
    // 200, a glyph 20 wide, no offset and text ending at 70, x goes from 180 to 70 + 10 = 80.
    if (m_responsiveIcon)
    {
        const TextDrawable& text = GetTextDrawable();
        const juce::Rectangle<float> t = text.GetTextBounds(text.GetDisplayText(), text.GetEllipsize());
        if (m_iconOnLeft)
            x = std::max(x, static_cast<int>(t.getX() - 1.5f * width));
        else
            x = std::min(x, static_cast<int>(t.getX() + t.getWidth() + 0.5f * width));
    }
    return {x, static_cast<int>(scale * static_cast<float>(m_iconOffsetY)), static_cast<int>(width), getHeight()};
}

juce::Colour ComboboxView::GetDropDownIconColour() const
{
    // The hover colour wins, then the glyph's own colour, then that of the text.
    if (IsHovered() && IsSet(m_iconHoverColour))
        return m_iconHoverColour;
    if (IsSet(m_iconColour))
        return m_iconColour;
    return GetTextDrawable().GetColour();
}

void ComboboxView::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    if (m_dropDownDisplayed)
    {
        g.setFont(SizedIconFont(BoxSize()));
        g.setColour(GetDropDownIconColour());
        g.drawText(Tarvel::ToJuceString(m_iconText), GetDropDownIconArea(), juce::Justification::left, false);
    }
    PaintOverlay(g);
    PaintBackgroundColour(g);
}

void ComboboxView::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    if (IsSet(m_iconHoverColour))
        repaint();
}

void ComboboxView::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    if (isEnabled() && IsSet(m_iconHoverColour))
        repaint();
}

void ComboboxView::ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                       DeclarativeUI::SShared& context)
{
    SmartComponent::ReadExtraAttributes(node, style, context);
    TDrawable& hover = GetHoverDrawable();
    // A hover text colour that already differs from the normal one is kept; the attribute only
    // fills in for one that does not.
    if (hover.GetTextDrawable().GetColour() != GetTextDrawable().GetColour())
        return;
    const XmlAttribute* attribute = FindAttribute(node, "text-color-hover");
    if (attribute == nullptr)
        return;
    const juce::Colour colour = TColour::GetColourAttribute(attribute, context);
    if (IsSet(colour))
        hover.SetTextColour(colour);
}

} // namespace Tarvel::JuceTarvelLib
