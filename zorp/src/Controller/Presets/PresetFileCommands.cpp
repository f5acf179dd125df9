/*
 * Writes the preset parameters of the registry to a text file, reads such a file back, or returns
 * them to their defaults, synchronously in the calling thread. Export composes the whole text in
 * memory before the file is touched. Import loads the file, copies the registry's device
 * parameters, reads the version and then applies name and value pairs one by one; an exception on
 * the way puts the copy back. Changes go through UpdateParamFromDevice with fromDevice false, so
 * they are sent on as well as stored, and values already equal are skipped.
 */
#include "Controller/Presets/PresetFileCommands.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "CLog.h"
#include "Controller/MessageThreadCheck.h"
#include "Controller/Presets/BaltaroPresetFileManager.h"
#include "Controller/Presets/IPresetFileHost.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace Tarvel::Baltaro
{

namespace
{

constexpr const char* kPresetFileCommandsCategory = "preset";
constexpr const char* kPresetFileCommandsExportError = "Fail to export preset to file.";
constexpr const char* kPresetFileCommandsImportError = "Fail to import preset from file.";

// Export, apply, restore and reset share this test, so they agree on which parameters belong to a
// preset. Both the id range and the flag must match.
bool IsPresetParam(uint32_t id, const USBParameter& param)
{
    return id >= ParameterSet::kFirstDeviceId && (param.flags & ParamFlags::SavedInPreset) != 0;
}

// The leading number of a value line, as the standard text-to-float conversion reads it but
// without the locale. Only a finite normalised value may reach the registry and the unit:
// "nan", "inf" and anything outside 0..1 count as no number.
std::optional<float> ReadNormalised(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars accepts neither leading white space nor a plus sign, so both are stepped
    // over first; '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
        ++first;
    if (first != last && *first == '+')
        ++first;
    float number = 0.f;
    // Only the start of the text has to be a number, because the end position is not looked at:
    // "0.5 x" gives 0.5, while "1.5", "-0.1" and an empty text give nullopt.
    const auto result = std::from_chars(first, last, number, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(number) || number < 0.f || number > 1.f)
        return std::nullopt;
    return number;
}

// One line; false at the normal end of the stream. Any other failed read, a line past the
// size limit or, with crLf, an empty line is an error.
bool ReadPresetLine(std::istream& stream, std::string& line, bool crLf)
{
    if (!std::getline(stream, line))
    {
        // getline fails at the end only when no character was left, so a last line without a line
        // break is still returned as a line.
        if (stream.eof() && !stream.bad())
            return false;
        throw std::runtime_error("preset line unreadable");
    }
    if (line.size() > BaltaroPresetFileManager::kMaxLineSize)
        throw std::length_error("preset line too long");
    if (crLf)
    {
        // In a CR LF file even an empty value arrives as "\r" and becomes an empty text below; a
        // line with no characters at all therefore breaks the format.
        if (line.empty())
            throw std::runtime_error("empty line in a CR LF preset file");
        if (line.back() == '\r')
            line.pop_back();
    }
    return true;
}

// The type of wanted decides between number and text. For a text record the numeric argument is a
// placeholder 0.
void SetPresetParam(IPresetFileHost& controller, uint32_t id, const ParamValue& wanted, const ParamValue& current)
{
    if (wanted.IsNumber())
    {
        if (wanted.GetNumber() != current.GetNumber())
            controller.UpdateParamFromDevice(id, wanted.GetNumber(), std::string(), false);
    }
    else
    {
        const std::string text = wanted.GetText();
        if (text != current.GetText())
            controller.UpdateParamFromDevice(id, 0.f, text, false);
    }
}

} // namespace

// what() stays the general import text, the same as for other failures; the line and its fault
// travel only in Reason().
PresetFileDamaged::PresetFileDamaged(std::string reason)
    : std::runtime_error(kPresetFileCommandsImportError)
    , m_reason(std::move(reason))
{
}

void ExportPresetFile(IPresetFileHost& controller, const std::string& path)
{
    QC_ASSERT_MESSAGE_THREAD();
    std::ostringstream out;
    // The classic locale keeps "." as the decimal point, which is what ReadNormalised expects,
    // whatever the global locale is.
    out.imbue(std::locale::classic());
    out << "PresetVersion: " << 1 << '\n';
    for (const auto& [id, param] : controller.GetParameters().deviceParams)
    {
        if (!IsPresetParam(id, param))
            continue;
        out << param.name << '\n';
        param.value.WriteTo(out);
        out << '\n';
    }
    // Through a temporary: a full disk must not leave a torn file that passes for a preset.
    std::string reason;
    if (!Platform::WriteFileAtomically(path, out.str(), &reason))
    {
        TLOG(kPresetFileCommandsCategory, CLog::Warning, "Cannot write preset file " << path << ": " << reason);
        throw PresetExportError(kPresetFileCommandsExportError, reason);
    }
}

// The first word may be anything and the number is only logged. Reading stops right behind the
// digits, so the rest of the version line, including a "\r", is still in the stream for the
// caller.
bool ReadPresetVersion(std::istream& stream)
{
    stream.imbue(std::locale::classic());
    std::string word;
    int version = 0;
    if (!(stream >> word >> version))
    {
        TLOG(kPresetFileCommandsCategory, CLog::Warning, "Failed to read preset file version number");
        return false;
    }
    TLOG(kPresetFileCommandsCategory, CLog::Info, "Preset file version number: " << version);
    return true;
}

// Values take effect as they are read, so an exception leaves the earlier pairs applied; undoing
// them is up to the caller. With strict, a missing value line or a bad number throws; without it,
// the first ends the reading quietly and the second skips that parameter.
void ApplyPresetLines(IPresetFileHost& controller, std::istream& stream, bool crLf, bool strict, size_t firstLine)
{
    // The first device parameter of each name, as a lookup by ascending id would find it.
    std::unordered_map<std::string, uint32_t> byName;
    {
        const ParameterSet& registry = controller.GetParameters();
        for (const auto& [id, param] : registry.deviceParams)
            if (id >= ParameterSet::kFirstDeviceId)
                byName.emplace(param.name, id);
    }
    std::string name;
    std::string value;
    size_t line = firstLine;
    for (; ReadPresetLine(stream, name, crLf); line += 2)
    {
        if (!ReadPresetLine(stream, value, crLf))
        {
            if (strict)
                throw PresetFileDamaged("line " + std::to_string(line) + ": \"" + name.substr(0, 40) +
                                        "\" has no value line: the file ends");
            return;
        }
        // The value line has already been consumed here, so skipping an unknown name keeps the
        // following pairs aligned.
        const auto found = byName.find(name);
        if (found == byName.end())
            continue;
        const uint32_t id = found->second;
        // Fetched anew for each pair, so a name given twice is compared with the value its first
        // pair set, and the last one wins.
        const USBParameter& param = controller.GetParameters().GetParamById(id);
        if (!IsPresetParam(id, param))
            continue;
        if (param.value.IsNumber())
        {
            const std::optional<float> number = ReadNormalised(value);
            if (!number && strict)
                throw PresetFileDamaged("line " + std::to_string(line + 1) + ": the value of \"" + name + "\", \"" +
                                        value.substr(0, 40) + "\", is no number from 0 to 1");
            if (!number)
            {
                TLOG(kPresetFileCommandsCategory, CLog::Warning,
                     "Fail to read float value of param with id=" << id << ".");
                continue;
            }
            if (*number != param.value.GetNumber())
                controller.UpdateParamFromDevice(id, *number, std::string(), false);
        }
        else if (value != param.value.GetText())
        {
            controller.UpdateParamFromDevice(id, 0.f, value, false);
        }
    }
}

void RestorePresetParameters(IPresetFileHost& controller, const ParamMap& snapshot)
{
    for (const auto& [id, saved] : snapshot)
    {
        if (!IsPresetParam(id, saved))
            continue;
        const ParamMap& current = controller.GetParameters().deviceParams;
        const auto found = current.find(id);
        // UpdateParamFromDevice throws for an unknown id, which would end the restore early, so
        // records gone since the snapshot are passed over.
        if (found == current.end())
            continue;
        SetPresetParam(controller, id, saved.value, found->second.value);
    }
}

// Returns true once the file was applied, even if it holds only the version line, and false when
// it ends before a version number. Failures throw after the restore was tried.
bool ImportPresetFile(IPresetFileHost& controller, const std::string& path, bool strict)
{
    QC_ASSERT_MESSAGE_THREAD();
    // Only a regular file is read: a FIFO would hold the message thread until a writer came.
    std::string content;
    std::string reason;
    const Platform::RegularFileRead read =
        Platform::ReadRegularFile(path, BaltaroPresetFileManager::kMaxFileSize, content, &reason);
    if (read != Platform::RegularFileRead::Read)
    {
        TLOG(kPresetFileCommandsCategory, CLog::Warning, "Cannot read preset file " << path << ": " << reason);
        throw std::runtime_error(kPresetFileCommandsImportError);
    }
    // A full copy, not only the preset parameters, because the undo below also needs the other
    // numeric device values.
    const ParamMap snapshot = controller.GetParameters().deviceParams;
    try
    {
        std::istringstream stream(std::move(content));
        ReadPresetVersion(stream);
        if (stream.fail())
        {
            // An empty file or one holding part of a version line ends here unchanged; a
            // version line that is there but unreadable fails the import.
            if (!stream.eof())
                throw std::runtime_error("preset version line unreadable");
            return false;
        }
        if (!stream.eof())
        {
            std::string rest;
            // Reads what is left of the version line with crLf false so that its "\r" survives:
            // "\r" marks a CR LF file, an empty rest a plain one.
            ReadPresetLine(stream, rest, false);
            ApplyPresetLines(controller, stream, !rest.empty() && rest.front() == '\r', strict);
        }
        return true;
    }
    catch (const std::exception& error)
    {
        const auto* damaged = dynamic_cast<const PresetFileDamaged*>(&error);
        TLOG(kPresetFileCommandsCategory, CLog::Warning,
             "Preset import of " << path << " stopped: " << (damaged ? damaged->Reason() : error.what()));
        // A failing restore is logged here and goes no further, so the caller still gets the
        // import's own error.
        try
        {
            RestorePresetParameters(controller, snapshot);
            // What the values applied marked on their way (the mix's mark of a change) goes
            // back too: a refused file changes nothing.
            for (const auto& [id, saved] : snapshot)
            {
                // Preset parameters were handled just above; this pass comes after them because
                // restoring them may set such marks again. Text records outside the preset are
                // left alone.
                if (id < ParameterSet::kFirstDeviceId || IsPresetParam(id, saved) || !saved.value.IsNumber())
                    continue;
                const ParamMap& current = controller.GetParameters().deviceParams;
                if (const auto found = current.find(id); found != current.end())
                    SetPresetParam(controller, id, saved.value, found->second.value);
            }
        }
        catch (...)
        {
            TLOG(kPresetFileCommandsCategory, CLog::Error, "Fail to restore presets after a failed import.");
        }
        if (damaged)
            throw PresetFileDamaged(damaged->Reason());
        throw std::runtime_error(kPresetFileCommandsImportError);
    }
}

// Walks the live map while updating it, so an update may change values but must not add or remove
// records. Numbers come from defaultNormValue, texts from defaultValue.
void ResetPresetParameters(IPresetFileHost& controller)
{
    QC_ASSERT_MESSAGE_THREAD();
    for (const auto& [id, param] : controller.GetParameters().deviceParams)
    {
        if (!IsPresetParam(id, param))
            continue;
        if (param.value.IsNumber())
        {
            if (param.defaultNormValue != param.value.GetNumber())
                controller.UpdateParamFromDevice(id, param.defaultNormValue, std::string(), false);
        }
        else
        {
            const std::string text = param.defaultValue.GetText();
            if (text != param.value.GetText())
                controller.UpdateParamFromDevice(id, 0.f, text, false);
        }
    }
}

} // namespace Tarvel::Baltaro
