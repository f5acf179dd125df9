#pragma once

// One MIDI configuration: CC, RPN and NRPN slots on 16 channels bound to parameter ids, with a
// range and flags per binding, and the reverse table from a parameter to its slots. A parameter
// is driven by one slot at a time unless a binding is marked non-exclusive.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tsl/robin_map.h>

namespace Tarvel::JuceTarvelLib
{

enum TakeoverMode : int32_t
{
    kTakeoverNone = 0,
    kTakeoverHook = 1,
    kTakeoverScale = 2,
    kTakeoverLegacyRelative = 3,
    kTakeoverKnob = 4,
    kTakeoverGlobal = 5,
};

// Threads: values, kept by the MIDI configuration manager on the message thread.
struct CCAssignment
{
    int32_t paramId = -1;
    uint8_t relative = 0;
    uint8_t min = 0;
    uint8_t max = 127;
    int32_t takeover = kTakeoverNone;
    uint8_t ignore = 0;
    uint8_t editable = 0;
    uint8_t onlyIfChanged = 0;
    uint8_t nonExclusive = 0;
};

struct RPNAssignment
{
    uint8_t sendRpnByAction = 0;
    int32_t paramId = -1;
    uint16_t min = 0;
    uint16_t max = 16383;
    uint8_t editable = 0;
    uint8_t nonExclusive = 0;
};

struct ParamControllerRef
{
    enum Kind : int32_t
    {
        CC = 0,
        RPN = 1,
        NRPN = 2,
    };
    int32_t controller = -1;
    int32_t channel = -1;
    int32_t kind = CC;
};

struct MidiAssignmentInfo
{
    int32_t paramId = 0;
    bool assigned = false;
    float min = 0.0f;
    float max = 1.0f;
    int32_t takeover = 0;
    bool relative = false;
    bool ignore = false;
    bool onlyIfChanged = false;
};

class MidiAssignmentConfig
{
public:
    static constexpr int32_t kNbChannels = 16;
    static constexpr int32_t kNbControllersPerChannel = 130;
    static constexpr int32_t kNbAssignableControllers = kNbChannels * kNbControllersPerChannel;
    static constexpr int32_t kRpnPerChannel = 16384;
    static constexpr size_t kMaxNameBytes = 127;

    // Keys are computed in 64 bits: numbers and channels come from files and callers unchecked.
    using Key = int64_t;
    using CCTable = tsl::robin_map<Key, CCAssignment>;
    using RPNTable = tsl::robin_map<Key, RPNAssignment>;
    // Each parameter's slots in the order they were bound: the first one is the bound slot.
    using ReverseTable = tsl::robin_map<int32_t, std::vector<ParamControllerRef>>;

    // The slot index of a CC (controller + channel x 130); out-of-range arguments fail the
    // assertion check and the index is returned all the same.
    static int32_t GetControllerIndex(uint32_t controller, uint32_t channel);
    static Key CCKey(int64_t controller, int64_t channel) { return controller + channel * kNbControllersPerChannel; }
    static Key RPNKey(int64_t number, int64_t channel) { return number + channel * kRpnPerChannel; }
    // Cut to at most 127 bytes, never inside a UTF-8 character.
    static std::string CutName(std::string_view name);

    const std::string& GetName() const { return m_name; }
    void SetName(std::string_view name) { m_name = CutName(name); }
    bool IsModified() const { return m_modified; }
    void SetModified(bool on) { m_modified = on; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool IsFactory() const { return m_factory; }
    void SetFactory(bool on) { m_factory = on; }

    void AssignCC(uint32_t controller, uint32_t channel, int32_t paramId, bool ignore, bool onlyIfChanged);
    void UnassignCC(uint32_t controller, uint32_t channel);
    void RemoveExclusiveAssignments(int32_t paramId, const ParamControllerRef& newTarget);
    void AssignRPN(uint32_t number, uint32_t channel, int32_t paramId, bool sendRpnByAction, bool nrpn);
    void UnassignRPN(uint32_t number, uint32_t channel, bool nrpn);
    // Takes the editable entries' bindings from other (a user's edits of a controller layout).
    void CopyEditableFrom(const MidiAssignmentConfig& other);

    MidiAssignmentInfo GetCCAssignmentInfo(uint32_t controller, uint32_t channel) const;
    bool IsCCAssigned(uint32_t controller, uint32_t channel) const;
    int32_t GetCCParam(uint32_t controller, uint32_t channel) const;
    float GetCCMin(uint32_t controller, uint32_t channel) const;
    float GetCCMax(uint32_t controller, uint32_t channel) const;
    void SetCCMinMax(uint32_t controller, uint32_t channel, float min, float max);
    void SetCCRelative(uint32_t controller, uint32_t channel, bool relative);
    bool IsCCRelative(uint32_t controller, uint32_t channel) const;
    void SetCCTakeover(uint32_t controller, uint32_t channel, int32_t mode);
    void SetCCEditable(uint32_t controller, uint32_t channel, bool editable);
    bool IsCCEditable(uint32_t controller, uint32_t channel) const;
    void SetCCNonExclusive(uint32_t controller, uint32_t channel, bool on);
    bool IsCCNonExclusive(uint32_t controller, uint32_t channel) const;
    std::pair<float, float> GetRPNMinMax(uint32_t number, uint32_t channel, bool nrpn) const;
    void SetRPNMinMax(uint32_t number, uint32_t channel, float min, float max, bool nrpn);
    void SetRPNEditable(uint32_t number, uint32_t channel, bool editable, bool nrpn);
    void SetRPNNonExclusive(uint32_t number, uint32_t channel, bool on, bool nrpn);
    bool IsRPNNonExclusive(uint32_t number, uint32_t channel, bool nrpn) const;

    const CCTable& GetCCTable() const { return m_cc; }
    const RPNTable& GetRPNTable(bool nrpn) const { return m_rpn[nrpn ? 1 : 0]; }
    const ReverseTable& GetReverseTable() const { return m_reverse; }
    // The slots bound to the parameter, in binding order (empty when none).
    const std::vector<ParamControllerRef>& GetRefsOfParam(int32_t paramId) const;

    // Reserves room for a file's assignments.
    void Reserve(size_t ccCount, size_t rpnCount, size_t nrpnCount);

private:
    CCAssignment* FindCC(uint32_t controller, uint32_t channel);
    const CCAssignment* FindCC(uint32_t controller, uint32_t channel) const;
    RPNAssignment* FindRPN(uint32_t number, uint32_t channel, bool nrpn);
    const RPNAssignment* FindRPN(uint32_t number, uint32_t channel, bool nrpn) const;
    void AddRef(int32_t paramId, const ParamControllerRef& ref);
    // Erases the first reverse entry of paramId that names the slot.
    void EraseRef(int32_t paramId, int32_t kind, Key key);
    // A slot's param id changes: its reverse entry follows.
    void MoveRef(int32_t oldParamId, int32_t newParamId, const ParamControllerRef& ref, Key key);
    bool IsTargetNonExclusive(const ParamControllerRef& ref) const;

    std::string m_name;
    CCTable m_cc;
    std::array<RPNTable, 2> m_rpn;
    ReverseTable m_reverse;
    bool m_modified = false;
    bool m_readOnly = true;
    bool m_factory = false;
};

} // namespace Tarvel::JuceTarvelLib
