// The sample references of a preset imported as factory content, checked against the factory
// samples of the product's source tree.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "BasicTools.h"
#include "CLog.h"
#include "Resources.h"
#include "rest/Samples/AudioSampleArchive.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/sounddesign/SampleHelper.h"

#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

namespace fs = std::filesystem;

// With the error_code overload, a path that can't be examined counts as missing and doesn't throw.
bool FactorySamplesExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::u8path(path), error);
}

// A reference stays below the samples folder: relative, without "." or ".." components.
bool IsInside(const std::string& reference)
{
    const fs::path path = fs::u8path(reference);
    // The test for a leading slash is needed on Windows, where "/kick.wav" has no drive and so
    // isn't absolute.
    if (reference.empty() || path.is_absolute() || reference.front() == '/')
        return false;
    // Refuses "Kits/../kick.wav" as a whole, even though it would resolve to a place inside the
    // folder.
    for (const fs::path& part : path)
        if (part == ".." || part == ".")
            return false;
    return true;
}

} // namespace

// Goes through the sample slots of a preset and returns one line per problem, or an empty text if
// there are none or the check doesn't apply. Slots are corrected in the preset in memory; changed
// is set to true then but not cleared here, so the caller initialises it and does the saving.
// Missing factory files are copied into the source tree. The copy, search and size calls use the
// throwing overloads, so a disk error can leave as a filesystem_error.
std::string SoundDesignerModeController::CheckFactorySamples(PresetData& preset, bool& changed)
{
    SampleHelper helper;
    if (!GetSampleHelper(preset.mId.mInstrumentIdx, helper))
        return {};
    const PresetTaxonomy::ProductInfo* product = PresetTaxonomy::FindProduct(preset.mId.mInstrumentIdx);
    const std::string code = product != nullptr ? std::string(product->identifier) : std::string();
    const std::string name = PresetTaxonomy::GetInstrumentName(preset.mId.mInstrumentIdx, true);
    const std::string codeFolder = GetSourceRoot() + "/" + code;
    const std::string sourceSamples = codeFolder + "/data/sample/" + name + "/";
    std::string resources = Resources::GetInstance()->GetResourcesFolder();
    // parent_path of "/a/res/" is "/a/res", but of "/a/res" it is "/a". Trailing separators must
    // go for the sample folder to become a sibling of the resources folder.
    while (resources.size() > 1 && (resources.back() == '/' || resources.back() == '\\'))
        resources.pop_back();
    const std::string installedSamples =
        (fs::u8path(resources).parent_path() / "sample" / fs::u8path(name)).generic_string() + "/";
    // Without the product's source folders there is nothing to compare with, so the preset is left
    // as it is.
    if (!FactorySamplesExists(codeFolder) || !FactorySamplesExists(sourceSamples))
        return {};
    const std::string& presetName = preset.mId.mName;
    std::string problems;
    for (const auto& [param, preview] : helper.params)
    {
        const auto found = preset.mStringParameters.find(param);
        if (found == preset.mStringParameters.end())
            continue;
        std::optional<AudioSample> sample = DecodeAudioSample(found->second);
        if (!sample)
            continue;
        // Stored paths may use backslashes; the checks below split on forward slashes.
        std::string reference = ReplaceAll(sample->Path(), "\\", "/");
        if (reference.empty())
            continue;
        // A preview slot has to be empty in factory content, so its reference is removed whether
        // or not the file exists.
        if (preview == 1)
        {
            CLog::Log("sample", CLog::Warning,
                      "Preview slot not empty for preset " + presetName + " : removing " + reference + " from slot.");
            sample->SetPath("");
            sample->second = -1;
            found->second = EncodeAudioSample(*sample);
            changed = true;
            continue;
        }
        // Must come before the reference is joined to the two folders, because a file may be
        // copied to the resulting path.
        if (!IsInside(reference))
        {
            problems +=
                "Sample reference leaves the samples folder in preset : " + presetName + " : " + reference + "\n";
            continue;
        }
        const std::string sourceFile = sourceSamples + reference;
        const std::string installedFile = installedSamples + reference;
        // The first folder: "Factory/Kicks/a.wav" gives "Factory". Without a slash it is the whole
        // reference.
        const std::string head = reference.substr(0, reference.find('/'));
        if (FactorySamplesExists(sourceFile))
            continue;
        // References under these folders keep their path. The file is brought over from the
        // installed samples if it is there, so changed isn't set.
        if (head == "Factory" || head == "Tarvel" || head == "Glimmerfold")
        {
            if (FactorySamplesExists(installedFile))
            {
                fs::create_directories(fs::u8path(sourceFile).parent_path());
                fs::copy_file(fs::u8path(installedFile), fs::u8path(sourceFile), fs::copy_options::overwrite_existing);
                CLog::Log("sample", CLog::Notice,
                          "Copy Factory Sample : " + reference + " from preset " + presetName + " in component " +
                              code + " samples folder : " + sourceFile);
            }
            else
                problems +=
                    "Missing Factory Sample : " + installedFile + " not existing for preset " + presetName + "\n";
            continue;
        }
        // Other references are matched by file name alone: "User/kick.wav" is found as
        // "Drums/kick.wav" and later redirected there. The first match ends the search, in
        // whatever order the directory is listed.
        const std::string wanted = fs::u8path(reference).filename().string();
        std::string relative;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::u8path(sourceSamples)))
            if (entry.path().filename().string() == wanted)
            {
                relative = entry.path().lexically_relative(fs::u8path(sourceSamples)).generic_string();
                break;
            }
        if (relative.empty())
        {
            problems += "User Sample in preset : " + presetName + " not found in Factory : " + reference + "\n";
            continue;
        }
        if (FactorySamplesExists(installedFile))
        {
            // Size is the one thing compared. If it differs, the reference stays as it was and the
            // mismatch is reported.
            if (fs::file_size(fs::u8path(installedFile)) != fs::file_size(fs::u8path(sourceSamples + relative)))
            {
                problems += "Sample " + reference +
                            " found but file not corresponding to the one in Factory for preset " + presetName + "\n";
                continue;
            }
        }
        else
            problems += "Fail to find non Factory sample : " + installedFile + " for preset " + presetName + "\n";
        CLog::Log("sample", CLog::Notice,
                  "Found User sample in Factory for preset " + presetName + ", changing path : " + reference + " to " +
                      relative);
        // The sample is a decoded copy, so the new path takes effect once it is encoded back into
        // the parameter.
        sample->SetPath(relative);
        sample->second = 0;
        found->second = EncodeAudioSample(*sample);
        changed = true;
    }
    if (!problems.empty())
        CLog::LogError("sample", problems);
    return problems;
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
