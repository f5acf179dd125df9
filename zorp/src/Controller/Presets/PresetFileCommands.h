#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>

#include "Controller/ParameterSet.h"

namespace Tarvel::Baltaro
{

class IPresetFileHost;

// The preset parameters (device parameters flagged "savedinpreset") in a preset file, for the
// software mixer's presets. Same file format as BaltaroPresetFileManager, but one pass in
// ascending id order and synchronous: every function runs on the message thread and sets
// values through UpdateParamFromDevice (not from the device), so they also reach the unit.

// Writes the file through a temporary, so a failure leaves any previous file as it was.
// Throws std::runtime_error "Fail to export preset to file.".
void ExportPresetFile(IPresetFileHost& controller, const std::string& path);

// A preset file refused for a fault in its lines (strict import): what() is "Fail to import
// preset from file.", Reason() names the line and the fault.
class PresetFileDamaged : public std::runtime_error
{
public:
    explicit PresetFileDamaged(std::string reason);
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_reason;
};

// Reads the file as one transaction: on any failure the parameters it changed are put back
// and std::runtime_error "Fail to import preset from file." is thrown. Unknown and non-preset
// names are skipped; a value that is not a number in 0..1 is skipped with a warning. Only a
// regular file is read. False when the file holds no version line to read (empty, or cut
// short within it): nothing was changed and the file is no preset.
// strict: a file from outside, which becomes a preset of its own: a value that is no number
// in 0..1 and a name without its value line refuse the file (PresetFileDamaged), nothing of
// it applied.
bool ImportPresetFile(IPresetFileHost& controller, const std::string& path, bool strict = false);

// Every preset parameter back to its default.
void ResetPresetParameters(IPresetFileHost& controller);

// Steps of ImportPresetFile. ReadPresetVersion leaves the stream failed when the version line
// is unreadable. ApplyPresetLines throws on a failed read before the end of the stream; crLf
// drops each line's carriage return.
bool ReadPresetVersion(std::istream& stream);
// strict: throws PresetFileDamaged on a value or value line ImportPresetFile would skip;
// firstLine is the number of the stream's first line in the file.
void ApplyPresetLines(IPresetFileHost& controller, std::istream& stream, bool crLf, bool strict = false,
                      size_t firstLine = 2);
void RestorePresetParameters(IPresetFileHost& controller, const ParamMap& snapshot);

} // namespace Tarvel::Baltaro
