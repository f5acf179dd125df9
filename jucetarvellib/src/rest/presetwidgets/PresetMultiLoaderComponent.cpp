// The multi preset loader's structure, its refresh from the manager, the groups and their
// navigation, and loading a preset into a group. The editing commands are in
// PresetMultiLoaderEditing.cpp.
#include "rest/presetwidgets/PresetMultiLoaderComponent.h"

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/presets/data/PresetParts.h"
#include "core/presets/manager/IUndoSystem.h"
#include "rest/presetwidgets/PresetLoaderComponent.h"
#include "rest/presetwidgets/PresetWidgetLog.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/MessagePopup.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// The part selects what is edited: 0 means the current preset itself, and n above 0 means its
// child n - 1. The singles are not collected here, because the child components are looked up
// later in UpdateAfterChildrenLoading.
PresetMultiLoaderComponent::PresetMultiLoaderComponent(const std::string& name, IPresetManager* manager,
                                                       const PresetMultiLoaderAttributes& attributes, int part)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , PresetMultiLoaderAttributes(attributes)
    , m_manager(manager)
    , m_part(part)
{
    if (m_manager != nullptr)
        m_manager->AddListener(this);
    RegisterSignal("Children_State_Changed", &m_childrenStateChanged);
    RegisterSignal("CurrentGroupChanged_PresetName", &m_groupPresetName);
    RegisterSignal("CurrentGroupChanged_Id", &m_groupId);
    RegisterSignal("SingleWasReset", &m_singleWasReset);
    // Every loader's "ComponentChanged" is connected to this slot, and the name it carries tells
    // LoadIntoGroup which single was changed.
    RegisterSlot<void(const std::string&)>("presetchanged",
                                           [this](const std::string& loader) { LoadIntoGroup(loader); });
    RegisterSlot<void(int)>("presetmodified", [this](int value) {
        if (m_manager == nullptr)
            return;
        // A negative value is raised to 0 because the part number is unsigned. RefreshSingleName
        // gets the raw value and ignores a negative one.
        m_manager->MarkPartChanged(static_cast<uint32_t>(std::max(0, value)));
        RefreshSingleName(value);
    });
    RegisterSlot<void(const std::string&)>("EditPreviousGroup", [this](const std::string&) { SelectGroup(-1); });
    RegisterSlot<void(const std::string&)>("EditNextGroup", [this](const std::string&) { SelectGroup(1); });
    RegisterSlot<void(const std::string&, int)>(
        "SetSingleName", [this](const std::string& text, int single) { RenameGroupPreset(text, single); });
}

// The buttons, the group components and the manager hold this object as a listener, so each
// registration is undone here, before the base class is destroyed.
PresetMultiLoaderComponent::~PresetMultiLoaderComponent()
{
    for (MultiLoaderSingle& single : m_singles)
    {
        for (Button* button :
             {single.nextButton, single.previousButton, single.saveButton, single.resetButton, single.singleButton})
            if (button != nullptr)
                DeclarativeUI::RemoveListener(button, this);
        if (single.groupComponent != nullptr)
            DeclarativeUI::RemoveListener(single.groupComponent, this);
    }
    if (m_manager != nullptr)
        m_manager->RemoveListener(this);
}

std::unique_ptr<PresetMultiLoaderComponent>
PresetMultiLoaderComponent::Create(const rapidxml::xml_node<>& node, const std::string& name, IPresetManager* manager,
                                   DeclarativeUI::SShared& context, int part)
{
    PresetMultiLoaderAttributes attributes;
    attributes.singleCount = GetRequiredIntAttribute("nb-child", &node, nullptr, context.doubleConstants, {}, INT_MAX);
    if (const XmlAttribute* type = FindAttribute(node, "single-type"))
        attributes.singleType = context.ExpandConstants(std::string(ValueOf(*type)));
    if (const XmlAttribute* reset = FindAttribute(node, "reset-preset-name"))
        attributes.resetPresetName = context.ExpandConstants(std::string(ValueOf(*reset)));
    auto widget = std::make_unique<PresetMultiLoaderComponent>(name, manager, attributes, part);
    // Only the address is kept, so the context must still exist when InitAfterAllGUILoaded looks
    // up the popups.
    widget->m_context = &context;
    return widget;
}

// Collects the child components of each single by name, with numbers that start at 1: index 0 uses
// "PresetMultiLoader_Preset_Single1". Buttons and the group component are optional and may stay
// null, but the loader is mandatory, so later methods use it without a null test.
void PresetMultiLoaderComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // A second call must not add the singles and their listeners twice.
    if (!m_singles.empty())
        return;
    for (int i = 0; i < singleCount; ++i)
    {
        const std::string n = std::to_string(i + 1);
        const auto findButton = [this, &n](const char* prefix) {
            return dynamic_cast<Button*>(GetChild(prefix + n, false));
        };
        MultiLoaderSingle single;
        single.index = i;
        single.singleButton = findButton("PresetMultiLoader_Button_Single");
        single.previousButton = findButton("PresetMultiLoader_Button_previous");
        single.nextButton = findButton("PresetMultiLoader_Button_next");
        single.saveButton = findButton("PresetMultiLoader_Button_save");
        single.resetButton = findButton("PresetMultiLoader_Button_reset");
        single.groupComponent = GetChild("PresetMultiLoader_SC_Group" + n, true);
        for (Button* button :
             {single.nextButton, single.previousButton, single.saveButton, single.resetButton, single.singleButton})
            if (button != nullptr)
                DeclarativeUI::AddListener(button, this);
        if (single.groupComponent != nullptr)
            DeclarativeUI::AddListener(single.groupComponent, this);

        single.loader = dynamic_cast<PresetLoaderComponent*>(GetChild("PresetMultiLoader_Preset_Single" + n, false));
        if (single.loader == nullptr)
            THROW_TARVEL_EXCEPTION("The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single" +
                                   n);
        single.loader->GetMenu().showFilterMenu = false;
        // This connection turns a pick in the loader's menu into a load. Without it the loader
        // would change its name and nothing would be loaded, so a failure to connect is an error.
        if (!DeclarativeUI::SignalConnector(single.loader, this)
                 .ConnectSignalToSlot("ComponentChanged", "presetchanged"))
            THROW_TARVEL_EXCEPTION("Cannot connect signal ComponentChanged from PresetLoaderComponent to slot "
                                   "presetchanged from PresetMultiLoaderComponent");
        m_singles.push_back(single);
    }
}

// Popups are fetched at this stage because they live elsewhere in the interface and have to exist
// first. An object built without Create has no context and skips the lookup.
void PresetMultiLoaderComponent::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (m_context != nullptr)
    {
        SmartComponent* popup = m_context->GetRequiredComponent("PresetSavePopup", "PresetMultiLoaderComponent", {});
        m_savePopup = dynamic_cast<IPresetSavePopup*>(popup);
        if (m_savePopup == nullptr)
            DeclarativeUI::SShared::ThrowWrongComponentType("PresetSavePopup", "PresetMultiLoaderComponent");
        // The message popup is demanded only if at least one single has a reset button, so a
        // layout without them need not define it.
        const bool hasReset = std::any_of(m_singles.begin(), m_singles.end(),
                                          [](const MultiLoaderSingle& s) { return s.resetButton != nullptr; });
        if (hasReset)
        {
            SmartComponent* message = m_context->GetRequiredComponent("MessagePopup", "PresetMultiLoaderComponent",
                                                                      "Required if you have Reset buttons.");
            m_messagePopup = dynamic_cast<MessagePopup*>(message);
            if (m_messagePopup == nullptr)
                DeclarativeUI::SShared::ThrowWrongComponentType("MessagePopup", "PresetMultiLoaderComponent");
        }
    }
    // Fills the singles from the preset that is already current, since no change notification need
    // follow.
    CurrentPresetChanged();
}

// Part 2 returns the second child. Part 0, or a part beyond the list, falls back to the identity
// of the whole preset. The manager must not be null.
PresetDataId PresetMultiLoaderComponent::GetEditedIdentity() const
{
    const PresetData& current = m_manager->GetCurrentEditedPreset();
    if (m_part > 0 && static_cast<size_t>(m_part) <= current.mChildren.size())
        return current.mChildren[static_cast<size_t>(m_part - 1)];
    return current.mId;
}

// Uses the same numbering as GetEditedIdentity, but a part leads to the list of its own children;
// a part without such a list gets the children of the whole preset.
std::vector<PresetDataId> PresetMultiLoaderComponent::GetEditedChildren() const
{
    const PresetData& current = m_manager->GetCurrentEditedPreset();
    if (m_part > 0 && static_cast<size_t>(m_part) <= current.mChildrenOfParts.size())
        return current.mChildrenOfParts[static_cast<size_t>(m_part - 1)];
    return current.mChildren;
}

// The entry is copied so that its child survives and only the identity changes. Notification is
// off because "ComponentChanged" would lead back into LoadIntoGroup and load again what is merely
// being displayed.
void PresetMultiLoaderComponent::ShowIdentity(PresetLoaderComponent& loader, const PresetDataId& id)
{
    PresetPopupMenu::Entry entry = loader.GetSelection();
    entry.id = id;
    loader.SetCurrentPreset(entry, false);
}

void PresetMultiLoaderComponent::PresetManagerChanged()
{
    PRESET_GUI_LOG(CLog::Notice, "PresetMultiLoaderComponent : the preset manager has changed ");
    CurrentPresetChanged();
}

void PresetMultiLoaderComponent::CurrentPresetChanged()
{
    if (m_manager == nullptr)
        return;
    const PresetDataId edited = GetEditedIdentity();
    const std::vector<PresetDataId> children = GetEditedChildren();
    PRESET_GUI_LOG(CLog::Notice, "PresetMultiLoaderComponent : the current preset has changed " << edited.ToString());
    // A preset without children has nothing to load into, so the loaders are disabled and the
    // step, reset and group components get 0.
    const int shown = children.empty() ? 0 : 1;
    for (MultiLoaderSingle& single : m_singles)
    {
        // A single beyond the end of the child list shows the edited preset itself; with two
        // children, the third single falls back to it.
        const PresetDataId& id =
            static_cast<size_t>(single.index) < children.size() ? children[static_cast<size_t>(single.index)] : edited;
        single.identity = id;
        ShowIdentity(*single.loader, id);
        single.loader->setEnabled(shown != 0);
        for (SmartComponent* c :
             {static_cast<SmartComponent*>(single.nextButton), static_cast<SmartComponent*>(single.previousButton),
              static_cast<SmartComponent*>(single.resetButton), single.groupComponent})
            if (c != nullptr)
                c->SetVisibleIfPositive(shown);
        if (single.saveButton != nullptr && shown != 0)
            single.saveButton->Show();
    }
    // Groups are compared by the identities just stored, and the states depend on the groups, so
    // this order matters.
    RebuildGroups();
    SendSingleStates();
}

// Changes for another part, or without a single index, do not concern this widget.
void PresetMultiLoaderComponent::ShownPresetChanged(const PresetDataId&, int32_t part, int32_t index)
{
    if (part == m_part && index != -1)
        RefreshSingleName(index);
}

// Singles holding presets of the same name share a group, numbered in order of first appearance.
// Names A, B, A give ids 0, 1, 0 and are displayed as 1, 2, 1. The pointers in heads stay valid
// because m_singles does not grow here.
void PresetMultiLoaderComponent::RebuildGroups()
{
    m_currentGroup = -1;
    std::vector<const MultiLoaderSingle*> heads;
    const bool single = GetEditedIdentity().mMode == eMode_Single;
    for (MultiLoaderSingle& s : m_singles)
    {
        if (single)
            s.groupId = 0;
        else
        {
            // Without a group component a single never joins an earlier group; it opens one of its
            // own.
            const auto head = s.groupComponent == nullptr
                                  ? heads.end()
                                  : std::find_if(heads.begin(), heads.end(), [&s](const MultiLoaderSingle* h) {
                                        return h->identity.mName == s.identity.mName;
                                    });
            if (head != heads.end())
                s.groupId = static_cast<int>(head - heads.begin());
            else
            {
                s.groupId = static_cast<int>(heads.size());
                heads.push_back(&s);
            }
        }
        if (s.groupComponent != nullptr)
        {
            s.groupComponent->SetText(std::to_string(s.groupId + 1));
            s.groupComponent->RepaintPaintBounds();
        }
    }
    // The first single always has id 0, so each rebuild returns to the first group and drops an
    // earlier choice. Without singles the current group stays -1.
    if (!m_singles.empty())
        m_currentGroup = m_singles.front().groupId;
}

// Announces the state of each single first, then the name and the number of the current group.
void PresetMultiLoaderComponent::SendSingleStates()
{
    PRESET_GUI_LOG(CLog::Notice, "PresetMultiLoaderComponent : send single state changed ");
    const bool multi = GetEditedIdentity().mMode != eMode_Single;
    // In a multi, all singles of the current group get 1. In a single preset every group id is 0,
    // so the index decides instead and only the first one gets 1.
    for (const MultiLoaderSingle& s : m_singles)
        m_childrenStateChanged(s.index, multi ? (s.groupId == m_currentGroup ? 1 : 0) : (s.index == 0 ? 1 : 0));
    // The first member speaks for the group, since its members share one preset name.
    const auto first = std::find_if(m_singles.begin(), m_singles.end(),
                                    [this](const MultiLoaderSingle& s) { return s.groupId == m_currentGroup; });
    if (first == m_singles.end())
        return;
    m_groupPresetName(first->identity.mName + m_manager->GetModifiedMark());
    m_groupId(std::to_string(first->groupId + 1));
}

// Marks the single and the rest of its group as modified. An index outside the list is ignored.
void PresetMultiLoaderComponent::RefreshSingleName(int single)
{
    if (single < 0 || static_cast<size_t>(single) >= m_singles.size())
        return;
    MultiLoaderSingle& s = m_singles[static_cast<size_t>(single)];
    const std::string marker = m_manager->GetModifiedMark();
    const std::string text = s.loader->GetShownText();
    // Read before the refresh, which itself appends the mark; afterwards it could no longer be
    // told whether the mark is new.
    const bool marked = !text.empty() && marker.size() == 1 && text.back() == marker.front();
    s.loader->RefreshModifiedMark();
    for (MultiLoaderSingle& other : m_singles)
        if (&other != &s && other.groupId == s.groupId)
            other.loader->RefreshModifiedMark();
    // Announced only when the mark was missing, so a stream of edits does not send the same name
    // each time, and only for the group that is being shown.
    if (!marked && s.groupId == m_currentGroup)
        m_groupPresetName(s.identity.mName + marker);
}

// Writes the identities back into the manager's own child list, which is held by reference. The
// shorter of the two lengths limits the copy, so neither list is overrun or resized.
void PresetMultiLoaderComponent::CommitSingles()
{
    std::vector<PresetDataId>& children = m_manager->GetEditedChildrenList();
    for (size_t i = 0; i < m_singles.size() && i < children.size(); ++i)
        children[i] = m_singles[i].identity;
    m_manager->MarkPartChanged(m_manager->GetCurrentPart());
}

// Loads the changed loader's selection into every single of its group, so the members keep the
// same preset. An unknown loader name does nothing.
void PresetMultiLoaderComponent::LoadIntoGroup(const std::string& loaderName)
{
    const auto found = std::find_if(m_singles.begin(), m_singles.end(), [&loaderName](const MultiLoaderSingle& s) {
        return s.loader->getName().toStdString() == loaderName;
    });
    if (found == m_singles.end())
        return;
    const int group = found->groupId;
    // A copy, because the loop below updates the loaders' selections, including the one this came
    // from.
    const PresetPopupMenu::Entry chosen = found->loader->GetSelection();
    // Child -1 means the whole multi, which cannot fit into one part; a multi with a part chosen
    // is accepted.
    if (chosen.id.mMode != eMode_Single && chosen.child == -1)
    {
        PRESET_GUI_LOG_LOCATED(CLog::Error, "Cannot copy a complete multi into a part of a multi");
        return;
    }
    const std::string label = "Group " + std::to_string(group + 1) + " Load : " + chosen.id.mName;
    // From here on a non-null pointer means that this call opened the transaction. When
    // transactions are blocked it is set to null, so the end below cannot close one that belongs
    // to someone else.
    IUndoSystem* undo = m_manager->GetUndoSystem();
    if (undo != nullptr && !undo->IsTransactionBlocked())
        undo->BeginTransaction(label, true);
    else
        undo = nullptr;
    for (MultiLoaderSingle& s : m_singles)
    {
        if (s.groupId != group)
            continue;
        (void)m_manager->LoadPresetIntoPart(chosen.id, chosen.child, static_cast<uint32_t>(s.index));
        // Silent, otherwise every loader updated here would call this method again.
        s.loader->SetCurrentPreset(chosen, false);
        s.identity = chosen.id;
        s.suffixed = false;
        s.suffix.clear();
    }
    // The manager's list must hold the new identities before listeners hear of the change and
    // before the undo step is closed.
    CommitSingles();
    SendSingleStates();
    if (undo != nullptr)
        undo->EndTransaction(false);
}

// The result is indexed by group id and has one slot per single, which suffices because there are
// never more groups than singles. Ids 0, 1, 0 fill slots 0 and 1 and leave slot 2 with group id
// -1.
std::vector<MultiLoaderSingle> PresetMultiLoaderComponent::BuildGroupTable() const
{
    std::vector<MultiLoaderSingle> table(m_singles.size());
    for (const MultiLoaderSingle& s : m_singles)
    {
        if (s.groupId < 0 || static_cast<size_t>(s.groupId) >= table.size())
            continue;
        MultiLoaderSingle& entry = table[static_cast<size_t>(s.groupId)];
        // The first member fills the slot. A later member only lends its button, and only if that
        // is on, so the slot tests as on when any member of the group is.
        if (entry.index == -1)
            entry = s;
        else if (s.singleButton != nullptr && s.singleButton->GetToggleState())
            entry.singleButton = s.singleButton;
    }
    return table;
}

// An empty slot is never usable, and a group without a button always is, as nothing can switch it
// off.
bool PresetMultiLoaderComponent::IsUsable(const MultiLoaderSingle& entry) const
{
    return entry.groupId != -1 && (entry.singleButton == nullptr || entry.singleButton->GetToggleState());
}

// Searches upwards from the current group, then wraps round to the start; -1 means that no other
// group is usable. With groups 0 to 2 all usable and 2 current, the first loop finds nothing and
// the second returns 0.
int PresetMultiLoaderComponent::FindNextUsableGroup(const std::vector<MultiLoaderSingle>& table) const
{
    const auto usableOther = [this, &table](size_t j) {
        return IsUsable(table[j]) && table[j].groupId != m_currentGroup;
    };
    const bool hasEntry = m_currentGroup >= 0 && static_cast<size_t>(m_currentGroup) < table.size() &&
                          table[static_cast<size_t>(m_currentGroup)].groupId != -1;
    // Without a valid current entry the first loop covers the whole table, so the second one is
    // skipped.
    const size_t start = hasEntry ? static_cast<size_t>(m_currentGroup) + 1 : 0;
    for (size_t j = start; j < table.size(); ++j)
        if (usableOther(j))
            return table[j].groupId;
    for (size_t j = 0; hasEntry && j <= static_cast<size_t>(m_currentGroup); ++j)
        if (usableOther(j))
            return table[j].groupId;
    return -1;
}

// The direction is 1 for next, -1 for previous and 0 after a click on a single's button, which
// asks only whether the current group can stay.
void PresetMultiLoaderComponent::SelectGroup(int direction)
{
    const std::vector<MultiLoaderSingle> table = BuildGroupTable();
    const bool hasEntry = m_currentGroup >= 0 && static_cast<size_t>(m_currentGroup) < table.size() &&
                          table[static_cast<size_t>(m_currentGroup)].groupId != -1;
    int found = -1;
    if (direction == 0)
    {
        // As long as one member of the current group is on, the click changes nothing and no
        // signal is sent.
        const bool usable = std::any_of(table.begin(), table.end(), [this](const MultiLoaderSingle& e) {
            return IsUsable(e) && e.groupId == m_currentGroup;
        });
        if (usable)
            return;
        PRESET_GUI_LOG(CLog::Notice, "PresetMultiLoaderComponent : No enabled voice with current group id - we have "
                                     "to change the active one's");
        found = FindNextUsableGroup(table);
    }
    else if (direction > 0)
        found = FindNextUsableGroup(table);
    else
    {
        const auto usableOther = [this, &table](size_t j) {
            return IsUsable(table[j]) && table[j].groupId != m_currentGroup;
        };
        // Going back, the search runs from below the current group to 0. In a table of four with
        // group 1 current it visits 0, and the wrap below then visits 3 and 2. Without a current
        // entry it starts at the end and covers everything.
        const size_t from = hasEntry ? static_cast<size_t>(m_currentGroup) : table.size();
        for (size_t j = from; j-- > 0 && found < 0;)
            if (usableOther(j))
                found = table[j].groupId;
        for (size_t j = table.size(); hasEntry && found < 0 && j-- > from + 1;)
            if (usableOther(j))
                found = table[j].groupId;
        // When no other group exists going back, the current one stays and its states are sent
        // again.
        if (found < 0 && hasEntry)
        {
            SendSingleStates();
            return;
        }
    }
    if (found < 0)
    {
        PRESET_GUI_LOG(CLog::Notice, "PresetMultiLoaderComponent : No free group - dont change the active one's");
        return;
    }
    m_currentGroup = found;
    SendSingleStates();
}

// Moves to the neighbouring preset in the loader's menu and loads it into the group. It stops at
// both ends of the list instead of wrapping.
void PresetMultiLoaderComponent::StepPreset(MultiLoaderSingle& single, int step)
{
    PresetPopupMenu& menu = single.loader->GetMenu();
    // The entries are needed to find the neighbour, so the menu is run once if it has none yet. If
    // the list is still empty, the search below fails and nothing changes.
    if (menu.entries.empty())
        (void)menu.ShowPopupMenu(0, false);
    const PresetPopupMenu::Entry& selection = menu.selection;
    const bool multiParts = menu.GetListMode() == 0 && selection.id.mMode != eMode_Single;
    const auto partCount = static_cast<int>(GetPartCount(static_cast<uint32_t>(menu.GetInstrument())));
    const auto match = [&](const PresetPopupMenu::MenuEntry& entry) {
        if (!(entry.id == selection.id))
            return false;
        if (!multiParts)
            return true;
        // A multi can appear as one row per part here, so the match takes its outer row: the first
        // part going back, the last going forward. With four parts, a forward step matches child
        // 3, and the next row then belongs to another preset.
        return step < 0 ? entry.child == 0 : entry.child + 1 == partCount;
    };
    const auto found = std::find_if(menu.entries.begin(), menu.entries.end(), match);
    if (found == menu.entries.end())
        return;
    const auto at = static_cast<size_t>(found - menu.entries.begin());
    if ((step < 0 && at == 0) || (step > 0 && at + 1 >= menu.entries.size()))
        return;
    // Child 0 is set whatever the row says; LoadIntoGroup would refuse a multi with child -1.
    PresetPopupMenu::Entry next{menu.entries[step < 0 ? at - 1 : at + 1].id, 0};
    single.loader->SetCurrentPreset(next, false);
    // The silent update above sends no signal, so the load is called directly, with the loader's
    // name as the slot would receive it.
    LoadIntoGroup(single.loader->getName().toStdString());
}

// Finds the single that owns the clicked component and runs its command. Save, reset and the
// assign menu receive the index, not a reference to the single.
void PresetMultiLoaderComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    for (MultiLoaderSingle& single : m_singles)
    {
        // A click must not end the program: failures are logged and change nothing more.
        try
        {
            if (component == single.singleButton)
                SelectGroup(0);
            else if (component == single.previousButton)
                StepPreset(single, -1);
            else if (component == single.nextButton)
                StepPreset(single, 1);
            else if (component == single.saveButton)
                RequestSave(single.index);
            else if (component == single.resetButton)
                RequestReset(single.index);
            else if (component != nullptr && component == single.groupComponent)
                OpenAssignMenu(single.index);
            else
                continue;
        }
        catch (const std::exception& error)
        {
            PRESET_GUI_LOG_LOCATED(CLog::Error, error.what());
        }
        // Reached after a command has run or failed, so one click is handled by one single at
        // most; singles that do not own the component take the continue above.
        return;
    }
}

} // namespace Tarvel::JuceTarvelLib
