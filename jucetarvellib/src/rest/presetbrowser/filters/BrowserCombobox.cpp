/*
 * Drives an editable drop-down from two children, a text box and a button, which are found by name
 * once the children are loaded. A click builds a menu, shows it through menuShower and passes the
 * chosen id to RunChoice, which has to undo the numbering that BuildMenu gave the entries. A pick
 * is written into the text box and reported as an accepted edit, so it is handled like typed text.
 * For Types the text stays locked until a " + New" entry opens it, and it is locked again when the
 * edit ends. m_ellipsisOn records whether the text box has given up width for the button.
 */
#include "rest/presetbrowser/filters/BrowserCombobox.h"
#include "core/widgets/windows/ModalMenu.h"
#include "JuceText.h"

#include <stdexcept>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/names/PresetBrowserViewNames.h"
#include "core/presets/taxonomy/PresetTaxonomy.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// Carries 1 when SetTextEditable opens the text and 0 when it locks it. The signal is registered
// by address, so this object has to live as long as the combobox.
struct BrowserCombobox::ComboSignals
{
    boost::signals2::signal<void(int)> textIsEditable;
};

namespace
{

// Default menuShower: blocks until the menu closes and answers the chosen id. The caller's menu is
// const, so a copy is shown.
int ShowMenu(const juce::PopupMenu& menu, juce::Component& target)
{
    juce::PopupMenu shown(menu);
    return ShowMenuModally(shown, juce::PopupMenu::Options()
                                      .withTargetComponent(&target)
                                      .withMinimumWidth(target.getWidth())
                                      .withMaximumNumColumns(1));
}

// One disabled ancestor is enough for false, so a combobox in a disabled panel counts as disabled
// too.
bool AllEnabled(const juce::Component& component)
{
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}

} // namespace

BrowserCombobox::BrowserCombobox(const std::string& name, IPresetManager* presetManager, bool fixedButtonWidth)
    : PopupNameField(name)
    , ISmartComponentListener(name + "_Listener")
    , menuShower(ShowMenu)
    , m_comboSignals(std::make_unique<ComboSignals>())
    , m_controller(presetManager != nullptr ? &presetManager->GetPresetBrowserController() : nullptr)
    , m_presetManager(presetManager)
    , m_fixedButtonWidth(fixedButtonWidth)
{
    // A null preset manager leaves m_controller null. Throwing here lets the other methods use
    // m_controller without a check.
    if (m_controller == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    RegisterSlot<void()>(std::string(BrowserComboboxNames::SetEllipsis), [this] { SetEllipsis(); });
    RegisterSlot<void()>(std::string(BrowserComboboxNames::SetNoEllipsis), [this] { SetNoEllipsis(); });
    RegisterSignal("TextIsEditable", &m_comboSignals->textIsEditable);
}

// Both children may still be null here if loading never reached them or threw, hence the checks.
BrowserCombobox::~BrowserCombobox()
{
    if (m_textBox != nullptr)
        DeclarativeUI::RemoveListener(m_textBox, this);
    if (m_button != nullptr)
        DeclarativeUI::RemoveListener(m_button, this);
}

std::unique_ptr<BrowserCombobox> BrowserCombobox::Create(const XmlNode& node, const std::string& name,
                                                         IPresetManager* presetManager, DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const bool fixed = GetBoolAttributeOrDefault("fixed-button-w", &node, style, false, context.doubleConstants);
    auto combobox = std::make_unique<BrowserCombobox>(name, presetManager, fixed);
    combobox->GetSmartComponentAttribute(node, context);
    const XmlAttribute* itemType = GetAttribute(BrowserComboboxNames::AttrItemType, &node, style);
    if (itemType == nullptr)
        ThrowRequiredAttribute(BrowserComboboxNames::AttrItemType, {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    const std::string_view value = ValueOf(*itemType);
    // An unknown value gives None rather than an error. RefreshItems then fills nothing, and the
    // menu has no entries.
    combobox->m_itemType = value == BrowserComboboxNames::ItemTypeTypes   ? Types
                           : value == BrowserComboboxNames::ItemTypePacks ? Packs
                                                                          : None;
    return combobox;
}

// Matches children by a case-sensitive part of their name. Either child may be absent, which is
// why the other methods test both pointers; a matching name on the wrong class throws.
void BrowserCombobox::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
    {
        SmartComponent* child = GetSmartChild(static_cast<int>(i));
        if (child == nullptr)
            continue;
        const std::string childName = child->getName().toStdString();
        // A name holding both words names the text box.
        if (childName.find("text") != std::string::npos)
        {
            m_textBox = dynamic_cast<TextBox*>(child);
            if (m_textBox == nullptr)
                throw std::runtime_error("TextBox is nullptr");
            m_textBox->SetInputRestrictions(0, EditableButton::kNameCharacters);
            m_textBox->SetFocusOnEdit(false);
            m_textBox->setEnabled(true);
            DeclarativeUI::AddListener(m_textBox, this);
        }
        else if (childName.find("button") != std::string::npos)
        {
            m_button = dynamic_cast<Button*>(child);
            if (m_button == nullptr)
                throw std::runtime_error("button is nullptr");
            DeclarativeUI::AddListener(m_button, this);
        }
    }
    if (m_textBox != nullptr)
        m_textBox->SetClickOnReturnKey(false);
}

// Runs each time a menu is built, so the entries follow the current database and the current sound
// design mode. None leaves m_items as it was.
void BrowserCombobox::RefreshItems()
{
    if (m_itemType == Types)
        m_items = PresetTaxonomy::GetTypeNames(PresetTaxonomy::TypesOf(0));
    else if (m_itemType == Packs)
    {
        const bool soundDesign = m_presetManager != nullptr && m_presetManager->IsSoundDesignMode();
        m_items.clear();
        m_controller->GetPackNames(m_items, soundDesign ? 2 : 1, PresetBrowserController::AllModes, 0);
    }
}

// Numbers the entries from 1, since 0 means that nothing was chosen. For Types the subtypes of all
// types come first in one run, then one " + New" id per type. With 3 subtypes under the first type
// and 2 under the second, the subtypes get 1-3 and 4-5 and the new entries 6 and 7. RunChoice
// depends on this order.
juce::PopupMenu BrowserCombobox::BuildMenu()
{
    RefreshItems();
    juce::PopupMenu menu;
    if (m_itemType != Types)
    {
        const std::string current = m_textBox != nullptr ? m_textBox->GetText() : std::string();
        // The entry equal to the box's text is ticked.
        for (size_t i = 0; i < m_items.size(); ++i)
            menu.addItem(static_cast<int>(i) + 1, Tarvel::ToJuceString(m_items[i]), true, m_items[i] == current);
        return menu;
    }
    m_subItems.clear();
    std::vector<std::vector<std::string>> subtypes;
    // All subtypes are collected before any entry is added, because the " + New" ids start after
    // the total count.
    for (const std::string& type : m_items)
    {
        subtypes.push_back(m_controller->Model().GetSubtypeNames(type, 0));
        m_subItems.insert(m_subItems.end(), subtypes.back().begin(), subtypes.back().end());
    }
    int id = 1;
    const int newBase = static_cast<int>(m_subItems.size()) + 1;
    for (size_t t = 0; t < m_items.size(); ++t)
    {
        juce::PopupMenu sub;
        for (const std::string& subtype : subtypes[t])
            sub.addItem(id++, Tarvel::ToJuceString(subtype));
        sub.addItem(newBase + static_cast<int>(t), kNewEntry);
        menu.addSubMenu(Tarvel::ToJuceString(m_items[t]), sub);
    }
    menu.setLookAndFeel(&getLookAndFeel());
    return menu;
}

// Turns a menu id back into a type, subtype or pack, using the lists left by the last BuildMenu.
// It has to run before those lists are refilled.
void BrowserCombobox::RunChoice(int chosen)
{
    if (chosen <= 0 || m_textBox == nullptr)
        return;
    if (m_itemType != Types)
    {
        const size_t index = static_cast<size_t>(chosen - 1);
        if (index >= m_items.size())
            return;
        m_selectedIndex = static_cast<int>(index);
        m_textBox->SetText(m_items[index]);
        m_textBox->NotifyEditEnded(true);
        return;
    }
    const int subCount = static_cast<int>(m_subItems.size());
    if (chosen <= subCount)
    {
        // Which type holds the chosen subtype: the types' ranges follow each other.
        int first = 1;
        // With 3 and 2 subtypes, id 4 fails 4 < 1 + 3, first becomes 4, and 4 < 4 + 2 picks the
        // second type. The text is then m_subItems[3].
        for (const std::string& type : m_items)
        {
            const int count = static_cast<int>(m_controller->Model().GetSubtypeNames(type, 0).size());
            if (chosen < first + count)
            {
                // Leaves new-entry mode, so the next click on the text opens the menu again.
                m_editedItem = false;
                selectedType = type;
                m_textBox->SetText(m_subItems[static_cast<size_t>(chosen - 1)]);
                m_textBox->NotifyEditEnded(true);
                return;
            }
            first += count;
        }
        return;
    }
    // With 5 subtypes in all, id 6 gives 6 - 5 - 1 = 0, the first type's " + New" entry.
    const size_t typeIndex = static_cast<size_t>(chosen - subCount - 1);
    if (typeIndex >= m_items.size())
        return;
    // Kept so that an edit that ends with an empty text can go back to the type chosen before.
    previousType = selectedType;
    selectedType = m_items[typeIndex];
    m_textBox->SetText({});
    SetTextEditable(true);
    m_editedItem = true;
}

// For Types the text acts as a second button until a new entry is being typed. For the other item
// types a click on the text opens no menu.
void BrowserCombobox::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e.getEventRelativeTo(this));
    const bool onText = component == m_textBox && m_textBox != nullptr;
    if (component == m_button || (onText && m_itemType == Types && !m_editedItem))
    {
        const juce::PopupMenu menu = BuildMenu();
        const int chosen = menuShower ? menuShower(menu, *this) : 0;
        RunChoice(chosen);
    }
    // m_editedItem is read again after the menu has run: choosing " + New" from a click on the
    // text sets it, and editing then starts here too.
    if (onText && m_itemType == Types && m_editedItem)
        SetTextEditable(true);
}

void BrowserCombobox::onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e.getEventRelativeTo(this));
}

// Opens or locks the text and emits the state on every call, changed or not. Opening starts the
// editor at once for Types only.
void BrowserCombobox::SetTextEditable(bool editable)
{
    if (m_textBox == nullptr)
        return;
    // Typed text is committed before edit mode ends and the editor is disabled.
    if (!editable)
    {
        m_textBox->CommitEditorText();
        m_textBox->SetEditMode(false);
    }
    m_textBox->GetEditor().setEnabled(editable);
    m_textBox->enablementChanged();
    m_comboSignals->textIsEditable(editable ? 1 : 0);
    if (m_itemType == Types && editable)
        m_textBox->StartEditing();
}

void BrowserCombobox::onSmartComponentTextEditEnded(SmartComponent* component, bool accepted)
{
    if (component != m_textBox || m_textBox == nullptr)
        return;
    // A " + New" entry left empty creates no subtype, so the type falls back to the earlier one.
    if (m_itemType == Types && m_textBox->GetText().empty() && !previousType.empty())
        selectedType = previousType;
    // A listener may delete this combobox, for instance by closing the popup that holds it. No
    // member may be touched afterwards unless the pointer is still set.
    juce::Component::SafePointer<BrowserCombobox> self(this);
    ForEachListener(
        [&](ISmartComponentListener* listener) { listener->onSmartComponentTextEditEnded(this, accepted); });
    if (self == nullptr)
        return;
    // The text is locked, but m_editedItem stays set, so a later click on it resumes typing
    // instead of opening the menu.
    if (m_itemType == Types)
        SetTextEditable(false);
}

// Sends a made-up mouse event through the normal click handler, so keyboard and mouse share one
// path.
void BrowserCombobox::ClickButton()
{
    if (m_button == nullptr)
        return;
    const juce::MouseEvent e = DeclarativeUI::MakeSyntheticMouseEvent({}, m_button, {}, {});
    onSmartComponentClicked(m_button, e);
}

// Down without Shift, Ctrl or Alt is consumed even if there is no button to click.
bool BrowserCombobox::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::downKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
    {
        ClickButton();
        return true;
    }
    return SmartComponent::keyPressed(key);
}

// Down on the button opens the menu; false leaves the arrow unhandled here.
bool BrowserCombobox::onSmartComponentArrowKeyPressed(SmartComponent* component, bool up)
{
    if (!up && component == m_button && m_button != nullptr)
    {
        ClickButton();
        return true;
    }
    return false;
}

void BrowserCombobox::focusGained(FocusChangeType cause)
{
    if (m_textBox != nullptr)
        m_textBox->StartEditing();
    SmartComponent::focusGained(cause);
}

// The box's own focus handler is called by hand, so leaving the combobox ends the edit as leaving
// the editor would.
void BrowserCombobox::focusLost(FocusChangeType cause)
{
    if (m_textBox != nullptr)
        m_textBox->textEditorFocusLost(m_textBox->GetEditor());
    SmartComponent::focusLost(cause);
}

// Also guards ResizeForEllipsis, which uses m_textBox unchecked: true implies that the box exists.
bool BrowserCombobox::TextEllipsizes() const
{
    return m_textBox != nullptr && m_textBox->GetCurrentDrawable().GetTextDrawable().GetEllipsize();
}

// Moves one combobox height of width between text and button. At height 20 a text 100 wide becomes
// 80, and 100 again on the way back. Callers first compare m_ellipsisOn with the wanted state,
// since two calls in the same direction would shift the width twice.
void BrowserCombobox::ResizeForEllipsis(bool narrow)
{
    const int h = getHeight();
    m_textBox->setSize(std::max(0, m_textBox->getWidth() + (narrow ? -h : h)), m_textBox->getHeight());
    if (m_button != nullptr && !m_fixedButtonWidth)
        m_button->setSize(h, m_button->getHeight());
    m_ellipsisOn = narrow;
}

void BrowserCombobox::SetEllipsis()
{
    if (!m_ellipsisOn && TextEllipsizes())
        ResizeForEllipsis(true);
}

void BrowserCombobox::SetNoEllipsis()
{
    if (m_ellipsisOn && TextEllipsizes())
        ResizeForEllipsis(false);
}

// Disabling hides the button and gives its width to the text; enabling reverses both. m_ellipsisOn
// keeps repeated calls from resizing again.
void BrowserCombobox::enablementChanged()
{
    const bool enabled = AllEnabled(*this);
    if (m_textBox != nullptr)
    {
        if (!enabled)
        {
            m_textBox->setEnabled(false);
            m_textBox->SetEditMode(false);
            if (m_button != nullptr)
            {
                m_button->setEnabled(false);
                m_button->setVisible(false);
            }
            if (TextEllipsizes() && m_ellipsisOn)
                ResizeForEllipsis(false);
        }
        else
        {
            // For Types this locks the text and turns edit mode off, so SetEditMode(true) has to
            // come after it.
            SetTextEditable(m_itemType != Types);
            m_textBox->setEnabled(true);
            m_textBox->SetEditMode(true);
            if (m_button != nullptr)
            {
                m_button->setEnabled(true);
                m_button->setVisible(true);
            }
            if (TextEllipsizes() && !m_ellipsisOn)
                ResizeForEllipsis(true);
        }
    }
    SmartComponent::enablementChanged();
    repaint();
}

// Unlike a menu choice, this does not call NotifyEditEnded.
void BrowserCombobox::SetText(const std::string& text)
{
    if (m_textBox != nullptr)
        m_textBox->SetText(text);
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
