#pragma once

// The user's channel names and hidden channels on a unit's interface. The names the unit
// gives its channels (ChannelsOfModel) are found on the interface's name components (titles
// ending in "_Name", the mix tabs and the QL4's list of loopback sources): those components then show the user's names, a pair's
// name ("IN 1-2") the names of both its sides. A double-click on such a name edits it in
// place (Return or a click elsewhere keeps it, Escape leaves it, an empty name brings back the
// unit's); a right-click offers rename, reset, hiding the strip and showing hidden strips.
// A strip of a mixer whose channels are all hidden leaves the mixer, and the strips after it
// move up to close the gap; so does one side of a pair hidden with its L or R switch (the
// pair's "<pair> Mono" sides), the switch of the hidden side staying on the side shown. The settings window's "Settings_Channels" button offers the hidden
// strips, the rename of each channel (on its name that shows) and the reset of every name, "Settings_Audio Server Names" writes the names for the
// audio server and says where. Every change is saved at once in the unit's file.
//
// Thread: message thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Controller/Names/ChannelNames.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::Baltaro
{

class ChannelNamesView : private juce::MouseListener, private juce::ComponentListener
{
public:
    using SmartComponent = JuceTarvelLib::DeclarativeUI::SmartComponent;
    // Says something to the user (a title and a message); tests catch it.
    using Notifier = std::function<void(const std::string& title, const std::string& message)>;
    // Asks before something that cannot be undone: a title, the question, the label of the
    // button that does it (another cancels) and what it does; tests answer it.
    using Confirmer = std::function<void(const std::string& title, const std::string& question,
                                         const std::string& doLabel, std::function<void()> onDo)>;

    // root: the unit's interface; names: loaded by the caller. Saves go to names' own file
    // unless a path is set.
    ChannelNamesView(SmartComponent& root, std::unique_ptr<ChannelNames> names, Notifier notifier,
                     Confirmer confirmer = {});
    ~ChannelNamesView() override;
    ChannelNamesView(const ChannelNamesView&) = delete;
    ChannelNamesView& operator=(const ChannelNamesView&) = delete;

    // The model's name from the interface description's path (".../devices/QL4/gui.xml").
    static std::string ModelOfDescription(const std::string& path);

    ChannelNames& GetNames() { return *m_names; }
    void SetSavePath(std::string path) { m_savePath = std::move(path); }

    // Shows the names and the hidden strips as the store holds them.
    void Apply();
    // The same on parts of the interface built after this view was made (a mixer's strips),
    // found under part; what was found before stays as it is.
    void AddParts(SmartComponent& part);

    // The channels a name component shows (empty when it shows none).
    std::vector<std::string> ChannelsShownBy(const SmartComponent* component) const;
    // The name components found, in the interface's order.
    std::vector<SmartComponent*> NameComponents() const;

    // The user's actions, as the mouse and the menus start them.
    void StartRename(SmartComponent* nameComponent);
    bool IsRenaming() const { return m_editor != nullptr; }
    juce::TextEditor* GetEditor() const { return m_editor.get(); }
    // The word beside the editor once a name in it is as long as a name can be (null until then).
    const juce::Label* GetNameLimitNote() const { return m_limitNote.get(); }
    void Rename(const std::string& id, const std::string& name);
    void ResetName(const std::string& id);
    void ResetAllNames();
    // The menu's "Reset all names": asks first, naming how many names go.
    void AskResetAllNames();
    // How many channels have a name of the user's.
    size_t RenamedCount() const;
    // Hides (or shows) every channel of the strip the name component lies in; false when it
    // lies in no strip that can be hidden.
    bool HideStripOf(SmartComponent* nameComponent, bool hide = true);
    void ShowAllStrips();
    void WriteAudioServerNames();
    // The menu of a name component (null: the settings window's menu).
    void OpenMenu(SmartComponent* nameComponent);

private:
    struct Binding
    {
        juce::Component::SafePointer<SmartComponent> component;
        std::vector<std::string> ids;
        std::string unitText; // what the description shows
        bool tab = false;
    };
    // A choice of a list that names channels (the QL4's loopback sources).
    struct ItemBinding
    {
        juce::Component::SafePointer<SmartComponent> list;
        int32_t index = 0;
        std::vector<std::string> ids;
        std::string unitText;
    };
    struct Strip
    {
        juce::Component::SafePointer<SmartComponent> component;
        std::set<std::string> ids;
        std::string unitText;
        juce::Component::SafePointer<SmartComponent> mixer;
    };
    // A component and its place in its parent as described (description units).
    struct Placed
    {
        juce::Component::SafePointer<SmartComponent> component;
        double x = 0, y = 0, w = 0;
        size_t side = 0; // the side a pair's control lies over
    };
    // The sides of a pair that close up when one is hidden: their container, the sides in
    // order and the pair's own controls (its ST, L and R switches).
    struct PairSides
    {
        juce::Component::SafePointer<SmartComponent> container;
        std::vector<Placed> sides;
        std::vector<Placed> controls;
    };
    struct MixerSlot
    {
        juce::Component::SafePointer<SmartComponent> child;
        double relX = 0;
        std::optional<PairSides> pair;
    };
    struct MixerLayout
    {
        juce::Component::SafePointer<SmartComponent> mixer;
        std::vector<MixerSlot> slots; // by position
    };
    // A channel's row of a mix laid out as rows (the small units' software mixes): the name
    // "<row>_Name" and its controls "<row>_...", side by side.
    struct MixRow
    {
        std::set<std::string> ids;
        double relY = 0;     // the name's, as described
        double pitch = 0;    // from this row to the next one, as described
        bool hidden = false; // its controls hidden by the names
        std::vector<juce::Component::SafePointer<SmartComponent>> parts;
    };
    // A mix of rows: a hidden row gives its room to what lies below it.
    struct RowMix
    {
        juce::Component::SafePointer<SmartComponent> container;
        std::vector<MixRow> rows;                                                              // by position
        std::vector<std::pair<juce::Component::SafePointer<SmartComponent>, double>> children; // with relY
    };

    void Scan(SmartComponent& component);
    void Bind(SmartComponent& component, std::vector<std::string> ids, bool tab);
    // The strips of the bindings from the first one on.
    void FindStrips(size_t firstBinding = 0);
    void FindRows();
    void LayoutRows();
    std::string TextOf(const Binding& binding) const;
    std::string TextOf(const std::vector<std::string>& ids, const std::string& unitText) const;
    const Strip* StripOf(const SmartComponent* nameComponent) const;
    bool IsStripHidden(const Strip& strip) const;
    std::string StripName(const Strip& strip) const;
    void LayoutMixers();
    // Closes up the pair when one side is hidden, or puts it back as described; the width it
    // gives up, in pixels.
    int LayoutPair(const MixerSlot& slot);
    static std::optional<PairSides> FindPairSides(SmartComponent& pair);

    // juce::ComponentListener: a side of a pair shown or hidden.
    void componentVisibilityChanged(juce::Component& component) override;
    void Save();
    // show: the page shows the names kept (not as it goes).
    void EndRename(bool keep, bool show = true);
    // Shows or hides the word that the name being typed can take no more characters.
    void ShowNameLimit();
    void RenameLater(juce::Component::SafePointer<SmartComponent> nameComponent);

    // juce::MouseListener
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;

    SmartComponent& m_root;
    std::unique_ptr<ChannelNames> m_names;
    Notifier m_notifier;
    Confirmer m_confirmer;
    std::string m_savePath;
    std::vector<Binding> m_bindings;
    std::vector<ItemBinding> m_items;
    std::vector<Strip> m_strips;
    std::vector<MixerLayout> m_mixers;
    std::vector<RowMix> m_rowMixes;
    std::vector<juce::Component::SafePointer<SmartComponent>> m_buttons;
    std::unique_ptr<juce::TextEditor> m_editor;
    // Gives the editor the keyboard back while it is open (see the source).
    std::unique_ptr<juce::FocusChangeListener> m_editorFocus;
    std::unique_ptr<juce::Label> m_limitNote;
    std::string m_editedId;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Tarvel::Baltaro
