#pragma once

#include <string>

namespace Tarvel::Baltaro
{

// What the unit session asks of the window's preset files (BaltaroPresetFileManager) while it
// opens and closes units: whether a preset job still works on the unit shown, and the open
// unit's preset file extension. Any thread.
class IPresetFileJobs
{
public:
    virtual ~IPresetFileJobs() = default;
    // Whether a job runs or waits its turn.
    virtual bool IsBusy() = 0;
    // The open unit's preset file extension ("ql4p", ...); empty without a unit.
    virtual void SetExtension(const std::string& newExtension) = 0;
};

} // namespace Tarvel::Baltaro
