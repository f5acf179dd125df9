#pragma once

// The findings of a pack validation: per issue code, in the order they were found, each with
// the preset it concerns. The sound-design tools keep one report for errors and one for
// warnings. Used by one thread at a time (the validation's worker holds the tools' lock).

#include "core/presets/data/PresetData.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// A preset held as a value whose copies share one instance until one of them is changed (then
// that one takes a copy of its own first). The findings of one preset share its copy.
class SharedPreset
{
public:
    SharedPreset();
    explicit SharedPreset(std::shared_ptr<PresetData> preset);

    const PresetData& operator*() const { return *m_preset; }
    const PresetData* operator->() const { return m_preset.get(); }
    // For a change: this value's own instance, copied first when another value shares it.
    PresetData& Edit();
    SharedPreset& operator=(const PresetData& preset);
    // Whether both share one instance (not whether they are equal).
    bool SharesWith(const SharedPreset& other) const { return m_preset == other.m_preset; }

private:
    friend class PresetValidationReport;
    std::shared_ptr<PresetData> m_preset;
};

class PresetValidationReport
{
public:
    struct ReportEntry
    {
        std::string displayPath; // the fixes rewrite this one when they rename the preset
        std::string filePath;    // where the preset was found, "/" separated
        std::string text;
        SharedPreset preset; // as it was when found
        int code = 0;
    };

    // The presets folder of this machine is the root of the entries' paths.
    PresetValidationReport();
    explicit PresetValidationReport(std::string root);

    // A validation's own preset while the checks run on it. Its findings share one instance,
    // which takes the preset once, when the checks are done (moved) or before a check changes it
    // (copied): no copy, no comparison at each finding. Until then the findings' instance is
    // empty, so nothing reads them in between. Both reports' findings of the preset go through
    // it; a check that changes the preset calls BeforeChange first.
    class Checking
    {
    public:
        Checking(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset);
        ~Checking();
        Checking(const Checking&) = delete;
        Checking& operator=(const Checking&) = delete;
        // The checks are done: the findings take the preset (which is left moved from) and this
        // answers the preset as they hold it; the preset itself when nothing was found.
        const PresetData& Finish();

    private:
        friend class PresetValidationReport;
        void TakeCopy();

        PresetValidationReport& m_errors;
        PresetValidationReport& m_warnings;
        PresetData& m_preset;
        std::shared_ptr<PresetData> m_found; // the findings' instance since the last change
        std::shared_ptr<PresetData> m_finished;
        std::string m_root; // the findings' path under this root, while the preset is unchanged
        std::string m_path;
        bool m_done = false;
    };

    // Appends a finding under code. Its path is root / the instrument's name / "Factory" or
    // "User" / pack / preset name. The entry stays where it is until the next Add of its code.
    // A preset found again exactly as it was at the last Add (of this report or of one it shares
    // copies with) shares that finding's copy; so do the findings of a Checking's preset between
    // two changes.
    ReportEntry& Add(int code, const std::string& text, const PresetData& preset);
    // This report and other share the copies of the presets both find (the error and warning
    // reports of one validation). Copies of a report share them too.
    void ShareCopiesWith(PresetValidationReport& other) { other.m_copies = m_copies; }
    // A check calls this before it changes preset, so that the findings made so far keep the
    // preset as they found it.
    void BeforeChange(const PresetData& preset);

    // A finding without a preset (paths empty), as the archive header check reports them.
    void AddMessage(int code, const std::string& text);
    // The class version of the preset record, from the first line of the file: the reference
    // line is "22 serialization::archive 10 0 5". An unreadable file is code 33, another header
    // code 37. A line too short to hold the version, or no digit there, gives 0.
    int CheckArchiveHeader(const std::string& path);
    // The same check on the bytes of the file at path, already read.
    int CheckArchiveHeader(const std::string& path, std::string_view bytes);
    // After a fix: the entry leaves its code's list; every other entry of the same file takes
    // its preset and its display path (as both of its paths).
    void RemoveFixedEntry(const ReportEntry& entry);

    bool IsEmpty() const { return entries.empty(); }
    void Clear() { entries.clear(); }

    std::map<int, std::vector<ReportEntry>> entries;
    std::string rootFolder;

private:
    struct Copies
    {
        // The copy the last Add made or shared, while a finding still holds it.
        std::weak_ptr<PresetData> last;
        Checking* checking = nullptr;
    };
    Checking* CheckingOf(const PresetData& preset) const;
    std::string EntryPath(const PresetData& preset) const;

    std::shared_ptr<Copies> m_copies = std::make_shared<Copies>();
};

} // namespace Tarvel::JuceTarvelLib
