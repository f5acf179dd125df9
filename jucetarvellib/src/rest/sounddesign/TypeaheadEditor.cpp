/*
 * Clicks and typing in a text field drive a filtered list that sits in its own desktop window. A
 * click reloads the names through the preset manager, or adds a reminder while the presets are not
 * known to share one instrument. UpdateSuggestions compares the names with the typed text and
 * opens, refills or closes the list. A chosen row comes back through onSelect to ApplySuggestion.
 * Opening the list also starts a timer and a global mouse listener, and ClosePopup stops both.
 */
#include "rest/sounddesign/TypeaheadEditor.h"
#include "JuceText.h"

#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

std::string TypeaheadEditorLowered(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void ShowOnDesktop(juce::Component& popup)
{
    popup.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    popup.setVisible(true);
}

bool AnotherProcessInForeground()
{
    return !juce::Process::isForegroundProcess();
}

} // namespace

// Both name vectors must run in parallel, since the index found in one is used in the other.
// Matches are appended, so the caller clears the vector first. Typing "CUT" finds "Filter Cutoff";
// an empty text is found in every string, so the whole list comes back.
void FilterNames(const std::vector<std::string>& names, const std::vector<std::string>& lowered,
                 const std::string& typed, std::vector<std::string>& matches)
{
    const std::string wanted = TypeaheadEditorLowered(typed);
    for (size_t i = 0; i < names.size(); ++i)
        if (lowered[i].find(wanted) != std::string::npos)
            matches.push_back(names[i]);
}

TypeaheadPopupMenu::TypeaheadPopupMenu(const std::string& ignored)
    : listBox({}, nullptr)
    , ignoredText(ignored)
{
    setAlwaysOnTop(true);
    // Being opaque obliges paint to fill the whole area. The list's own background is transparent,
    // so that fill shows wherever there is no row.
    setOpaque(true);
    listBox.setModel(this);
    listBox.setColour(juce::ListBox::backgroundColourId, juce::Colour(0x00000000));
    addAndMakeVisible(listBox);
}

void TypeaheadPopupMenu::paint(juce::Graphics& g)
{
    // Opaque: rows are black below the last one too.
    g.fillAll(juce::Colours::black);
}

void TypeaheadPopupMenu::resized()
{
    listBox.setBounds(getLocalBounds());
}

int TypeaheadPopupMenu::getNumRows()
{
    return static_cast<int>(items.size());
}

void TypeaheadPopupMenu::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    g.fillAll(selected ? juce::Colours::white : juce::Colours::black);
    g.setColour(selected ? juce::Colours::black : juce::Colours::white);
    g.drawText(Tarvel::ToJuceString(items[static_cast<size_t>(row)]), 0, 0, width, height,
               juce::Justification::centredLeft, true);
}

void TypeaheadPopupMenu::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    // The copy keeps the text valid whatever the callback does to items. A click on the reminder
    // chooses nothing, because it is no parameter name.
    const std::string text = items[static_cast<size_t>(row)];
    if (text != ignoredText && onSelect)
        onSelect(text);
}

void TypeaheadPopupMenu::returnKeyPressed(int lastRowSelected)
{
    // A negative index means that no row is selected.
    if (lastRowSelected < 0 || lastRowSelected >= static_cast<int>(items.size()) || !onSelect)
        return;
    onSelect(items[static_cast<size_t>(lastRowSelected)]);
}

TypeaheadEditor::TypeaheadEditor(SoundDesignerModeController* owner)
    : showPopup(&ShowOnDesktop)
    , otherProcessInForeground(&AnotherProcessInForeground)
    , controller(owner)
    , reminder(kReminder)
{
    addAndMakeVisible(textField);
    textField.addListener(this);
    // Clicks land on the field and its children, not on this component, so mouseDown needs this
    // nested listener to see them.
    textField.addMouseListener(this, true);
    textField.addKeyListener(this);
    textField.setTextToShowWhenEmpty("Parameters", juce::Colour(0xffffffff));
    controller->AddObserver(this);
}

TypeaheadEditor::~TypeaheadEditor()
{
    // The registrations made in the constructor and on opening the list are undone here, while the
    // members they refer to still exist. The list is destroyed at once instead of through
    // DiscardLater.
    controller->RemoveObserver(this);
    stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    if (popup != nullptr)
        popup->removeKeyListener(this);
    popup.reset();
    textField.removeKeyListener(this);
    textField.removeMouseListener(this);
    textField.removeListener(this);
}

void TypeaheadEditor::resized()
{
    textField.setBounds(getLocalBounds());
}

void TypeaheadEditor::AddName(const std::string& name)
{
    // Both vectors grow together, because FilterNames pairs them by index.
    names.push_back(name);
    loweredNames.push_back(TypeaheadEditorLowered(name));
}

// Reached by clicks in the field and, while the list is open, by clicks elsewhere in the
// application through the global listener.
void TypeaheadEditor::mouseDown(const juce::MouseEvent& event)
{
    if (controller->sameInstrument)
    {
        controller->SetStatus(2, "Retrieving parameters");
        // Clearing also drops any reminders added earlier. If reading throws, the names read up to
        // then stay and are still offered.
        names.clear();
        loweredNames.clear();
        try
        {
            IPresetManager& manager = *controller->presetManager;
            for (const uint32_t id : manager.GetParameterIds(parameterSelector))
                AddName(manager.GetParameterPresetName(id));
        }
        catch (const std::exception& error)
        {
            controller->ShowFailure(error);
        }
        UpdateSuggestions();
    }
    else
    {
        // Each such click offers the reminder once more.
        AddName(reminder);
        controller->SetStatus(0, reminder);
        controller->RefreshInfoBar();
    }
    // A click outside this component closes the list; one inside the field leaves it open.
    if (!isParentOf(event.eventComponent))
        ClosePopup();
}

void TypeaheadEditor::textEditorTextChanged(juce::TextEditor&)
{
    UpdateSuggestions();
}

void TypeaheadEditor::UpdateSuggestions()
{
    matches.clear();
    FilterNames(names, loweredNames, textField.getText().toStdString(), matches);
    if (matches.empty())
    {
        ClosePopup();
        return;
    }
    if (popup == nullptr)
    {
        // The list is created on the first match and reused while open, so the listeners and the
        // timer are added once per opening.
        popup = std::make_unique<TypeaheadPopupMenu>(reminder);
        if (showPopup)
            showPopup(*popup);
        popup->onSelect = [this](const std::string& text) { ApplySuggestion(text); };
        popup->addKeyListener(this);
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        startTimer(200);
    }
    const juce::Point<int> origin = getScreenPosition();
    const int rows = std::min(static_cast<int>(matches.size()), kMaxRows);
    // The list starts at the field's lower edge and is 2.5 times as wide: a field 200 wide gives
    // 500. With 40 matches it is 15 rows high and the rest scrolls.
    popup->setBounds(origin.x, origin.y + getHeight(), static_cast<int>(getWidth() * 2.5),
                     popup->GetListBox().getRowHeight() * rows);
    // The items go in before updateContent, which asks getNumRows for the new count.
    popup->items = matches;
    popup->GetListBox().updateContent();
}

namespace
{

// The list window goes once the event that made it go has been handled: it may be the list's
// own click or key.
void DiscardLater(std::unique_ptr<TypeaheadPopupMenu>& popup, juce::KeyListener* listener)
{
    if (popup == nullptr)
        return;
    popup->removeKeyListener(listener);
    popup->onSelect = nullptr;
    popup->setVisible(false);
    // The window is handed to a shared pointer because the callback is stored in a std::function,
    // which needs a copyable capture. The caller's pointer is null from here on, so the next match
    // builds a new list.
    std::shared_ptr<TypeaheadPopupMenu> doomed(popup.release());
    juce::MessageManager::callAsync([doomed] {});
}

} // namespace

void TypeaheadEditor::ApplySuggestion(const std::string& text)
{
    // Passing false suppresses the change notification, which would otherwise run
    // UpdateSuggestions and could reopen the list.
    textField.setText(Tarvel::ToJuceString(text), false);
    DiscardLater(popup, this);
}

void TypeaheadEditor::ClosePopup()
{
    // Calling this with no list open is harmless, and mouseDown and timerCallback rely on that.
    DiscardLater(popup, this);
    stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

bool TypeaheadEditor::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == &textField)
    {
        // Only a plain Down moves into the list, at its first row. Other keys return false and go
        // on to the field, so Shift+Down keeps its usual meaning there.
        const juce::ModifierKeys mods = key.getModifiers();
        if (key.getKeyCode() != juce::KeyPress::downKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
            return false;
        if (popup != nullptr)
        {
            popup->toFront(true);
            popup->GetListBox().selectRow(0);
        }
        return true;
    }
    if (popup != nullptr && origin == popup.get())
    {
        // Typing goes on in the field.
        textField.toFront(true);
        return textField.keyPressed(key);
    }
    return false;
}

void TypeaheadEditor::focusLost(FocusChangeType)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (popup != nullptr && focused != popup.get() && !popup->isParentOf(focused))
        DiscardLater(popup, this);
}

// Runs every 200 ms while the list is open, to notice focus changes that reach this component
// through no event. The list stays while the focus is in the field or in the list itself.
void TypeaheadEditor::timerCallback()
{
    if (otherProcessInForeground && otherProcessInForeground())
        ClosePopup();
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == this || isParentOf(focused)))
        return;
    if (popup != nullptr && focused != nullptr && (focused == popup.get() || popup->isParentOf(focused)))
        return;
    ClosePopup();
}

// Acts only for tab 1 and a selection known to share one instrument. The first selected preset is
// loaded when its name differs from that of the edited one.
void TypeaheadEditor::OnTaskFinished(const int& currentTab)
{
    if (currentTab != 1 || !controller->sameInstrument)
        return;
    try
    {
        const std::vector<PresetDataId> presets = controller->GetSelectedPresets();
        if (presets.empty())
            return;
        PresetBrowserController& browser = controller->GetBrowserController();
        const std::string path = browser.GetPresetFilePath(presets.front(), true);
        if (controller->presetManager->GetCurrentEditedPreset().mId.mName != presets.front().mName)
            browser.LoadPresetFile(false, 0, path, 3, false);
    }
    catch (const std::exception& error)
    {
        // No preset browser: the notification ends here, shown as an error.
        controller->ShowFailure(error);
    }
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
