#include "core/dialogs/FolderChooserBox.h"

#include "CLog.h"
#include "KeptTextEditor.h"
#include "JuceText.h"
#include "platform/DesktopWindows.h"

#include <algorithm>
#include <system_error>

#include <fnmatch.h>

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

namespace
{

bool Matches(const std::string& name, const std::string& wildcard)
{
    if (wildcard.empty())
        return true;
    for (const std::string& pattern : WildcardPatterns(wildcard))
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            return true;
    return false;
}

class FolderChooserContent : public juce::Component, private juce::ListBoxModel
{
public:
    FolderChooserContent(const std::string& startFolder, const std::string& startName, std::string wildcard,
                         FolderBoxMode mode)
        : m_wildcard(std::move(wildcard))
        , m_save(mode == FolderBoxMode::Save)
        , m_folderOnly(mode == FolderBoxMode::Folder)
    {
        addAndMakeVisible(m_place);
        addAndMakeVisible(m_list);
        addAndMakeVisible(m_name);
        addAndMakeVisible(m_choose);
        addAndMakeVisible(m_cancel);
        m_list.setModel(this);
        // The name filled in at the start is selected, so that a name typed at once replaces it
        // rather than being added to its end.
        m_name.setText(ToJuceString(startName), false);
        m_name.selectAll();
        m_name.onReturnKey = [this] { Choose(); };
        // The name has the keys from the start: Escape there cancels, as it does elsewhere.
        m_name.onEscapeKey = [this] { End(0); };
        m_choose.setButtonText(m_save ? "Save" : m_folderOnly ? "Choose" : "Open");
        m_choose.onClick = [this] { Choose(); };
        m_cancel.setButtonText("Cancel");
        m_cancel.onClick = [this] { End(0); };
        std::error_code error;
        fs::path folder = startFolder.empty() ? fs::current_path(error) : fs::path(startFolder);
        if (!fs::is_directory(folder, error))
            folder = folder.parent_path();
        Enter(folder.empty() ? fs::path("/") : folder);
        setSize(600, 460);
    }

    const std::string& Chosen() const { return m_chosen; }

    void resized() override
    {
        auto area = getLocalBounds().reduced(8);
        m_place.setBounds(area.removeFromTop(24));
        auto buttons = area.removeFromBottom(28);
        area.removeFromBottom(6);
        // The name box runs along the bottom, above the buttons.
        m_name.setBounds(area.removeFromBottom(28));
        area.removeFromBottom(6);
        m_list.setBounds(area);
        m_cancel.setBounds(buttons.removeFromRight(100));
        buttons.removeFromRight(8);
        m_choose.setBounds(buttons.removeFromRight(100));
    }

    void visibilityChanged() override
    {
        if (isShowing())
            FocusName();
    }
    // What is typed goes into the name.
    void FocusName()
    {
        if (!m_name.hasKeyboardFocus(false))
            m_name.grabKeyboardFocus();
    }
    // A key that reached the box instead of one of its controls: typed into the name, which
    // takes the keys from then on.
    bool TypeIntoName(const juce::KeyPress& key)
    {
        FocusName();
        return m_name.keyPressed(key);
    }

private:
    int getNumRows() override { return static_cast<int>(m_entries.size()) + (m_folder.has_relative_path() ? 1 : 0); }

    // Row 0 is the parent folder, while there is one.
    const FolderEntry* EntryAt(int row) const
    {
        const int index = row - (m_folder.has_relative_path() ? 1 : 0);
        return index >= 0 && index < static_cast<int>(m_entries.size()) ? &m_entries[static_cast<size_t>(index)]
                                                                        : nullptr;
    }

    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (selected)
            g.fillAll(findColour(juce::TextEditor::highlightColourId));
        g.setColour(findColour(juce::ListBox::textColourId));
        const FolderEntry* entry = EntryAt(row);
        const juce::String text = entry == nullptr ? juce::String("..") : entry->shown + (entry->folder ? "/" : "");
        g.drawText(text, 6, 0, width - 12, height, juce::Justification::centredLeft, true);
    }

    void selectedRowsChanged(int row) override
    {
        const FolderEntry* entry = EntryAt(row);
        if (entry != nullptr && entry->folder == m_folderOnly)
        {
            m_name.setText(entry->shown, false);
            m_selected = entry->name;
        }
    }

    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override { OpenRow(row); }
    void returnKeyPressed(int row) override { OpenRow(row); }

    // A folder's row enters it (the first, its parent); a file's chooses it.
    void OpenRow(int row)
    {
        const FolderEntry* entry = EntryAt(row);
        if (entry == nullptr)
            Enter(m_folder.parent_path());
        else if (entry->folder)
            Enter(m_folder / entry->name);
        else
            Finish(m_folder / entry->name);
    }

    void Enter(const fs::path& folder)
    {
        m_folder = folder;
        std::string unread;
        m_entries = ListFolder(folder, m_wildcard, &unread);
        if (m_folderOnly)
            m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                           [](const FolderEntry& entry) { return !entry.folder; }),
                            m_entries.end());
        m_selected.clear();
        // A folder that cannot be read is not shown as an empty one.
        m_place.setText(ToJuceString(folder.string() + (unread.empty() ? "" : " (cannot be read: " + unread + ")")),
                        juce::dontSendNotification);
        m_list.updateContent();
        m_list.deselectAllRows();
        m_list.repaint();
    }

    void Choose()
    {
        // The name of the entry picked keeps its own bytes; a typed one is the typed text.
        const std::string typed = m_name.getText().toStdString();
        const bool picked = !m_selected.empty() && m_name.getText() == ToJuceString(ValidUtf8(m_selected));
        if (typed.empty())
        {
            // A folder is chosen as it stands when nothing is named.
            if (m_folderOnly)
                Finish(m_folder);
            return;
        }
        const fs::path path = picked ? m_folder / m_selected : m_folder / fs::path(typed);
        std::error_code error;
        if (m_folderOnly)
        {
            if (fs::is_directory(path, error))
                Finish(path);
            return;
        }
        if (fs::is_directory(path, error))
        {
            m_name.clear(); // the name and its held text value together
            Enter(path);
            return;
        }
        Finish(path);
    }

    void Finish(const fs::path& path)
    {
        std::error_code error;
        if (m_save && fs::exists(path, error) &&
            !juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "File already exists",
                                                "There's already a file called: " + ToJuceString(path.string()) +
                                                    "\n\nAre you sure you want to overwrite it?",
                                                "Overwrite", "Cancel", this))
            return;
        m_chosen = path.string();
        End(1);
    }

    void End(int result)
    {
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState(result);
    }

    std::string m_wildcard;
    bool m_save;
    bool m_folderOnly;
    fs::path m_folder;
    std::vector<FolderEntry> m_entries;
    std::string m_selected;
    std::string m_chosen;
    juce::Label m_place;
    juce::ListBox m_list;
    KeptTextEditor m_name; // keeps the keys typed as the box takes the focus
    juce::TextButton m_choose;
    juce::TextButton m_cancel;
};

class ChooserWindow : public juce::DialogWindow
{
public:
    ChooserWindow(const juce::String& title, juce::Colour background)
        : juce::DialogWindow(title, background, true, true)
    {
    }
    void closeButtonPressed() override { exitModalState(0); }
    // JUCE gives a key to the box itself when no control of it has the keyboard: while the box
    // takes the focus for the first time (its window has the focus before the name takes it
    // again), or between a focus that went and its return. A user typing as the box opens, on
    // a slow machine, would lose those keys; they go into the name. Escape and Tab keep their
    // meaning for the box.
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (!key.isKeyCode(juce::KeyPress::escapeKey) && !key.isKeyCode(juce::KeyPress::tabKey))
            if (auto* content = dynamic_cast<FolderChooserContent*>(getContentComponent()))
                if (content->TypeIntoName(key))
                    return true;
        return juce::DialogWindow::keyPressed(key);
    }
    // Active again (after a raise of the program, say): the name has the keys again.
    void activeWindowStatusChanged() override
    {
        juce::DialogWindow::activeWindowStatusChanged();
        if (isActiveWindow())
            if (auto* content = dynamic_cast<FolderChooserContent*>(getContentComponent()))
                content->FocusName();
    }
};

} // namespace

std::vector<std::string> WildcardPatterns(const std::string& wildcard)
{
    std::vector<std::string> patterns;
    size_t start = 0;
    while (start <= wildcard.size())
    {
        const size_t end = std::min(wildcard.find_first_of(";,", start), wildcard.size());
        std::string pattern = wildcard.substr(start, end - start);
        pattern.erase(0, pattern.find_first_not_of(' '));
        pattern.erase(pattern.find_last_not_of(' ') + 1);
        if (!pattern.empty())
            patterns.push_back(std::move(pattern));
        start = end + 1;
    }
    return patterns;
}

std::vector<FolderEntry> ListFolder(const fs::path& folder, const std::string& wildcard, std::string* unread)
{
    std::vector<FolderEntry> entries;
    size_t malformed = 0;
    std::error_code error;
    if (unread != nullptr)
        unread->clear();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code kindError;
        const bool isFolder = it->is_directory(kindError);
        if (!isFolder && !Matches(name, wildcard))
            continue;
        if (!IsValidUtf8(name))
            ++malformed;
        entries.push_back(FolderEntry{name, ToJuceString(name), isFolder});
    }
    if (error)
    {
        TLOG("gui", CLog::Warning, "Cannot list " << ValidUtf8(folder.string()) << ": " << error.message());
        if (unread != nullptr)
            *unread = error.message();
    }
    if (malformed > 0)
        TLOG("gui", CLog::Warning,
             "Names that are not UTF-8 in " << ValidUtf8(folder.string()) << " (" << malformed
                                            << "): shown with U+FFFD in place of what is not");
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.folder != b.folder)
            return a.folder;
        const int order = a.shown.compareNatural(b.shown);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

std::string ChooseInFolderBox(const std::string& title, const std::string& startFolder, const std::string& startName,
                              const std::string& wildcard, FolderBoxMode mode, juce::Component* over)
{
    FolderChooserContent content(startFolder, startName, wildcard, mode);
    ChooserWindow window(ToJuceString(title), juce::LookAndFeel::getDefaultLookAndFeel().findColour(
                                                  juce::ResizableWindow::backgroundColourId));
    window.setUsingNativeTitleBar(true);
    window.setContentNonOwned(&content, true);
    juce::Rectangle<int> bounds = window.getBounds();
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Rectangle<int> area = over != nullptr                           ? over->getScreenBounds()
                                      : displays.getPrimaryDisplay() != nullptr ? displays.getPrimaryDisplay()->userArea
                                                                                : bounds;
    bounds.setCentre(area.getCentre());
    if (const juce::Displays::Display* display = displays.getDisplayForRect(area))
        bounds = bounds.constrainedWithin(display->userArea);
    window.setBounds(bounds);
#if JUCE_MODAL_LOOPS_PERMITTED
    // On a loaded machine the window manager now and then places the box by its own rule (the
    // screen's corner) when it maps it, the position asked for notwithstanding: asked again
    // while the box is new, until it stands there.
    // A window manager that keeps the focus where it was (a new window of a program that has
    // one already) leaves the box without the keyboard: what the user types at once would be
    // lost. It is asked to activate the box as a task bar would, and the name takes the keys.
    struct KeepAtFirst : juce::Timer
    {
        KeepAtFirst(juce::TopLevelWindow& keptBox, juce::Rectangle<int> keptBounds, FolderChooserContent& keptContent)
            : box(keptBox)
            , at(keptBounds)
            , content(keptContent)
        {
            startTimer(50);
        }
        void timerCallback() override
        {
            // Twice at most: a window manager that frames the box off by its border would
            // otherwise move it on at each tick.
            if (box.isShowing() && box.getScreenPosition() != at.getPosition() && ++asked <= 2)
                box.setBounds(at);
            if (box.isShowing() && !box.isActiveWindow() && ++activations <= 3)
                if (auto* peer = box.getPeer())
                    if (const auto desktop = Platform::CreateX11DesktopWindows())
                        desktop->RestoreAndActivate(reinterpret_cast<Platform::WindowId>(peer->getNativeHandle()));
            if (box.isShowing() && box.isActiveWindow())
                content.FocusName();
            if (++ticks >= 20)
                stopTimer();
        }
        juce::TopLevelWindow& box;
        const juce::Rectangle<int> at;
        FolderChooserContent& content;
        int ticks = 0;
        int asked = 0;
        int activations = 0;
    } keep(window, bounds, content);
    window.setVisible(true);
    window.toFront(true);
    if (window.runModalLoop() == 1)
        return content.Chosen();
#endif
    return std::string();
}

} // namespace Tarvel::JuceTarvelLib
