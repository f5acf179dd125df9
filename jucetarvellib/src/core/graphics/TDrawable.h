#pragma once

#include <optional>
#include <string>

#include "core/graphics/FilledDrawable.h"
#include "core/graphics/StrokeDrawable.h"
#include "core/graphics/TextDrawable.h"

namespace Tarvel::JuceTarvelLib
{

// The look of a widget: background, border, text and foreground, with corners, border sides
// and offset of its own. A component carries three (normal, hover, disabled); the hover and
// disabled ones have the normal one as parent and inherit, setting by setting, what they do
// not set. Message thread only.
class TDrawable : public IDrawable
{
public:
    explicit TDrawable(std::string title = {});
    ~TDrawable() override = default;

    const AttributeTable& GetAttributeDescriptors() const override;
    void Draw(juce::Graphics& g) const override;
    // Reads "bg-", "border-", "text" and "fg-" attributes into the parts, then corners, offset,
    // border sides and switches; without prefix also the legacy text and gradient attributes.
    void InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context, const std::string& prefix,
                     bool readBounds) override;
    void SetParentArea(juce::Rectangle<float> area) override;
    void SetBoundsInParent(juce::Rectangle<float> bounds) override;
    // Also links each part to the matching part of the parent.
    void SetParent(IDrawable* parent) override;
    void SetRenderContext(RenderContext* context) override;
    void SetRepaintHandler(RepaintHandler* handler) override;

    // The outline background, foreground and image paint in (own bounds when none are given).
    virtual DrawableShape GetShapePath(std::optional<juce::Rectangle<float>> bounds = std::nullopt) const;
    // The outline inside the border.
    virtual DrawableShape GetInnerShape() const;
    virtual void SetText(const std::string& text);
    virtual std::string GetText() const;
    virtual void SetTextColour(juce::Colour colour);
    // With adjustHeight, the font's height (in points) becomes the text size too.
    virtual void SetFont(const juce::Font& font, bool adjustHeight);

    // The path the border is stroked along, on the chosen sides only.
    DrawableShape GetBorderPath(std::optional<juce::Rectangle<float>> bounds = std::nullopt,
                                std::optional<float> thickness = std::nullopt) const;
    bool HasVisibleBorder() const;
    void SetTextY(float y);
    void SetBackgroundColour(juce::Colour colour) { m_background.SetColour(colour); }
    void SetBorderColour(juce::Colour colour) { m_border.SetColour(colour); }

    void DrawBackground(juce::Graphics& g) const;
    void DrawBorder(juce::Graphics& g) const;
    void DrawText(juce::Graphics& g) const;
    void DrawForeground(juce::Graphics& g) const;
    // Fills the outline with one colour.
    void FillShape(juce::Graphics& g, juce::Colour colour) const;
    // Strokes a border of another colour and thickness (a focus frame), keeping dash and gradient.
    void DrawBorderWith(juce::Graphics& g, juce::Colour colour, float thickness, juce::Rectangle<float> bounds) const;

    // "1" all, other numbers none, else up to maxLetters of "t", "b", "l", "r", "a" (any case).
    static int32_t GetSidesFromAttribute(const std::string& text, const std::string& title, size_t maxLetters);

    FilledDrawable& GetBackground() { return m_background; }
    StrokeDrawable& GetBorder() { return m_border; }
    TextDrawable& GetTextDrawable() { return m_text; }
    FilledDrawable& GetForeground() { return m_foreground; }
    const FilledDrawable& GetBackground() const { return m_background; }
    const StrokeDrawable& GetBorder() const { return m_border; }
    const TextDrawable& GetTextDrawable() const { return m_text; }
    const FilledDrawable& GetForeground() const { return m_foreground; }

    float GetRoundedCornersSize() const;
    void SetRoundedCornersSize(float size) { SetScaledProperty(m_cornerSize, size); }
    int32_t GetRoundedCorners() const;
    void SetRoundedCorners(int32_t sides) { SetProperty(m_corners, sides); }
    bool GetBorderOn() const;
    void SetBorderOn(bool on) { SetProperty(m_borderOn, on); }
    bool GetTextDisplay() const;
    void SetTextDisplay(bool on) { SetProperty(m_textDisplay, on); }
    float GetBorderOffset() const;
    void SetBorderOffset(float offset) { SetScaledProperty(m_borderOffset, offset); }
    int32_t GetBorderStyle() const;
    void SetBorderStyle(int32_t sides) { SetProperty(m_borderStyle, sides); }

protected:
    void ReadLegacyAttributes(const XmlNode& node, const XmlNode* style, const BasicShared& context);

private:
    // Background, border, text and foreground, in this order.
    template <class Action>
    void ForEachPart(Action action);

    FilledDrawable m_background;
    StrokeDrawable m_border;
    TextDrawable m_text;
    FilledDrawable m_foreground;
    std::optional<float> m_cornerSize;
    std::optional<int32_t> m_corners;
    std::optional<bool> m_borderOn;
    std::optional<bool> m_textDisplay;
    std::optional<float> m_borderOffset;
    std::optional<int32_t> m_borderStyle;
};

} // namespace Tarvel::JuceTarvelLib
