#include "core/midi/BasicMidiAssignmentManager.h"

#include "core/binding/MidiAssignable.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

std::vector<std::pair<int32_t, int32_t>> CCAssignmentsOfParam(const BasicMidiAssignmentManager& manager,
                                                              int32_t paramId, bool nonExclusiveOnly)
{
    return manager.GetCCAssignmentsOfParam(paramId, false, nonExclusiveOnly);
}

} // namespace

bool IMidiAssignmentManager::CheckMidiAssignmentConfigSizes(int32_t channels, int32_t controllersPerChannel) const
{
    return channels == MidiAssignmentConfig::kNbChannels &&
           controllersPerChannel == MidiAssignmentConfig::kNbControllersPerChannel;
}

BasicMidiAssignmentManager::BasicMidiAssignmentManager()
{
    // The learn display lives in a room below this one and asks its bound slots through this.
    MidiAssignable::SetCCAssignmentsLookup(&CCAssignmentsOfParam);
}

} // namespace Tarvel::JuceTarvelLib
