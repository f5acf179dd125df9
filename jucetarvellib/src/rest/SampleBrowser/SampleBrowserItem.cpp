/*
 * Builds one list row from a text component and up to two icon children, then keeps their look and
 * place in step with the row. The constructor settles which children exist, so later methods test
 * the pointers. Bounds come first, through UpdateChildrenLayout; ApplyStyle then reads the row's
 * height and the button's width to fit the text between the icons. Hovering shows the remove
 * button and takes the keyboard focus, and a click on that button is passed to the container,
 * which handles the removal.
 */
#include "rest/SampleBrowser/SampleBrowserItem.h"

#include <algorithm>

#include "CLog.h"
#include "rest/SampleBrowser/SampleBrowserListLook.h"
#include "rest/SampleBrowser/SampleFolders.h"
#include "core/graphics/AttributeValue.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/presets/manager/SoundDesignModes.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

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
    // The component name keeps the whole entry name, which GetName returns; only the drawn text is
    // shortened.
    SetDrawableText(SampleFolders::ShownName(name, style.showExtension));
    // The mode is read once, here: switching sound design on later gives no button to a protected
    // row that already exists.
    if (!isProtected || GetSoundDesignModes().soundDesignEnabled)
    {
        auto* button = new Button(name + "_Remove", false);
        button->SetLayoutMode(LayoutNone);
        button->SetFont(IconFont(), false);
        button->SetInactiveText(kRemoveGlyph);
        button->SetActiveText(kRemoveGlyph);
        DeclarativeUI::AddListener(button, this);
        // Added hidden, unlike the logo below; ShowHover makes it visible while the pointer is
        // over the row.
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
        // Clicks on the logo fall through to the row behind it, so the logo area still selects the
        // row.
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
        // Stop listening before the deletion, so that it cannot call onSmartComponentDeleted on a
        // row that is itself being destroyed.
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
        // A square as high as the row, at its right edge: in a row of 200 by 20 it sits at x 180,
        // with a glyph size of 12.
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
    SampleBrowserListLook::ApplyFrame(*this, style);
    // At rest the button is faint here, about a tenth opaque (26 of 255); SetColours raises that
    // to about 70% (178).
    SampleBrowserListLook::ColourRemoveButton(m_removeButton, style.textColour, static_cast<juce::uint8>(26));
    int logoAllowance = 0;
    if (m_logo != nullptr)
    {
        m_logo->SetTextColour(style.textColour);
        // Slightly less than the logo's square, rounded down: a row 25 high reserves 22 pixels.
        logoAllowance = static_cast<int>(static_cast<float>(getHeight()) * 0.9f);
    }
    // Last, because it needs the logo allowance and the width that UpdateChildrenLayout gave the
    // button.
    SampleBrowserListLook::PlaceRowText(*this, logoAllowance, style.textX, m_removeButton);
}

void SampleBrowserItem::SetColours(juce::Colour text, juce::Colour border)
{
    SetTextColour(text);
    if (m_logo != nullptr)
        m_logo->SetTextColour(text);
    SampleBrowserListLook::ColourRemoveButton(m_removeButton, text, static_cast<juce::uint8>(178));
    SetBorderColour(border);
}

void SampleBrowserItem::focusLost(FocusChangeType cause)
{
    SmartComponent::focusLost(cause);
    // Puts back the wish for focus that MouseEnteredGroup saved; before a first hover the saved
    // value is false.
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
    // With the pointer null, the destructor skips the button and hover and layout go on without
    // it.
    m_removeButton = nullptr;
}

void SampleBrowserItem::MouseEnteredGroup(const juce::MouseEvent&)
{
    SampleBrowserListLook::ShowHover(*this, m_removeButton, true);
    // Only when the row has no focus yet: entering again while focused would save the true set
    // below and lose the original value.
    if (!hasKeyboardFocus(false))
    {
        m_savedWantsFocus = getWantsKeyboardFocus();
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
}

void SampleBrowserItem::MouseExitedGroup(const juce::MouseEvent&)
{
    // The focus stays with the row when the pointer leaves; it is given up only when something
    // else takes it.
    SampleBrowserListLook::ShowHover(*this, m_removeButton, false);
}

} // namespace Tarvel::JuceTarvelLib
