/*
 * Binds one mixer strip of two sides to its parameters and keeps it consistent with the other
 * strips of its mixer. The constructor sorts the parameter ids by title into one list per role,
 * where the position in the list is the side. Each parameter change then enters through
 * UpdateViewFromModel, which refreshes cached state, applies the link and show rules, mirrors a
 * stereo pair and lets PropagateChange carry the change to other strips through the mixer. Writes
 * made on the way cause notifications of their own; m_updating, m_moving and the checks for equal
 * values keep these from going round in circles.
 */
#include "gui/mixer/MixerChannel.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>

#include <boost/signals2/signal.hpp>

#include "CLog.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/ParameterSet.h"
#include "gui/actions/WritePause.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "gui/mixer/MixerComponent.h"
#include "gui/parameters/USBParameterController.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

struct MixerChannel::OwnSignals
{
    std::array<boost::signals2::signal<void(int)>, 3> midi;
    boost::signals2::signal<void(int)> resetNote;
};

namespace
{

// The order is the index that EmitMidi takes: 0 for the stereo strip, 1 and 2 for sides 0 and 1.
constexpr std::array<const char*, 3> kMidiSignals{"MidiSelectedStereo", "MidiSelectedMonoL", "MidiSelectedMonoR"};

// The last occurrence of the keyword has to be at position 0. "LevelL" matches "Level", but
// "LevelLevel" does not, since its last "Level" is found at 5.
bool StartsWithLast(const std::string& title, std::string_view keyword)
{
    return !keyword.empty() && title.rfind(keyword) == 0;
}

float OnOff(bool on)
{
    return on ? 1.0f : 0.0f;
}

} // namespace

MixerChannel::RoleMatch MixerChannel::RoleOf(const std::string& title)
{
    struct Keyword
    {
        const char* text;
        Role role;
        int bus;
    };
    // The first match wins, so "ShowStereo" has to stand before "Show", which is a prefix of it. A
    // keyword that begins with another one must come earlier in the table.
    static constexpr Keyword kKeywords[] = {
        {"IsInit", Role::IsInit, -1},
        {"ShowStereo", Role::ShowStereo, -1},
        {"Show", Role::Show, -1},
        {"Level", Role::Level, -1},
        {"Pan", Role::Pan, -1},
        {"Mute", Role::Mute, -1},
        {"Solo", Role::Solo, -1},
        {"Aux1Level", Role::AuxLevel, 0},
        {"Aux2Level", Role::AuxLevel, 1},
        {"Aux3Level", Role::AuxLevel, 2},
        {"Aux4Level", Role::AuxLevel, 3},
        {"Aux1Mute", Role::AuxMute, 0},
        {"Aux2Mute", Role::AuxMute, 1},
        {"Aux3Mute", Role::AuxMute, 2},
        {"Aux4Mute", Role::AuxMute, 3},
        {"Select", Role::Select, -1},
        {"Group", Role::Group, -1},
        {"VuMeterEnabled", Role::VuMeterEnabled, -1},
        {"MidiMixCtlEnabled", Role::MidiMixCtlEnabled, -1},
        {"MidiBankCurrent", Role::MidiBankCurrent, -1},
        {"MidiBankSize", Role::MidiBankSize, -1},
    };
    for (const Keyword& keyword : kKeywords)
        if (StartsWithLast(title, keyword.text))
            return {keyword.role, keyword.bus};
    return {};
}

// The mixer must already be in the context's components when its strips are created. If the name
// is missing there or belongs to another type, the strip is still built, with a null mixer and a
// warning. The caller receives a plain pointer and the ownership with it.
MixerChannel* MixerChannel::Create(const rapidxml::xml_node<>& node, const std::string& name, UIBuilder& builder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    SShared& context = builder.GetContext();
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const std::string mixerName = context.GetRequiredStringAttribute("mixer", &node, style, {});
    // When false, the link and show rules leave show, mute, solo, level, pan and group alone and
    // only clear the selection.
    const bool updateParams = GetBoolAttributeOrDefault("update-params", &node, style, true, context.doubleConstants);

    MixerComponent* mixer = nullptr;
    if (const auto found = context.components.find(mixerName); found != context.components.end())
        mixer = dynamic_cast<MixerComponent*>(found->second);
    if (mixer == nullptr)
        CLog::Log("gui", CLog::Warning, "No Mixer for MixerChannel " + name);

    IParameterControllerGenerator* generator =
        context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
    auto strip = std::make_unique<MixerChannel>(name, generator, parameters.paramIds, parameters.paramNames, mixer,
                                                updateParams);
    // The strip stays in the unique_ptr while it is being added, so an exception from AddStrip
    // destroys it and its destructor takes it out of the mixer again.
    if (mixer != nullptr)
        mixer->AddStrip(strip.get());
    return strip.release();
}

MixerChannel::MixerChannel(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds, const std::vector<std::string>& titles,
                           MixerComponent* mixer, bool updateParams)
    : ISmartComponentListener(name)
    , IViewControlled(generator, paramIds, nullptr)
    , m_mixer(mixer)
    , m_updateParams(updateParams)
    , m_signals(std::make_unique<OwnSignals>())
    , m_clock([] { return std::chrono::steady_clock::now(); })
{
    // Ids and titles are paired by position, and surplus entries of the longer list are ignored.
    // The first id of a role becomes side 0 and the second side 1. For the roles with a single id,
    // a repeated title replaces the earlier id.
    for (size_t i = 0; i < paramIds.size() && i < titles.size(); ++i)
    {
        const RoleMatch match = RoleOf(titles[i]);
        const int32_t id = paramIds[i];
        switch (match.role)
        {
        case Role::None:
            break;
        case Role::IsInit:
            m_isInit = id;
            break;
        case Role::ShowStereo:
            m_showStereo = id;
            break;
        case Role::MidiMixCtlEnabled:
            m_midiMixCtlId = id;
            break;
        case Role::MidiBankCurrent:
            m_midiBankCurrentId = id;
            break;
        case Role::MidiBankSize:
            m_midiBankSizeId = id;
            break;
        // These roles keep one id per side. List gives null for a bus out of range, and the id is
        // then dropped.
        default:
            if (std::vector<int32_t>* list = List(match.role, match.bus))
                list->push_back(id);
            break;
        }
    }

    RegisterSlot<void()>("SetActive", [this] { m_active = true; });
    RegisterSlot<void()>("SetInactive", [this] { m_active = false; });
    for (size_t i = 0; i < kMidiSignals.size(); ++i)
        RegisterSignal(kMidiSignals[i], &m_signals->midi[i]);
    RegisterSignal("ResetNote", &m_signals->resetNote);

    // The rest of the class relies on exactly two ids in these five lists. Select, group, aux and
    // meter lists may be shorter, because At answers -1 for a side they lack.
    for (const std::vector<int32_t>* list : {&m_show, &m_level, &m_pan, &m_mute, &m_solo})
        if (list->size() != 2)
            throw std::runtime_error("Missing parameters for mixer channel");
}

MixerChannel::~MixerChannel()
{
    if (MixerComponent* mixer = GetMixer())
        mixer->RemoveStrip(this);
}

// Callers have to check for null, since a strip can exist without a mixer.
MixerComponent* MixerChannel::GetMixer() const
{
    return dynamic_cast<MixerComponent*>(m_mixer.getComponent());
}

std::vector<int32_t>* MixerChannel::List(Role role, int bus)
{
    const bool validBus = bus >= 0 && bus < kAuxBuses;
    switch (role)
    {
    case Role::Show:
        return &m_show;
    case Role::Level:
        return &m_level;
    case Role::Pan:
        return &m_pan;
    case Role::Mute:
        return &m_mute;
    case Role::Solo:
        return &m_solo;
    case Role::AuxLevel:
        return validBus ? &m_auxLevel[static_cast<size_t>(bus)] : nullptr;
    case Role::AuxMute:
        return validBus ? &m_auxMute[static_cast<size_t>(bus)] : nullptr;
    case Role::Select:
        return &m_select;
    case Role::Group:
        return &m_group;
    case Role::VuMeterEnabled:
        return &m_vuMeterEnabled;
    default:
        return nullptr;
    }
}

// The const_cast only lets List be shared; nothing is modified. A role without a list gives an
// empty vector.
const std::vector<int32_t>& MixerChannel::GetRoleIds(Role role, int bus) const
{
    static const std::vector<int32_t> kNone;
    const std::vector<int32_t>* list = const_cast<MixerChannel*>(this)->List(role, bus);
    return list != nullptr ? *list : kNone;
}

// Gives -1 for a side that has no parameter. Value reads -1 as 0 and Write ignores it, so the
// result can be passed on without a check.
int32_t MixerChannel::At(const std::vector<int32_t>& ids, int side)
{
    return side >= 0 && static_cast<size_t>(side) < ids.size() ? ids[static_cast<size_t>(side)] : -1;
}

// Returns ids.size() when the id is absent, which is why callers compare the result with the size
// before they use it as a side.
size_t MixerChannel::Find(const std::vector<int32_t>& ids, int32_t id)
{
    return static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

// A parameter that is missing or cannot be read counts as 0, which the on/off roles take as off.
float MixerChannel::Value(int32_t id) const
{
    if (id < 0)
        return 0.0f;
    try
    {
        return const_cast<MixerChannel*>(this)->GetParameterController(id).GetNormalizedValue();
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", CLog::Error, "MixerChannel " + GetListenerName() + " cannot read a parameter: ", e.what());
        return 0.0f;
    }
}

int MixerChannel::IntegerValue(int32_t id)
{
    // The bank numbers are counts: the value index of a discrete parameter, else the mapped value.
    try
    {
        const IParameterController& controller = GetParameterController(id);
        if (controller.IsDiscrete())
            return controller.GetValueIndex();
        const float mapped = controller.GetMapping().FromNormalized(controller.GetNormalizedValue());
        // The clamp comes before the cast because converting a float outside the range of int is
        // undefined. The cast drops the fraction, so 3.9 becomes 3, and a value that is not finite
        // gives 0.
        return std::isfinite(mapped) ? static_cast<int>(std::clamp(mapped, -1.0e6f, 1.0e6f)) : 0;
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", CLog::Error, "MixerChannel " + GetListenerName() + " cannot read a parameter: ", e.what());
        return 0;
    }
}

// Does not compare with the current value, so each call with a valid id attempts a write; callers
// that must avoid repeats check first. The pause follows a successful write only.
void MixerChannel::Write(int32_t id, float value, bool pause)
{
    if (id < 0)
        return;
    try
    {
        SetParamValue(id, value, true);
    }
    catch (const std::exception& e)
    {
        // A binding without its controller: the other writes of the rule still go out.
        CLog::Log("gui", CLog::Error, "MixerChannel " + GetListenerName() + " cannot write a parameter: ", e.what());
        return;
    }
    if (pause)
        PauseAfterWrite();
}

bool MixerChannel::IsStereo() const
{
    return Value(m_showStereo) > 0.0f;
}

bool MixerChannel::IsSideShown(int side) const
{
    return (side == 0 || side == 1) && Value(At(m_show, side)) > 0.0f;
}

// In a stereo strip both sides count as visible although their Show values are 0, because linking
// writes 0 to both.
bool MixerChannel::IsSideVisible(int side) const
{
    return IsStereo() || IsSideShown(side);
}

// A linked pair is selected as one, so side 0's Select answers for either side.
bool MixerChannel::IsSelected(int side) const
{
    if (IsStereo())
        return Value(At(m_select, 0)) > 0.0f;
    return IsSideVisible(side) && Value(At(m_select, side)) > 0.0f;
}

// Writes only a value that differs, so a notification coming back through the mixer finds nothing
// left to do. A linked pair gets the value on both sides; a mono side that is hidden is left
// alone.
void MixerChannel::SetSelected(bool selected, int side)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const float value = OnOff(selected);
    if (IsStereo())
    {
        for (int s = 0; s < 2; ++s)
            if (const int32_t id = At(m_select, s); id >= 0 && Value(id) != value)
                Write(id, value);
        return;
    }
    if (const int32_t id = At(m_select, side); id >= 0 && IsSideVisible(side) && Value(id) != value)
        Write(id, value);
}

float MixerChannel::GetLevel(int side) const
{
    return Value(At(m_level, side));
}

float MixerChannel::GetVirtualLevel(int side) const
{
    return side == 0 || side == 1 ? m_virtualLevels[static_cast<size_t>(side)] : 0.0f;
}

void MixerChannel::SetVirtualLevel(int side, float level)
{
    if (side == 0 || side == 1)
        m_virtualLevels[static_cast<size_t>(side)] = level;
}

float MixerChannel::GetReferenceLevel(int side) const
{
    return side == 0 || side == 1 ? m_referenceLevels[static_cast<size_t>(side)] : 0.0f;
}

void MixerChannel::ClearMoving()
{
    m_moving = {false, false};
}

// Includes this strip itself once the mixer holds it. Strips of another IMixerStrip type are
// passed over.
std::vector<MixerChannel*> MixerChannel::MixerStrips() const
{
    std::vector<MixerChannel*> strips;
    if (MixerComponent* mixer = GetMixer())
        for (IMixerStrip* strip : mixer->GetStrips())
            if (auto* channel = dynamic_cast<MixerChannel*>(strip))
                strips.push_back(channel);
    return strips;
}

// Leaves out the strips for which the mixer's IsStripLeft is true; the changes made with Alt go to
// this list.
std::vector<MixerChannel*> MixerChannel::MixerStripsInUse() const
{
    std::vector<MixerChannel*> strips = MixerStrips();
    if (MixerComponent* mixer = GetMixer())
        std::erase_if(strips, [mixer](const MixerChannel* strip) { return mixer->IsStripLeft(strip); });
    return strips;
}

// Each selected strip once, in the order of selection.
std::vector<MixerChannel*> MixerChannel::SelectedStrips() const
{
    std::vector<MixerChannel*> strips;
    std::set<MixerChannel*> seen;
    if (MixerComponent* mixer = GetMixer())
        for (IMixerStrip* strip : mixer->GetSelection())
            if (auto* channel = dynamic_cast<MixerChannel*>(strip); channel != nullptr && seen.insert(channel).second)
                strips.push_back(channel);
    return strips;
}

// Counts the entries of the mixer's selection as they are, before SelectedStrips drops repeated
// strips.
bool MixerChannel::SeveralSelected() const
{
    MixerComponent* mixer = GetMixer();
    return mixer != nullptr && mixer->GetSelection().size() > 1;
}

bool MixerChannel::AltHeld() const
{
    MixerComponent* mixer = GetMixer();
    if (mixer == nullptr)
        return false;
    // Ctrl + Shift stands for Alt, which window managers take for moving windows.
    const juce::ModifierKeys held = mixer->GetModifiers();
    return held.isAltDown() || (held.isCtrlDown() && held.isShiftDown());
}

// The first part only refreshes cached state and runs even while the strip is inactive, disabled
// or updating. The guards in the middle stop everything that would write to this strip's or other
// strips' parameters in answer to the change.
void MixerChannel::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id < 0)
        return;
    if (id == m_isInit)
    {
        m_initialised = Value(m_isInit) != 0.0f;
        for (MixerChannel* strip : MixerStrips())
            strip->UpdateVuMeterEnablement();
        // Only the first notification of this id takes the levels as the starting point for group
        // moves. Later ones must not overwrite the virtual levels, which may lie outside 0..1.
        if (!m_levelsSeeded)
        {
            m_levelsSeeded = true;
            m_referenceLevels = {GetLevel(0), GetLevel(1)};
            m_virtualLevels = m_referenceLevels;
        }
    }
    // These ids are results written by UpdateVuMeterEnablement, so reacting to them would only
    // lead back there.
    if (Find(m_vuMeterEnabled, id) < m_vuMeterEnabled.size())
        return;
    if (id == m_midiMixCtlId)
        m_midiMixCtl = Value(id) != 0.0f;
    if (id == m_midiBankSizeId)
    {
        m_midiBankSize = IntegerValue(id);
        UpdateMidiSelection();
    }
    if (id == m_midiBankCurrentId)
    {
        m_midiBank = IntegerValue(id);
        UpdateMidiSelection();
    }

    // The rules below write parameters of this same strip. Their notifications arrive here while
    // m_updating is set and stop at this point, so one rule does not set off another.
    if (m_updating || !m_initialised || !m_active)
        return;
    // There is no timer: the first update after the time has passed lifts the block. After
    // Disable(500), an update at 499 ms is dropped and one at 500 ms goes through. Dropped updates
    // are not replayed.
    if (m_disabled)
    {
        if (m_clock() - m_disabledAt < std::chrono::milliseconds(m_disabledMs))
        {
            CLog::Log("usb", CLog::Info,
                      "Channel " + GetListenerName() + " parameter update ignored because temporarily disabled.");
            return;
        }
        CLog::Log("usb", CLog::Info, "Channel " + GetListenerName() + " re-enabled.");
        m_disabled = false;
    }

    m_updating = true;
    // Clears the flag on an exception too; if it stayed set, the strip would ignore each later
    // change.
    struct ClearOnExit
    {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{m_updating};
    ApplyShowStereoRule(id);
    ApplyShowRule(id);
    if (m_resetNoteShown && IsStereo() && !IsDeviceReport(id) &&
        (Find(m_mute, id) < 2 || Find(m_solo, id) < 2 || Find(m_level, id) < 2))
        ShowResetNote(false); // the user has changed the pair since the link reset it
    MirrorStereoSide(id);
    PropagateChange(id);
}

void MixerChannel::MirrorStereoSide(int32_t id)
{
    // A stereo strip shows side 0 only, but the unit mixes each channel of the pair by its own
    // words: the right channel follows every mute, solo and level of the left one. Pans are
    // left alone, they keep the pair's left and right feed.
    if (!IsStereo() || IsDeviceReport(id))
        return;
    for (const std::vector<int32_t>* role : {&m_mute, &m_solo, &m_level})
        if (role->size() >= 2 && (*role)[0] == id && Value((*role)[1]) != Value(id))
        {
            Write((*role)[1], Value(id));
            // The notification of the mirrored write is ignored because m_updating is set, so the
            // stored levels of side 1 have to be brought up here.
            if (role == &m_level)
            {
                m_referenceLevels[1] = Value(id);
                m_virtualLevels[1] = Value(id);
            }
        }
}

// Puts the side at its level parameter's default with the given pan: 0 and 1 for the two sides of
// a new pair, 0.5 for a side shown as mono. If the default cannot be read, level and pan both stay
// as they are.
void MixerChannel::ResetSide(int side, float pan)
{
    const int32_t level = At(m_level, side);
    if (level < 0)
        return;
    float value = 0.0f;
    try
    {
        value = GetParameterController(level).GetDefaultNormalizedValue();
    }
    catch (const std::exception&)
    {
        return;
    }
    WriteLevelAndPan(side, value, pan);
}

// Stores the value through the routing's registry instead of through SetParamValue of this view.
// False means that the parameter has no USB controller with a routing, and the caller then has to
// make a normal write.
bool MixerChannel::SetInRegistryOnly(int32_t id, float value)
{
    if (id < 0)
        return false;
    try
    {
        auto* controller = dynamic_cast<USBParameterController*>(&GetParameterController(id));
        if (controller == nullptr || controller->GetRouting() == nullptr)
            return false;
        controller->GetRouting()->Registry().SetParamValue(static_cast<uint32_t>(id), value, true);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void MixerChannel::WriteLevelAndPan(int side, float level, float pan)
{
    const int32_t levelId = At(m_level, side);
    const int32_t panId = At(m_pan, side);
    // The unit mixes a side by one pair of words made from its level and pan: the level is
    // set, then the pan sent, so that one pair goes out with both, never the new level with
    // the old pan first.
    if (panId < 0 || !SetInRegistryOnly(levelId, level))
        Write(levelId, level);
    Write(panId, pan);
    // The notification of this write is ignored while the strip updates: the next group move
    // must still start from the level written here, not from the one before.
    if (side == 0 || side == 1)
    {
        m_referenceLevels[static_cast<size_t>(side)] = level;
        m_virtualLevels[static_cast<size_t>(side)] = level;
    }
}

// Emits on a change only, so repeated calls with the same state stay silent.
void MixerChannel::ShowResetNote(bool shown)
{
    if (m_resetNoteShown == shown)
        return;
    m_resetNoteShown = shown;
    m_signals->resetNote(shown ? 1 : 0);
}

void MixerChannel::ApplyShowStereoRule(int32_t id)
{
    if (id != m_showStereo)
        return;
    // Example: mono sides at levels 0.6 and 0.4, both panned 0.5, are linked. The four values are
    // stored, both levels go to their defaults and the pans to 0 and 1. Unlinking shows both sides
    // again and restores 0.6, 0.4 and the two pans of 0.5, but leaves the sides muted and without
    // solo.
    if (m_updateParams)
    {
        if (IsStereo())
        {
            // The link resets the pair; what the user had comes back when it is undone.
            m_unlinked = {{{GetLevel(0), GetLevel(1)}, {Value(At(m_pan, 0)), Value(At(m_pan, 1))}}};
            for (const int32_t show : m_show)
                Write(show, 0.0f);
            for (const int32_t mute : m_mute)
                Write(mute, 1.0f);
            for (const int32_t solo : m_solo)
                Write(solo, 0.0f);
            ResetSide(0, 0.0f);
            ResetSide(1, 1.0f);
            ShowResetNote(true);
        }
        else
        {
            ShowResetNote(false);
            for (const int32_t mute : m_mute)
                Write(mute, 1.0f);
            for (const int32_t solo : m_solo)
                Write(solo, 0.0f);
            // Both sides stay on screen as mono strips, at the levels and pans they had before
            // the link when the console saw it made.
            for (size_t side = 0; side < m_show.size() && side < 2; ++side)
                Write(m_show[side], 1.0f);
            // Empty when this object has not handled the linking itself; the levels and pans then
            // stay as they are.
            if (m_unlinked)
            {
                for (int side = 0; side < 2; ++side)
                {
                    const size_t s = static_cast<size_t>(side);
                    WriteLevelAndPan(side, m_unlinked->levels[s], m_unlinked->pans[s]);
                }
                m_unlinked.reset();
            }
        }
    }
    // Runs for linking and unlinking, with or without update-params, so no selection outlives a
    // change of layout.
    for (const int32_t select : m_select)
        Write(select, 0.0f);
}

void MixerChannel::ApplyShowRule(int32_t id)
{
    for (size_t i = 0; i < m_show.size(); ++i)
    {
        if (m_show[i] != id)
            continue;
        const int side = static_cast<int>(i);
        if (m_updateParams)
        {
            // Showing a side on its own ends the link. The write of 0 to the stereo flag does not
            // start the stereo rule, because its notification is held back by m_updating; the side
            // is therefore muted, cleared of solo and reset right here.
            if (side <= 1 && Value(m_show[i]) > 0.0f)
            {
                Write(m_showStereo, 0.0f);
                Write(At(m_mute, side), 1.0f);
                Write(At(m_solo, side), 0.0f);
                ResetSide(side, 0.5f);
            }
            // Both sides are checked, not just the one that changed. A side hidden in a mono strip
            // ends up muted, without solo and with group value 0; in a stereo strip Show is 0 by
            // design and nothing is touched.
            for (size_t j = 0; j < m_show.size(); ++j)
            {
                const bool hidden = j > 1 || Value(m_show[j]) <= 0.0f;
                if (!hidden || IsStereo())
                    continue;
                Write(At(m_mute, static_cast<int>(j)), 1.0f);
                Write(At(m_solo, static_cast<int>(j)), 0.0f);
                Write(At(m_group, static_cast<int>(j)), 0.0f);
            }
        }
        // A Select list shorter than the Show list has nothing at that side.
        if (!m_select.empty())
            Write(At(m_select, side), 0.0f, false);
    }
}

// A parameter without a USB controller, or one that cannot be read, counts as the console's own
// change and may be propagated.
bool MixerChannel::IsDeviceReport(int32_t id)
{
    try
    {
        const auto* controller = dynamic_cast<const USBParameterController*>(&GetParameterController(id));
        return controller != nullptr && controller->IsDeviceReport();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void MixerChannel::PropagateChange(int32_t id)
{
    MixerComponent* mixer = GetMixer();
    if (mixer == nullptr)
        return;
    // What the unit reports is one channel's own value: passed on to a group or to every
    // strip, a report of IN 2 (read while a group's writes went out) became IN 1's pan. Only
    // the console's own changes reach the other strips.
    const bool own = !IsDeviceReport(id);

    // With Alt the value goes to both sides of the strips in use, otherwise to the selected sides.
    // When both conditions hold, the second pass finds equal values and writes nothing, because
    // SetFlag compares first. The same check ends the round when a strip reached here propagates
    // the value in turn.
    if (const size_t side = Find(m_solo, id); side < m_solo.size())
    {
        const bool on = Value(id) > 0.0f;
        if (own && AltHeld())
            for (MixerChannel* strip : MixerStripsInUse())
            {
                strip->SetSolo(on, 0);
                strip->SetSolo(on, 1);
            }
        // The changed side must belong to the selection itself; a change on an unselected strip
        // stays there.
        if (own && SeveralSelected() && IsSelected(static_cast<int>(side)))
            for (MixerChannel* strip : SelectedStrips())
                for (int s = 0; s < 2; ++s)
                    if (strip->IsSelected(s))
                        strip->SetSolo(on, s);
        // A solo anywhere switches off the meters of strips without one, so all strips are worked
        // out again, also after a device report.
        for (MixerChannel* strip : MixerStrips())
            strip->UpdateVuMeterEnablement();
    }

    if (const size_t side = Find(m_mute, id); side < m_mute.size())
    {
        const bool on = Value(id) > 0.0f;
        if (own && AltHeld())
            for (MixerChannel* strip : MixerStripsInUse())
            {
                strip->SetMute(on, 0);
                strip->SetMute(on, 1);
            }
        if (own && SeveralSelected() && IsSelected(static_cast<int>(side)))
            for (MixerChannel* strip : SelectedStrips())
                for (int s = 0; s < 2; ++s)
                    if (strip->IsSelected(s))
                        strip->SetMute(on, s);
        for (MixerChannel* strip : MixerStrips())
            strip->UpdateVuMeterEnablement();
    }

    // Find gives 2 for an id that is no level, as the list has two entries. Side 1 of a stereo
    // strip is left out because MirrorStereoSide already keeps it equal to side 0.
    if (const size_t side = Find(m_level, id); side < 2 && !(side == 1 && IsStereo()))
    {
        const float value = Value(id);
        // While the mark is set, MoveFader returns at once for this side, so the mixer cannot move
        // the fader the change came from.
        m_moving[side] = true;
        m_virtualLevels[side] = value;
        // The mixer gets the new value together with the level before it, for example 0.6 and 0.5.
        // The reference may be replaced only afterwards; otherwise both numbers would be equal and
        // the distance of the move lost.
        if (own)
            mixer->MoveSelectedFaders(value, m_referenceLevels[side], this, static_cast<int>(side));
        m_referenceLevels[side] = value;
        m_moving[side] = false;
    }

    if (const size_t side = Find(m_pan, id); side < m_pan.size())
    {
        const float value = Value(id);
        if (own && SeveralSelected() && IsSelected(static_cast<int>(side)))
        {
            const bool stereo = IsStereo();
            for (MixerChannel* strip : SelectedStrips())
            {
                const bool otherStereo = strip->IsStereo();
                // Pans pass only between strips of the same kind. Stereo strips take the value on
                // the same side, since the two sides of a pair have different pans; mono strips
                // take it on each selected side.
                if (stereo && otherStereo)
                {
                    if (strip->IsSelected(static_cast<int>(side)))
                        strip->SetPan(value, static_cast<int>(side));
                }
                else if (!stereo && !otherStereo)
                {
                    for (int s = 0; s < 2; ++s)
                        if (strip->IsSelected(s))
                            strip->SetPan(value, s);
                }
            }
        }
    }

    for (int bus = 0; bus < kAuxBuses; ++bus)
    {
        const std::vector<int32_t>& levels = m_auxLevel[static_cast<size_t>(bus)];
        if (const size_t side = Find(levels, id); side < levels.size())
        {
            // Aux levels follow the selection only; the Alt path exists for the aux mutes below,
            // as it does for solo and mute.
            const float value = Value(id);
            if (own && SeveralSelected() && IsSelected(static_cast<int>(side)))
                for (MixerChannel* strip : SelectedStrips())
                    for (int s = 0; s < 2; ++s)
                        if (strip->IsSelected(s))
                            strip->SetAuxLevel(bus, value, s);
        }
        const std::vector<int32_t>& mutes = m_auxMute[static_cast<size_t>(bus)];
        if (const size_t side = Find(mutes, id); side < mutes.size())
        {
            const bool on = Value(id) > 0.0f;
            if (own && AltHeld())
                for (MixerChannel* strip : MixerStripsInUse())
                {
                    strip->SetAuxMute(bus, on, 0);
                    strip->SetAuxMute(bus, on, 1);
                }
            if (own && SeveralSelected() && IsSelected(static_cast<int>(side)))
                for (MixerChannel* strip : SelectedStrips())
                    for (int s = 0; s < 2; ++s)
                        if (strip->IsSelected(s))
                            strip->SetAuxMute(bus, on, s);
        }
    }

    // Goes to the mixer for device reports as well, so its selection follows the parameter
    // whatever the source.
    if (const size_t side = Find(m_select, id); side < m_select.size())
        mixer->SelectChannel(Value(id) > 0.0f, this, static_cast<int>(side));

    // Hiding, showing or linking affects more than this strip: each strip asks the mixer for its
    // position again, and a solo on a hidden side no longer counts for the meters.
    if (id == m_showStereo || Find(m_show, id) < m_show.size())
    {
        const std::vector<MixerChannel*> strips = MixerStrips();
        for (MixerChannel* strip : strips)
            strip->UpdateMidiSelection();
        for (MixerChannel* strip : strips)
            strip->UpdateVuMeterEnablement();
    }
}

// Skips a side that is not visible or already has the value. Without the comparison, strips that
// pass a change to each other would keep writing.
void MixerChannel::SetFlag(int32_t id, bool on, int side)
{
    if (id < 0 || Value(id) == OnOff(on) || !IsSideVisible(side))
        return;
    Write(id, OnOff(on));
}

void MixerChannel::SetSolo(bool on, int side)
{
    SetFlag(At(m_solo, side), on, side);
}

void MixerChannel::SetMute(bool on, int side)
{
    SetFlag(At(m_mute, side), on, side);
}

void MixerChannel::SetPan(float value, int side)
{
    const int32_t id = At(m_pan, side);
    if (id < 0 || Value(id) == value || !IsSideVisible(side))
        return;
    Write(id, value);
}

void MixerChannel::SetAuxLevel(int bus, float value, int side)
{
    if (bus < 0 || bus >= kAuxBuses)
        return;
    const int32_t id = At(m_auxLevel[static_cast<size_t>(bus)], side);
    if (id < 0 || Value(id) == value || !IsSideVisible(side))
        return;
    Write(id, value);
}

void MixerChannel::SetAuxMute(int bus, bool on, int side)
{
    if (bus < 0 || bus >= kAuxBuses)
        return;
    SetFlag(At(m_auxMute[static_cast<size_t>(bus)], side), on, side);
}

void MixerChannel::MoveFader(float target, int side)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (side != 0 && side != 1)
        return;
    const auto s = static_cast<size_t>(side);
    if (m_moving[s] || (IsStereo() && m_updating))
        return;
    // Not taken off at the end of this method. ClearMoving does that, or the level branch of
    // PropagateChange when it handles the notification of the write.
    m_moving[s] = true;
    const float clamped = std::clamp(target, 0.0f, 1.0f);
    if (GetLevel(side) != clamped && IsSideVisible(side))
    {
        // Set before the write, so that a notification handled during it sees no distance between
        // the old and new level and does not move the group again.
        m_referenceLevels[s] = clamped;
        Write(At(m_level, side), clamped);
    }
    // Has to follow the write: its notification stores the clamped value as virtual level, and
    // this line puts the unclamped target back.
    m_virtualLevels[s] = target;
}

void MixerChannel::UpdateVuMeterEnablement()
{
    if (m_vuMeterEnabled.size() < 2)
        return;
    if (GetMixer() == nullptr)
    {
        CLog::Log("usb", CLog::Info, "Missing MixerComponent. VuMerter enablement will not be able to be evaluated.");
        return;
    }
    // Looks for a solo over all strips of the mixer. A stereo strip counts by side 0, a mono strip
    // by its shown sides, so a solo left on a hidden side has no effect.
    bool anySolo = false;
    for (const MixerChannel* strip : MixerStrips())
    {
        if (strip->IsStereo())
            anySolo = anySolo || strip->Value(At(strip->m_solo, 0)) > 0.0f;
        else
            for (int s = 0; s < 2; ++s)
                anySolo = anySolo || (strip->IsSideShown(s) && strip->Value(At(strip->m_solo, s)) > 0.0f);
    }
    // Solo wins over mute: a side with both on keeps its meter. Without a solo of its own, a side
    // needs to be unmuted and no solo may be on elsewhere; with strip A on solo, the unmuted strip
    // B goes off.
    const auto on = [&](int side) {
        return Value(At(m_solo, side)) > 0.0f || (Value(At(m_mute, side)) <= 0.0f && !anySolo);
    };
    if (IsStereo())
    {
        const float value = OnOff(on(0));
        Write(m_vuMeterEnabled[0], value);
        Write(m_vuMeterEnabled[1], value);
        return;
    }
    for (int s = 0; s < 2; ++s)
        if (IsSideShown(s))
            Write(m_vuMeterEnabled[static_cast<size_t>(s)], OnOff(on(s)));
}

void MixerChannel::EmitMidi(int which, bool inBank)
{
    m_signals->midi[static_cast<size_t>(which)](inBank ? 1 : 0);
}

// Tells the view whether this strip lies in the bank of channels that MIDI control currently
// covers. With the control off, all three signals are sent as 0.
void MixerChannel::UpdateMidiSelection()
{
    if (!m_midiMixCtl)
    {
        for (int which = 0; which < 3; ++which)
            EmitMidi(which, false);
        return;
    }
    MixerComponent* mixer = GetMixer();
    if (mixer == nullptr)
        return;
    // The bank is a half-open range of positions: bank 2 of size 8 covers 16 to 23. A bank size of
    // 0 makes it empty, so no position is inside.
    const int first = m_midiBank * m_midiBankSize;
    const auto inBank = [&](int position) { return first <= position && position < m_midiBankSize * (m_midiBank + 1); };
    const auto report = [&](int which, int position) {
        const bool in = inBank(position);
        EmitMidi(which, in);
        // Only the channel at the start of the bank asks the mixer to show the range, so the
        // request is not repeated by the other channels in it.
        if (in && position == first)
            mixer->ShowChannelRange(first, m_midiBankSize);
    };
    if (IsStereo())
        report(0, mixer->FindChannelIndex(this));
    for (int s = 0; s < 2; ++s)
        if (IsSideShown(s))
            report(1 + s, mixer->FindChannelIndex(this, s));
}

// A further call replaces both start and length, so it can shorten a running block as well as
// extend it. The clock set in the constructor is steady, which keeps changes of the system time
// out of the measurement.
void MixerChannel::Disable(int milliseconds)
{
    CLog::Log("usb", CLog::Info, "Channel " + GetListenerName() + " disabled.");
    m_disabledAt = m_clock();
    m_disabledMs = milliseconds;
    m_disabled = true;
}

// Writes directly instead of through SetPan or SetMute, which would refuse a side the target does
// not show yet. Selection and aux values are not copied, and a target of another type is left
// unchanged.
void MixerChannel::CopyTo(IMixerStrip& target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* destination = dynamic_cast<MixerChannel*>(&target);
    if (destination == nullptr)
        return;
    // Show and the stereo flag have to go first. The target's own rules may answer them by
    // resetting mute, solo, level and pan, and the copies below then overwrite those resets; in
    // the reverse order the copied values would be lost.
    for (size_t i = 0; i < m_show.size(); ++i)
        destination->Write(At(destination->m_show, static_cast<int>(i)), OnOff(i <= 1 && Value(m_show[i]) > 0.0f));
    destination->Write(destination->m_showStereo, Value(m_showStereo));
    // An entry the target has no parameter for gets id -1 from At, and Write drops it.
    const auto copy = [&](const std::vector<int32_t>& from, const std::vector<int32_t>& to) {
        for (size_t i = 0; i < from.size(); ++i)
            destination->Write(At(to, static_cast<int>(i)), Value(from[i]));
    };
    copy(m_pan, destination->m_pan);
    copy(m_level, destination->m_level);
    copy(m_mute, destination->m_mute);
    copy(m_solo, destination->m_solo);
    copy(m_group, destination->m_group);
}

} // namespace Tarvel::Baltaro
