/*
 * Keeps MIDI bindings as named records in two lists, main configurations and controller layouts,
 * and resolves what a CC on a channel is assigned to. Each list has a working copy of its selected
 * record: selecting copies a record out, the setters edit the copy, and a separate store step puts
 * it back. Selecting a main configuration therefore drops edits that were not stored, while
 * changing the fallback layout first writes its old copy back. Changing either selection resets
 * the slot states of all CCs, and a new assignment resets just its own slot.
 */
#include "core/midi/MidiConfigManager.h"

#include <algorithm>

#include <juce_events/juce_events.h>

#include "CException.h"
#include "CLog.h"
#include "CheckAssertion.h"
#include "Resources.h"
#include "platform/PlatformFolders.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Name selected after the current configuration is deleted. If no factory record has this name,
// SetCurrentMidiConfigName makes a blank one that bears it.
constexpr const char* kEmptyName = "Empty";
constexpr const char* kMidiConfigManagerCategory = "midi";

} // namespace

// The position of a model here is also its row in m_remembered, so reordering the names would
// attach remembered configurations to other models. Row 0 also serves names that are not found.
// The list must hold exactly kNbControllerModels strings: with fewer, the remaining entries would
// be null pointers, which the string comparison in GetMidiControllerIndex can't take.
const std::array<const char*, MidiConfigManager::kNbControllerModels>& MidiConfigManager::ControllerModels()
{
    static const std::array<const char*, kNbControllerModels> models{"Generic MIDI Controller",
                                                                     "Generic 9 Knobs",
                                                                     "Generic 9 Knobs + 9 Faders",
                                                                     "Tarvel Keys",
                                                                     "Tarvel Pads",
                                                                     "Tarvel Keys 25",
                                                                     "Tarvel Keys 37",
                                                                     "Tarvel Keys 49",
                                                                     "Tarvel Keys 61",
                                                                     "Tarvel Keys 88",
                                                                     "Tarvel Keys Mini",
                                                                     "Tarvel Keys Lab",
                                                                     "Tarvel Pads Mini",
                                                                     "Tarvel Pads Pro",
                                                                     "Tarvel Pads Studio",
                                                                     "Tarvel Pads Live"};
    return models;
}

// Each entry is searched for as a substring of a controller name, so it has to occur literally in
// the model names that belong to it. Entry 0 is the result when nothing matches.
const std::array<const char*, MidiConfigManager::kNbFamilies>& MidiConfigManager::Families()
{
    // Also the names of the factory configurations to use with a controller of each family.
    static const std::array<const char*, kNbFamilies> families{"Generic", "Tarvel Keys", "Tarvel Pads"};
    return families;
}

MidiConfigManager::MidiConfigManager()
{
    ResetSlotStates();
}

// Both arrays share the index given by CCKey and return together to -1, -1 and 0. This covers a
// change of configuration, where old values of a slot would otherwise carry over to a different
// binding.
void MidiConfigManager::ResetSlotStates()
{
    m_slotStates1.fill(SlotState{});
    m_slotStates2.fill(SlotState{});
}

// Name and factory flag must both match, so a factory and a user configuration may share a name.
// The first match wins and -1 means none. The index holds only until the list is next changed.
int32_t MidiConfigManager::FindMidiConfigIndex(const MidiConfigKey& key, const ConfigList& list) const
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].GetName() == key.name && list[i].IsFactory() == key.factory)
            return static_cast<int32_t>(i);
    return -1;
}

// An unknown key is ignored. Deleting a user configuration also makes a controller model that
// remembered it go back to its factory default, because an empty entry in m_remembered means
// exactly that.
void MidiConfigManager::DeleteMidiConfig(const MidiConfigKey& key)
{
    const int32_t index = FindMidiConfigIndex(key, m_configs);
    if (index < 0)
        return;
    // Copied, since the record and its name are gone after the erase but the name is still
    // compared below.
    const std::string removedName = m_configs[static_cast<size_t>(index)].GetName();
    // Erased before the new selection is made, so that the lookup in SetCurrentMidiConfigName
    // can't find the deleted record again.
    m_configs.erase(m_configs.begin() + index);
    if (removedName == m_currentName)
        SetCurrentMidiConfigName({kEmptyName, true});
    if (!key.factory)
    {
        auto remembered = std::find(m_remembered.begin(), m_remembered.end(), removedName);
        if (remembered != m_remembered.end())
            remembered->clear();
    }
}

// Replaces the record that matches the key or appends a new one. The key only picks the row: the
// stored record keeps its own name and factory flag, so these must agree with the key if later
// lookups by that key are to find it.
void MidiConfigManager::StoreMidiConfigInList(const MidiConfigKey& key, MidiAssignmentConfig& config, ConfigList& list)
{
    // Cleared before the copy, so both the caller's object and the stored record count as
    // unmodified.
    config.SetModified(false);
    const int32_t index = FindMidiConfigIndex(key, list);
    if (index >= 0)
        list[static_cast<size_t>(index)] = config;
    else
        list.push_back(config);
}

void MidiConfigManager::StoreMidiConfig(const MidiConfigKey& key, MidiAssignmentConfig& config, bool fallback)
{
    StoreMidiConfigInList(key, config, List(fallback));
}

// Unlike storing, this never adds a record, and it leaves the rest of an existing one to
// CopyEditableFrom. With an unknown key nothing happens, and config keeps its modified flag.
void MidiConfigManager::UpdateEditableAssignmentsInList(const MidiConfigKey& key, MidiAssignmentConfig& config,
                                                        ConfigList& list)
{
    const int32_t index = FindMidiConfigIndex(key, list);
    if (index < 0)
        return;
    config.SetModified(false);
    list[static_cast<size_t>(index)].CopyEditableFrom(config);
}

void MidiConfigManager::UpdateEditableAssignments(const MidiConfigKey& key, MidiAssignmentConfig& config, bool fallback)
{
    UpdateEditableAssignmentsInList(key, config, List(fallback));
}

bool MidiConfigManager::HasMidiConfigInList(const MidiConfigKey& key, const ConfigList& list) const
{
    return FindMidiConfigIndex(key, list) >= 0;
}

bool MidiConfigManager::HasMidiConfig(const MidiConfigKey& key) const
{
    return HasMidiConfigInList(key, m_configs);
}

// Returns a reference into the list, or to m_empty when the key is unknown; use
// HasMidiConfigInList to tell a missing record from an empty one. Adding to or erasing from the
// list can invalidate the reference.
const MidiAssignmentConfig& MidiConfigManager::GetMidiConfigInList(const MidiConfigKey& key,
                                                                   const ConfigList& list) const
{
    const int32_t index = FindMidiConfigIndex(key, list);
    return index < 0 ? m_empty : list[static_cast<size_t>(index)];
}

const MidiAssignmentConfig& MidiConfigManager::GetMidiConfig(const MidiConfigKey& key) const
{
    return GetMidiConfigInList(key, m_configs);
}

// Names come in list order, from the main list only; the fallback layouts are not included.
std::vector<std::string> MidiConfigManager::GetMidiConfigNames(bool factory) const
{
    std::vector<std::string> names;
    for (const MidiAssignmentConfig& config : m_configs)
        if (config.IsFactory() == factory)
            names.push_back(config.GetName());
    return names;
}

int32_t MidiConfigManager::GetMidiConfigCount() const
{
    return static_cast<int32_t>(m_configs.size());
}

// Gives the working copy, not the listed record. Edits made through this reference reach the list
// only by a store, and StoreCurrentMidiConfigIfModified skips the copy unless its modified flag is
// set.
MidiAssignmentConfig& MidiConfigManager::GetCurrentMidiConfig(bool fallback)
{
    return fallback ? m_currentFallback : m_current;
}

const std::string& MidiConfigManager::GetCurrentMidiConfigName() const
{
    return m_currentName;
}

// The name goes through CutName first, so the lookup, the current name and a newly made record all
// use the same cut form. Listeners are not told from here: a caller that wants them to hear of it
// calls NotifyMidiConfigChanged afterwards, as SelectMidiConfigForController does.
void MidiConfigManager::SetCurrentMidiConfigName(const MidiConfigKey& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string name = MidiAssignmentConfig::CutName(key.name);
    // Selecting the same name again reloads the record but keeps the slot states.
    if (name != m_currentName)
        ResetSlotStates();
    m_currentName = name;
    TLOG(kMidiConfigManagerCategory, CLog::Notice, "SetCurrentMidiConfigName " << name);
    const int32_t index = FindMidiConfigIndex({name, key.factory}, m_configs);
    if (index >= 0)
    {
        m_current = m_configs[static_cast<size_t>(index)];
        return;
    }
    // A key that is not listed selects an empty configuration of that key: keeping the old
    // record would leave the bindings of a deleted configuration current.
    m_current = MidiAssignmentConfig();
    m_current.SetName(name);
    m_current.SetFactory(key.factory);
}

// Layouts are looked up as factory records. An unknown name leaves no layout selected: the current
// name becomes empty and the working copy blank, which makes GetMidiAssignmentInfo use the main
// configuration alone.
void MidiConfigManager::SetCurrentFallbackMidiConfigName(const std::string& name)
{
    bool changed = false;
    if (name != m_currentFallbackName)
    {
        ResetSlotStates();
        // Saves the old working copy into its list row before it is overwritten below. It has to
        // run while m_currentFallbackName still holds the old name, because that name finds the
        // row.
        const int32_t old = FindMidiConfigIndex({m_currentFallbackName, true}, m_fallbackConfigs);
        if (old >= 0)
            m_fallbackConfigs[static_cast<size_t>(old)] = m_currentFallback;
        changed = true;
    }
    TLOG(kMidiConfigManagerCategory, CLog::Notice, "SetCurrentFallbackMidiConfigName " << name);
    const int32_t index = FindMidiConfigIndex({name, true}, m_fallbackConfigs);
    if (index >= 0)
    {
        m_currentFallbackName = name;
        m_currentFallback = m_fallbackConfigs[static_cast<size_t>(index)];
    }
    else
    {
        m_currentFallbackName.clear();
        m_currentFallback = m_empty;
    }
    // Sent last, so listeners that ask for the layout already see the new one. Choosing the
    // current name again reloads the layout without any call.
    if (changed)
        for (IListener* listener : std::vector<IListener*>(m_listeners))
            listener->OnFallbackMidiConfigChanged();
}

std::string MidiConfigManager::GetCurrentFallbackMidiConfigName() const
{
    return m_currentFallbackName;
}

bool MidiConfigManager::HasFallbackMidiConfig(const std::string& name) const
{
    return HasMidiConfigInList({name, true}, m_fallbackConfigs);
}

// Called by the setters right after an edit. A fallback layout is only flagged, but the first edit
// of a factory main configuration also turns the working copy into a user configuration, which
// leaves the listed factory record untouched.
void MidiConfigManager::MarkCurrentMidiConfigModified(bool fallback)
{
    if (fallback)
    {
        m_currentFallback.SetModified(true);
        return;
    }
    if (!m_current.IsModified() && m_current.IsFactory())
    {
        // Editing a factory configuration makes a user copy of it, under a free name.
        const std::string base = m_current.GetName();
        std::string name = base;
        // The base name is kept if no user configuration has it. For a factory record "Lab" with a
        // user "Lab" already listed, the copy becomes "Lab_1", or "Lab_2" if that is taken too.
        // The factory record itself doesn't block the name, since the lookup asks for user
        // records.
        if (HasMidiConfig({name, false}))
        {
            for (int i = 1; i <= 99; ++i)
            {
                name = MidiAssignmentConfig::CutName(base + "_" + std::to_string(i));
                if (!HasMidiConfig({name, false}))
                    break;
            }
        }
        m_current.SetName(name);
        m_current.SetFactory(false);
        // Kept in step with the renamed record. The slot states stay as they are, because the
        // bindings are the same ones under a new name.
        m_currentName = m_current.GetName();
    }
    m_current.SetModified(true);
}

// Does nothing for an unmodified copy, so it can be called before each change of selection.
void MidiConfigManager::StoreCurrentMidiConfigIfModified(bool fallback)
{
    MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
    if (!config.IsModified())
        return;
    config.SetModified(false);
    ConfigList& list = List(fallback);
    // The fallback flag doubles as the factory flag of the key: layouts are listed as factory
    // records, while an edited main configuration has become a user record in
    // MarkCurrentMidiConfigModified.
    const int32_t index = FindMidiConfigIndex({config.GetName(), fallback}, list);
    if (index >= 0)
    {
        list[static_cast<size_t>(index)] = config;
        return;
    }
    // A user copy just made from a factory configuration arrives here the first time it is stored,
    // as its new name is not listed yet.
    list.push_back(config);
    TLOG(kMidiConfigManagerCategory, CLog::Warning,
         "Cannot find current midi config in list. A new one will be created.");
}

void MidiConfigManager::SetMIDICCRelative(bool relative, int32_t controller, int32_t channel, bool fallback)
{
    GetCurrentMidiConfig(fallback).SetCCRelative(static_cast<uint32_t>(controller), static_cast<uint32_t>(channel),
                                                 relative);
    MarkCurrentMidiConfigModified(fallback);
    // Iterates over a copy of the list, as the other notifications do, so a listener may add or
    // remove listeners during the call. One removed in that time is still called in this round and
    // must live until the round ends.
    for (IListener* listener : std::vector<IListener*>(m_listeners))
        listener->OnMidiRelativeChanged(controller, fallback);
}

void MidiConfigManager::SetMIDICCRange(float min, float max, int32_t controller, int32_t channel, bool fallback)
{
    GetCurrentMidiConfig(fallback).SetCCMinMax(static_cast<uint32_t>(controller), static_cast<uint32_t>(channel), min,
                                               max);
    MarkCurrentMidiConfigModified(fallback);
    for (IListener* listener : std::vector<IListener*>(m_listeners))
        listener->OnMidiRangeChanged(controller, channel, min, max, fallback);
}

// Returns false and changes nothing if the CC has no assignment. MarkCurrentMidiConfigModified is
// not called here, so this call makes no user copy of a factory configuration.
bool MidiConfigManager::SetMIDICCEditable(bool editable, int32_t controller, int32_t channel, bool fallback)
{
    MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
    const auto number = static_cast<uint32_t>(controller);
    const auto ch = static_cast<uint32_t>(channel);
    if (!config.IsCCAssigned(number, ch))
        return false;
    config.SetCCEditable(number, ch, editable);
    return true;
}

void MidiConfigManager::SetMIDIRPNEditable(bool editable, int32_t number, int32_t channel, bool nrpn, bool fallback)
{
    GetCurrentMidiConfig(fallback).SetRPNEditable(static_cast<uint32_t>(number), static_cast<uint32_t>(channel),
                                                  editable, nrpn);
}

void MidiConfigManager::SetMIDICCNonExclusive(bool on, int32_t controller, int32_t channel, bool fallback)
{
    GetCurrentMidiConfig(fallback).SetCCNonExclusive(static_cast<uint32_t>(controller), static_cast<uint32_t>(channel),
                                                     on);
}

void MidiConfigManager::SetMIDIRPNNonExclusive(bool on, int32_t number, int32_t channel, bool nrpn, bool fallback)
{
    GetCurrentMidiConfig(fallback).SetRPNNonExclusive(static_cast<uint32_t>(number), static_cast<uint32_t>(channel), on,
                                                      nrpn);
}

// With controller -1, removes the parameter's CC assignments except the non-exclusive ones;
// otherwise binds the CC to the parameter with the full range 0 to 1. False means that the
// parameter had no CC assignment to begin with, or that controller or channel is out of range.
bool MidiConfigManager::SetMIDICCAssigned(int32_t paramId, int32_t controller, int32_t channel, bool fallback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    TLOG(kMidiConfigManagerCategory, CLog::Info,
         "MidiConfigManager::SetMIDICCAssigned [CC " << controller << ",Ch" << channel << "]");
    MidiAssignmentConfig& config = GetCurrentMidiConfig(fallback);
    if (controller == -1)
    {
        // Both lists are snapshots, so unassigning inside the loop doesn't disturb the iteration.
        // If a parameter sits on CC 7 and CC 20 and only CC 20 is non-exclusive, all holds both,
        // shared holds CC 20, and just CC 7 is released.
        const std::vector<SlotPair> all = GetCCAssignmentsOfParam(paramId, fallback, false);
        if (all.empty())
            return false;
        const std::vector<SlotPair> shared = GetCCAssignmentsOfParam(paramId, fallback, true);
        for (const SlotPair& pair : all)
        {
            if (std::find(shared.begin(), shared.end(), pair) != shared.end())
                continue;
            config.UnassignCC(static_cast<uint32_t>(pair.first), static_cast<uint32_t>(pair.second));
            MarkCurrentMidiConfigModified(fallback);
            ClearAssignment(pair.first, pair.second);
            // Parameter -1 tells listeners that this slot is now free.
            NotifyMidiAssignmentChanged(-1, pair.first, pair.second, 0.0f, 1.0f, fallback);
        }
        // True even if all assignments were non-exclusive and none was removed.
        return true;
    }
    // A channel outside 0..15 would alias the slots of other channels.
    if (controller < 0 || controller >= MidiAssignmentConfig::kNbControllersPerChannel || channel < 0 ||
        channel >= MidiAssignmentConfig::kNbChannels)
    {
        CheckAssertion(false, "false", TARVEL_SOURCE_FILE_NAME, __LINE__);
        return false;
    }
    config.AssignCC(static_cast<uint32_t>(controller), static_cast<uint32_t>(channel), paramId, false, false);
    config.SetCCMinMax(static_cast<uint32_t>(controller), static_cast<uint32_t>(channel), 0.0f, 1.0f);
    MarkCurrentMidiConfigModified(fallback);
    // Cleared before the listeners run, so no state of the previous binding is left when they
    // react to the new one.
    ClearAssignment(controller, channel);
    NotifyMidiAssignmentChanged(paramId, controller, channel, 0.0f, 1.0f, fallback);
    return true;
}

void MidiConfigManager::NotifyMidiConfigChanged()
{
    for (IListener* listener : std::vector<IListener*>(m_listeners))
        listener->OnMidiConfigChanged();
}

void MidiConfigManager::NotifyMidiAssignmentChanged(int32_t paramId, int32_t controller, int32_t channel, float min,
                                                    float max, bool fallback)
{
    for (IListener* listener : std::vector<IListener*>(m_listeners))
        listener->OnMidiAssignmentChanged(paramId, controller, channel, min, max, fallback);
}

// A remembered name is taken as a user configuration; without one, the factory configuration named
// after the controller's family is used. For row 1, "Generic 9 Knobs", with nothing remembered,
// the family index is 0 and the factory configuration "Generic" is selected. An unknown controller
// name shares the remembered entry of row 0.
void MidiConfigManager::SelectMidiConfigForController(const std::string& controllerName)
{
    const std::string& remembered = m_remembered[static_cast<size_t>(GetMidiControllerIndex(controllerName))];
    if (!remembered.empty())
        SetCurrentMidiConfigName({remembered, false});
    else
        SetCurrentMidiConfigName({Families()[static_cast<size_t>(GetMidiControllerFamily(controllerName))], true});
    NotifyMidiConfigChanged();
}

// Decides between the main configuration and the fallback layout for one CC. The main one wins at
// once if m_currentFirst is set and it binds the CC; then the layout is tried, if wanted and
// selected; the main one answers whatever is left.
MidiAssignmentInfo MidiConfigManager::GetMidiAssignmentInfo(int32_t controller, int32_t channel, bool useFallback) const
{
    const auto number = static_cast<uint32_t>(controller);
    const auto ch = static_cast<uint32_t>(channel);
    auto fromCurrent = [&] {
        MidiAssignmentInfo info = m_current.GetCCAssignmentInfo(number, ch);
        // A takeover of 0 in the record stands for the manager's default. This is filled in only
        // for the main configuration; an answer from the layout is returned with its own value.
        if (info.takeover == 0)
            info.takeover = m_defaultTakeover;
        return info;
    };
    if (m_currentFirst && m_current.GetCCParam(number, ch) != -1)
        return fromCurrent();
    if (useFallback && !m_currentFallback.GetName().empty())
    {
        MidiAssignmentInfo info = m_currentFallback.GetCCAssignmentInfo(number, ch);
        const std::string& fallbackName = m_currentFallback.GetName();
        // These two layouts give way to a main configuration that has a name, so their bindings
        // count only while m_current is unnamed. Other layouts take precedence for the CCs they
        // assign.
        const bool generic = fallbackName == "Default" || fallbackName == "Generic 9 Knobs + 9 Faders";
        if (info.assigned && (!generic || m_current.GetName().empty()))
        {
            // An ignored CC is reported as unassigned and returned here, so the main configuration
            // can't pick it up either.
            if (info.ignore)
                info.assigned = false;
            return info;
        }
        // A read-only layout ends the search even if it doesn't bind this CC, so the main
        // configuration is not asked.
        if (m_currentFallback.IsReadOnly())
            return info;
    }
    return fromCurrent();
}

// Collects controller and channel pairs by value, so the caller may change the configuration while
// walking through them. References of a kind other than CC are left out, since their numbers would
// be mistaken for controllers.
std::vector<MidiConfigManager::SlotPair> MidiConfigManager::GetCCAssignmentsOfParam(int32_t paramId, bool fallback,
                                                                                    bool nonExclusiveOnly) const
{
    const MidiAssignmentConfig& config = fallback ? m_currentFallback : m_current;
    std::vector<SlotPair> pairs;
    for (const ParamControllerRef& ref : config.GetRefsOfParam(paramId))
    {
        if (ref.kind != ParamControllerRef::CC)
            continue;
        if (nonExclusiveOnly &&
            !config.IsCCNonExclusive(static_cast<uint32_t>(ref.controller), static_cast<uint32_t>(ref.channel)))
            continue;
        pairs.emplace_back(ref.controller, ref.channel);
    }
    return pairs;
}

// Needs an exact match with a model name. An empty name gives row 0 silently and an unknown one
// gives row 0 with an error in the log, so the result can always index m_remembered.
int32_t MidiConfigManager::GetMidiControllerIndex(const std::string& controllerName) const
{
    const auto& models = ControllerModels();
    for (size_t row = 0; row < models.size(); ++row)
        if (controllerName == models[row])
            return static_cast<int32_t>(row);
    if (!controllerName.empty())
        TLOG(kMidiConfigManagerCategory, CLog::Error, "Unknown midi controller name required " << controllerName);
    return 0;
}

// Matches by substring, so a longer model name still finds its family: the model in row 12
// contains the name at index 2. Names that match nothing get 0, the generic family.
int32_t MidiConfigManager::GetMidiControllerFamily(const std::string& controllerName) const
{
    const auto& families = Families();
    for (size_t i = 0; i < families.size(); ++i)
        if (controllerName.find(families[i]) != std::string::npos)
            return static_cast<int32_t>(i);
    return 0;
}

void MidiConfigManager::ClearAssignment(int32_t controller, int32_t channel)
{
    // The arrays have kNbAssignableControllers entries, so a key outside them is dropped here
    // instead of indexing past the end.
    const int64_t index = MidiAssignmentConfig::CCKey(controller, channel);
    if (index < 0 || index >= MidiAssignmentConfig::kNbAssignableControllers)
        return;
    m_slotStates1[static_cast<size_t>(index)] = SlotState{};
    m_slotStates2[static_cast<size_t>(index)] = SlotState{};
}

// The file name is the same as that of the user configurations; only the folder differs. No
// separator is added between folder and file name.
std::string MidiConfigManager::GetFactoryConfigPath()
{
    return Resources::GetInstance()->GetResourcesFolder() + "plugin.prefmidi.xml";
}

namespace
{

// Returns an empty string if the platform gives no configuration folder. The path ends with a
// slash, so callers append a bare file name; the folder is not created here.
std::string UserFolder()
{
    std::string configHome;
    if (!Platform::GetConfigHome(configHome))
        return {};
    return configHome + "/Tarvel/" + Resources::GetInstance()->GetProductName() + "/tmp/";
}

} // namespace

// Empty if there is no user folder, instead of a bare file name that would point into the working
// directory. Callers have to test for it before they read or write.
std::string MidiConfigManager::GetUserConfigPath()
{
    const std::string folder = UserFolder();
    return folder.empty() ? std::string() : folder + "plugin.prefmidi.xml";
}

std::string MidiConfigManager::GetFallbackConfigPath()
{
    const std::string folder = UserFolder();
    return folder.empty() ? std::string() : folder + "controllers.prefmidi.xml";
}

// Null and already registered pointers are ignored, so a listener is called once per change
// however often it was added. The manager doesn't own listeners: they must be removed before they
// are destroyed.
void MidiConfigManager::AddListener(IListener* listener)
{
    if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

// Removing a listener that was never added has no effect.
void MidiConfigManager::RemoveListener(IListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

} // namespace Tarvel::JuceTarvelLib
