#pragma once

// The findings of a pack validation: per issue code, in the order they were found, each with
// the preset it concerns. The sound-design tools keep one report for errors and one for
// warnings. Used by one thread at a time (the validation's worker holds the tools' lock).

#include "core/presets/data/PresetData.h"

#include <map>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetValidationReport
{
public:
    struct ReportEntry
    {
        std::string displayPath; // the fixes rewrite this one when they rename the preset
        std::string filePath;    // where the preset was found, "/" separated
        std::string text;
        PresetData preset; // a copy, as it was when found
        int code = 0;
    };

    // The presets folder of this machine is the root of the entries' paths.
    PresetValidationReport();
    explicit PresetValidationReport(std::string root);

    // Appends a finding under code. Its path is root / the instrument's name / "Factory" or
    // "User" / pack / preset name. The entry stays where it is until the next Add of its code.
    ReportEntry& Add(int code, const std::string& text, const PresetData& preset);

    // A finding without a preset (paths empty), as the archive header check reports them.
    void AddMessage(int code, const std::string& text);
    // The class version of the preset record, from the first line of the file: the reference
    // line is "22 serialization::archive 10 0 5". An unreadable file is code 33, another header
    // code 37. A line too short to hold the version, or no digit there, gives 0.
    int CheckArchiveHeader(const std::string& path);
    // After a fix: the entry leaves its code's list; every other entry of the same file takes
    // its preset and its display path (as both of its paths).
    void RemoveFixedEntry(const ReportEntry& entry);

    bool IsEmpty() const { return entries.empty(); }
    void Clear() { entries.clear(); }

    std::map<int, std::vector<ReportEntry>> entries;
    std::string rootFolder;
};

} // namespace Tarvel::JuceTarvelLib
