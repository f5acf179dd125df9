/*
 * Connects the search field with the result dialog, the strip of active filters and the preset
 * list. SearchTextChanged makes the dialog search and open under the bar, while SearchValidated
 * applies the highlighted result through ApplyResult or, without one, activates the first preset.
 * Attach links the dialog and the strip, and the methods check those links before use. Signal
 * slots and filter actions may destroy the bar, so ApplyResult and SearchValidated test a
 * SafePointer to it after running them.
 */
#include "rest/presetbrowser/search/SmartSearchBarPresetBrowser.h"
#include "JuceText.h"

#include <climits>
#include <stdexcept>

#include <boost/signals2/signal.hpp>

#include "CLog.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/filters/ActiveFiltersComponent.h"
#include "rest/presetbrowser/search/SearchResultDialog.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/names/PresetBrowserViewNames.h"
#include "core/lists/ResultList.h"

namespace Tarvel::JuceTarvelLib
{

// Held through a unique_ptr and complete only in this source, so the constructor and destructor
// must be defined here. Its address stays fixed, as the registered signal pointers require.
struct SmartSearchBarPresetBrowser::BarSignals
{
    boost::signals2::signal<void()> filterValidatedVoid;
    boost::signals2::signal<void(int)> filterValidated;
    boost::signals2::signal<void()> deleteKeyPressed;
    boost::signals2::signal<void(int)>* isEmpty = nullptr;
};

namespace
{

bool Plain(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
}

// The list is fetched afresh at each use because the controller's view may be absent; null then
// means there is no list to focus.
ResultList* ResultListOf(PresetBrowserController* controller)
{
    return controller != nullptr && controller->browserView != nullptr ? controller->browserView->GetResultList()
                                                                       : nullptr;
}

void FocusFirstRow(PresetBrowserController* controller)
{
    if (ResultList* list = ResultListOf(controller))
    {
        list->SelectFirstRow();
        list->grabKeyboardFocus();
    }
}

} // namespace

SmartSearchBarPresetBrowser::SmartSearchBarPresetBrowser(const std::string& name, const TextBoxAttribute& settings,
                                                         IPresetManager* presetManager, juce::Component* root)
    : SmartSearchBar(name, settings)
    , m_barSignals(std::make_unique<BarSignals>())
    , m_root(root)
    , m_controller(presetManager != nullptr ? &presetManager->GetPresetBrowserController() : nullptr)
{
    if (m_controller == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    RegisterSignal(SmartSearchBarNames::FilterValidatedVoid, &m_barSignals->filterValidatedVoid);
    RegisterSignal(SmartSearchBarNames::FilterValidated, &m_barSignals->filterValidated);
    RegisterSignal(SmartSearchBarNames::DeleteKeyPressed, &m_barSignals->deleteKeyPressed);
    // Focus on the bar alone must not start editing: HandleKey treats the focused bar and the
    // focused editor as two separate modes.
    SetEditOnFocusGain(false);
}

SmartSearchBarPresetBrowser::~SmartSearchBarPresetBrowser()
{
    // The dialog is released only if it still points to this bar, so a bar attached later keeps
    // its link.
    if (m_dialog != nullptr && m_dialog->searchBar == this)
        m_dialog->searchBar = nullptr;
}

std::unique_ptr<SmartSearchBarPresetBrowser>
SmartSearchBarPresetBrowser::Create(const XmlNode& node, const std::string& name, IPresetManager* presetManager,
                                    DeclarativeUI::SShared& context, juce::Component* root)
{
    TextBoxAttribute settings = GetTextBoxAttribute(node, context);
    // A search field has to accept typing, whatever the node says.
    settings.editable = true;
    auto bar = std::make_unique<SmartSearchBarPresetBrowser>(name, settings, presetManager, root);
    // Only the address is kept, and InitAfterAllGUILoaded uses it, so the context must live at
    // least until then.
    bar->context = &context;
    bar->SetSearchDelay(
        GetIntAttribute("refresh-delay", &node, nullptr, kDefaultSearchDelayMs, context.doubleConstants, INT_MAX));
    return bar;
}

SearchResultDialog* SmartSearchBarPresetBrowser::GetResultDialog() const
{
    return m_dialog.getComponent();
}

void SmartSearchBarPresetBrowser::InitAfterAllGUILoaded()
{
    SmartSearchBar::InitAfterAllGUILoaded();
    // The dialog is a separate component found by name, so the lookup has to wait until the whole
    // interface is loaded.
    SearchResultDialog* dialog = context != nullptr ? context->GetRequiredComponentAs<SearchResultDialog>(
                                                          std::string(SearchResultDialogName), getName().toStdString())
                                                    : nullptr;
    // The cast gives null for a missing panel or one of another type; the bar then reports no
    // active filters.
    auto* strip = dynamic_cast<ActiveFiltersComponent*>(m_controller->searchFilters.activeFiltersPanel);
    Attach(dialog, strip);
}

void SmartSearchBarPresetBrowser::Attach(SearchResultDialog* dialog, ActiveFiltersComponent* strip)
{
    m_activeFilters = strip;
    m_dialog = dialog;
    if (m_dialog == nullptr)
        return;
    if (m_root != nullptr)
    {
        // Adding it to the root takes the dialog out of its former parent, so that parent's bounds
        // no longer clip it. addChildComponent leaves its visibility alone, and toFront(false)
        // does not take the focus.
        m_root->addChildComponent(m_dialog);
        m_dialog->toFront(false);
    }
    m_dialog->searchBar = this;
    UpdateChildrenLayout();
}

void SmartSearchBarPresetBrowser::SearchTextChanged()
{
    if (m_dialog == nullptr)
        return;
    if (GetText().empty())
    {
        m_dialog->HideResults();
        return;
    }
    // The dialog opens at the bar's lower left corner, converted to its parent's coordinates: a
    // bar at (20, 10) in the root and 40 high gives (20, 50).
    juce::Point<int> corner(0, getHeight());
    if (m_root != nullptr)
        corner = m_root->getLocalPoint(this, corner);
    m_dialog->Search(GetText(), corner.x, corner.y, getWidth());
}

void SmartSearchBarPresetBrowser::OnSearchDelayElapsed()
{
    SearchTextChanged();
}

void SmartSearchBarPresetBrowser::OnReturnDelayElapsed()
{
    SearchValidated();
}

// The int signal goes to 1 and back to 0, so a listener that watches the value sees a full pulse
// each time; the signal without argument follows last.
void SmartSearchBarPresetBrowser::PulseValidated()
{
    m_barSignals->filterValidated(1);
    m_barSignals->filterValidated(0);
    m_barSignals->filterValidatedVoid();
}

// A shown dialog with a highlight wins. Otherwise the dialog closes, listeners are told, and the
// first preset is activated and its row focused.
void SmartSearchBarPresetBrowser::SearchValidated()
{
    if (m_dialog != nullptr && m_dialog->IsShown())
    {
        if (m_dialog->HasHighlight())
        {
            ApplyResult(static_cast<int>(m_dialog->HighlightedIndex()));
            return;
        }
        m_dialog->HideResults();
    }
    juce::Component::SafePointer<SmartSearchBarPresetBrowser> self(this);
    PulseValidated();
    if (self == nullptr)
        return;
    m_controller->ActivateFirstResult();
    FocusFirstRow(m_controller);
}

// Applies the result at this index and empties the field. False means there was no such result;
// true is also returned when the bar was destroyed on the way, since the result had been accepted.
bool SmartSearchBarPresetBrowser::ApplyResult(int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_dialog == nullptr || index < 0 || static_cast<size_t>(index) >= m_dialog->GetResults().size())
        return false;
    juce::Component::SafePointer<SearchResultComponent> result = m_dialog->GetResults()[static_cast<size_t>(index)];
    if (result == nullptr)
        return false;
    // The highlight goes first, so that RefreshColours repaints this result as an ordinary one and
    // HideResults finds no highlight to restore.
    m_dialog->ClearHighlight();
    m_dialog->RefreshColours();
    m_dialog->HideResults();
    juce::Component::SafePointer<SmartSearchBarPresetBrowser> self(this);
    PulseValidated();
    if (self == nullptr)
        return true;
    // The record is copied: the action may rebuild what holds the result.
    const SearchFilters::ActiveFilter filter = result->filter;
    filter.Apply();
    if (self == nullptr)
        return true;
    SetText({});
    ClearSearchBar();
    // The pending delay is stopped and its callback run directly, so the emptied text is handled
    // now and not a second time later.
    StopTimerId(kSearchTimer);
    timerCallback(kSearchTimer);
    if (self == nullptr)
        return true;
    FocusFirstRow(m_controller);
    return true;
}

// For two filters "Bass" and "Warm" this gives "Currently 2 Active filters : Bass, Warm, ", with
// the separator after the last name too. A missing strip reads the same as one without filters.
std::string SmartSearchBarPresetBrowser::ActiveFilterDescription() const
{
    if (m_activeFilters == nullptr)
        return "Currently no active filters.";
    const std::vector<std::string> names = m_activeFilters.getComponent()->GetActiveFilterNames();
    if (names.empty())
        return "Currently  no active filters.";
    std::string text = "Currently " + std::to_string(names.size()) + " Active filters : ";
    for (const std::string& name : names)
        text += name + ", ";
    return text;
}

void SmartSearchBarPresetBrowser::UpdateEditorTitle()
{
    std::string title = "Search editor, " + ActiveFilterDescription();
    if (!GetText().empty())
        title += " Press Enter to filter by current name : " + GetText() +
                 ", type in to change it, use arrow keys to select filters or tab to exit the editor. ";
    else
        title += " Type in to search presets then press Enter to apply filter, use arrow keys to select filters or "
                 "tab to exit the editor. ";
    GetEditor().setTitle(Tarvel::ToJuceString(title));
}

void SmartSearchBarPresetBrowser::MoveTag(bool forward)
{
    if (m_activeFilters == nullptr || m_activeFilters->GetActiveFilterNames().empty())
        AnnounceNoActiveFilter();
    else
        m_activeFilters->MoveKeyboardFocus(forward);
}

// JUCE delivers keys here when the bar is in the focus chain, and to the overload with a component
// when the bar listens to another one; both share HandleKey.
bool SmartSearchBarPresetBrowser::keyPressed(const juce::KeyPress& key)
{
    return HandleKey(key);
}

bool SmartSearchBarPresetBrowser::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return HandleKey(key);
}

// What a key does depends on where the focus is: in the editor most keys are left to the text,
// while on the bar itself Return starts editing, Left and Right move through the filter tags, and
// Backspace or Delete signals a deletion. Down and Escape then work on the dialog in both cases.
bool SmartSearchBarPresetBrowser::HandleKey(const juce::KeyPress& key)
{
    if (m_dialog == nullptr || ResultListOf(m_controller) == nullptr)
    {
        CLog::Log("gui", CLog::Error, "Missing components in SmartSearchBarPresetBrowser::keyPressed.");
        return false;
    }
    const int code = key.getKeyCode();
    const bool plain = Plain(key);
    Editor& editor = GetEditor();
    if (editor.hasKeyboardFocus(false))
    {
        const int caret = editor.getCaretPosition();
        const int length = editor.getTotalNumChars();
        if (plain && ((code == juce::KeyPress::leftKey && caret == 0) ||
                      (code == juce::KeyPress::rightKey && caret >= length - 1)))
            MoveTag(code == juce::KeyPress::rightKey);
        else if (code == juce::KeyPress::tabKey)
        {
            // Tab leaves the text but stays on the bar, whose focusGained closes the results; a
            // second Tab can then move on.
            editor.giveAwayKeyboardFocus();
            grabKeyboardFocus();
            return true;
        }
    }
    else
    {
        if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        {
            m_barSignals->deleteKeyPressed();
            return true;
        }
        if (plain && code == juce::KeyPress::returnKey)
        {
            StartEditing();
            return true;
        }
        if (plain && (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey))
        {
            MoveTag(code == juce::KeyPress::rightKey);
            return true;
        }
    }
    if (plain && code == juce::KeyPress::downKey)
    {
        // The first Down highlights the first result and moves the focus into the dialog, whose
        // own keyPressed handles the following arrows.
        if (m_dialog->IsShown())
            m_dialog->SelectNextCategory();
        else if (editor.hasKeyboardFocus(false))
            AccessibilityAnnouncements::Announce("No filter found");
        return true;
    }
    // Consumed without effect, so that no parent acts on it.
    if (plain && code == juce::KeyPress::upKey)
        return true;
    if (plain && code == juce::KeyPress::escapeKey && m_dialog->IsShown())
    {
        m_dialog->HideResults();
        StartEditing();
        return true;
    }
    return SmartComponent::keyPressed(key);
}

void SmartSearchBarPresetBrowser::focusGained(FocusChangeType cause)
{
    if (m_dialog != nullptr && m_dialog->IsShown())
        m_dialog->HideResults();
    // The spoken texts are refreshed before the base call, so they describe the current filters by
    // the time it handles the focus.
    SetAccessibilityTexts("Preset Searchbar : " + ActiveFilterDescription(), {}, {}, false);
    UpdateEditorTitle();
    TextBox::focusGained(cause);
}

void SmartSearchBarPresetBrowser::focusLost(FocusChangeType)
{
    // Only a move into the bar's own editor counts: the results come back for the text.
    if (juce::Component::getCurrentlyFocusedComponent() == &GetEditor())
        SearchTextChanged();
}

void SmartSearchBarPresetBrowser::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (m_dialog != nullptr)
        m_dialog->HideResults();
    StartEditing();
    TextBox::textEditorEscapeKeyPressed(editor);
}

void SmartSearchBarPresetBrowser::mouseDown(const juce::MouseEvent& e)
{
    // A click on a field that holds text brings its results back; on an empty one there is nothing
    // to search.
    if (!GetText().empty())
        SearchTextChanged();
    TextBox::mouseDown(e);
}

void SmartSearchBarPresetBrowser::SetValidateOnFocusLost(bool on)
{
    if (on && m_dialog != nullptr && m_dialog->IsShown())
        m_dialog->HideResults();
    TextBox::SetValidateOnFocusLost(on);
}

} // namespace Tarvel::JuceTarvelLib
