#pragma once

#include <cstdint>

namespace Tarvel::JuceTarvelLib
{

// The MIDI assignments of the interface's controls. So far only the configuration check that
// every builder makes; learning and assignment tables come with MIDI learn.
class BasicMidiAssignmentManager
{
public:
    virtual ~BasicMidiAssignmentManager() = default;

    // Whether the manager's tables hold that many channels and controllers per channel.
    virtual bool AcceptsConfiguration(int32_t /*channels*/, int32_t /*controllersPerChannel*/) const { return true; }
};

} // namespace Tarvel::JuceTarvelLib
