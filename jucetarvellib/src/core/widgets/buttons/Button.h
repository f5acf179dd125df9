#pragma once

// The framework's general push and toggle button: state images, texts and colours for an off
// and an on state, a configurable trigger (press or release, left or right button), named
// signals and slots, and two optional decorations drawn on top: an icon (glyphs of an icon
// font beside or instead of the text) and a sliding switch knob.
//
// A colour equal to UnsetColour (transparent white) means "not given" everywhere here; the
// colours a description leaves out are taken from the normal drawable once the component and
// its children are loaded, so that a description lists only what differs in the on state.
//
// Thread: the message thread only; signals are emitted synchronously from SetToggleState.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rapidxml.hpp>

#include "core/graphics/TColour.h"
#include "core/widgets/buttons/ButtonBase.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
class UIBuilder;
} // namespace DeclarativeUI

// Enable flags of one effect of the component's effect stack, while off and while on.
struct EffectStatePair
{
    uint8_t off = 1;
    uint8_t on = 1;
    bool operator==(const EffectStatePair&) const = default;
};

// What the creators read from a button's element before the button exists.
struct ToggleAttributes
{
    std::string imgOn, imgHoverOn, imgOff, imgDisable, imgHoverOff;
    bool toggleable = true;
    bool triggerOnMouseDown = false;
    bool rightClickOnly = false;
    bool leftClickOnly = false;
    juce::Colour textColourActive{UnsetColour};
    juce::Colour textColourHover{UnsetColour};
    juce::Colour textColourHoverActive{UnsetColour};
    juce::Colour backgroundActive{UnsetColour};
    juce::Colour borderActive{UnsetColour};
    juce::Colour borderHover{UnsetColour};
    juce::Colour borderHoverActive{UnsetColour};
    juce::Colour hoverActiveColour{UnsetColour};
    std::string activeText;
    std::string activeIconText;
    std::string hoverText;
    bool textGlowActive = false;
    std::vector<EffectStatePair> effectStates;
};

// The icon: sizes are read in pixels and turned into fractions of the component's size once
// it is loaded (the font size and the x/w box and margins of the width, y/h of the height).
struct IconAttributes
{
    bool enabled = false;
    std::string text;
    std::string fontName = "fontawesome-webfont.ttf";
    std::shared_ptr<juce::Font> font;
    float fontSize = 0.0f;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    float marginBefore = -1.0f;
    float marginAfter = -1.0f;
    float textMarginAfter = 0.0f;
    bool verticalIcon = false;
    bool textBeforeIcon = false;
    bool marginsRelative = true;
    bool automaticPlacement = true;
    float rotation = 0.0f;
};

// The switch knob; sides are side flags (t 1, b 2, l 4, r 8).
struct SwitchAttributes
{
    bool enabled = false;
    float width = 0.0f, height = 0.0f;
    juce::Colour colour{UnsetColour};
    juce::Colour inactiveColour{UnsetColour};
    bool hasInactiveColour = false;
    int32_t position = 4;
    int32_t positionActive = 8;
    float shadowRadius = 0.0f;
    juce::Colour shadowColour{0x80000000u};
    float shadowX = 0.0f, shadowY = 0.0f;
    float borderThickness = 0.0f;
    juce::Colour borderColour{UnsetColour};
};

class Button : public ButtonBase
{
public:
    Button(const std::string& name, bool toggleable);
    ~Button() override;

    // juce::Component and SmartComponent
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void enablementChanged() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintDrawables(juce::Graphics& g) override;
    void PaintBackgroundColour(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;
    TDrawable& GetCurrentDrawable() override;
    const AttributeTable& GetAttributeDescriptors() const override;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // ButtonBase
    bool GetToggleState() const override { return m_state; }
    void SetToggleState(bool on) override;

    // The image of a state: "img-disable" while disabled (when there is one), else the
    // state's image, its hover variant while hovered. Null when there is none.
    virtual juce::Image GetStateImage(bool on) const;

    // Creation halves: the record from the element, then applied to a constructed button.
    // Errors are Tarvel::CException.
    static ToggleAttributes GetToggleAttribute(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    void SetToggleAttributes(const ToggleAttributes& attributes);
    // The icon record from the element (explicit placement or automatic, margins, rotation).
    static IconAttributes GetIconAttribute(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    // Takes the record, loads its font and gives the button the icon button's look.
    void SetIconFont(const IconAttributes& icon);
    // Reads the switch settings into the record when "switch" is on.
    static void GetSwitchAttribute(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                                   SwitchAttributes& record);
    void SetSwitchAttributes(const SwitchAttributes& record) { m_switch = record; }

    // The creator of "button" and "icon-button" (and the common steps of the other creators).
    static std::unique_ptr<Button> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                          DeclarativeUI::SShared& context);
    // Icon ("icon-" tags or "is-icon") and switch ("switch") settings of a created button.
    void ReadDecorations(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context, bool iconTag);

    void UpdateTextColour(bool on);
    void UpdateBorderColour(bool on);
    void UpdateIconLayout();
    void PaintIcon(juce::Graphics& g);
    void PaintSwitch(juce::Graphics& g);

    // Setters shared by slots and attribute descriptors.
    void SetIconText(const std::string& text);
    void SetActiveText(const std::string& text);
    void SetInactiveText(const std::string& text);
    void SetTextColourInactive(juce::Colour colour);
    void SetTextColourActive(juce::Colour colour);
    void SetBackgroundColourInactive(juce::Colour colour);
    void SetBackgroundColourActive(juce::Colour colour);
    void SetBackgroundColourHover(juce::Colour colour);
    void SetBorderColourInactive(juce::Colour colour);
    void SetBorderColourActive(juce::Colour colour);

    // Plain accessors.
    bool IsToggleable() const { return m_toggleable; }
    void SetToggleable(bool on) { m_toggleable = on; }
    const IconAttributes& GetIcon() const { return m_icon; }
    const SwitchAttributes& GetSwitch() const { return m_switch; }
    const std::string& GetActiveText() const { return m_activeText; }
    const std::string& GetInactiveText() const { return m_inactiveText; }
    juce::Colour GetTextColourHover() const { return m_textColourHover; }
    juce::Colour GetTextColourInactive() const { return m_textColourInactive; }
    juce::Colour GetTextColourActive() const { return m_textColourActive; }
    const std::vector<EffectStatePair>& GetEffectStates() const { return m_effectStates; }
    // The icon box as fractions of the component (x, y, w, h).
    juce::Rectangle<float> GetIconBox() const { return {m_icon.x, m_icon.y, m_icon.w, m_icon.h}; }

protected:
    // Whether the parameter controller of a bound button takes the press for itself.
    bool ControllerTakesPress(const juce::MouseEvent& e);
    // Whether the click passes the "left-click-only" / "right-click-only" filters.
    bool ClickQualifies(const juce::MouseEvent& e) const;
    // The state image stretched over the component with the hover tint and the disabled look.
    void DrawStateImage(juce::Graphics& g, const juce::Image& image);
    // The attribute name of the image the current state shows.
    std::string GetStateImageAttribute() const;
    // Fills the component, or the opaque pixels of its state image, with g's current colour.
    void PaintOverlay(juce::Graphics& g);

private:
    friend struct ButtonAttributeTable;
    struct OwnSignals;

    void UpdateStateColours(bool on, bool coloursSet, juce::Colour active, juce::Colour inactive, juce::Colour hover,
                            juce::Colour hoverActive, void (TDrawable::*set)(juce::Colour));
    void ExchangeShownText(bool on);
    void ExchangeIconText(bool on);
    void ApplyEffectStates(bool on);
    void EmitStatus();
    void SetIconTextInternal(const std::string& text);
    float IconGlyphWidth() const;
    void ReloadIconFont();
    // Whether hovering changes what the button shows in the state.
    bool HoverChangesLook(bool on) const;
    // The image an image attribute names, kept while the attribute and the image manager's
    // generation stay: a paint looks up no file (finding and dating one cost more than the
    // drawing).
    juce::Image KeptImageAttribute(const char* name) const;

    struct KeptImage
    {
        const char* attribute;
        std::string path;
        uint64_t generation;
        juce::Image image;
    };
    mutable std::vector<KeptImage> m_keptImages;

    // Where the pointer was last seen with the button held, and the press that was (its time).
    juce::Point<int> m_heldAt;
    juce::Time m_heldSince;
    bool m_letGoOver = false; // the toggle of a release over the button is under way

    bool m_toggleable;
    bool m_state = false;
    bool m_rightClickOnly = false;
    bool m_leftClickOnly = false;
    bool m_textColoursSet = false;
    juce::Colour m_textColourInactive{UnsetColour};
    juce::Colour m_textColourActive{UnsetColour};
    juce::Colour m_textColourHover{UnsetColour};
    juce::Colour m_textColourHoverActive{UnsetColour};
    bool m_backgroundColoursSet = false;
    bool m_borderColoursSet = false;
    juce::Colour m_backgroundActive{UnsetColour};
    juce::Colour m_backgroundInactive{0u};
    juce::Colour m_borderActive{UnsetColour};
    juce::Colour m_borderInactive{0u};
    juce::Colour m_borderHover{UnsetColour};
    juce::Colour m_borderHoverActive{UnsetColour};
    juce::Colour m_savedHoverColour{UnsetColour};
    bool m_hoverColourSaved = false;
    juce::Colour m_hoverActiveColour{UnsetColour};
    std::string m_activeText;
    std::string m_inactiveText;
    std::string m_activeIconText;
    std::string m_inactiveIconText;
    std::string m_hoverText;
    bool m_textGlowActive = false;
    IconAttributes m_icon;
    bool m_iconFontFollowsWidth = true;
    // The icon's font size, box and margins are fractions of the component's size.
    bool m_iconSizesRelative = false;
    SwitchAttributes m_switch;
    std::vector<EffectStatePair> m_effectStates;
    std::unique_ptr<OwnSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib
