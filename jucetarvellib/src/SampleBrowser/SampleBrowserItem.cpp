/*
 * Builds and runs one row of the sample list: its text, plus a remove button and a logo glyph that
 * each exist under their own condition. The constructor creates these children,
 * UpdateChildrenLayout sizes them from the row's height, and ApplyStyle then fits the text between
 * them, so the row must have its size first. Hovering shows the button and takes the keyboard
 * focus. A click on the button becomes a request to the container; the row carries out no removal
 * itself. Either child pointer may be null, so later code tests it before use.
 */
#include "SampleBrowser/SampleBrowserItem.h"

#include <algorithm>

#include "CLog.h"
#include "SampleBrowser/SampleFolders.h"
#include "graphics/AttributeValue.h"
#include "graphics/TLookAndFeel.h"
#include "presets/manager/SoundDesignModes.h"
#include "widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// A std::exception while fetching the font ends here and yields a default font, so building a row
// goes on. A row with both glyphs asks twice and can log the error twice.
juce::Font SampleBrowserItem::IconFont()
{
    try
    {
        return TLookAndFeel::GetInstance()->GetIconFont();
    }
    catch (const std::exception& error)
    {
        // The rows still work; only their glyphs are missing.
        if (CLog::GetInstance()->IsEnabled("gui", CLog::Error))
            CLog::GetInstance()->Log("gui", CLog::Error, std::string("Sample list icon font: ") + error.what());
        return {};
    }
}

SampleBrowserItem::SampleBrowserItem(const std::string& name, bool isProtected, bool withLogo,
                                     const SampleBrowserItemStyle& style, bool isDefaultItem)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , MouseEnterGroup(static_cast<SmartComponent&>(*this))
    , m_protected(isProtected)
    , m_isDefaultItem(isDefaultItem)
{
    // The list places its rows itself.
    SetLayoutMode(LayoutNone);
    if (!GetTextDrawable().GetEllipsize())
        GetTextDrawable().SetEllipsize(true);
    SetDrawableText(SampleFolders::ShownName(name, style.showExtension));
    // An unprotected row can be removed by anyone; a protected one gets the button only while
    // sound design is enabled. In that mode a protected row can carry both the button and the
    // logo.
    if (!isProtected || GetSoundDesignModes().soundDesignEnabled)
    {
        auto* button = new Button(name + "_Remove", false);
        button->SetLayoutMode(LayoutNone);
        button->SetFont(IconFont(), false);
        button->SetInactiveText(kRemoveGlyph);
        button->SetActiveText(kRemoveGlyph);
        // The row listens for two things: the click that asks for removal, and the button's
        // deletion by someone else.
        DeclarativeUI::AddListener(button, this);
        // Unlike addAndMakeVisible, this does not show the button; MouseEnteredGroup does that.
        addChildComponent(button);
        AddSmartChild(button);
        m_removeButton = button;
    }
    if (isProtected && withLogo)
    {
        auto* logo = new SmartComponent(name + "_Logo");
        logo->SetLayoutMode(LayoutNone);
        logo->SetFont(IconFont(), false);
        logo->SetDrawableText(kLogoGlyph);
        // Clicks on the logo fall through to the row beneath it.
        logo->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(logo);
        AddSmartChild(logo);
        m_logo = logo;
    }
}

SampleBrowserItem::~SampleBrowserItem()
{
    if (m_removeButton != nullptr)
    {
        // Stop listening before deleting, so that the deletion does not call back into
        // onSmartComponentDeleted on a row that is being destroyed.
        DeclarativeUI::RemoveListener(m_removeButton, this);
        DeleteSmartChild(m_removeButton);
    }
    if (m_logo != nullptr)
        DeleteSmartChild(m_logo);
}

void SampleBrowserItem::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const int w = getWidth();
    const int h = getHeight();
    if (m_removeButton != nullptr)
    {
        // Both glyphs get a square as high as the row. In a row of 200 by 20 the button sits at x
        // = 180 and the logo at x = 0, each 20 by 20 with a font size of 12.
        m_removeButton->setBounds(w - h, 0, h, h);
        m_removeButton->GetTextDrawable().SetFontSize(static_cast<float>(h) * 0.6f);
    }
    if (m_logo != nullptr)
    {
        m_logo->setBounds(0, 0, h, h);
        m_logo->GetTextDrawable().SetFontSize(static_cast<float>(h) * 0.6f);
    }
}

void SampleBrowserItem::ApplyStyle(const SampleBrowserItemStyle& style)
{
    SetTextColour(style.textColour);
    SetFont(style.font, true);
    GetTextDrawable().SetJustification(style.justification);
    SetAttributeValue("hover-color", AttributeValue(style.hoverColour));
    if (style.borderThickness > 0.0f)
    {
        GetBorder().SetThickness(style.borderThickness);
        SetBorderOn(true);
    }
    if (style.cornerSize > 0.0f)
    {
        SetRoundedCorners(15);
        SetRoundedCornersSize(style.cornerSize);
    }
    if (m_removeButton != nullptr)
    {
        m_removeButton->SetAttributeValue("text-color-hover", AttributeValue(style.textColour));
        m_removeButton->SetTextColourActive(style.textColour);
        // An alpha of 26 out of 255 leaves about a tenth of the text colour, so the glyph stays
        // faint until it is hovered or active.
        m_removeButton->SetTextColourInactive(style.textColour.withAlpha(static_cast<juce::uint8>(26)));
    }
    int logoAllowance = 0;
    if (m_logo != nullptr)
    {
        m_logo->SetTextColour(style.textColour);
        logoAllowance = static_cast<int>(static_cast<float>(getHeight()) * 0.9f);
    }
    // The width comes from the last layout, so it is right only after UpdateChildrenLayout has
    // placed the button.
    const int removeWidth = m_removeButton != nullptr ? m_removeButton->getWidth() : 0;
    const juce::Rectangle<float> text = GetTextDrawable().GetBounds();
    // In a row of 200 by 20 with textX 5 and both glyphs, the logo takes 18 and the button 20,
    // which leaves 200 - 5 - 18 - 20 = 157. The text starts at 23 and ends at 180, where the
    // button begins. A row too narrow for all this gets a width of 0, not a negative one.
    const int width = std::max(0, getWidth() - style.textX - logoAllowance - removeWidth);
    GetTextDrawable().SetBoundsInParent(juce::Rectangle<float>(
        static_cast<float>(logoAllowance + style.textX), text.getY(), static_cast<float>(width), text.getHeight()));
}

// Recolours without touching fonts or bounds, so it does not depend on the layout. The resting
// remove glyph is stronger here than in ApplyStyle: alpha 178 of 255, about 70 percent.
void SampleBrowserItem::SetColours(juce::Colour text, juce::Colour border)
{
    SetTextColour(text);
    if (m_logo != nullptr)
        m_logo->SetTextColour(text);
    if (m_removeButton != nullptr)
    {
        m_removeButton->SetAttributeValue("text-color-hover", AttributeValue(text));
        m_removeButton->SetTextColourActive(text);
        m_removeButton->SetTextColourInactive(text.withAlpha(static_cast<juce::uint8>(178)));
    }
    SetBorderColour(border);
}

void SampleBrowserItem::focusLost(FocusChangeType cause)
{
    SmartComponent::focusLost(cause);
    // Puts back the setting that MouseEnteredGroup saved before it made the row focusable.
    setWantsKeyboardFocus(m_savedWantsFocus);
}

void SampleBrowserItem::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr && component == m_removeButton && m_container != nullptr)
        m_container->RequestRemove(this);
}

void SampleBrowserItem::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == nullptr || component != m_removeButton)
        return;
    // The button is already being destroyed: forget it without deleting it again.
    DeclarativeUI::RemoveListener(m_removeButton, this);
    RemoveSmartChild(m_removeButton);
    // With the pointer cleared, layout, colouring and the destructor all skip the button.
    m_removeButton = nullptr;
}

void SampleBrowserItem::MouseEnteredGroup(const juce::MouseEvent&)
{
    if (m_removeButton != nullptr)
        m_removeButton->setVisible(true);
    SetForcedHover(true);
    repaint();
    // Skipped when the row already has the focus; otherwise a second entry would save the
    // temporary true as the setting to restore.
    if (!hasKeyboardFocus(false))
    {
        m_savedWantsFocus = getWantsKeyboardFocus();
        // JUCE gives the focus only to a component that wants it, so this comes before the grab.
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
}

void SampleBrowserItem::MouseExitedGroup(const juce::MouseEvent&)
{
    // The focus stays with the row when the mouse leaves; focusLost does the restoring later.
    if (m_removeButton != nullptr)
        m_removeButton->setVisible(false);
    SetForcedHover(false);
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
