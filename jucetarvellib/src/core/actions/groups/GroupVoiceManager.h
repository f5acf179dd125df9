#pragma once

// Voices grouped for editing ("groupvoicemanager"): each voice is shown by a combobox holding
// the number of its group and an edit button that makes that group the edited one. The
// behaviour lights the edit buttons of the edited group's voices, reports the edited group and
// replaces the combobox's click by a menu that moves the voice to an existing group or to a new
// one (whose settings are first copied from the edited group by the preset manager). Groups and
// voices count from 0; the voice count is also the number of groups.
//
// Thread: message thread only; the menu is shown modally.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

class Button;
class Combobox;
class IPresetManager;

namespace DeclarativeUI
{
class SShared;
}

class GroupVoiceManager : public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public DeclarativeUI::IViewControlled
{
public:
    struct VoiceEntry
    {
        int32_t index = 0;
        Button* editButton = nullptr;
        Combobox* groupCombobox = nullptr;
    };
    // Shows the menu at the component and answers the chosen id (0 when dismissed).
    using MenuRunner = std::function<int(const juce::PopupMenu& menu, juce::Component* target)>;

    // Declaration errors are Tarvel::CException.
    static GroupVoiceManager* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                     IPresetManager* presetManager, DeclarativeUI::SShared& context);
    GroupVoiceManager(const std::string& title, int32_t voiceCount, IPresetManager* presetManager,
                      DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~GroupVoiceManager() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void onAllGUILoaded() override;
    void UpdateViewFromModel(int32_t id) override;

    // Appends a voice; more voices than the voice count is a Tarvel::CException.
    void AddVoice(Combobox* groupCombobox, Button* editButton);
    // The group of a voice; 0 (logged) when it cannot be read.
    int32_t GetVoiceGroupIdx(int32_t voice);
    std::set<int32_t> GetUsedGroups();
    // Lights the edit buttons of the edited group and reports it.
    void GroupChanged();
    // The menu of a voice's combobox as it would be shown now.
    juce::PopupMenu BuildGroupMenu();
    // Runs the menu of a voice and applies the choice.
    void RunGroupMenu(int32_t voice);

    int32_t GetEditedGroup() const { return mEditedGroup; }
    int32_t GetVoiceCount() const { return mVoiceCount; }
    const std::vector<VoiceEntry>& GetVoices() const { return mVoices; }
    void SetGroupPrefix(const std::string& prefix) { mGroupPrefix = prefix; }

    MenuRunner runMenu;

private:
    void EditFirstVoiceGroup();

    IPresetManager* mPresetManager;
    int32_t mVoiceCount;
    std::vector<VoiceEntry> mVoices;
    int32_t mEditedGroup = -1;
    std::string mGroupPrefix = "G";
    boost::signals2::signal<void(int)> mEditedGroupChanged;
};

} // namespace Tarvel::JuceTarvelLib
