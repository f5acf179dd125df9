#pragma once

#include <optional>
#include <string>

#include "core/graphics/IDrawable.h"

namespace Tarvel::JuceTarvelLib
{

// Paints one text in the drawable's area: on one line, on wrapped lines or fitted, with font,
// size, colour, justification, rotation, letter case, spacing, underline and an optional glow.
// Every setting is inherited from the parent text drawable when not set here, except the
// automatic font reduction, which only the drawable's own setting switches on.
// Threads: message thread, as every drawable (see AttributesHolder).
class TextDrawable : public IDrawable
{
public:
    enum CaseMode : int32_t
    {
        CaseNone = 0,
        CaseUpper = 1,
        CaseLower = 2,
        CaseTitle = 3,
    };
    enum LayoutMode : int32_t
    {
        SingleLine = 0,
        MultiLine = 1,
        Fitted = 2,
    };
    enum RotationStyle : int32_t
    {
        RotateAroundCentre = 0,
        RotateAroundTopLeft = 1,
    };

    explicit TextDrawable(std::string title = {})
        : IDrawable(std::move(title))
    {
    }
    ~TextDrawable() override = default;

    const AttributeTable& GetAttributeDescriptors() const override;
    void Draw(juce::Graphics& g) const override;
    // Reads prefix + "text", "text-color", ... and, with readBounds, the area from
    // prefix + "text-x", "text-y", "text-w", "text-h". Throws Tarvel::CException.
    void InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context, const std::string& prefix,
                     bool readBounds) override;

    // "lt", "c", "rb", "j" ... or a number; name appears in the messages.
    static int32_t GetJustificationFromAttribute(const std::string& text, const std::string& name);

    // The effective font: inherited font at the inherited size times the render scale, with
    // spacing and underline.
    juce::Font GetFont() const;
    // The inherited text with its letter case applied.
    std::string GetDisplayText() const;
    // Where that text would be drawn; empty for an empty text.
    juce::Rectangle<float> GetTextBounds(const std::string& text, bool allowEllipsis) const;
    // Nothing to draw: no text, no size or a transparent colour.
    bool IsInvisible() const;

    std::string GetText() const;
    void SetText(const std::string& text) { SetProperty(m_text, text); }
    bool HasOwnText() const { return m_text.has_value(); }
    juce::Colour GetColour() const;
    void SetColour(juce::Colour colour) { SetProperty(m_colour, colour); }
    juce::Font GetBaseFont() const;
    void SetBaseFont(const juce::Font& font) { SetProperty(m_font, font); }
    // Font size at the render scale; stored at scale 1.
    float GetFontSize() const;
    void SetFontSize(float size) { SetScaledProperty(m_fontSize, size); }
    bool GetEllipsize() const;
    void SetEllipsize(bool on) { SetProperty(m_ellipsize, on); }
    bool GetUnderline() const;
    void SetUnderline(bool on) { SetProperty(m_underline, on); }
    float GetCharSpacing() const;
    void SetCharSpacing(float spacing) { SetProperty(m_charSpacing, spacing); }
    bool GetGlow() const;
    void SetGlow(bool on) { SetProperty(m_glow, on); }
    int32_t GetJustification() const;
    void SetJustification(int32_t flags) { SetProperty(m_justification, flags); }
    int32_t GetCaseMode() const;
    void SetCaseMode(int32_t mode) { SetProperty(m_caseMode, mode); }
    float GetRotation() const;
    void SetRotation(float radians) { SetProperty(m_rotation, radians); }
    int32_t GetRotationStyle() const;
    void SetRotationStyle(int32_t style) { SetProperty(m_rotationStyle, style); }
    int32_t GetLayoutMode() const;
    void SetLayoutMode(int32_t mode) { SetProperty(m_layoutMode, mode); }
    int32_t GetFittedMaxLines() const;
    void SetFittedMaxLines(int32_t lines) { SetProperty(m_fittedMaxLines, lines); }
    float GetFittedMinScale() const;
    void SetFittedMinScale(float scale) { SetProperty(m_fittedMinScale, scale); }
    bool GetAutoReduce() const { return m_autoReduce.value_or(false); }
    void SetAutoReduce(bool on) { SetProperty(m_autoReduce, on); }

private:
    juce::GlyphArrangement Layout(const std::string& text, bool allowEllipsis) const;
    void LayOutMultiLine(juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                         juce::Rectangle<float> area, juce::Justification justification, bool ellipsis) const;

    std::optional<std::string> m_text;
    std::optional<bool> m_ellipsize;
    std::optional<juce::Font> m_font;
    std::optional<float> m_fontSize;
    std::optional<bool> m_underline;
    std::optional<float> m_charSpacing;
    std::optional<juce::Colour> m_colour;
    std::optional<bool> m_glow;
    std::optional<int32_t> m_justification;
    std::optional<int32_t> m_caseMode;
    std::optional<float> m_rotation;
    std::optional<int32_t> m_rotationStyle;
    std::optional<int32_t> m_layoutMode;
    std::optional<int32_t> m_fittedMaxLines;
    std::optional<float> m_fittedMinScale;
    std::optional<bool> m_autoReduce;

    // The effective font last made and what it was made from: a paint makes none while the
    // inherited font, size, spacing and underline stay as they were.
    struct MadeFont
    {
        std::optional<juce::Font> base; // none: the default font
        float height = 0.0f;
        float spacing = 0.0f;
        bool underline = false;
        juce::Font font;
    };
    mutable std::optional<MadeFont> m_madeFont;
};

} // namespace Tarvel::JuceTarvelLib
