/*
 * Lets the user pick, delete and save velocity-curve profiles through a menu opened by a list
 * button. A click leads to OpenProfileMenu, which rescans the store, builds the rows in a popup
 * object and shows them modally. A press on a row's delete mark only raises a flag in that popup;
 * the flag is acted on once the menu has returned the chosen id. Rows, menu ids and the two
 * profile vectors are tied by position, id = index + 1, so each deletion is followed by a refill
 * and the vectors are scanned again before a choice is used.
 */
#include "rest/widgets/plinv1/BrowsableVelocityEditor.h"
#include "core/widgets/windows/ModalMenu.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "CLog.h"
#include "core/dialogs/OkCancelDialog.h"
#include "core/graphics/ColourSteps.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/Button.h"
#include "rest/widgets/plinv1/DeprecatedVelocityCurveEditor.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr const char* kLogCategory = "midi";
// Compared as an exact ARGB value: another fully transparent colour, such as 0x00000000, still
// counts as a hover colour.
constexpr uint32_t kNoHoverArgb = 0x00FFFFFFu;
constexpr int kLoadHeightItem = 52;
} // namespace

// ---- Menu ------------------------------------------------------------------------------------

void VelocityCurvePopup::AddProfileItem(int id, const std::string& name, bool isUser, bool current)
{
    // Ids start at 1 because a menu answers 0 when it is dismissed.
    if (id < 1)
        return;
    // The row keeps a reference to this popup for its delete mark, so the popup must stay in place
    // and outlive its rows.
    auto item = std::make_unique<VelocityCurvePopupItem>(name, isUser, current, *this);
    item->SetFont(font, false);
    if (hoverColour.getARGB() != kNoHoverArgb)
    {
        item->SetAttributeValue("hover-color", AttributeValue(hoverColour));
        item->SetRepaintOnMouseActivity(true);
    }
    item->SetTextColour(buttonTextColour);
    item->currentTextColour = currentTextColour;
    if (current)
        item->SetBackgroundColour(SixthTowardsWhite(hoverColour));
    const auto at = static_cast<size_t>(id - 1);
    // Ids may come in any order. Adding id 3 to an empty list makes three slots, two of them null,
    // which Fill and DeleteProfile both skip; adding an id again replaces its row.
    if (items.size() <= at)
        items.resize(at + 1);
    items[at] = std::move(item);
}

bool VelocityCurvePopup::DeleteProfile(int id, const VelocityProfileStore& store)
{
    if (id < 1 || static_cast<size_t>(id) > items.size() || items[static_cast<size_t>(id - 1)] == nullptr)
        return false;
    const auto at = items.begin() + (id - 1);
    // The order of the tests matters: the store is asked to delete only for a user row, and the
    // row goes only after the store reports success.
    if (!(*at)->IsUser() || !store.Delete((*at)->getName().toStdString()))
        return false;
    // Later rows move down by one, so the menu built earlier no longer matches. Fill must run
    // before it is shown again. Of four rows with the third deleted, the old id 4 becomes 3 and
    // "Save As" goes from 5 to 4.
    items.erase(at);
    return true;
}

int VelocityCurvePopup::Fill()
{
    // The menu refers to rows owned by the items vector, so it is rebuilt from scratch and holds
    // no entry for a row that was erased.
    menu.clear();
    menu.addSectionHeader(kHeader);
    for (size_t i = 0; i < items.size(); ++i)
    {
        VelocityCurvePopupItem* item = items[i].get();
        if (item == nullptr)
            continue;
        const int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(item->getName())));
        // The name starts at 9 % and the delete mark takes the last 10 %.
        const int width = static_cast<int>(std::ceil(static_cast<float>(textWidth) / 0.8f)) + itemHeight;
        item->setSize(width, itemHeight);
        menu.addCustomItem(static_cast<int>(i) + 1, *item, width, itemHeight, true, nullptr, item->getName());
    }
    menu.addSeparator();
    const int saveAs = GetSaveAsId();
    menu.addItem(saveAs, kSaveAs, true, false);
    return saveAs;
}

VelocityCurvePopupItem::VelocityCurvePopupItem(const std::string& name, bool isUser, bool current,
                                               VelocityCurvePopup& menu)
    : SmartComponent(name)
    , m_iconFont(TFont::GetInstance()->GetFont("Tarvel.ttf"))
    , m_isUser(isUser)
    , m_current(current)
    , m_menu(menu)
{
}

juce::Colour VelocityCurvePopupItem::GetShownTextColour() const
{
    // A current row looks the same hovered or not as far as its text colour goes.
    if (IsHovered() || m_current)
        return currentTextColour;
    return GetTextDrawable().GetColour();
}

void VelocityCurvePopupItem::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const int w = getWidth();
    const int h = getHeight();
    g.setFont(GetTextDrawable().GetFont().withHeight(0.55f * static_cast<float>(h)));
    g.setColour(GetShownTextColour());
    g.drawText(getName(), juce::Rectangle<int>(static_cast<int>(0.09 * w), 0, static_cast<int>(0.9 * w), h),
               juce::Justification::centredLeft, true);
    if (m_isUser)
    {
        // Centred on the last tenth, never cut: the glyph is wider than that tenth of a
        // short row.
        const juce::Font icon = m_iconFont.withHeight(0.7f * static_cast<float>(h));
        g.setFont(icon);
        const juce::Rectangle<int> mark(static_cast<int>(0.9 * w), 0, static_cast<int>(0.1 * w), h);
        // drawSingleLineText takes a baseline, not a box. Adding the ascent less half the font
        // height centres the glyph: with the middle at 20, a height of 28 and an ascent of 21 the
        // baseline is 27, and the text spans 6 to 34.
        const int baseline = mark.getCentreY() + juce::roundToInt(icon.getAscent() - icon.getHeight() / 2.0f);
        g.drawSingleLineText(Tarvel::ToJuceString(kDeleteGlyph), mark.getCentreX(), baseline,
                             juce::Justification::horizontallyCentred);
    }
}

void VelocityCurvePopupItem::mouseDown(const juce::MouseEvent& e)
{
    // In a row 200 wide a press at x = 187 counts and one at 185 does not. Nothing is deleted
    // here, since the menu is still open and using this row.
    if (m_isUser && static_cast<double>(juce::roundToInt(e.position.x)) > 0.93 * getWidth())
        m_menu.deleteRequested = true;
    SmartComponent::mouseDown(e);
}

// ---- Editor ----------------------------------------------------------------------------------

BrowsableVelocityEditor::BrowsableVelocityEditor(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name)
    , m_store(VelocityProfileStore::ForProduct())
{
}

BrowsableVelocityEditor::~BrowsableVelocityEditor()
{
    // The button holds this widget as a listener, so the link has to go before the widget does.
    if (m_listButton != nullptr)
        RemoveListener(m_listButton, this);
}

std::unique_ptr<BrowsableVelocityEditor> BrowsableVelocityEditor::Create(const rapidxml::xml_node<>& node,
                                                                         const std::string& title, SShared& context)
{
    // The children do not matter yet; they are looked up in UpdateAfterChildrenLoading. Each
    // colour keeps the widget's own default when its attribute is absent.
    auto widget = std::make_unique<BrowsableVelocityEditor>(title);
    const XmlNode* style = context.GetNodeStyle(&node);
    widget->browserTextColour =
        TColour::GetColourAttributeOrDefault("browser-text-color", &node, style, widget->browserTextColour, context);
    widget->browserHoverColour =
        TColour::GetColourAttributeOrDefault("browser-hover-color", &node, style, widget->browserHoverColour, context);
    return widget;
}

void BrowsableVelocityEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    m_editor = dynamic_cast<DeprecatedVelocityCurveEditor*>(GetChild(name + " Editor", true));
    auto* button = dynamic_cast<Button*>(GetChild(name + " List Button", true));
    // Both children are required, so later code can rely on them after a successful load. The
    // exception leaves before the listener is attached to any button.
    if (m_editor == nullptr || button == nullptr)
        THROW_TARVEL_EXCEPTION("Browsable velocity editor \"" + name + "\" needs a velocitycurveeditor named \"" +
                               name + " Editor\" and a button named \"" + name + " List Button\"");
    // A repeated load may find a different button; clicks on the old one must no longer open the
    // menu.
    if (m_listButton != nullptr && m_listButton != button)
        RemoveListener(m_listButton, this);
    m_listButton = button;
    AddListener(m_listButton, this);
    ScanProfiles();
    m_currentName = std::string(1, '\xFF');
    // Stores the ratio that makes a row 52 high at the height the widget has now, so rows grow
    // with it. Loaded at height 104 the ratio is 0.5, and at height 208 PreparePopup makes rows of
    // 104. A height of 0 falls back to 1 to avoid the division.
    m_itemScale = getHeight() > 0 ? static_cast<float>(kLoadHeightItem) / static_cast<float>(getHeight()) : 1.f;
}

void BrowsableVelocityEditor::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The null test keeps a null sender from matching a list button that has not been found yet.
    JUCE_ASSERT_MESSAGE_THREAD
    if (component != nullptr && component == m_listButton)
        OpenProfileMenu();
}

void BrowsableVelocityEditor::ScanProfiles()
{
    m_profileNames.clear();
    m_profileIsUser.clear();
    for (const VelocityProfileStore::Profile& profile : m_store.Scan())
        AddProfile(profile.name, profile.isUser);
}

void BrowsableVelocityEditor::AddProfile(const std::string& name, bool isUser)
{
    // The two vectors grow together; the same index in both describes one profile, and that index
    // + 1 is its menu id.
    m_profileNames.push_back(name);
    m_profileIsUser.push_back(isUser);
}

// Must run before FillPopup: rows copy the font and colours when they are added, and Fill sizes
// them by itemHeight.
void BrowsableVelocityEditor::PreparePopup(VelocityCurvePopup& popup) const
{
    if (m_listButton != nullptr)
    {
        popup.font = m_listButton->GetTextDrawable().GetFont();
        popup.buttonTextColour = m_listButton->GetTextDrawable().GetColour();
    }
    popup.hoverColour = browserHoverColour;
    popup.currentTextColour = browserTextColour;
    popup.itemHeight = static_cast<int>(static_cast<float>(getHeight()) * m_itemScale);
}

int BrowsableVelocityEditor::FillPopup(VelocityCurvePopup& popup) const
{
    popup.items.clear();
    // Once the curve has been edited it no longer equals the loaded profile, so no row is marked
    // as current. The starting index of -1 marks none either.
    const bool unchanged = m_editor != nullptr && !m_editor->modified;
    for (size_t i = 0; i < m_profileNames.size(); ++i)
        popup.AddProfileItem(static_cast<int>(i) + 1, m_profileNames[i], m_profileIsUser[i],
                             unchanged && static_cast<int>(i) == m_currentIndex);
    return popup.Fill();
}

void BrowsableVelocityEditor::OpenProfileMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_editor == nullptr || m_listButton == nullptr)
        return;
    // The modal loops below may see the interface rebuilt and this widget deleted.
    const SafePointer<BrowsableVelocityEditor> self(this);
    ScanProfiles();
    VelocityCurvePopup popup;
    PreparePopup(popup);
    FillPopup(popup);
    const auto show = [&]() -> int {
        // A shower set from outside replaces the real menu but goes through the same delete, load
        // and save steps below.
        if (menuShower)
            return menuShower(popup, *m_listButton);
#if JUCE_MODAL_LOOPS_PERMITTED
        juce::PopupMenu shown(popup.menu);
        return ShowMenuModally(shown, juce::PopupMenu::Options().withTargetComponent(m_listButton));
#else
        // Without modal loops nothing can be waited for; 0 reads as a dismissed menu, so neither
        // loading nor saving follows.
        return 0;
#endif
    };
    int chosen = show();
    // Checked straight after each modal call, before any member is touched. The popup is a local
    // object and survives the widget.
    if (self == nullptr)
        return;
    // Each successful deletion shows the menu again, so several profiles can be deleted in a row.
    // The flag is cleared first, or the next plain choice would count as a deletion.
    while (popup.deleteRequested)
    {
        popup.deleteRequested = false;
        // A press that began on a delete mark and ended elsewhere deletes nothing.
        if (!popup.DeleteProfile(chosen, m_store))
            break;
        popup.Fill();
        chosen = show();
        if (self == nullptr)
            return;
    }
    // Brings the name vectors back in line with the popup after deletions. With three rows left,
    // ids 1 to 3 load a profile and 4 is "Save As"; the size test covers a store that shrank
    // meanwhile.
    ScanProfiles();
    const int saveAs = popup.GetSaveAsId();
    if (chosen >= 1 && chosen < saveAs && static_cast<size_t>(chosen) <= m_profileNames.size())
        LoadProfile(m_profileNames[static_cast<size_t>(chosen - 1)], m_profileIsUser[static_cast<size_t>(chosen - 1)],
                    chosen - 1);
    else if (chosen == saveAs)
    {
        if (saveAsPrompt)
            saveAsPrompt(*this);
        else
            RunSaveAsDialog();
    }
}

void BrowsableVelocityEditor::LoadProfile(const std::string& name, bool isUser, int index)
{
    if (m_editor == nullptr)
        return;
    // The editor's point limit is handed to the store, and an empty result leaves the curve and
    // the current profile as they were.
    const std::optional<std::vector<VelocityPoint>> points =
        m_store.Load(name, isUser, static_cast<size_t>(m_editor->GetMaxPoints()));
    if (!points)
        return;
    try
    {
        m_editor->LoadPoints(*points);
    }
    catch (const std::exception& error)
    {
        // The editor may refuse the points by throwing. The error ends here and does not reach the
        // menu code that called.
        TLOG(kLogCategory, CLog::Error, error.what() << ": " << name);
        return;
    }
    // Set only after the points were accepted, so name and index describe the last profile that
    // really loaded.
    m_currentName = name;
    m_currentIndex = index;
}

bool BrowsableVelocityEditor::SaveVelocityCurveFile(TarvelDialog* dialog)
{
    if (dialog == nullptr)
        return false;
    return SaveProfile(dialog->GetAttributeValue(kNameField));
}

bool BrowsableVelocityEditor::SaveProfile(const std::string& name)
{
    if (m_editor == nullptr)
        return false;
    // The name comes from free text and is checked before the store sees it; a refused name writes
    // nothing and answers false.
    if (!VelocityProfileStore::IsValidProfileName(name))
    {
        TLOG(kLogCategory, CLog::Error, "Velocity curve profile name refused: \"" << name << "\"");
        return false;
    }
    // Saving does not make the new profile the current one, and the name vectors learn of it only
    // at the next scan.
    return m_store.Save(name, m_editor->GetNormalizedPoints());
}

void BrowsableVelocityEditor::RunSaveAsDialog()
{
    const SafePointer<BrowsableVelocityEditor> self(this);
    // The callback runs inside the dialog's modal loop, when the widget may already be gone; a
    // vanished widget is reported in the same way as a failed save.
    OkCancelDialog dialog(kSaveTitle, {}, [self](TarvelDialog* d) {
        if (self != nullptr && self->SaveVelocityCurveFile(d))
            return true;
        d->ShowErrorMessage("Error", true);
        return false;
    });
    dialog.title = kSaveTitle;
    dialog.marginX = 20;
    dialog.SetMessage(juce::String("Please choose a new name ") + "\n" + "for this velocity curve", 50);
    // The one-byte placeholder means that no profile was loaded, and it must not appear in the
    // text field, so the field starts empty then.
    const bool placeholder = m_currentName == std::string(1, '\xFF');
    dialog.AddTextEditor(kNameField, "", placeholder ? std::string() : m_currentName, 25, 32,
                         [](TarvelDialog*) { return true; });
    // No member is used after this call, so the widget may be deleted while the dialog is open.
    dialog.RunModal();
}

} // namespace Tarvel::JuceTarvelLib
