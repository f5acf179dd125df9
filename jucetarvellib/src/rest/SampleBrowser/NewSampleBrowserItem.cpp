/*
 * Builds one row of a sample list: a text label, optional icons and, for some rows, a remove
 * button that a click passes on to the row's container. The constructor picks which children
 * exist, and every later method tests a child pointer for null before using the child itself.
 * Geometry comes from the row height, colours and fonts from ApplyStyle or SetColours, and the
 * hover callbacks pass the button on to be shown or hidden. A row can be given another item
 * through Rebind instead of being rebuilt. The row deletes its children itself in the destructor.
 */
#include "rest/SampleBrowser/NewSampleBrowserItem.h"

#include <algorithm>

#include "rest/SampleBrowser/SampleBrowserItem.h"
#include "rest/SampleBrowser/SampleBrowserListLook.h"
#include "rest/SampleBrowser/SampleFolders.h"
#include "core/graphics/AttributeValue.h"
#include "core/presets/manager/SoundDesignModes.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// The style is read here only for the shown name and the icon glyphs; colours, text font and text
// placement wait for ApplyStyle. With displayIcon off all three icon pointers stay null.
NewSampleBrowserItem::NewSampleBrowserItem(const std::string& name, bool isProtected, bool withLogo,
                                           const NewSampleBrowserItemStyle& style, bool isDefaultItem, bool isFolder,
                                           bool explorer)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , MouseEnterGroup(static_cast<SmartComponent&>(*this))
    , m_protected(isProtected)
    , m_isDefaultItem(isDefaultItem)
    , m_isFolder(isFolder)
{
    // The list places its rows itself.
    SetLayoutMode(LayoutNone);
    if (!GetTextDrawable().GetEllipsize())
        GetTextDrawable().SetEllipsize(true);
    SetDrawableText(SampleFolders::ShownName(name, style.showExtension));
    if (WantsRemoveButton(isProtected, explorer))
        MakeRemoveButton();
    if (!style.displayIcon)
        return;
    // An explorer row gets two icons and no m_logo. The second one is made for samples too, with
    // empty text, so SetFolderIconText and the text allowance in ApplyStyle find it on both kinds
    // of row.
    if (explorer)
    {
        m_explorerIcon = MakeIcon("_ExplorerIcon", isFolder ? style.folderIcon : style.sampleIcon);
        m_folderIcon = MakeIcon("_FolderIcon", isFolder ? kClosedFolderGlyph : "");
        return;
    }
    // A sample takes the sample icon whatever the other flags say. A folder with withLogo set
    // shows the factory glyph when protected and the user glyph when not; without it, the folder
    // icon of the style.
    std::string logo = style.sampleIcon;
    if (isFolder)
        logo = withLogo ? (isProtected ? kFactoryLogoGlyph : kUserLogoGlyph) : style.folderIcon;
    m_logo = MakeIcon("_Logo", logo);
}

// Explorer rows get no button in any mode. Elsewhere an unprotected item has one, and a protected
// item only while sound design is enabled, so the answer for the same item can change between two
// calls.
bool NewSampleBrowserItem::WantsRemoveButton(bool isProtected, bool explorer)
{
    return (!isProtected || GetSoundDesignModes().soundDesignEnabled) && !explorer;
}

void NewSampleBrowserItem::MakeRemoveButton()
{
    auto* button = new Button(getName().toStdString() + "_Remove", false);
    button->SetLayoutMode(LayoutNone);
    button->SetFont(SampleBrowserItem::IconFont(), false);
    button->SetInactiveText(kRemoveGlyph);
    button->SetActiveText(kRemoveGlyph);
    DeclarativeUI::AddListener(button, this);
    // Added without being made visible: the button stays hidden until the hover handling shows it.
    addChildComponent(button);
    AddSmartChild(button);
    m_removeButton = button;
}

// Reuses the row for another item. Only the name, the protection, the default flag and the button
// follow the new item; m_isFolder and the icon glyphs stay as constructed, so the new item must be
// of the same kind. The button test passes false for explorer, so this is for rows built without
// it.
void NewSampleBrowserItem::Rebind(const std::string& name, bool isProtected, bool isDefaultItem,
                                  const NewSampleBrowserItemStyle& style)
{
    setName(name);
    SetDrawableText(SampleFolders::ShownName(name, style.showExtension));
    m_protected = isProtected;
    m_isDefaultItem = isDefaultItem;
    const bool wantsButton = WantsRemoveButton(isProtected, false);
    if (wantsButton && m_removeButton == nullptr)
    {
        MakeRemoveButton();
        // A new button has empty bounds until the layout runs, and the row's own size need not
        // change on reuse to trigger that.
        UpdateChildrenLayout();
        // Shown at once when the pointer is already over the reused row.
        if (isMouseOver(true))
            SampleBrowserListLook::ShowHover(*this, m_removeButton, true);
    }
    else if (!wantsButton && m_removeButton != nullptr)
    {
        // The row stops listening before it deletes the button, so this deletion does not come
        // back through onSmartComponentDeleted.
        DeclarativeUI::RemoveListener(m_removeButton, this);
        DeleteSmartChild(m_removeButton);
        m_removeButton = nullptr;
    }
    if (m_removeButton != nullptr)
        m_removeButton->setName(name + "_Remove");
    if (m_logo != nullptr)
        m_logo->setName(name + "_Logo");
}

SmartComponent* NewSampleBrowserItem::MakeIcon(const std::string& suffix, const std::string& text)
{
    auto* icon = new SmartComponent(getName().toStdString() + suffix);
    icon->SetLayoutMode(LayoutNone);
    icon->SetFont(SampleBrowserItem::IconFont(), false);
    icon->SetDrawableText(text);
    // Clicks on the icons belong to the row.
    icon->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(icon);
    AddSmartChild(icon);
    return icon;
}

NewSampleBrowserItem::~NewSampleBrowserItem()
{
    if (m_removeButton != nullptr)
    {
        DeclarativeUI::RemoveListener(m_removeButton, this);
        DeleteSmartChild(m_removeButton);
    }
    for (SmartComponent* icon : {m_logo, m_explorerIcon, m_folderIcon})
        if (icon != nullptr)
            DeleteSmartChild(icon);
}

// Children are squares with the row height as side. In a row 200 wide and 20 high the remove
// button sits at x = 180 and the logo at x = 0, both with font size 12. In an explorer folder row
// the closed-folder glyph is at x = 0 with size 8, and the folder icon starts at x = 10,
// overlapping the glyph's square by half.
void NewSampleBrowserItem::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    const int w = getWidth();
    const int h = getHeight();
    const float big = static_cast<float>(h) * 0.6f;
    if (m_removeButton != nullptr)
    {
        m_removeButton->setBounds(w - h, 0, h, h);
        m_removeButton->GetTextDrawable().SetFontSize(big);
    }
    if (m_logo != nullptr)
    {
        m_logo->setBounds(0, 0, h, h);
        m_logo->GetTextDrawable().SetFontSize(big);
    }
    if (m_explorerIcon != nullptr)
    {
        m_explorerIcon->setBounds(m_isFolder ? h / 2 : 0, 0, h, h);
        m_explorerIcon->GetTextDrawable().SetFontSize(big);
    }
    if (m_folderIcon != nullptr)
    {
        m_folderIcon->setBounds(0, 0, h, h);
        m_folderIcon->GetTextDrawable().SetFontSize(static_cast<float>(h) * 0.4f);
    }
}

// Needs the row's final height, because the text allowance is computed from it here and not in
// UpdateChildrenLayout; after a height change it must be applied again.
void NewSampleBrowserItem::ApplyStyle(const NewSampleBrowserItemStyle& style)
{
    const int h = getHeight();
    SetBackgroundColour(style.backgroundColour);
    SetTextColour(style.textColour);
    SetFont(style.font, false);
    GetTextDrawable().SetFontSize(style.renderScale * style.fontSize);
    GetTextDrawable().SetJustification(style.justification);
    SetAttributeValue("hover-color", AttributeValue(style.hoverColour));
    SampleBrowserListLook::ApplyFrame(*this, style);
    SampleBrowserListLook::ColourRemoveButton(m_removeButton, style.textColour, static_cast<juce::uint8>(26));
    int allowance = 0;
    if (m_logo != nullptr)
    {
        m_logo->SetTextColour(style.textColour);
        // At height 20 the allowance is 18 for a folder and 8 for a sample; the explorer branch
        // below gives 16 and 8.
        allowance = static_cast<int>(static_cast<float>(h) * (m_isFolder ? 0.9f : 0.4f));
    }
    if (m_explorerIcon != nullptr)
        m_explorerIcon->SetTextColour(style.textColour);
    if (m_folderIcon != nullptr)
    {
        m_folderIcon->SetTextColour(style.textColour);
        allowance = static_cast<int>(static_cast<float>(h) * (m_isFolder ? 0.8f : 0.4f));
    }
    SampleBrowserListLook::PlaceRowText(*this, allowance, style.textX, m_removeButton);
}

// Changes colours only, leaving fonts and text placement as ApplyStyle set them. The glyph in
// m_folderIcon keeps its earlier colour.
void NewSampleBrowserItem::SetColours(juce::Colour text, juce::Colour border, juce::Colour background,
                                      juce::Colour hover)
{
    SetTextColour(text);
    for (SmartComponent* icon : {m_logo, m_explorerIcon})
        if (icon != nullptr)
            icon->SetTextColour(text);
    SampleBrowserListLook::ColourRemoveButton(m_removeButton, text, static_cast<juce::uint8>(178));
    SetBorderColour(border);
    SetBackgroundColour(background);
    SetAttributeValue("hover-color", AttributeValue(hover));
}

void NewSampleBrowserItem::SetFolderIconText(const std::string& glyph)
{
    if (m_folderIcon != nullptr)
        m_folderIcon->SetDrawableText(glyph);
    repaint();
}

void NewSampleBrowserItem::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The row does not remove itself but asks the container, and touches no member after the call,
    // which matters if the container destroys the row in response.
    if (component != nullptr && component == m_removeButton && m_container != nullptr)
        m_container->RequestRemove(this);
}

// Handles a button being deleted by someone else. It is only detached with RemoveSmartChild, since
// deleting it here would destroy it twice, and the null pointer keeps the destructor and the
// layout away from it.
void NewSampleBrowserItem::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == nullptr || component != m_removeButton)
        return;
    DeclarativeUI::RemoveListener(m_removeButton, this);
    RemoveSmartChild(m_removeButton);
    m_removeButton = nullptr;
}

// Also runs for rows without a remove button, in which case ShowHover receives null, as it does on
// exit.
void NewSampleBrowserItem::MouseEnteredGroup(const juce::MouseEvent&)
{
    SampleBrowserListLook::ShowHover(*this, m_removeButton, true);
}

void NewSampleBrowserItem::MouseExitedGroup(const juce::MouseEvent&)
{
    SampleBrowserListLook::ShowHover(*this, m_removeButton, false);
}

} // namespace Tarvel::JuceTarvelLib
