#pragma once

// The process's one MIDI assignment manager. It receives no MIDI: no port is opened, so the
// queries a live MIDI engine would answer give fixed values. Its work is the configuration
// store of MidiConfigManager and the bound-slot answers of the MIDI-learn display.

#include <cstdint>
#include <string>

#include "CSingleton.h"
#include "core/midi/MidiConfigManager.h"

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread only, as MidiConfigManager; no lock of its own.
class IMidiAssignmentManager
{
public:
    virtual ~IMidiAssignmentManager() = default;
    virtual bool IsMidiLearnAvailable() const { return false; }
    virtual bool IsMidiInputActive() const { return false; }
    // Whether the manager's tables hold that many channels and controllers per channel.
    virtual bool CheckMidiAssignmentConfigSizes(int32_t channels, int32_t controllersPerChannel) const;
    virtual bool IsMidiLearnMode() const { return false; }
    virtual void SetMidiLearnMode(bool /*on*/) {}
    virtual int32_t GetLastReceivedController() const { return -1; }
    virtual void SetMidiLearnParam(int32_t /*paramId*/, bool /*fallback*/) {}
    virtual int32_t GetLastReceivedChannel() const { return -1; }
    virtual int32_t GetMidiAssignmentParamId() const { return -1; }
    virtual std::string GetParamName(int32_t /*paramId*/) const { return {}; }
};

class BasicMidiAssignmentManager : public MidiConfigManager,
                                   public IMidiAssignmentManager,
                                   public CSingleton<BasicMidiAssignmentManager>
{
public:
    BasicMidiAssignmentManager();
    ~BasicMidiAssignmentManager() override = default;

    // The name MIDI assignment logs give a parameter: none here.
    std::string GetParameterName(int32_t /*paramId*/) const { return {}; }
};

} // namespace Tarvel::JuceTarvelLib
