/*
 * Records a binding in two places, the slot's entry and the parameter's list in the reverse table,
 * and updates both within one call. Assigning frees the slot first, then takes the parameter off
 * its other exclusive slots, then writes the new entry. Flags decide how much a release removes:
 * an editable or non-exclusive entry stays in the table without a parameter, and an ignored CC is
 * left as it is. Ranges are stored as whole steps, 7 bits for CC and 14 for RPN and NRPN, and
 * handed out as fractions of 1. The setters change existing entries and create none.
 */
#include "core/midi/MidiAssignmentConfig.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "CheckAssertion.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Rounds to the nearest of 128 steps, halves away from zero, then clamps: 0.5 gives 63.5 and is
// stored as 64, 1.2 gives 152 and is stored as 127.
uint8_t ToSevenBits(float value)
{
    const long scaled = std::lround(static_cast<double>(value) * 127.0);
    return static_cast<uint8_t>(std::clamp(scaled, 0L, 127L));
}

// The same on 16384 steps: 0.5 gives 8191.5 and is stored as 8192. The clamp comes before the cast
// to 16 bits, so a negative value ends at 0 instead of wrapping to a large one.
uint16_t ToFourteenBits(float value)
{
    const long scaled = std::lround(static_cast<double>(value) * 16383.0);
    return static_cast<uint16_t>(std::clamp(scaled, 0L, 16383L));
}

// Brings a stored step back to a fraction. A value between two steps does not survive the round
// trip: 0.5 is stored as 64 and read back as about 0.504.
constexpr float kSevenBitStep = 1.0f / 127.0f;
constexpr float kFourteenBitStep = 1.0f / 16383.0f;

// GetRefsOfParam returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<ParamControllerRef> kNoRefs;

} // namespace

// Controller 7 on channel 2 gives 7 + 2 x 130 = 267; the last valid slot, controller 129 on
// channel 15, gives 2079.
int32_t MidiAssignmentConfig::GetControllerIndex(uint32_t controller, uint32_t channel)
{
    const uint32_t inMidiCC = controller;
    CheckAssertion(inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel,
                   "inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel", TARVEL_SOURCE_FILE_NAME, __LINE__,
                   "out of range CC");
    CheckAssertion(channel < MidiAssignmentConfig::kNbChannels, "channel < MidiAssignmentConfig::kNbChannels",
                   TARVEL_SOURCE_FILE_NAME, __LINE__, "out of range channel");
    const int64_t wide = CCKey(controller, channel);
    // Clamping before the narrowing keeps a huge key out of range, so that it fails the check
    // below instead of wrapping onto a valid index.
    const auto result = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
    CheckAssertion(result >= 0 && result < MidiAssignmentConfig::kNbAssignableControllers,
                   "result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers", TARVEL_SOURCE_FILE_NAME,
                   __LINE__, "out of range controller index");
    return result;
}

std::string MidiAssignmentConfig::CutName(std::string_view name)
{
    if (name.size() <= kMaxNameBytes)
        return std::string(name);
    // name[end] is the first byte to be dropped. If a three-byte character starts at byte 126,
    // byte 127 is a continuation byte, end moves back to 126 and the whole character goes.
    size_t end = kMaxNameBytes;
    // Back up over continuation bytes so that the cut falls before a whole character.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u)
        --end;
    return std::string(name.substr(0, end));
}

// Null means that the slot has no entry. The pointer leads into the hash table and holds until the
// next insertion or erasure there, which may move entries. The robin_map iterator gives its pair
// as const, hence value() for write access.
CCAssignment* MidiAssignmentConfig::FindCC(uint32_t controller, uint32_t channel)
{
    auto it = m_cc.find(CCKey(controller, channel));
    return it == m_cc.end() ? nullptr : &it.value();
}

const CCAssignment* MidiAssignmentConfig::FindCC(uint32_t controller, uint32_t channel) const
{
    auto it = m_cc.find(CCKey(controller, channel));
    return it == m_cc.end() ? nullptr : &it->second;
}

// An RPN and an NRPN with the same number and channel have the same key, so they need separate
// tables: index 0 holds RPN and 1 holds NRPN, as in Reserve and GetRPNTable.
RPNAssignment* MidiAssignmentConfig::FindRPN(uint32_t number, uint32_t channel, bool nrpn)
{
    RPNTable& table = m_rpn[nrpn ? 1 : 0];
    auto it = table.find(RPNKey(number, channel));
    return it == table.end() ? nullptr : &it.value();
}

const RPNAssignment* MidiAssignmentConfig::FindRPN(uint32_t number, uint32_t channel, bool nrpn) const
{
    const RPNTable& table = m_rpn[nrpn ? 1 : 0];
    auto it = table.find(RPNKey(number, channel));
    return it == table.end() ? nullptr : &it->second;
}

// The reference points into the reverse table. Code that changes bindings while walking the list
// must copy it first, as RemoveExclusiveAssignments does.
const std::vector<ParamControllerRef>& MidiAssignmentConfig::GetRefsOfParam(int32_t paramId) const
{
    auto it = m_reverse.find(paramId);
    return it == m_reverse.end() ? kNoRefs : it->second;
}

void MidiAssignmentConfig::AddRef(int32_t paramId, const ParamControllerRef& ref)
{
    // A slot bound to no parameter (-1, as an ignored controller is) drives nothing: a reverse
    // entry for it would outlive the slot's next assignment.
    if (paramId == -1)
        return;
    m_reverse[paramId].push_back(ref);
}

// Kind is compared along with the key because keys of different kinds can be equal: 267 is CC 7 on
// channel 2 but also RPN 267 on channel 0. The loop ends at the first match, as the erase
// invalidates its iterator.
void MidiAssignmentConfig::EraseRef(int32_t paramId, int32_t kind, Key key)
{
    auto it = m_reverse.find(paramId);
    if (it == m_reverse.end())
        return;
    std::vector<ParamControllerRef>& refs = it.value();
    for (auto ref = refs.begin(); ref != refs.end(); ++ref)
    {
        const Key refKey = kind == ParamControllerRef::CC ? CCKey(ref->controller, ref->channel)
                                                          : RPNKey(ref->controller, ref->channel);
        if (ref->kind == kind && refKey == key)
        {
            refs.erase(ref);
            break;
        }
    }
    // No empty list stays behind, so a parameter has an entry in the reverse table just as long as
    // some slot is listed for it.
    if (refs.empty())
        m_reverse.erase(it);
}

void MidiAssignmentConfig::MoveRef(int32_t oldParamId, int32_t newParamId, const ParamControllerRef& ref, Key key)
{
    // With the parameter unchanged the reference keeps its place. Erasing and adding it again
    // would send it to the end of the list, and the first place marks the bound slot.
    if (oldParamId == newParamId)
        return;
    if (oldParamId != -1)
        EraseRef(oldParamId, ref.kind, key);
    if (newParamId != -1)
        AddRef(newParamId, ref);
}

// The flag belongs to the slot and not to the parameter; a slot without an entry counts as
// exclusive.
bool MidiAssignmentConfig::IsTargetNonExclusive(const ParamControllerRef& ref) const
{
    const auto number = static_cast<uint32_t>(ref.controller);
    const auto channel = static_cast<uint32_t>(ref.channel);
    if (ref.kind == ParamControllerRef::CC)
    {
        const CCAssignment* entry = FindCC(number, channel);
        return entry != nullptr && entry->nonExclusive != 0;
    }
    const RPNAssignment* entry = FindRPN(number, channel, ref.kind == ParamControllerRef::NRPN);
    return entry != nullptr && entry->nonExclusive != 0;
}

// The entry is looked up or created after the releases, so no reference into the table is held
// while other entries are erased. With parameter 5 on CC 7 and a call for CC 10, both exclusive
// and not ignored, CC 7 loses its entry and CC 10 becomes the slot of parameter 5.
void MidiAssignmentConfig::AssignCC(uint32_t controller, uint32_t channel, int32_t paramId, bool ignore,
                                    bool onlyIfChanged)
{
    UnassignCC(controller, channel);
    const ParamControllerRef ref{static_cast<int32_t>(controller), static_cast<int32_t>(channel),
                                 ParamControllerRef::CC};
    RemoveExclusiveAssignments(paramId, ref);
    const Key key = CCKey(controller, channel);
    // An entry kept by the unbinding (ignore flag) may still name another parameter, whose
    // reverse entry must not outlive the change.
    if (const CCAssignment* kept = FindCC(controller, channel); kept != nullptr && kept->paramId != -1)
        EraseRef(kept->paramId, ParamControllerRef::CC, key);
    AddRef(paramId, ref);
    // Finds the kept entry or makes a default one. Range and relative flag start afresh, while
    // takeover, editable and nonExclusive stay as a kept entry had them.
    CCAssignment& entry = m_cc[key];
    entry.paramId = paramId;
    entry.relative = 0;
    entry.min = 0;
    entry.max = 127;
    entry.onlyIfChanged = onlyIfChanged ? 1 : 0;
    entry.ignore = ignore ? 1 : 0;
}

void MidiAssignmentConfig::UnassignCC(uint32_t controller, uint32_t channel)
{
    const Key key = CCKey(controller, channel);
    auto it = m_cc.find(key);
    // An ignored slot is not released: its entry and its reverse entry both stay, which is why
    // AssignCC and RemoveExclusiveAssignments erase the reverse entry themselves.
    if (it == m_cc.end() || it->second.ignore != 0)
        return;
    // Read before the erase, after which the iterator is no longer valid.
    const int32_t oldParam = it->second.paramId;
    // A flagged entry stays with parameter -1 so that its flags outlast the binding. IsCCAssigned
    // still answers true for it.
    if (it->second.editable != 0 || it->second.nonExclusive != 0)
        it.value().paramId = -1;
    else
        m_cc.erase(it);
    EraseRef(oldParam, ParamControllerRef::CC, key);
}

void MidiAssignmentConfig::RemoveExclusiveAssignments(int32_t paramId, const ParamControllerRef& newTarget)
{
    const bool targetNonExclusive = IsTargetNonExclusive(newTarget);
    // A copy, since EraseRef shrinks or removes the very list being walked.
    const std::vector<ParamControllerRef> refs = GetRefsOfParam(paramId);
    for (const ParamControllerRef& old : refs)
    {
        // One non-exclusive side is enough to keep the old binding; if the new slot is the
        // non-exclusive one, the loop frees nothing.
        if (old.controller == -1 || targetNonExclusive || IsTargetNonExclusive(old))
            continue;
        const Key key = old.kind == ParamControllerRef::CC ? CCKey(old.controller, old.channel)
                                                           : RPNKey(old.controller, old.channel);
        // Done before the release because UnassignCC returns early for an ignored slot and would
        // leave this reverse entry standing.
        EraseRef(paramId, old.kind, key);
        if (old.kind == ParamControllerRef::CC)
            UnassignCC(static_cast<uint32_t>(old.controller), static_cast<uint32_t>(old.channel));
        else
            UnassignRPN(static_cast<uint32_t>(old.controller), static_cast<uint32_t>(old.channel),
                        old.kind == ParamControllerRef::NRPN);
    }
}

void MidiAssignmentConfig::AssignRPN(uint32_t number, uint32_t channel, int32_t paramId, bool sendRpnByAction,
                                     bool nrpn)
{
    UnassignRPN(number, channel, nrpn);
    const ParamControllerRef ref{static_cast<int32_t>(number), static_cast<int32_t>(channel),
                                 nrpn ? ParamControllerRef::NRPN : ParamControllerRef::RPN};
    RemoveExclusiveAssignments(paramId, ref);
    const Key key = RPNKey(number, channel);
    if (const RPNAssignment* kept = FindRPN(number, channel, nrpn); kept != nullptr && kept->paramId != -1)
        EraseRef(kept->paramId, ref.kind, key);
    AddRef(paramId, ref);
    // Unlike AssignCC, this leaves the range alone: a kept entry retains its min, max and flags,
    // and a new one takes the defaults of the struct.
    RPNAssignment& entry = m_rpn[nrpn ? 1 : 0][key];
    entry.paramId = paramId;
    entry.sendRpnByAction = sendRpnByAction ? 1 : 0;
}

// RPN entries have no ignore flag, so a slot that has an entry is released whatever its state.
void MidiAssignmentConfig::UnassignRPN(uint32_t number, uint32_t channel, bool nrpn)
{
    RPNTable& table = m_rpn[nrpn ? 1 : 0];
    const Key key = RPNKey(number, channel);
    auto it = table.find(key);
    if (it == table.end())
        return;
    const int32_t oldParam = it->second.paramId;
    if (it->second.editable != 0 || it->second.nonExclusive != 0)
        it.value().paramId = -1;
    else
        table.erase(it);
    EraseRef(oldParam, nrpn ? ParamControllerRef::NRPN : ParamControllerRef::RPN, key);
}

// The editable mark is read from this configuration and not from the other. Entries are changed in
// place, none added or erased, so the iterators stay valid while MoveRef alters the reverse table.
void MidiAssignmentConfig::CopyEditableFrom(const MidiAssignmentConfig& other)
{
    for (auto it = m_cc.begin(); it != m_cc.end(); ++it)
    {
        if (it->second.editable == 0)
            continue;
        const Key key = it->first;
        CCAssignment& entry = it.value();
        auto source = other.m_cc.find(key);
        const int32_t oldParam = entry.paramId;
        if (source != other.m_cc.end())
        {
            entry.paramId = source->second.paramId;
            entry.min = source->second.min;
            entry.max = source->second.max;
            entry.relative = source->second.relative;
            entry.ignore = source->second.ignore;
        }
        else
        {
            // An editable CC that the other configuration lacks becomes unbound with the full
            // range. Takeover and onlyIfChanged are left alone in both cases.
            entry.paramId = -1;
            entry.min = 0;
            entry.max = 127;
            entry.relative = 0;
            entry.ignore = 0;
        }
        // Reverses CCKey: 267 / 130 gives channel 2, and 267 - 260 gives controller 7.
        const auto channel = static_cast<int32_t>(key / kNbControllersPerChannel);
        const auto controller = static_cast<int32_t>(key - static_cast<Key>(channel) * kNbControllersPerChannel);
        MoveRef(oldParam, entry.paramId, {controller, channel, ParamControllerRef::CC}, key);
    }
    // NRPN goes before RPN, which shows in the reverse table: a parameter that gains a slot from
    // both lists the NRPN first.
    for (int table = 1; table >= 0; --table)
    {
        for (auto it = m_rpn[table].begin(); it != m_rpn[table].end(); ++it)
        {
            if (it->second.editable == 0)
                continue;
            auto source = other.m_rpn[table].find(it->first);
            // Unlike a CC, an RPN or NRPN that the other configuration lacks keeps its binding and
            // range.
            if (source == other.m_rpn[table].end())
                continue;
            RPNAssignment& entry = it.value();
            const int32_t oldParam = entry.paramId;
            entry.paramId = source->second.paramId;
            entry.min = source->second.min;
            entry.max = source->second.max;
            const Key key = it->first;
            const auto channel = static_cast<int32_t>(key / kRpnPerChannel);
            const auto number = static_cast<int32_t>(key - static_cast<Key>(channel) * kRpnPerChannel);
            MoveRef(oldParam, entry.paramId,
                    {number, channel, table == 1 ? ParamControllerRef::NRPN : ParamControllerRef::RPN}, key);
        }
    }
}

// For a slot without an entry paramId is 0 and not -1, so assigned has to be tested first. A kept,
// unbound entry gives assigned true with paramId -1.
MidiAssignmentInfo MidiAssignmentConfig::GetCCAssignmentInfo(uint32_t controller, uint32_t channel) const
{
    MidiAssignmentInfo info;
    const CCAssignment* entry = FindCC(controller, channel);
    if (entry == nullptr)
        return info;
    info.paramId = entry->paramId;
    info.assigned = true;
    info.min = static_cast<float>(entry->min) * kSevenBitStep;
    info.max = static_cast<float>(entry->max) * kSevenBitStep;
    info.takeover = entry->takeover;
    info.relative = entry->relative == 1;
    info.ignore = entry->ignore != 0;
    info.onlyIfChanged = entry->onlyIfChanged != 0;
    return info;
}

// Tells whether an entry exists, which includes one whose parameter is -1.
bool MidiAssignmentConfig::IsCCAssigned(uint32_t controller, uint32_t channel) const
{
    return FindCC(controller, channel) != nullptr;
}

// -1 stands both for a missing entry and for an entry without a parameter.
int32_t MidiAssignmentConfig::GetCCParam(uint32_t controller, uint32_t channel) const
{
    const CCAssignment* entry = FindCC(controller, channel);
    return entry == nullptr ? -1 : entry->paramId;
}

float MidiAssignmentConfig::GetCCMin(uint32_t controller, uint32_t channel) const
{
    const CCAssignment* entry = FindCC(controller, channel);
    return entry == nullptr ? 0.0f : static_cast<float>(entry->min) * kSevenBitStep;
}

float MidiAssignmentConfig::GetCCMax(uint32_t controller, uint32_t channel) const
{
    const CCAssignment* entry = FindCC(controller, channel);
    return entry == nullptr ? 1.0f : static_cast<float>(entry->max) * kSevenBitStep;
}

// Both ends are stored as given, without a check that min lies below max.
void MidiAssignmentConfig::SetCCMinMax(uint32_t controller, uint32_t channel, float min, float max)
{
    if (CCAssignment* entry = FindCC(controller, channel))
    {
        entry->min = ToSevenBits(min);
        entry->max = ToSevenBits(max);
    }
}

void MidiAssignmentConfig::SetCCRelative(uint32_t controller, uint32_t channel, bool relative)
{
    if (CCAssignment* entry = FindCC(controller, channel))
        entry->relative = relative ? 1 : 0;
}

bool MidiAssignmentConfig::IsCCRelative(uint32_t controller, uint32_t channel) const
{
    const CCAssignment* entry = FindCC(controller, channel);
    return entry != nullptr && entry->relative == 1;
}

void MidiAssignmentConfig::SetCCTakeover(uint32_t controller, uint32_t channel, int32_t mode)
{
    if (CCAssignment* entry = FindCC(controller, channel))
        entry->takeover = mode;
}

// Clearing the mark removes nothing by itself; it lets the next UnassignCC erase the entry, unless
// it is non-exclusive or ignored.
void MidiAssignmentConfig::SetCCEditable(uint32_t controller, uint32_t channel, bool editable)
{
    if (CCAssignment* entry = FindCC(controller, channel))
        entry->editable = editable ? 1 : 0;
}

bool MidiAssignmentConfig::IsCCEditable(uint32_t controller, uint32_t channel) const
{
    const CCAssignment* entry = FindCC(controller, channel);
    return entry != nullptr && entry->editable != 0;
}

// A new slot has to be assigned before it can be marked. The mark counts from the next assignment
// on: clearing it does not take the parameter off its other slots.
void MidiAssignmentConfig::SetCCNonExclusive(uint32_t controller, uint32_t channel, bool on)
{
    if (CCAssignment* entry = FindCC(controller, channel))
        entry->nonExclusive = on ? 1 : 0;
}

bool MidiAssignmentConfig::IsCCNonExclusive(uint32_t controller, uint32_t channel) const
{
    const CCAssignment* entry = FindCC(controller, channel);
    return entry != nullptr && entry->nonExclusive != 0;
}

// Without an entry the full range is returned, the same answer a default entry gives.
std::pair<float, float> MidiAssignmentConfig::GetRPNMinMax(uint32_t number, uint32_t channel, bool nrpn) const
{
    const RPNAssignment* entry = FindRPN(number, channel, nrpn);
    if (entry == nullptr)
        return {0.0f, 1.0f};
    return {static_cast<float>(entry->min) * kFourteenBitStep, static_cast<float>(entry->max) * kFourteenBitStep};
}

void MidiAssignmentConfig::SetRPNMinMax(uint32_t number, uint32_t channel, float min, float max, bool nrpn)
{
    if (RPNAssignment* entry = FindRPN(number, channel, nrpn))
    {
        entry->min = ToFourteenBits(min);
        entry->max = ToFourteenBits(max);
    }
}

void MidiAssignmentConfig::SetRPNEditable(uint32_t number, uint32_t channel, bool editable, bool nrpn)
{
    if (RPNAssignment* entry = FindRPN(number, channel, nrpn))
        entry->editable = editable ? 1 : 0;
}

void MidiAssignmentConfig::SetRPNNonExclusive(uint32_t number, uint32_t channel, bool on, bool nrpn)
{
    if (RPNAssignment* entry = FindRPN(number, channel, nrpn))
        entry->nonExclusive = on ? 1 : 0;
}

bool MidiAssignmentConfig::IsRPNNonExclusive(uint32_t number, uint32_t channel, bool nrpn) const
{
    const RPNAssignment* entry = FindRPN(number, channel, nrpn);
    return entry != nullptr && entry->nonExclusive != 0;
}

// Sizing the tables ahead spares repeated rehashing while many entries are added; the content
// stays the same.
void MidiAssignmentConfig::Reserve(size_t ccCount, size_t rpnCount, size_t nrpnCount)
{
    m_cc.reserve(ccCount);
    m_rpn[0].reserve(rpnCount);
    m_rpn[1].reserve(nrpnCount);
}

} // namespace Tarvel::JuceTarvelLib
