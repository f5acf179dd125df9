#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml.hpp>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// The framework's look for the JUCE widgets it does not draw itself (menus, combo boxes,
// scroll bars, text and toggle buttons, editors, tree views, bubbles, alert boxes, the window
// title bar, the bar slider): a dark scheme with named metrics and icon strings that a
// "lookandfeel" description node may change, its own text and icon fonts, and glowing strokes.
// Message thread only.
class BaseLookAndFeel : public juce::LookAndFeel_V3
{
public:
    // Receives every "colour" item of a "lookandfeel" node.
    using ColourCallback = std::function<void(const std::string& name, juce::Colour colour)>;

    // The framework's own id for the colour of menu separators (distinct from JUCE's ids).
    static constexpr int PopupMenuSeparatorColourId = 0x2000500;

    explicit BaseLookAndFeel(const std::string& name);
    // As above, then the colours of other (and, when it is one of ours, its settings).
    BaseLookAndFeel(const std::string& name, juce::LookAndFeel& other);
    ~BaseLookAndFeel() override;

    // A "lookandfeel" node whose "colour" items may only set the ten customisable colours.
    virtual void InitFromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    virtual void InitFromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                             const ColourCallback& colourCallback);
    virtual juce::Font GetFontAwesomeFont();
    // The text font at the point height "popupmenu-item-height".
    virtual juce::Font GetDefaultFont();
    virtual juce::Font GetIconFont();
    virtual void SetPopupMenuFont(const juce::Font& font);
    virtual void StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, float thickness, float glowThickness,
                                    juce::Colour colour);
    virtual void StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, float thickness, float glowThickness,
                                    const juce::ColourGradient& gradient);
    virtual void StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, float glowThickness, juce::Colour colour,
                                    const juce::PathStrokeType& strokeType);
    virtual void FillPathWithGlow(juce::Graphics& g, const juce::Path& path, float glowThickness, juce::Colour colour);
    // Four strokes of the path on top of each other, wide and faint first, narrow and stronger last.
    virtual void DrawGlow(juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour);
    virtual void DrawGlow(juce::Graphics& g, const juce::Path& path, float thickness,
                          const juce::ColourGradient& gradient);
    // The glow of DrawGlow at the glow width, then the path itself stroked at the thickness.
    virtual void DrawPathWithGlow(juce::Graphics& g, const juce::Path& path, float thickness, float glowWidth,
                                  juce::Colour colour);
    virtual void ApplyDefaultColours();

    // An "xmlfile" item: the "lookandfeel" node of another description file. A missing file
    // is only logged; a file that includes itself, directly or through others, is refused.
    void LoadXMLFile(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                     const ColourCallback& colourCallback);
    // The popup-menu font follows the interface scale.
    void SetScale(float scale);

    // Sets every JUCE colour id that a customisable colour name stands for; false for any
    // other name.
    bool SetCustomisableColour(const std::string& name, juce::Colour colour);
    // The ten customisable colour names, in table order.
    static const std::vector<std::string>& CustomisableColourNames();

    float GetValue(const std::string& name) const;
    const std::string& GetString(const std::string& name) const;
    bool IsUsingJuceTickBox() const { return m_useJuceTickBox; }
    const std::string& GetName() const { return m_name; }

    // juce::LookAndFeel
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                             bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                       int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize(juce::ScrollBar&) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                              bool isDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                     bool isHighlighted, bool isDown) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                  bool isOpen, bool isMouseOver) override;
    int getTreeViewIndentSize(juce::TreeView&) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowFont() override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    // The system face JUCE picks, able to draw text in any script (ScriptFallbackTypeface).
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    int getCallOutBoxBorderSize(const juce::CallOutBox&) override;

private:
    void BuildCloseButtonImages();
    void CopySettingsFrom(juce::LookAndFeel& other);

    bool m_useJuceTickBox = true;
    std::map<std::string, float> m_values;
    std::map<std::string, std::string> m_strings;
    juce::Font m_popupMenuFont;
    std::string m_name;
    std::unique_ptr<juce::DrawableText> m_closeNormal, m_closeOver, m_closeDown;
};

} // namespace Tarvel::JuceTarvelLib
