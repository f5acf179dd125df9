// Button: state, mouse, painting, signals and slots.
#include "core/widgets/buttons/Button.h"

#include <cstring>
#include <optional>

#include "core/binding/IViewControlled.h"
#include "core/component/HoverPass.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/BasicShared.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/component/IComponentFX.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::CreateAndRegister;
using DeclarativeUI::EmitIfCreated;

// Each pointer stays null until RegisterSignalImpl makes the signal that the wiring names, so
// sending goes through EmitIfCreated.
struct Button::OwnSignals
{
    template <class Sig>
    using Ptr = std::unique_ptr<boost::signals2::signal<Sig>>;

    Ptr<void(int)> toggleStateChanged;
    Ptr<void(int)> toggleStateChangedInverted;
    Ptr<void()> toggleOn;
    Ptr<void()> toggleOff;
    Ptr<void(int)> toggleStatus;
    Ptr<void(int)> toggleStatusInverted;
};

namespace
{

// Colour texts of slots: the colour syntax without constants.
juce::Colour ParseSlotColour(const std::string& text)
{
    static const BasicShared noConstants;
    return TColour::ParseColour(noConstants, text);
}

bool EndsWithSvg(const std::string& file)
{
    // The length test keeps size() - 4 from wrapping round for short names. The comparison is
    // case-sensitive, so "a.SVG" does not match.
    return file.size() >= 4 && file.compare(file.size() - 4, 4, ".svg") == 0;
}

// The JUCE button role with the smart component's press action.
class ButtonAH : public juce::AccessibilityHandler
{
public:
    explicit ButtonAH(Button& owner)
        : juce::AccessibilityHandler(
              owner, juce::AccessibilityRole::button,
              juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press, [&owner] {
                  // A press from an assistive tool is passed on as the Return key and so does
                  // whatever keyPressed does with that key.
                  owner.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
              }))
    {
    }
};

} // namespace

Button::Button(const std::string& name, bool toggleable)
    : ButtonBase(name)
    , m_toggleable(toggleable)
{
}

Button::~Button() = default;

// ---- State -------------------------------------------------------------------------------------

void Button::ApplyEffectStates(bool on)
{
    auto& effects = GetEffects();
    if (effects.empty())
        return;
    // States and effects are paired by index. Where one list is longer, its surplus is ignored,
    // and effects without a state keep their setting.
    for (size_t i = 0; i < m_effectStates.size() && i < effects.size(); ++i)
    {
        const bool wanted = (on ? m_effectStates[i].on : m_effectStates[i].off) != 0;
        // The cache is dropped just on the change from off to on, since what it holds dates from
        // before the effect was disabled.
        if (wanted && !effects[i]->IsEnabled())
            effects[i]->ResetCache();
        effects[i]->SetEnabled(wanted);
    }
    EffectsChanged();
}

// Swaps the label between its two texts. Switching on first saves the text being shown, so one set
// by other means while off comes back later. It must run on real changes of state alone: a second
// call with true would save the active text as the inactive one.
void Button::ExchangeShownText(bool on)
{
    if (!on)
    {
        SetDrawableText(m_inactiveText);
        return;
    }
    m_inactiveText = GetText();
    SetDrawableText(m_activeText);
}

// The same swap for the icon, with a saved text of its own, so it too depends on being called for
// real changes.
void Button::ExchangeIconText(bool on)
{
    if (!on)
    {
        SetIconTextInternal(m_inactiveIconText);
        return;
    }
    m_inactiveIconText = m_icon.text;
    SetIconTextInternal(m_activeIconText);
}

// Applies the look of the state first, then stores it, then tells signals and listeners. While the
// look is applied m_state still holds the old value, which is why the helpers take the new state
// as an argument. A call with the state the button already has refreshes the colours and sends the
// status signals, but no change signals.
void Button::SetToggleState(bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool changes = on != m_state;
    // The look of the state: each drawable it colours asks whether the pointer is over the
    // button, a round trip to the X server each time outside a pass; the pointer stays put
    // meanwhile. The signals and listeners below run outside it.
    std::optional<DeclarativeUI::ScopedHoverPass> pointerPass;
    if (m_letGoOver)
        pointerPass.emplace(*this, true);
    else
        pointerPass.emplace();
    if (changes)
    {
        ApplyEffectStates(on);
        // With an active icon text, label and icon swap separately, each with its own pair. With
        // an active label text alone, an enabled icon takes that text and the label stays as it
        // is; without an icon the label swaps.
        if (!m_activeIconText.empty())
        {
            if (!m_activeText.empty())
                ExchangeShownText(on);
            if (m_icon.enabled)
                ExchangeIconText(on);
        }
        else if (!m_activeText.empty())
        {
            if (m_icon.enabled)
            {
                // The icon's text is the text of this button: the inactive text holds it while on.
                if (!on)
                    SetIconTextInternal(m_inactiveText);
                else
                {
                    m_inactiveText = m_icon.text;
                    SetIconTextInternal(m_activeText);
                }
            }
            else
                ExchangeShownText(on);
        }
    }
    // Done without a change of state too, so that colours given since the last call take effect.
    UpdateTextColour(on);
    UpdateBorderColour(on);
    if (m_backgroundColoursSet)
    {
        const juce::Colour background = on ? m_backgroundActive : m_backgroundInactive;
        if (background != UnsetColour)
            SetBackgroundColour(background);
        // Saved once, before the on state overwrites the hover colour below; switching off needs
        // the original back.
        if (!m_hoverColourSaved)
        {
            m_savedHoverColour = GetHoverColour();
            m_hoverColourSaved = true;
        }
        // Off restores the saved colour. On takes the hover colour meant for that state or, if
        // none was given, the active background.
        const juce::Colour hover =
            !on ? m_savedHoverColour : (m_hoverActiveColour != UnsetColour ? m_hoverActiveColour : m_backgroundActive);
        // A hover fill already set to the colour is left as it is: setting it goes through the
        // attribute table by name, on every refresh of the state.
        if (hover == UnsetColour || GetHoverColour() != hover)
            SetHoverColour(hover);
    }
    if (m_textGlowActive)
        GetTextDrawable().SetGlow(on);
    pointerPass.reset();
    if (changes)
    {
        // Stored before anyone is told, so a handler that asks sees the new state, and one that
        // sets the same state again does not start another round of change signals.
        m_state = on;
        // A handler or listener may delete this button, so the pointer is tested after the signals
        // and again after the listeners, before members are used.
        juce::Component::SafePointer<Button> self(this);
        if (m_signals != nullptr)
        {
            EmitIfCreated(m_signals->toggleStateChanged, on ? 1 : 0);
            EmitIfCreated(m_signals->toggleStateChangedInverted, on ? 0 : 1);
            if (on)
                EmitIfCreated(m_signals->toggleOn);
            else
                EmitIfCreated(m_signals->toggleOff);
            if (self == nullptr)
                return;
        }
        ForEachListener(
            [this](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentToggleStateChanged(this); });
        if (self == nullptr)
            return;
        repaint();
    }
    // Sent on calls that changed nothing as well, unlike the toggle signals above.
    EmitStatus();
}

void Button::EmitStatus()
{
    if (m_signals == nullptr)
        return;
    // Reads m_state, so it has to run after SetToggleState has stored the new value.
    EmitIfCreated(m_signals->toggleStatus, m_state ? 1 : 0);
    EmitIfCreated(m_signals->toggleStatusInverted, m_state ? 0 : 1);
}

// The colours of a state: the normal drawable's, then the hover drawable's. A colour that is
// still "not given" (before loading filled it in) leaves the drawable's own colour alone.
void Button::UpdateStateColours(bool on, bool coloursSet, juce::Colour active, juce::Colour inactive,
                                juce::Colour hover, juce::Colour hoverActive, void (TDrawable::*set)(juce::Colour))
{
    const auto apply = [set](TDrawable& drawable, juce::Colour colour) {
        if (colour != UnsetColour)
            (drawable.*set)(colour);
    };
    if (coloursSet)
        apply(*this, on ? active : inactive);
    // The first match below wins. On and enabled, a hover colour for the on state is used;
    // otherwise, when on, the active colour; otherwise, if enabled, the plain hover colour.
    // Without a plain hover colour the hover drawable is not touched at all.
    if (hover == UnsetColour)
        return;
    if (hoverActive != UnsetColour && isEnabled() && on)
        apply(GetHoverDrawable(), hoverActive);
    else if (coloursSet && on)
        apply(GetHoverDrawable(), active);
    else if (isEnabled())
        apply(GetHoverDrawable(), hover);
}

void Button::UpdateTextColour(bool on)
{
    UpdateStateColours(on, m_textColoursSet, m_textColourActive, m_textColourInactive, m_textColourHover,
                       m_textColourHoverActive, &TDrawable::SetTextColour);
}

void Button::UpdateBorderColour(bool on)
{
    UpdateStateColours(on, m_borderColoursSet, m_borderActive, m_borderInactive, m_borderHover, m_borderHoverActive,
                       &TDrawable::SetBorderColour);
}

void Button::UpdateAfterChildrenLoading()
{
    // The colours loaded into the drawables become the inactive ones. An active colour that was
    // not given copies its inactive partner, so switching then leaves that colour unchanged.
    m_textColourInactive = GetTextDrawable().GetColour();
    if (m_textColourActive == UnsetColour)
        m_textColourActive = m_textColourInactive;
    m_backgroundInactive = GetBackground().GetColour();
    if (m_backgroundActive == UnsetColour)
        m_backgroundActive = m_backgroundInactive;
    m_borderInactive = GetBorder().GetColour();
    if (m_borderActive == UnsetColour)
        m_borderActive = m_borderInactive;
    // The icon's sizes become fractions of the component's size.
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    // A component without a size is skipped, because the sizes are divided by its width and
    // height. The division is done in place, so a second run on the same values would shrink them
    // again.
    if (m_icon.enabled && width > 0.0f && height > 0.0f)
    {
        // An icon without a font size takes the height of the text's font. The fraction is one of
        // the width: 14 in a button 70 wide becomes 0.2.
        const float size = m_icon.fontSize > 0.0f ? m_icon.fontSize : GetTextDrawable().GetFont().getHeight();
        m_icon.fontSize = size / width;
        if (!m_icon.automaticPlacement)
        {
            m_icon.x /= width;
            // Zero stands for the rest of the button: x 20 of 100 becomes 0.2 and w becomes 0.8. x
            // has to be divided first, because this line uses the fraction.
            m_icon.w = m_icon.w != 0.0f ? m_icon.w / width : 1.0f - m_icon.x;
            m_icon.y /= height;
            m_icon.h = m_icon.h != 0.0f ? m_icon.h / height : 1.0f - m_icon.y;
        }
        m_iconSizesRelative = true;
    }
    UpdateIconLayout();
}

void Button::InitAfterAllGUILoaded()
{
    // Gives slots wired during loading the starting state, which no change of state would tell
    // them.
    EmitStatus();
}

void Button::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    UpdateIconLayout();
}

TDrawable& Button::GetCurrentDrawable()
{
    // A button that does not toggle but is on shows its own drawable, whichever one the base class
    // would choose.
    if (!m_toggleable && m_state)
        return *this;
    return SmartComponent::GetCurrentDrawable();
}

juce::Image Button::GetStateImage(bool on) const
{
    // An image for the disabled state outranks state and hover; without one a disabled button uses
    // the same images as an enabled one. GetStateImageAttribute repeats this choice by name and
    // has to stay in step, since PaintDrawables uses it when no image results.
    if (!isEnabled() && HasAttribute("img-disable"))
        return KeptImageAttribute("img-disable");
    const bool hovered = IsHovered();
    if (on)
        return KeptImageAttribute(hovered ? "img-hover-on" : "img-on");
    return KeptImageAttribute(hovered ? "img-hover-off" : "img-off");
}

// Keeps the last image of each attribute asked for, since painting asks several times per repaint.
// An entry holds as long as both the path and the image manager's generation are unchanged;
// otherwise it is loaded again in place.
juce::Image Button::KeptImageAttribute(const char* name) const
{
    const std::string path = GetStringAttribute(name);
    const uint64_t generation = TarvelImageManager::GetInstance()->GetGeneration();
    for (KeptImage& kept : m_keptImages)
        if (std::strcmp(kept.attribute, name) == 0)
        {
            if (kept.path != path || kept.generation != generation)
            {
                kept.image = GetImageAttribute(name);
                kept.path = path;
                // Read again after loading, so that a load which advances the generation does not
                // leave the entry stale from the start.
                kept.generation = TarvelImageManager::GetInstance()->GetGeneration();
            }
            return kept.image;
        }
    juce::Image image = GetImageAttribute(name);
    // The entry is found again by comparing its attribute name and keeps the pointer it was given,
    // so callers pass string literals. An invalid image is kept too and is not looked up anew on
    // each paint.
    m_keptImages.push_back({name, path, TarvelImageManager::GetInstance()->GetGeneration(), image});
    return image;
}

std::string Button::GetStateImageAttribute() const
{
    // The same order as in GetStateImage, but for the stored state.
    if (!isEnabled() && HasAttribute("img-disable"))
        return "img-disable";
    const bool hovered = IsHovered();
    if (m_state)
        return hovered ? "img-hover-on" : "img-on";
    return hovered ? "img-hover-off" : "img-off";
}

// ---- Mouse -------------------------------------------------------------------------------------

bool Button::ControllerTakesPress(const juce::MouseEvent& e)
{
    auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(this);
    // Just a subclass that is also a view with a controller can pass a press on. The test comes
    // first because the controller is fetched as a reference, which cannot stand for none.
    if (view == nullptr || !view->HasController())
        return false;
    auto* handler = dynamic_cast<IButtonPressHandler*>(&view->GetParameterController(view->CurrentParamId()));
    // True means that the handler has dealt with the press; it is told whether the right button
    // was down.
    return handler != nullptr && handler->HandleMouseDown(e.mods.isRightButtonDown());
}

bool Button::ClickQualifies(const juce::MouseEvent& e) const
{
    const bool right = e.mods.isRightButtonDown();
    if (m_rightClickOnly)
        return right;
    // Otherwise the primary button alone: a slip of the context-menu or the middle button
    // must not switch a unit's phantom power.
    return !right && !e.mods.isMiddleButtonDown();
}

void Button::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // Toggling runs signal handlers, which may delete the button, so the base class is called only
    // if it still exists.
    juce::Component::SafePointer<Button> self(this);
    if (GetTriggerOnMouseDown() && ClickQualifies(e))
        SetToggleState(!m_state);
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

void Button::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    juce::Component::SafePointer<Button> self(this);
    // Comes before the position test, so that a momentary button dragged away and let go elsewhere
    // still returns to off.
    if (!m_toggleable)
        SetToggleState(false);
    if (self == nullptr)
        return;
    // Where the button was let go decides, not where the pointer is by now: a busy message
    // thread handles a quick click late, when the pointer may have moved on. Nor is it always
    // where the release says: under a window manager the window may never get the release (the
    // manager's grab takes it), and JUCE learns of it from the next event, the pointer gone on,
    // whose position it gives. The pointer was let go where it was last seen held: one that
    // moved with the button down was seen there first, as a drag. A press dragged where this
    // button did not see it (a subclass or a parent took the drags) is judged where it ends.
    const juce::Point<int> releasedAt = m_heldSince == e.mouseDownTime      ? m_heldAt
                                        : e.mouseWasDraggedSinceMouseDown() ? e.getPosition()
                                                                            : e.getMouseDownPosition();
    // A release outside ends here, so neither the toggle nor the base class's click handling runs.
    // Forced hover and touch skip the test.
    if (!IsForcedHover() && !e.source.isTouch() && !reallyContains(releasedAt, true))
        return;
    if (!GetTriggerOnMouseDown() && m_toggleable && ClickQualifies(e))
    {
        // Let go over the button: the look of its new state takes the pointer to be over it
        // rather than ask the X server, a round trip before the click's write.
        m_letGoOver = !IsForcedHover() && !e.source.isTouch();
        SetToggleState(!m_state);
        // Tested before m_letGoOver is written, which would otherwise touch a deleted button.
        if (self == nullptr)
            return;
        m_letGoOver = false;
    }
    if (self != nullptr)
        SmartComponent::mouseUp(e);
}

void Button::mouseDrag(const juce::MouseEvent& e)
{
    // The press time stored with the position ties it to one press. mouseUp uses the position if
    // the times match, so one left over from an earlier drag is ignored.
    m_heldAt = e.getPosition();
    m_heldSince = e.mouseDownTime;
    SmartComponent::mouseDrag(e);
}

// Tells mouseExit whether the hover look differed from the normal one, going through the colours
// before the image attributes.
bool Button::HoverChangesLook(bool on) const
{
    if (on ? m_textColourHoverActive != UnsetColour : m_textColourHover != UnsetColour)
        return true;
    if (on ? m_borderHoverActive != UnsetColour : m_borderHover != UnsetColour)
        return true;
    if (GetHoverColour() != UnsetColour)
        return true;
    // A hover image naming the same file as the normal one changes nothing and does not count
    // here.
    if (HasAttribute("img-hover-off") && GetStringAttribute("img-hover-off") != GetStringAttribute("img-off"))
        return true;
    const std::string hoverFile = GetStringAttribute("img-hover-off");
    return EndsWithSvg(hoverFile) && TarvelImageManager::GetInstance()->GetDrawable(hoverFile) != nullptr;
}

void Button::mouseEnter(const juce::MouseEvent& e)
{
    bool repaintNeeded = false;
    // Which colour matters depends on the state: when on, the hover colour of the on state,
    // otherwise the plain one.
    if (m_state ? m_textColourHoverActive != UnsetColour : m_textColourHover != UnsetColour)
    {
        UpdateTextColour(m_state);
        repaintNeeded = true;
    }
    if (m_state ? m_borderHoverActive != UnsetColour : m_borderHover != UnsetColour)
    {
        UpdateBorderColour(m_state);
        repaintNeeded = true;
    }
    const std::string hoverFile = GetStringAttribute("img-hover-off");
    if ((HasAttribute("img-hover-off") && hoverFile != GetStringAttribute("img-off")) ||
        (EndsWithSvg(hoverFile) && TarvelImageManager::GetInstance()->GetDrawable(hoverFile) != nullptr))
        repaintNeeded = true;
    if (!m_hoverText.empty())
    {
        // Goes to the hover drawable, so the texts stored for the two states are not lost.
        GetHoverDrawable().SetText(m_hoverText);
        repaintNeeded = true;
    }
    if (repaintNeeded)
        repaint();
    // Called last, when the hover drawable already has its colours and text.
    SmartComponent::mouseEnter(e);
}

void Button::mouseExit(const juce::MouseEvent& e)
{
    if (HoverChangesLook(m_state))
        repaint();
    if (!m_hoverText.empty())
    {
        // Puts the text of the present state back; if none is stored, the label is left as it is.
        const std::string& shown = m_state ? m_activeText : m_inactiveText;
        if (!shown.empty())
            SetDrawableText(shown);
        repaint();
    }
    SmartComponent::mouseExit(e);
}

bool Button::hitTest(int x, int y)
{
    const bool base = juce::Component::hitTest(x, y);
    // With the alpha test off the component's bounds decide alone.
    if (IsAlphaHitTestOff() && base)
        return true;
    // The normal image of the state is used, not the hover one, so the clickable shape does not
    // change as the pointer arrives. If there is no valid image, a background with any opacity
    // makes the whole area clickable and a fully transparent one lets clicks through.
    const juce::Image image = GetImageAttribute(m_state ? "img-on" : "img-off");
    bool pass = false;
    if (image.isValid() && getWidth() > 0 && getHeight() > 0)
    {
        // Scales the point to the image: on a button of 100 by 50 with an image of 200 by 100,
        // point (30, 10) reads pixel (60, 20). An alpha of 128 there is about 0.502 and passes a
        // threshold of 0.5.
        const int px = static_cast<int>(static_cast<float>(image.getWidth()) / static_cast<float>(getWidth()) *
                                        static_cast<float>(x));
        const int py = static_cast<int>(static_cast<float>(image.getHeight()) / static_cast<float>(getHeight()) *
                                        static_cast<float>(y));
        const bool inside = px >= 0 && py >= 0 && px < image.getWidth() && py < image.getHeight();
        // A point that falls outside the image counts as transparent.
        const int alpha = inside ? image.getPixelAt(px, py).getAlpha() : 0;
        pass = static_cast<float>(alpha) / 255.0f >= GetAlphaHitTestThreshold();
    }
    else
        pass = GetBackground().GetColour().getAlpha() != 0;
    return pass && base;
}

void Button::enablementChanged()
{
    SmartComponent::enablementChanged();
    repaint();
}

std::unique_ptr<juce::AccessibilityHandler> Button::createAccessibilityHandler()
{
    return std::make_unique<ButtonAH>(*this);
}

// ---- Painting ----------------------------------------------------------------------------------

void Button::DrawStateImage(juce::Graphics& g, const juce::Image& image)
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);
    const juce::Colour hover = GetHoverColour();
    // The hover tint is left out while the mouse button is held and for a disabled button.
    if (IsHovered() && !isMouseButtonDown() && isEnabled() && hover.getAlpha() != 0)
    {
        g.setColour(hover);
        // The last argument of drawImage below fills the image's alpha with the current colour, so
        // the tint follows the picture's shape. A fully transparent image has no shape to follow,
        // so the whole area is tinted.
        if (IsImageFullyTransparent(image))
            g.fillRect(area);
        else
            g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
    }
    if (!isEnabled())
    {
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);
        // The disable colour covers the picture through its alpha and leaves the transparent parts
        // clear.
        g.setColour(GetDisableColour());
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit, true);
    }
}

void Button::PaintDrawables(juce::Graphics& g)
{
    const juce::Image image = GetStateImage(m_state);
    if (image.isValid())
        DrawStateImage(g, image);
    else
    {
        // No valid image may mean that the attribute names an SVG file, which is drawn as a vector
        // drawable instead.
        const std::string file = GetStringAttribute(GetStateImageAttribute());
        if (EndsWithSvg(file))
            if (juce::Drawable* svg = TarvelImageManager::GetInstance()->GetDrawable(file))
            {
                const juce::Colour text = GetTextDrawable().GetColour();
                // Black parts take the text colour for this draw. The drawable is the one the
                // image manager handed out, so the change is reversed afterwards and a later draw
                // finds black again.
                svg->replaceColour(juce::Colours::black, text);
                svg->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
                svg->replaceColour(text, juce::Colours::black);
            }
    }
    // Painted after the picture, so that text, icon and switch lie on top of it.
    SmartComponent::PaintDrawables(g);
    PaintIcon(g);
    PaintSwitch(g);
}

void Button::PaintBackgroundColour(juce::Graphics& g)
{
    // A state image serves as the background itself. Without one, this fills the shape just for a
    // disabled button with a disable colour.
    if (GetStateImage(m_state).isValid())
        return;
    if (!isEnabled() && GetDisableColour() != UnsetColour)
        TDrawable::FillShape(g, GetDisableColour());
}

void Button::PaintOverlay(juce::Graphics& g)
{
    // Uses the colour the caller has set on the graphics context, shaped by the state image, or
    // over the whole area if there is no visible image.
    const juce::Image image = GetStateImage(m_state);
    if (image.isValid() && !IsImageFullyTransparent(image))
        g.drawImage(image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, true);
    else
        g.fillRect(getLocalBounds());
}

// ---- Setters -----------------------------------------------------------------------------------

void Button::SetActiveText(const std::string& text)
{
    // Stored in either state, but shown now only if the button is on; otherwise it waits for
    // SetToggleState.
    m_activeText = text;
    if (m_state)
        SetDrawableText(text);
    repaint();
}

void Button::SetInactiveText(const std::string& text)
{
    // The counterpart for the off state. While on, the label stays, and this text appears when the
    // button is switched off.
    m_inactiveText = text;
    if (!m_state)
        SetDrawableText(text);
    repaint();
}

void Button::SetTextColourInactive(juce::Colour colour)
{
    // A refresh that sets the colour it had changes nothing shown and repaints nothing; the
    // hover look's own colour repaints through its drawable when it changes.
    const bool changes = !m_textColoursSet || m_textColourInactive != colour;
    // Taken before the update and compared after it, which also catches a change of the shown
    // colour when the stored one is the same.
    const juce::Colour shown = GetTextDrawable().GetColour();
    m_textColourInactive = colour;
    m_textColoursSet = true;
    UpdateTextColour(m_state);
    if (changes || GetTextDrawable().GetColour() != shown)
        repaint();
}

void Button::SetTextColourActive(juce::Colour colour)
{
    m_textColourActive = colour;
    // From now on UpdateTextColour picks the text colour by state instead of leaving the
    // drawable's own.
    m_textColoursSet = true;
    UpdateTextColour(m_state);
    repaint();
}

void Button::SetBackgroundColourInactive(juce::Colour colour)
{
    m_backgroundInactive = colour;
    // Once this is set, SetToggleState manages the background and the hover fill on each call.
    m_backgroundColoursSet = true;
    if (!m_state && colour != UnsetColour)
        SetBackgroundColour(colour);
    repaint();
}

void Button::SetBackgroundColourActive(juce::Colour colour)
{
    m_backgroundActive = colour;
    m_backgroundColoursSet = true;
    if (m_state)
    {
        if (colour != UnsetColour)
            SetBackgroundColour(colour);
        // The same rule as in SetToggleState, so the hover fill is right without waiting for the
        // next toggle.
        SetHoverColour(m_hoverActiveColour != UnsetColour ? m_hoverActiveColour : colour);
    }
    repaint();
}

void Button::SetBackgroundColourHover(juce::Colour colour)
{
    SetHoverColour(colour);
    // Saved as well, so that switching off brings back this colour and not the earlier one.
    m_savedHoverColour = colour;
    repaint();
}

void Button::SetBorderColourInactive(juce::Colour colour)
{
    m_borderInactive = colour;
    m_borderColoursSet = true;
    UpdateBorderColour(m_state);
    repaint();
}

void Button::SetBorderColourActive(juce::Colour colour)
{
    m_borderActive = colour;
    m_borderColoursSet = true;
    UpdateBorderColour(m_state);
    repaint();
}

// ---- Signals and slots -------------------------------------------------------------------------

bool Button::RegisterSignalImpl(const std::string& name)
{
    // Made when the wiring first asks for a signal: most buttons are never asked.
    if (m_signals == nullptr)
        m_signals = std::make_unique<OwnSignals>();
    OwnSignals& s = *m_signals;
    if (name == "ToggleStateChanged")
        return CreateAndRegister(*this, s.toggleStateChanged, name);
    if (name == "ToggleStateChangedInverted")
        return CreateAndRegister(*this, s.toggleStateChangedInverted, name);
    if (name == "ToggleOn")
        return CreateAndRegister(*this, s.toggleOn, name);
    if (name == "ToggleOff")
        return CreateAndRegister(*this, s.toggleOff, name);
    if (name == "ToggleStatus")
        return CreateAndRegister(*this, s.toggleStatus, name);
    if (name == "ToggleStatusInverted")
        return CreateAndRegister(*this, s.toggleStatusInverted, name);
    // Names not matched above are left to the base class, whose answer is returned.
    return SmartComponent::RegisterSignalImpl(name);
}

bool Button::RegisterSlotImpl(const std::string& name)
{
    using Text = const std::string&;
    // These helpers run within this call, so they may capture name by reference. The functions
    // they register outlive the call and capture this and their values by copy instead.
    const auto voidSlot = [&](std::function<void()> f) {
        RegisterSlot<void()>(name, f);
        return true;
    };
    const auto intSlot = [&](std::function<void(int)> f) {
        RegisterSlot<void(int)>(name, f);
        return true;
    };
    const auto textSlot = [&](std::function<void(Text)> f) {
        RegisterSlot<void(Text)>(name, f);
        return true;
    };
    const auto colourSlot = [&](void (Button::*set)(juce::Colour)) {
        // The member pointer is copied into the slot, and the text is parsed anew each time the
        // slot is called.
        return textSlot([this, set](Text text) { (this->*set)(ParseSlotColour(text)); });
    };

    if (name == "SwitchOn")
        return voidSlot([this] { SetToggleState(true); });
    if (name == "SwitchOff")
        return voidSlot([this] { SetToggleState(false); });
    if (name == "InverseToggleState")
        return voidSlot([this] { SetToggleState(!m_state); });
    // Zero means off and any other number on, negative ones included; the reversed slot below
    // swaps the two.
    if (name == "ChangeToggleState")
        return intSlot([this](int v) { SetToggleState(v != 0); });
    if (name == "ChangeToggleStateReversed")
        return intSlot([this](int v) { SetToggleState(v == 0); });
    if (name == "ChangeToggleStateBasedOnMiddle")
    {
        // Exactly 0.5 counts as off, 0.51 as on.
        RegisterSlot<void(double)>(name, std::function<void(double)>([this](double v) { SetToggleState(v > 0.5); }));
        return true;
    }
    if (name == "SetSwitchColor")
        return textSlot([this](Text text) {
            m_switch.colour = ParseSlotColour(text);
            repaint();
        });
    if (name == "SetTextInactive")
        return textSlot([this](Text text) { SetInactiveText(text); });
    if (name == "SetTextActive")
        return textSlot([this](Text text) { SetActiveText(text); });
    if (name == "SetTextColorInactive")
        return colourSlot(&Button::SetTextColourInactive);
    if (name == "SetTextColorActive")
        return colourSlot(&Button::SetTextColourActive);
    if (name == "SetTextColorHover")
        return textSlot([this](Text text) {
            // Only stored here; the hover drawable gets it at the next UpdateTextColour, for
            // instance on a toggle.
            m_textColourHover = ParseSlotColour(text);
            repaint();
        });
    if (name == "SetBackgroundColorInactive")
        return colourSlot(&Button::SetBackgroundColourInactive);
    if (name == "SetBackgroundColorActive")
        return colourSlot(&Button::SetBackgroundColourActive);
    if (name == "SetBackgroundColorHover")
        return colourSlot(&Button::SetBackgroundColourHover);
    if (name == "SetBorderColorInactive")
        return colourSlot(&Button::SetBorderColourInactive);
    if (name == "SetBorderColorActive")
        return colourSlot(&Button::SetBorderColourActive);
    if (name == "SetIconText")
        return textSlot([this](Text text) { SetIconText(text); });
    if (name == "DisplayHoverImage")
        return intSlot([this](int v) {
            // Here a negative number means off, like zero, unlike in the toggle slots.
            SetForcedHover(v > 0);
            repaint();
        });
    // The base class handles the remaining names, so a name matched above hides a base slot of the
    // same name.
    return SmartComponent::RegisterSlotImpl(name);
}

} // namespace Tarvel::JuceTarvelLib
