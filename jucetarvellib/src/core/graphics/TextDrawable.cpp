/*
 * Turns one text and its settings into positioned JUCE glyphs and paints them. Settings arrive
 * through the XML reader, the setters or the attribute table and are kept in optional members; the
 * getters defined here fill an unset one from the parent chain or from a fallback. Draw takes the
 * cased text, has Layout build a glyph arrangement with the font from GetFont, then paints glow
 * and glyphs. GetTextBounds measures through the same Layout, so its result matches the painted
 * place before rotation. GetFont keeps its last font in a mutable cache, so even const calls write
 * state.
 */
#include "core/graphics/TextDrawable.h"
#include "JuceText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "CException.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/ShadowEffect.h"
#include "core/graphics/TFont.h"
#include "core/graphics/text/ScriptFallbackTypeface.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr const char* kTextDrawableLocation = "jucetarvellib/src/graphics/TextDrawable";
constexpr float kDegreesToRadians = 0.017453294f;

// The line is a parameter because __LINE__ written in here would name this helper instead of the
// failing check. Being noreturn, it lets callers go on without a return or break after it.
[[noreturn]] void TextDrawableFail(const std::string& message, unsigned line)
{
    throw CException(message, kTextDrawableLocation, line);
}

// A fixed set of ASCII bytes rather than std::isspace, whose answer depends on the C locale; the
// bytes of multi-byte UTF-8 characters never count as blank.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Keeps a computed height within the range that JUCE fonts accept: fitting a text into an area of
// width 0 gives height 0, which becomes 0.1.
float ClampHeight(float height)
{
    return std::clamp(height, 0.1f, 10000.0f);
}

} // namespace

// Text that starts with a nonzero number is taken as JUCE's flag bits; otherwise one or two
// letters are combined, in either order and letter case. "lt" gives left 1 + top 8 = 9. A
// direction without a letter is centred, so "r" gives 2 + 32 = 34 and "c" gives 4 + 32 = 36.
int32_t TextDrawable::GetJustificationFromAttribute(const std::string& text, const std::string& name)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 also takes hexadecimal and octal notation: "0x24" and "36" give the same flags.
    const long number = std::strtol(begin, &end, 0);
    if (number != 0)
        return static_cast<int32_t>(number);
    // strtol returns 0 for a written zero and for text that is no number; only the moved end
    // pointer tells them apart. "0" therefore returns no flags, while "lt" goes on to the letters.
    if (end != begin)
        return 0;

    const std::string quoted = " for drawable " + name + ": \"" + text + "\".";
    // An empty text ends up here as well, since strtol consumed nothing of it. Two letters are
    // enough, one for each direction.
    if (text.empty() || text.size() > 2)
        TextDrawableFail("Bad justification type" + quoted, __LINE__);
    int32_t flags = 0;
    bool horizontal = false;
    bool vertical = false;
    for (const char written : text)
    {
        // The cast matters for bytes above 127: std::tolower is undefined for negative values
        // other than EOF, and char may be signed.
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(written)));
        int32_t flag = 0;
        bool isHorizontal = false;
        bool isVertical = false;
        switch (c)
        {
        case 'l':
            flag = juce::Justification::left, isHorizontal = true;
            break;
        case 'r':
            flag = juce::Justification::right, isHorizontal = true;
            break;
        case 'j':
            flag = juce::Justification::horizontallyJustified, isHorizontal = true;
            break;
        case 't':
            flag = juce::Justification::top, isVertical = true;
            break;
        case 'b':
            flag = juce::Justification::bottom, isVertical = true;
            break;
        // "c" sets no flag and leaves its direction to the defaults after the loop: "cl" gives
        // left 1 + vertically centred 32 = 33.
        case 'c':
            break;
        default:
            TextDrawableFail(std::string("Unknown justification flag '") + written + "'" + quoted, __LINE__);
        }
        // Counts letters per direction, not distinct flags, so "ll" is refused just like "lr".
        if (isHorizontal && horizontal)
            TextDrawableFail("2 horizontal flags in justification type" + quoted, __LINE__);
        if (isVertical && vertical)
            TextDrawableFail("2 vertical flags in justification type" + quoted, __LINE__);
        horizontal = horizontal || isHorizontal;
        vertical = vertical || isVertical;
        flags |= flag;
    }
    if (!horizontal)
        flags |= juce::Justification::horizontallyCentred;
    if (!vertical)
        flags |= juce::Justification::verticallyCentred;
    return flags;
}

// An empty optional means "not set here": the lookup goes on to the parent text drawables, and the
// last argument is the result when none of the chain has a value. The getters below work the same
// way.
std::string TextDrawable::GetText() const
{
    return Inherited(this, &TextDrawable::m_text, std::string());
}
// The fallback has alpha 0, so a text without a colour anywhere in its chain counts as invisible
// and is not painted.
juce::Colour TextDrawable::GetColour() const
{
    return Inherited(this, &TextDrawable::m_colour, juce::Colour(0x00000000u));
}
juce::Font TextDrawable::GetBaseFont() const
{
    // The fallback is made only when no drawable of the chain has a font: making a font
    // looks the default typeface up under a lock.
    const juce::Font* found = FindInherited(this, &TextDrawable::m_font);
    return found != nullptr ? *found : juce::Font();
}
float TextDrawable::GetFontSize() const
{
    return InheritedScaled(this, &TextDrawable::m_fontSize, 14.0f);
}
bool TextDrawable::GetEllipsize() const
{
    return Inherited(this, &TextDrawable::m_ellipsize, false);
}
bool TextDrawable::GetUnderline() const
{
    return Inherited(this, &TextDrawable::m_underline, false);
}
float TextDrawable::GetCharSpacing() const
{
    return Inherited(this, &TextDrawable::m_charSpacing, 0.0f);
}
bool TextDrawable::GetGlow() const
{
    return Inherited(this, &TextDrawable::m_glow, false);
}
int32_t TextDrawable::GetJustification() const
{
    return Inherited(this, &TextDrawable::m_justification, int32_t{juce::Justification::centred});
}
int32_t TextDrawable::GetCaseMode() const
{
    return Inherited(this, &TextDrawable::m_caseMode, int32_t{CaseNone});
}
float TextDrawable::GetRotation() const
{
    return Inherited(this, &TextDrawable::m_rotation, 0.0f);
}
int32_t TextDrawable::GetRotationStyle() const
{
    return Inherited(this, &TextDrawable::m_rotationStyle, int32_t{RotateAroundCentre});
}
int32_t TextDrawable::GetLayoutMode() const
{
    return Inherited(this, &TextDrawable::m_layoutMode, int32_t{SingleLine});
}
// With the fallback of 1000, the shrinking loop in Layout does nothing until a text takes more
// than 1000 lines.
int32_t TextDrawable::GetFittedMaxLines() const
{
    return Inherited(this, &TextDrawable::m_fittedMaxLines, int32_t{1000});
}
// JUCE reads a minimum scale of 0 as a request for its own default limit on horizontal squeezing.
float TextDrawable::GetFittedMinScale() const
{
    return Inherited(this, &TextDrawable::m_fittedMinScale, 0.0f);
}

// Rebuilds the font only when one of its four inputs differs from those of the cached one. The
// inputs are read anew on each call because a change in a parent drawable reaches this one without
// touching its members. A new input that shapes the font must join both the comparison and
// MadeFont, or a stale font is returned.
juce::Font TextDrawable::GetFont() const
{
    const juce::Font* base = FindInherited(this, &TextDrawable::m_font);
    const float height = GetFontSize();
    const float spacing = GetCharSpacing();
    const bool underline = GetUnderline();
    // Whether there is a base font is compared before the fonts themselves, which keeps both
    // dereferences valid.
    if (m_madeFont && m_madeFont->height == height && m_madeFont->spacing == spacing &&
        m_madeFont->underline == underline && m_madeFont->base.has_value() == (base != nullptr) &&
        (base == nullptr || *m_madeFont->base == *base))
        return m_madeFont->font;
    juce::Font font = base != nullptr ? *base : juce::Font();
    font.setHeight(height);
    // Spacing 0 and underline off leave the base font's own kerning and underline as they are. The
    // factor is relative to the height: 0.1 at height 20 adds 2 units after each character.
    if (spacing != 0.0f)
        font.setExtraKerningFactor(spacing);
    if (underline)
        font.setUnderline(true);
    m_madeFont =
        MadeFont{base != nullptr ? std::optional<juce::Font>(*base) : std::nullopt, height, spacing, underline, font};
    return font;
}

// Works byte by byte, so the length never changes; in the plain C locale only ASCII letters change
// case. Title case gives "Hello World" for "hello WORLD". Only blanks start a word, so "foo-bar"
// becomes "Foo-bar".
std::string TextDrawable::GetDisplayText() const
{
    std::string text = GetText();
    const int32_t mode = GetCaseMode();
    bool wordStart = true;
    for (char& c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (mode == CaseUpper)
            c = static_cast<char>(std::toupper(byte));
        else if (mode == CaseLower)
            c = static_cast<char>(std::tolower(byte));
        else if (mode == CaseTitle)
        {
            if (IsBlank(c))
            {
                wordStart = true;
                continue;
            }
            c = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
            wordStart = false;
        }
    }
    return text;
}

// The negated comparison also catches a font size that is NaN, which "size <= 0" would let
// through.
bool TextDrawable::IsInvisible() const
{
    return GetText().empty() || !(GetFontSize() > 0.0f) || GetColour().getAlpha() == 0;
}

// Places the text in the unrotated area; Draw applies rotation through the graphics context. The
// font is a local copy that may shrink here, and JUCE fonts copy on write, so the cached font
// keeps its height.
juce::GlyphArrangement TextDrawable::Layout(const std::string& text, bool allowEllipsis) const
{
    juce::Font font = GetFont();
    const juce::Rectangle<float> area = GetBounds();
    const juce::Justification justification(GetJustification());
    const bool ellipsis = GetEllipsize() && allowEllipsis;
    const juce::String juceText = Tarvel::ToJuceString(text);
    juce::GlyphArrangement glyphs;

    switch (GetLayoutMode())
    {
    case MultiLine:
        LayOutMultiLine(glyphs, font, juceText, area, justification, ellipsis);
        break;
    case Fitted:
    {
        // Fitted text does not consult the ellipsis switch; it relies on squeezing, wrapping and
        // the shrinking below.
        const int maxLines = GetFittedMaxLines();
        const float minScale = GetFittedMinScale();
        const auto layOut = [&] {
            // addFittedText appends, so without the clear each retry would stack another copy of
            // the text on the last.
            glyphs.clear();
            glyphs.addFittedText(font, juceText, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                 justification, maxLines, minScale);
        };
        // Counts lines as distinct glyph tops cut to whole units; the glyphs of one line share
        // their top.
        const auto countLines = [&glyphs] {
            std::set<int> tops;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                tops.insert(static_cast<int>(glyphs.getGlyph(i).getTop()));
            return static_cast<int>(tops.size());
        };
        layOut();
        // Each round lowers the height by 0.1 and lays the whole text out again, so a long way
        // down costs many layouts: from 20 to 8 takes about 120. Text that starts at height 8 or
        // less is not shrunk.
        while (countLines() > maxLines && font.getHeight() > 8.0f)
        {
            font.setHeight(ClampHeight(font.getHeight() - 0.1f));
            layOut();
        }
        break;
    }
    default:
    {
        if (GetAutoReduce())
        {
            // The typeface gives the width at height 1, and kerning is a fraction of the height
            // too, so both are summed before scaling. Leaving kerning out would make spaced text
            // look narrower than it is.
            float width = font.getTypefacePtr()->getStringWidth(juceText);
            if (font.getExtraKerningFactor() != 0.0f)
                width += font.getExtraKerningFactor() * static_cast<float>(juceText.length());
            width *= font.getHeight() * font.getHorizontalScale();
            // Width grows in proportion to height, so one step is enough: unit width 5 at height
            // 20 is 100 wide, and an area of 80 gives 20 * 80 / 100 = 16.
            if (width > area.getWidth())
                font.setHeight(ClampHeight(font.getHeight() * area.getWidth() / width));
        }
        // For text that ScriptFallbackTypeface lays out, the string is shortened first and then
        // added as a whole line; other text is shortened by JUCE while its glyphs are added.
        if (ellipsis && ScriptFallbackTypeface::LaysOut(font, juceText))
            glyphs.addLineOfText(font, ScriptFallbackTypeface::CurtailedToWidth(font, juceText, area.getWidth()), 0.0f,
                                 0.0f);
        else
            glyphs.addCurtailedLineOfText(font, juceText, 0.0f, 0.0f, area.getWidth(), ellipsis);
        // Both branches above put the line at the origin, so this call alone moves it into the
        // area.
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                             justification);
        break;
    }
    }
    return glyphs;
}

// Wraps the text with its first baseline at 0, cuts lines that do not fit when an ellipsis is
// wanted, and only then moves the block to its vertical place. The cut comes first because the
// free height depends on the lines that remain.
void TextDrawable::LayOutMultiLine(juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                                   juce::Rectangle<float> area, juce::Justification justification, bool ellipsis) const
{
    glyphs.addJustifiedText(font, text, area.getX(), 0.0f, area.getWidth(),
                            juce::Justification(justification.getOnlyHorizontalFlags()));

    if (ellipsis && glyphs.getNumGlyphs() > 0)
    {
        // The available height is measured from the top of the first line, since the block is not
        // in the area yet. With ascent 12, descent 3, baselines 0, 15, 30 and height 35, the limit
        // is -12 + 35 = 23: line bottoms 3 and 18 fit, 33 does not, so overflow is the third
        // line's first glyph.
        const float firstTop = glyphs.getGlyph(0).getBaselineY() - font.getAscent();
        int overflow = -1;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            if (glyphs.getGlyph(i).getBaselineY() + font.getDescent() > firstTop + area.getHeight())
            {
                overflow = i;
                break;
            }
        }
        // An index of 0 means that not even the first line fits, and -1 that every line does;
        // neither is cut.
        if (overflow > 0)
        {
            // The dots are added after horizontal justification and are not justified again, so
            // their width, rounded up, is reserved at the right edge.
            const float limit = area.getRight() - std::ceil(font.getStringWidthFloat("..."));
            int last = overflow - 1;
            bool keep = true;
            if (glyphs.getGlyph(last).getRight() > limit)
            {
                keep = false;
                for (int j = last - 1; j >= 0; --j)
                {
                    // Goes back to a blank that ends before the limit, so the dots follow a whole
                    // word. Without one, keep stays false and the layout is left uncut.
                    if (glyphs.getGlyph(j).isWhitespace() && glyphs.getGlyph(j).getRight() <= limit)
                    {
                        last = j - 1;
                        keep = true;
                        break;
                    }
                }
            }
            // last becomes -1 when the blank found is glyph 0, and that index must not reach
            // getGlyph.
            if (keep && last > 0)
            {
                const float x = glyphs.getGlyph(last).getRight();
                const float baseline = glyphs.getGlyph(last).getBaselineY();
                glyphs.removeRangeOfGlyphs(last + 1, -1);
                glyphs.addLineOfText(font, "...", x, baseline);
            }
        }
    }

    if (glyphs.getNumGlyphs() == 0)
        return;
    const juce::Rectangle<float> box = glyphs.getBoundingBox(0, -1, true);
    // An area at y 10 with height 50 and a box at y -12 with height 30 give shift 22 and free
    // height 20: top moves by 22, centred by 32, bottom by 42. Text taller than the area has
    // negative free height, so it sticks out at both ends when centred and at the top when aligned
    // to the bottom.
    float shift = area.getY() - box.getY();
    const float freeHeight = area.getHeight() - box.getHeight();
    if (justification.testFlags(juce::Justification::bottom))
        shift += freeHeight;
    else if (justification.testFlags(juce::Justification::verticallyCentred))
        shift += freeHeight / 2.0f;
    glyphs.moveRangeOfGlyphs(0, -1, 0.0f, shift);
}

// Measures the text exactly as passed: letter case is not applied, and rotation is left out.
// Trailing blanks count towards the box.
juce::Rectangle<float> TextDrawable::GetTextBounds(const std::string& text, bool allowEllipsis) const
{
    if (text.empty())
        return {};
    return Layout(text, allowEllipsis).getBoundingBox(0, -1, true);
}

void TextDrawable::Draw(juce::Graphics& g) const
{
    if (IsInvisible())
        return;
    // Restores the context on return, so the rotation does not carry over to whatever is painted
    // next.
    const juce::Graphics::ScopedSaveState saved(g);
    const juce::Rectangle<float> area = GetBounds();
    const float rotation = GetRotation();
    if (rotation != 0.0f)
    {
        const juce::Point<float> pivot =
            GetRotationStyle() == RotateAroundTopLeft ? area.getTopLeft() : area.getCentre();
        g.addTransform(juce::AffineTransform::rotation(rotation, pivot.x, pivot.y));
    }
    const juce::GlyphArrangement glyphs = Layout(GetDisplayText(), true);
    const juce::Colour colour = GetColour();
    if (GetGlow())
    {
        juce::Path outline;
        // The glow is made from the glyph outlines and painted before the text, so it lies behind
        // it. It takes a tenth of the text's alpha (255 gives 26) and half the area's whole height
        // as radius (25.9 gives 12).
        glyphs.createPath(outline);
        ShadowEffect glow;
        glow.enabled = true;
        glow.colour = colour.withAlpha(static_cast<uint8_t>(std::lround(colour.getAlpha() * 0.1)));
        glow.radius = static_cast<float>(static_cast<int>(area.getHeight()) / 2);
        glow.DrawForPath(g, outline, 1.0f);
    }
    g.setColour(colour);
    glyphs.draw(g);
}

// Plain settings are assigned even when their attribute is absent, which clears them back to
// inherited. Font, justification, rotation style, layout and case are written only when given, and
// keep their earlier value otherwise. A bad value throws part way, with the settings read before
// it already stored.
void TextDrawable::InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                               const std::string& prefix, bool readBounds)
{
    const auto name = [&prefix](const char* attribute) { return prefix + attribute; };

    m_text = ReadExpandedText(context, name("text"), node, style);
    m_ellipsize = ReadOptionalBool(context, name("text-ellipsize"), node, style);
    m_autoReduce = ReadOptionalBool(context, name("text-auto-reduce-fontsize"), node, style);
    m_glow = ReadOptionalBool(context, name("text-glow"), node, style);
    m_underline = ReadOptionalBool(context, name("text-underline"), node, style);
    m_fontSize = ReadOptionalFloat(context, name("text-fontsize"), node, style);
    m_charSpacing = ReadOptionalFloat(context, name("text-char-spacing"), node, style);
    m_fittedMinScale = ReadOptionalFloat(context, name("text-fitted-max-amount"), node, style);
    m_fittedMaxLines = ReadOptionalInt(context, name("text-fitted-max-lines"), node, style);
    m_colour = ReadOptionalColour(context, name("text-color"), node, style);

    // XML gives degrees, while the member holds the radians that AffineTransform::rotation takes:
    // 90 becomes about 1.5708.
    const std::optional<float> degrees = ReadOptionalFloat(context, name("text-rotate"), node, style);
    m_rotation = degrees ? std::optional<float>(*degrees * kDegreesToRadians) : std::nullopt;

    if (const auto font = ReadExpandedText(context, name("text-font"), node, style); font && !font->empty())
        m_font = TFont::GetInstance()->GetFont(*font);
    if (const auto justify = ReadExpandedText(context, name("text-justify"), node, style); justify && !justify->empty())
        m_justification = GetJustificationFromAttribute(*justify, "");
    if (const auto rotateStyle = ReadExpandedText(context, name("text-rotate-style"), node, style))
    {
        if (*rotateStyle == "left")
            m_rotationStyle = RotateAroundTopLeft;
        else if (*rotateStyle == "center")
            m_rotationStyle = RotateAroundCentre;
        else
            TextDrawableFail("[TextDrawable] Invalid rotation type attribute: " + *rotateStyle, __LINE__);
    }

    const std::optional<bool> multiline = ReadOptionalBool(context, name("text-multiline"), node, style);
    const std::optional<bool> fitted = ReadOptionalBool(context, name("text-fitted"), node, style);
    if (multiline.value_or(false) && fitted.value_or(false))
        TextDrawableFail("[TextDrawable] Attributes text-multiline and text-fitted are exclusive.", __LINE__);
    // Tests presence, not value: text-multiline="false" stores SingleLine and so overrides a
    // parent's wrapped layout, while leaving both attributes out keeps inheriting.
    if (multiline || fitted)
        m_layoutMode = multiline.value_or(false) ? MultiLine : fitted.value_or(false) ? Fitted : SingleLine;

    const std::optional<bool> upper = ReadOptionalBool(context, name("text-uppercase"), node, style);
    const std::optional<bool> lower = ReadOptionalBool(context, name("text-lowercase"), node, style);
    const std::optional<bool> title = ReadOptionalBool(context, name("text-titlecase"), node, style);
    const int switchedOn = int{upper.value_or(false)} + int{lower.value_or(false)} + int{title.value_or(false)};
    if (switchedOn > 1)
        TextDrawableFail(
            "[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive.", __LINE__);
    // As with the layout, an explicit "false" stores CaseNone and stops a parent's letter case
    // from applying.
    if (upper || lower || title)
        m_caseMode = upper.value_or(false)   ? CaseUpper
                     : lower.value_or(false) ? CaseLower
                     : title.value_or(false) ? CaseTitle
                                             : CaseNone;

    if (readBounds)
        InitBoundsFromXML(node, style, context, prefix + "text-");
}

// The table is built on the first call and shared by all text drawables; its accessors get the
// drawable as an argument, so they must not capture one.
const AttributeTable& TextDrawable::GetAttributeDescriptors() const
{
    static const AttributeTable table = [] {
        using Self = TextDrawable;
        AttributeTable t("text-drawable");
        t.AddAccessors<Self>("text", std::string(), &Self::GetText, &Self::SetText);
        t.AddAccessors<Self>("text-ellipsize", false, &Self::GetEllipsize, &Self::SetEllipsize);
        // Written out by hand because the attribute is a font name while the property is a
        // juce::Font; TFont converts in both directions. Reading reports the inherited font when
        // none is set here.
        t.Add("text-font",
              {AttributeType::String,
               std::string("<Sans-Serif>"),
               [](const AttributesHolder& h) {
                   return AttributeValue(
                       TFont::GetInstance()->GetFontName(AttributeTable::Cast<Self>(h).GetBaseFont()));
               },
               [](AttributesHolder& h, const AttributeValue& v) {
                   AttributeTable::Cast<Self>(h).SetBaseFont(TFont::GetInstance()->GetFont(v.ToStringChecked()));
               },
               {},
               AttributeFlagNone});
        t.AddAccessors<Self>("text-fontsize", 14.0f, &Self::GetFontSize, &Self::SetFontSize);
        t.AddAccessors<Self>("text-color", juce::Colour(0x00FFFFFFu), &Self::GetColour, &Self::SetColour);
        t.AddAccessors<Self>("text-justify", int32_t{juce::Justification::centred}, &Self::GetJustification,
                             &Self::SetJustification);
        // Lets this integer attribute accept letters such as "lt". It changes the descriptor just
        // added, so it has to follow that call.
        t.descriptors["text-justify"].parser = [](const std::string& text, const std::string& owner) {
            return AttributeValue(GetJustificationFromAttribute(text, owner));
        };
        t.AddAccessors<Self>("text-rotate", 0.0f, &Self::GetRotation, &Self::SetRotation);
        t.AddAccessors<Self>("text-rotate-style", 0, &Self::GetRotationStyle, &Self::SetRotationStyle);
        // Switches that stand for one value of a mode: true selects it, false returns to 0.
        const auto addModeSwitch = [&t](const char* name, int32_t value, int32_t (Self::*get)() const,
                                        void (Self::*set)(int32_t)) {
            // The accessors outlive this builder, so they capture the value and member pointers by
            // copy; only the helper itself refers to t.
            t.Add(name, {AttributeType::Bool,
                         false,
                         [get, value](const AttributesHolder& h) {
                             return AttributeValue((AttributeTable::Cast<Self>(h).*get)() == value);
                         },
                         [set, value](AttributesHolder& h, const AttributeValue& v) {
                             (AttributeTable::Cast<Self>(h).*set)(v.ToBoolChecked() ? value : 0);
                         },
                         {},
                         AttributeFlagNone});
        };
        // Switches of one mode share a single member, so the last write wins: after text-multiline
        // is set to true, writing false to text-fitted also returns to SingleLine.
        addModeSwitch("text-multiline", MultiLine, &Self::GetLayoutMode, &Self::SetLayoutMode);
        addModeSwitch("text-fitted", Fitted, &Self::GetLayoutMode, &Self::SetLayoutMode);
        t.AddAccessors<Self>("text-fitted-max-lines", 1000, &Self::GetFittedMaxLines, &Self::SetFittedMaxLines);
        t.AddAccessors<Self>("text-fitted-max-amount", 0.0f, &Self::GetFittedMinScale, &Self::SetFittedMinScale);
        t.AddAccessors<Self>("text-auto-reduce-fontsize", false, &Self::GetAutoReduce, &Self::SetAutoReduce);
        addModeSwitch("text-uppercase", CaseUpper, &Self::GetCaseMode, &Self::SetCaseMode);
        addModeSwitch("text-lowercase", CaseLower, &Self::GetCaseMode, &Self::SetCaseMode);
        addModeSwitch("text-titlecase", CaseTitle, &Self::GetCaseMode, &Self::SetCaseMode);
        t.AddAccessors<Self>("text-char-spacing", 0.0f, &Self::GetCharSpacing, &Self::SetCharSpacing);
        t.AddAccessors<Self>("text-glow", false, &Self::GetGlow, &Self::SetGlow);
        t.AddAccessors<Self>("text-underline", false, &Self::GetUnderline, &Self::SetUnderline);
        return t;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib
