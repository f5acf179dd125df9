/*
 * Collects findings by issue code and lets the findings of one preset share a single stored copy
 * of it. While a Checking is registered for a preset, Add hands out an instance that is still
 * empty, and TakeCopy or Finish fills it later; for other presets Add copies at once, unless the
 * last copy is equal. The registration and the last copy live in a Copies object that several
 * reports can share. The code also checks the first line of preset archives and, after a fix,
 * carries the fixed preset over to findings of the same file under other codes.
 */
#include "rest/presets/checks/PresetValidationReport.h"

#include "core/presets/data/PresetFiles.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

namespace Tarvel::JuceTarvelLib
{

namespace
{

bool SameIdentity(const PresetDataId& a, const PresetDataId& b)
{
    // Every field, compared exactly: a finding's copy must be the preset as it was. A field
    // added to the identity changes its size and stops the build here until it is compared.
#if defined(__GLIBCXX__) && __SIZEOF_POINTER__ == 8
    static_assert(sizeof(PresetDataId) == 808, "compare the new field of PresetDataId below");
#endif
    return a.mName == b.mName && a.mPackName == b.mPackName && a.mInstrumentIdx == b.mInstrumentIdx &&
           a.mSoundDesigner == b.mSoundDesigner && a.mLegacyType == b.mLegacyType &&
           a.mLegacyCategory == b.mLegacyCategory && a.mLegacyTags == b.mLegacyTags && a.mIsFactory == b.mIsFactory &&
           a.mIsFavorite == b.mIsFavorite && a.mComment == b.mComment && a.mSaveTime == b.mSaveTime &&
           a.mInstrumentVersion == b.mInstrumentVersion && a.mVariationIdx == b.mVariationIdx &&
           a.mArchivedFlag1 == b.mArchivedFlag1 && a.mArchivedFlag2 == b.mArchivedFlag2 &&
           a.mArchivedFlag3 == b.mArchivedFlag3 && a.mMode == b.mMode && a.mTransientFlag == b.mTransientFlag &&
           a.mTransientText == b.mTransientText && a.mConvertedToMulti == b.mConvertedToMulti &&
           a.mConvertedWithParts == b.mConvertedWithParts && a.mProductIds == b.mProductIds &&
           a.mExtraText == b.mExtraText && a.mMetadata == b.mMetadata && a.mPlaylistPreset == b.mPlaylistPreset &&
           a.mPlaylistPresetMappingInitialized == b.mPlaylistPresetMappingInitialized &&
           a.mHardwareVersion == b.mHardwareVersion && a.mIsInitPreset == b.mIsInitPreset &&
           a.mOriginalPackName == b.mOriginalPackName && a.mOriginalPresetName == b.mOriginalPresetName &&
           a.mOriginalFactory == b.mOriginalFactory && a.mInstrumentPart1 == b.mInstrumentPart1 &&
           a.mInstrumentPart2 == b.mInstrumentPart2 &&
           a.mInstrumentPart1VariationIdx == b.mInstrumentPart1VariationIdx &&
           a.mInstrumentPart2VariationIdx == b.mInstrumentPart2VariationIdx && a.mSVVersionFirst == b.mSVVersionFirst &&
           a.mSVVersionLast == b.mSVVersionLast && a.mInstVersionPart1 == b.mInstVersionPart1 &&
           a.mInstVersionPart2 == b.mInstVersionPart2 && a.mArtist == b.mArtist && a.mSubtype == b.mSubtype &&
           a.mType == b.mType && a.mCharacteristics == b.mCharacteristics;
}

bool SameIdentities(const std::vector<PresetDataId>& a, const std::vector<PresetDataId>& b)
{
    // The form of std::equal with both ends also answers false when the lengths differ. The order
    // of the children counts.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameIdentity);
}

// Exactly equal (a value that is not equal to itself, NaN, makes two presets differ).
bool SamePreset(const PresetData& a, const PresetData& b)
{
    // The parts are the identity, the two parameter maps, the children and the children of parts.
    // The int element types merely stand in, as the size of a map or vector object is taken not to
    // depend on them.
    static_assert(sizeof(PresetData) ==
                      sizeof(PresetDataId) + 2 * sizeof(std::map<int, int>) + 2 * sizeof(std::vector<int>),
                  "compare the new field of PresetData below");
    // The outer sizes are compared here so that the loop below can index both lists with the same
    // i.
    if (!SameIdentity(a.mId, b.mId) || a.mParameters != b.mParameters || a.mStringParameters != b.mStringParameters ||
        !SameIdentities(a.mChildren, b.mChildren) || a.mChildrenOfParts.size() != b.mChildrenOfParts.size())
        return false;
    for (size_t i = 0; i < a.mChildrenOfParts.size(); ++i)
        if (!SameIdentities(a.mChildrenOfParts[i], b.mChildrenOfParts[i]))
            return false;
    return true;
}

// The reference first line of a preset archive; the class version is its last character.
constexpr std::string_view kReportArchiveHeader = "22 serialization::archive 10 0 5";
} // namespace

SharedPreset::SharedPreset()
    : m_preset(std::make_shared<PresetData>())
{
}

// Takes a share of the given instance without copying it, so whatever is written to that instance
// later shows here too. Checking relies on this to fill its findings afterwards.
SharedPreset::SharedPreset(std::shared_ptr<PresetData> preset)
    : m_preset(std::move(preset))
{
}

PresetData& SharedPreset::Edit()
{
    // The count covers every shared owner, a Checking included, but not the weak reference a
    // report keeps. A sole owner is therefore changed in place, and Add compares contents before
    // it reuses that instance.
    if (m_preset.use_count() > 1)
        m_preset = std::make_shared<PresetData>(*m_preset);
    return *m_preset;
}

SharedPreset& SharedPreset::operator=(const PresetData& preset)
{
    // Replaces the instance rather than writing into it, so other values that shared the old one
    // keep it unchanged.
    m_preset = std::make_shared<PresetData>(preset);
    return *this;
}

PresetValidationReport::PresetValidationReport()
    : rootFolder(GetPresetsFolder())
{
}

PresetValidationReport::PresetValidationReport(std::string root)
    : rootFolder(std::move(root))
{
}

PresetValidationReport::Checking::Checking(PresetValidationReport& errors, PresetValidationReport& warnings,
                                           PresetData& preset)
    : m_errors(errors)
    , m_warnings(warnings)
    , m_preset(preset)
{
    // When the two reports share their copies, both lines write the same field. The preset is
    // recognised by its address from here on, so it must stay where it is while the checks run.
    m_errors.m_copies->checking = this;
    m_warnings.m_copies->checking = this;
}

PresetValidationReport::Checking::~Checking()
{
    // Also when a check throws: the findings made so far keep the preset as it is.
    Finish();
}

const PresetData& PresetValidationReport::Checking::Finish()
{
    if (!m_done)
    {
        // Set first, so that the destructor's call after an explicit Finish does nothing and the
        // preset is not moved from twice.
        m_done = true;
        // The registration is cleared only if it is still this one; a Checking registered later on
        // the same reports stays in place.
        for (PresetValidationReport* report : {&m_errors, &m_warnings})
            if (report->m_copies->checking == this)
                report->m_copies->checking = nullptr;
        // Null when nothing was found since the last change, even if there were findings before
        // it. The preset is then not moved from and is itself the answer.
        if (m_found != nullptr)
        {
            *m_found = std::move(m_preset);
            // Remembered before m_found is given away, so that a later Add of an equal preset can
            // share this instance.
            m_errors.m_copies->last = m_found;
            m_warnings.m_copies->last = m_found;
            // Keeps the instance alive as long as this Checking, so the reference returned below
            // stays valid even if the findings are removed.
            m_finished = std::move(m_found);
        }
    }
    return m_finished != nullptr ? *m_finished : m_preset;
}

void PresetValidationReport::Checking::TakeCopy()
{
    // The path is built from the preset's names, which the coming change may alter, so the next
    // finding works it out again.
    m_path.clear();
    if (m_found == nullptr)
        return;
    *m_found = m_preset;
    // Lets go of the filled instance. Two findings before a change share it, and a third made
    // after the change gets a new one.
    m_found.reset();
}

PresetValidationReport::Checking* PresetValidationReport::CheckingOf(const PresetData& preset) const
{
    Checking* checking = m_copies->checking;
    // Compared by address, not content: an equal copy of the preset is not the one being checked
    // and takes the copying route in Add.
    return checking != nullptr && &checking->m_preset == &preset ? checking : nullptr;
}

std::string PresetValidationReport::EntryPath(const PresetData& preset) const
{
    const std::filesystem::path folder =
        std::filesystem::path(rootFolder) / PresetTaxonomy::GetInstrumentName(preset.mId.mInstrumentIdx, true);
    std::string path = preset.mId.GetFilePath(folder, preset.mId.mIsFactory).generic_string();
    // Where a backslash is an ordinary character, generic_string leaves it alone; this turns it
    // into a slash there too.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void PresetValidationReport::BeforeChange(const PresetData& preset)
{
    // Without a matching Checking there is nothing to do, because Add has already stored a full
    // copy.
    if (Checking* checking = CheckingOf(preset))
        checking->TakeCopy();
}

PresetValidationReport::ReportEntry& PresetValidationReport::Add(int code, const std::string& text,
                                                                 const PresetData& preset)
{
    ReportEntry& entry = entries[code].emplace_back();
    entry.code = code;
    entry.text = text;
    if (Checking* checking = CheckingOf(preset))
    {
        // The path is kept between findings, but errors and warnings may have different roots
        // while using the same Checking, so a change of root rebuilds it.
        if (checking->m_path.empty() || checking->m_root != rootFolder)
        {
            checking->m_root = rootFolder;
            checking->m_path = EntryPath(preset);
        }
        entry.displayPath = checking->m_path;
        entry.filePath = checking->m_path;
        // The first finding since the last change makes an empty instance; those that follow join
        // it. Its content arrives in TakeCopy or Finish.
        if (checking->m_found == nullptr)
            checking->m_found = std::make_shared<PresetData>();
        entry.preset = SharedPreset(checking->m_found);
        return entry;
    }
    entry.displayPath = EntryPath(preset);
    entry.filePath = entry.displayPath;
    // Gives null once no finding holds the last copy. Only that one is compared, so three findings
    // in a row on an unchanged preset cost one copy and two comparisons.
    std::shared_ptr<PresetData> copy = m_copies->last.lock();
    if (copy == nullptr || !SamePreset(*copy, preset))
    {
        copy = std::make_shared<PresetData>(preset);
        m_copies->last = copy;
    }
    entry.preset = SharedPreset(std::move(copy));
    return entry;
}

void PresetValidationReport::AddMessage(int code, const std::string& text)
{
    ReportEntry& entry = entries[code].emplace_back();
    entry.code = code;
    entry.text = text;
}

int PresetValidationReport::CheckArchiveHeader(const std::string& path)
{
    // Only a regular file: a FIFO among the files checked would hold the check for good.
    std::error_code status;
    std::ifstream file;
    if (std::filesystem::is_regular_file(std::filesystem::u8path(path), status))
        file.open(std::filesystem::u8path(path), std::ios::binary);
    if (!file.is_open())
    {
        AddMessage(33, path);
        return 0;
    }
    // Only the first line's first 32 characters count (a whole archive may be one line).
    std::string line(kReportArchiveHeader.size(), '\0');
    file.read(line.data(), static_cast<std::streamsize>(line.size()));
    // A file shorter than 32 characters leaves a shorter line, so the padding zeros do not reach
    // the comparison or the message.
    line.resize(static_cast<size_t>(file.gcount()));
    return CheckArchiveHeader(path, line);
}

int PresetValidationReport::CheckArchiveHeader(const std::string& path, std::string_view bytes)
{
    std::string_view line = bytes.substr(0, kReportArchiveHeader.size());
    // With no line end, find_first_of gives npos and the minimum keeps the whole line.
    line = line.substr(0, std::min(line.size(), line.find_first_of("\r\n")));
    // The last character is left out because the version may differ: an ending of "10 0 4" gives
    // no finding and returns 4. An ending of "11 0 5" is reported as code 37 and still returns 5.
    if (line.compare(0, kReportArchiveHeader.size() - 1,
                     kReportArchiveHeader.substr(0, kReportArchiveHeader.size() - 1)) != 0)
        AddMessage(37, path + " : " + std::string(line));
    if (line.size() < kReportArchiveHeader.size())
        return 0;
    const char version = line[kReportArchiveHeader.size() - 1];
    return version >= '0' && version <= '9' ? version - '0' : 0;
}

void PresetValidationReport::RemoveFixedEntry(const ReportEntry& entry)
{
    if (const auto list = entries.find(entry.code); list != entries.end())
    {
        auto& found = list->second;
        const auto same = std::find_if(found.begin(), found.end(),
                                       [&entry](const ReportEntry& e) { return e.filePath == entry.filePath; });
        if (same != found.end())
            found.erase(same);
        // An emptied list is dropped with its code, since IsEmpty looks at the map and not at the
        // lists in it.
        if (found.empty())
            entries.erase(list);
    }
    for (auto& [code, list] : entries)
    {
        if (code == entry.code)
            continue;
        for (ReportEntry& other : list)
            if (other.filePath == entry.filePath)
            {
                // Shares the fixed preset, so a later fix of this file starts from the corrected
                // state. Both paths take the display path: after a rename from Old to New, the
                // remaining findings are matched under New.
                other.preset = entry.preset;
                other.displayPath = entry.displayPath;
                other.filePath = entry.displayPath;
            }
    }
}

} // namespace Tarvel::JuceTarvelLib
