/*
 * Create resolves the widgets named in the declaration and hands them to AddVoice, which listens
 * to them and lists them as voices. No voice's group is stored here: it is read from the voice's
 * combobox when needed. Edit button clicks, menu choices, the slot, the end of GUI loading and
 * changes of the bound parameter set mEditedGroup and then call GroupChanged, which updates the
 * buttons and fires the signal. The voice list holds plain pointers and is emptied as soon as a
 * listened widget is deleted, so code that uses it checks indexes and pointers again.
 */
#include "core/actions/groups/GroupVoiceManager.h"

#include <memory>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/combobox/Combobox.h"
#include "core/widgets/windows/ModalMenu.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// The named component of a voice attribute, which must exist.
SmartComponent* VoiceComponent(const rapidxml::xml_node<>& child, const char* attribute, const std::string& title,
                               SShared& context, std::string& name)
{
    const rapidxml::xml_attribute<>* found = FindAttribute(child, attribute);
    if (found == nullptr)
        ThrowRequiredAttribute(attribute, {}, __FILE__, __LINE__);
    // The name is filled in before the lookup, as Create also uses it in its own message when the
    // widget has the wrong type.
    name = context.ExpandConstants(std::string(ValueOf(*found)));
    const auto component = context.components.find(name);
    if (component == context.components.end() || component->second == nullptr)
        THROW_TARVEL_EXCEPTION("Child component " + name + " not found for GroupVoiceManager " + title);
    return component->second;
}

} // namespace

GroupVoiceManager* GroupVoiceManager::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                             IPresetManager* presetManager, SShared& context)
{
    // The count is read as a double and cut to an integer, so 4.7 gives 4 voices.
    const auto voiceCount = TruncateToInt32(GetRequiredDoubleAttribute(
        "nb-voices", &node, nullptr, context.doubleConstants, {}, std::numeric_limits<double>::max()));
    const ParametersAttributes params = GetParametersAttributes(node, title, context, "param");
    // A single id wins over a list, and of a list the first id is taken: paramId -1 with paramIds
    // {7, 9} gives 7. With neither, -1 is passed on.
    const int32_t paramId = params.paramId != -1      ? params.paramId
                            : params.paramIds.empty() ? -1
                                                      : params.paramIds.front();
    // Held by a unique_ptr because the child loop may throw; the destructor then detaches the
    // widgets already added.
    auto manager = std::make_unique<GroupVoiceManager>(title, voiceCount, presetManager,
                                                       context.parameterControllerGenerator, paramId);
    if (const rapidxml::xml_attribute<>* prefix = FindAttribute(node, "group-prefix"))
        manager->mGroupPrefix = std::string(ValueOf(*prefix));
    // Children become voices in document order: the first is voice 0.
    UIBuilderUtils::ForEachChildNode(&node, context, [&](const rapidxml::xml_node<>& child) {
        std::string groupName, editName;
        SmartComponent* group = VoiceComponent(child, "group_component", title, context, groupName);
        auto* combobox = dynamic_cast<Combobox*>(group);
        if (combobox == nullptr)
            THROW_TARVEL_EXCEPTION("Child component " + groupName + " should be a combobox for GroupVoiceManager " +
                                   title);
        SmartComponent* edit = VoiceComponent(child, "edit_component", title, context, editName);
        auto* button = dynamic_cast<Button*>(edit);
        if (button == nullptr)
            THROW_TARVEL_EXCEPTION("Child component " + editName + " should be a button for GroupVoiceManager " +
                                   title);
        manager->AddVoice(combobox, button);
    });
    // From here the caller owns the manager.
    return manager.release();
}

GroupVoiceManager::GroupVoiceManager(const std::string& title, int32_t voiceCount, IPresetManager* presetManager,
                                     IParameterControllerGenerator* generator, int32_t paramId)
    : ISmartComponentListener(title + "_Listener")
    , IViewControlled(generator, std::vector<int32_t>{paramId}, nullptr)
    , runMenu([](const juce::PopupMenu& menu, juce::Component* target) { return ShowMenuModally(menu, target); })
    , mPresetManager(presetManager)
    , mVoiceCount(voiceCount)
{
    RegisterSignal("CurrentEditedGroupChanged", &mEditedGroupChanged);
    RegisterSlot<void()>("EditGroup1", [this] { EditFirstVoiceGroup(); });
}

GroupVoiceManager::~GroupVoiceManager()
{
    // Detaches from the widgets still listed, so that they do not call a destroyed listener.
    // Either pointer of an entry may be null.
    for (const VoiceEntry& voice : mVoices)
    {
        if (voice.editButton != nullptr)
            RemoveListener(voice.editButton, this);
        if (voice.groupCombobox != nullptr)
            RemoveListener(voice.groupCombobox, this);
    }
}

void GroupVoiceManager::AddVoice(Combobox* groupCombobox, Button* editButton)
{
    if (editButton != nullptr)
        AddListener(editButton, this);
    if (groupCombobox != nullptr)
        AddListener(groupCombobox, this);
    // The index equals the position in the list. The entry goes in before the count is checked, so
    // a refused voice is listed too and the destructor detaches its widgets. With a voice count of
    // 4, the fifth call throws.
    mVoices.push_back({static_cast<int32_t>(mVoices.size()), editButton, groupCombobox});
    if (static_cast<int64_t>(mVoices.size()) > mVoiceCount)
        THROW_TARVEL_EXCEPTION("Too many children [" + std::to_string(mVoices.size()) + "] for component " +
                               GetListenerName() + "[Max=" + std::to_string(mVoiceCount) + "]");
}

int32_t GroupVoiceManager::GetVoiceGroupIdx(int32_t voice)
{
    // The voice count bounds the index, and the list may hold fewer voices (or none, once a
    // widget went): read it only within its size.
    if (voice < 0 || voice >= mVoiceCount || static_cast<size_t>(voice) >= mVoices.size() ||
        mVoices[static_cast<size_t>(voice)].groupCombobox == nullptr)
    {
        TLOG("parameters", CLog::Error, "GroupVoiceManager : Invalid Voice Idx : " << voice);
        return 0;
    }
    Combobox& combobox = *mVoices[static_cast<size_t>(voice)].groupCombobox;
    const int32_t group = combobox.GetParamIdxDisplayed();
    // The voice count also bounds the groups: with 4 voices, 0 to 3 are accepted, while -1 or 4 is
    // logged and answered as 0.
    if (group >= 0 && group < mVoiceCount)
        return group;
    TLOG("parameters", CLog::Error,
         "GroupVoiceManager : Invalid Value for GroupID recorded for combobox " << combobox.getName().toStdString()
                                                                                << " : " << group);
    return 0;
}

std::set<int32_t> GroupVoiceManager::GetUsedGroups()
{
    // The set merges voices that share a group and sorts the result: voices in groups 2, 0, 2, 0
    // give {0, 2}. A voice whose group cannot be read counts as group 0.
    std::set<int32_t> used;
    for (const VoiceEntry& voice : mVoices)
        used.insert(GetVoiceGroupIdx(voice.index));
    return used;
}

void GroupVoiceManager::GroupChanged()
{
    CLog::Log("gui", CLog::Notice, "GroupVoiceManager : GroupChanged ");
    // Buttons of voices outside the edited group are switched off in the same pass, and a voice
    // without a combobox is unlit.
    for (const VoiceEntry& voice : mVoices)
        if (voice.editButton != nullptr)
            voice.editButton->SetToggleState(voice.groupCombobox != nullptr &&
                                             voice.groupCombobox->GetParamIdxDisplayed() == mEditedGroup);
    // Fired after the buttons are set, and also when the group is the same as before, as on a
    // second click of one edit button.
    mEditedGroupChanged(mEditedGroup);
}

// With no voices the edited group stays as it was, but it is still reported.
void GroupVoiceManager::EditFirstVoiceGroup()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!mVoices.empty())
        mEditedGroup = GetVoiceGroupIdx(0);
    GroupChanged();
}

void GroupVoiceManager::onAllGUILoaded()
{
    EditFirstVoiceGroup();
}

void GroupVoiceManager::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasController())
        return;
    // The manager is bound to one parameter, so the id is ignored and controller 0 is read. A
    // value equal to the edited group ends here without a new report; as mEditedGroup starts at
    // -1, a first value of 0 does count as a change.
    const int32_t value = GetParameterControllerAt(0).GetValueIndex();
    if (value == mEditedGroup)
        return;
    mEditedGroup = value;
    GroupChanged();
}

void GroupVoiceManager::onSmartComponentDeleted(SmartComponent*)
{
    // Whichever widget goes, the whole list is dropped, so no entry keeps a pointer to it. After
    // this GetVoiceGroupIdx answers 0 and RunGroupMenu returns at once.
    mVoices.clear();
}

void GroupVoiceManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Copies: a menu choice may change the list.
    const std::vector<VoiceEntry> voices = mVoices;
    for (const VoiceEntry& voice : voices)
    {
        if (component == voice.editButton)
        {
            // The loop goes on after a match, so if several voices share a button, the group of
            // the last one remains the edited one.
            mEditedGroup = GetVoiceGroupIdx(voice.index);
            GroupChanged();
        }
        else if (component == voice.groupCombobox)
        {
            RunGroupMenu(voice.index);
            return;
        }
    }
}

juce::PopupMenu GroupVoiceManager::BuildGroupMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    const std::set<int32_t> used = GetUsedGroups();
    // Item ids are group + 1 because id 0 means a dismissed menu. Groups {0, 2} with the prefix
    // "G" give the items 1 "G1" and 3 "G3".
    for (int32_t group : used)
        menu.addItem(group + 1, mGroupPrefix + std::to_string(group + 1), true, false);
    // A new group is offered while some number is still free. Its id is one above the highest
    // group item: 5 for 4 voices.
    if (static_cast<int64_t>(used.size()) != mVoiceCount)
    {
        menu.addSeparator();
        menu.addItem(mVoiceCount + 1, "Create New group");
    }
    return menu;
}

void GroupVoiceManager::RunGroupMenu(int32_t voice)
{
    if (voice < 0 || static_cast<size_t>(voice) >= mVoices.size())
        return;
    // Taken before the menu runs, so the search for a free group below works on the same groups as
    // the menu shown.
    const std::set<int32_t> used = GetUsedGroups();
    const juce::PopupMenu menu = BuildGroupMenu();
    const int result = runMenu ? runMenu(menu, mVoices[static_cast<size_t>(voice)].groupCombobox) : 0;
    // Undoes the + 1 of the item ids. A dismissed menu or an empty runMenu gives -1, which changes
    // nothing.
    int32_t choice = result - 1;
    if (choice == mVoiceCount)
    {
        // Takes the lowest free number: with {0, 1, 3} in use, the new group is 2. The search ends
        // below mVoiceCount because the entry is offered only when a group is free.
        choice = 0;
        while (used.count(choice) != 0)
            ++choice;
        CLog::Log("gui", CLog::Notice,
                  "Assign Voice " + std::to_string(voice) + " to NEW group " + std::to_string(choice));
        // Must come before mEditedGroup changes, as that is the group copied from. The source is
        // the edited group, which need not be the group the voice is leaving.
        if (mPresetManager != nullptr)
            mPresetManager->CopyChild(mEditedGroup, choice);
    }
    else
    {
        CLog::Log("gui", CLog::Notice, "Assign Voice " + std::to_string(voice) + " to group " + std::to_string(choice));
    }
    // The voice list may have emptied while the menu ran.
    if (choice < 0 || static_cast<size_t>(voice) >= mVoices.size())
        return;
    // The combobox and mEditedGroup are both set before GroupChanged, which compares them to light
    // the buttons.
    if (Combobox* combobox = mVoices[static_cast<size_t>(voice)].groupCombobox)
        combobox->SwitchToIdx(choice);
    mEditedGroup = choice;
    GroupChanged();
}

} // namespace Tarvel::JuceTarvelLib
