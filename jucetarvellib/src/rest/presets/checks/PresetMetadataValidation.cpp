/*
 * Checks a preset's release metadata against the type, characteristic, pack and name tables it is
 * given, and gathers the findings in two reports. ValidatePresetMetadata drives the run: it builds
 * one label for the preset and passes it to small checks, none of which stops the others, so one
 * run can report several rules. The checks defined here change nothing in the preset but its
 * comment, which is trimmed. Some findings raise the modified flag without touching the preset.
 * CheckNameAndFileName is a separate entry that judges the preset's name together with its file
 * name.
 */
#include "rest/presets/checks/PresetMetadataValidation.h"

#include "rest/presets/checks/IntegrationChecks.h"
#include "rest/presets/checks/PresetPartChecks.h"
#include "rest/presets/checks/PresetValidationReport.h"
#include "core/presets/data/PresetData.h"
#include "core/presets/names/PresetNameRules.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Searched for anywhere inside a parameter name, not just at its start.
constexpr std::string_view kReservedMarker = "__STATE__RESERVED__";
constexpr std::string_view kExemptName = "Zesty Zarnuy";
// Must stay in lower case, because it is searched for in a lower-cased copy of the name.
constexpr std::string_view kForbiddenWord = "zarn";
constexpr size_t kMaxPackNameLength = 24;

// Words that may start with a lower-case letter inside a pack or preset name.
bool IsSmallWord(std::string_view word)
{
    // Built once, on first use. The match is exact, but a capitalised "The" needs no entry because
    // it does not start in lower case.
    static const std::set<std::string_view> words{
        "and",  "to", "in",   "of", "is", "as",  "at", "a",  "an", "it", "or",  "on",  "the", "&",  "n",  "for",
        "into", "w",  "with", "m7", "m9", "bpm", "la", "du", "le", "un", "les", "des", "ne",  "de", "it)"};
    return words.count(word) != 0;
}

// Digits and quotes exempt a word or a comment from the capital rule.
bool IsExemptLead(char c)
{
    return (c >= '0' && c <= '9') || c == '\'' || c == '"';
}

// Tests ASCII letters only; the bytes of an accented letter are neither lower nor upper case here.
bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool PresetMetadataValidationContains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Cuts at the space character only. Two blanks in a row or one at the end give an empty word, and
// an empty text gives one empty word, so users must cope with those. The views refer to the given
// text, which has to outlive them.
std::vector<std::string_view> SplitAtBlanks(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start <= text.size())
    {
        // The last word has no blank after it; find then returns npos, which min brings back to
        // the end of the text. The next start lies past the end and stops the loop.
        const size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// A word that must start with a capital and does not.
bool StartsLowerCase(std::string_view word)
{
    // The test for an empty word must come first, as front() needs at least one character. "bass"
    // is caught; "for" and "808" are not.
    return !word.empty() && !IsSmallWord(word) && !IsExemptLead(word.front()) && IsLower(word.front());
}

// Spellings the preset names of the library use on purpose: "wOW", "d'Or", "dB", "'80s",
// "(Mono)", "(2)".
bool IsNameWordException(std::string_view word)
{
    // The rules look at the second character, so a single letter gets no exception.
    if (word.size() < 2)
        return false;
    const char first = word[0];
    const char second = word[1];
    return (first == 'w' && IsUpper(second)) || (first == 'd' && second == '\'') || (first == 'd' && second == 'B') ||
           (first == '\'' && IsDigit(second)) || (first == '(' && (IsUpper(second) || IsDigit(second)));
}

std::string PresetMetadataValidationTrim(const std::string& text)
{
    constexpr const char* blanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // Blanks inside the text stay. For "  Hi " the first kept position is 2 and the last is 3, so
    // 3 - 2 + 1 = 2 characters are taken.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool Holds(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool Holds(const TaxonomySets::NameSet& set, const std::string& text)
{
    return set.find(text) != set.end();
}

bool IsExtraPack(const TaxonomySets::Sets& names, uint32_t instrument, const std::string& pack)
{
    // An instrument without an entry has no extra packs.
    const auto found = names.extraPacks.find(instrument);
    return found != names.extraPacks.end() && Holds(found->second, pack);
}

void CheckComment(PresetValidationReport& warnings, PresetData& preset, const std::string& label)
{
    std::string& comment = preset.mId.mComment;
    // Trimming can only remove characters, so comparing the sizes is enough to see a change.
    if (std::string trimmed = PresetMetadataValidationTrim(comment); trimmed.size() != comment.size())
    {
        // Has to precede the assignment, so that findings made earlier in the run keep the comment
        // as it was.
        warnings.BeforeChange(preset);
        comment = std::move(trimmed);
    }
    // Returning here also guarantees that back() and front() below have characters to read.
    if (comment.size() < 2)
    {
        warnings.Add(19, label, preset);
        return;
    }
    // Does not return: a comment of 2 to 19 bytes that also lacks its end mark gets both findings.
    if (comment.size() < 20)
        warnings.Add(18, label, preset);
    const char last = comment.back();
    if (last != '.' && last != '?' && last != '!')
        warnings.Add(1, label, preset);
    const char first = comment.front();
    // rfind from position 0 is a test for the prefix, so ".IN" later in the comment gives no
    // exemption.
    const bool sampleIndexComment = preset.mId.mInstrumentIdx == 26 && comment.rfind(".IN", 0) == 0;
    if (!IsUpper(first) && !IsExemptLead(first) && !sampleIndexComment)
        warnings.Add(0, label, preset);
}

void CheckTaxonomy(PresetValidationReport& errors, const PresetData& preset, const PresetTaxonomy::TextTable& types,
                   const std::string& label)
{
    const PresetDataId& id = preset.mId;
    // An empty type table switches the whole check off instead of making every type invalid.
    if (types.empty())
        return;
    const auto type = types.find(id.mType);
    // Without a known type there is no subtype list to compare with, so the check ends after this
    // finding.
    if (type == types.end())
    {
        errors.Add(21, "Invalid Type " + id.mType + " for file " + label, preset);
        return;
    }
    // For these presets the type has been checked above, but the subtype is not.
    if (id.mInstrumentIdx == 26 && id.mMode == eMode_Single)
        return;
    // A template may leave its subtype empty; if it has one, it must be in the list like that of
    // other types.
    if (id.mSubtype.empty() && id.mType == "Template")
        return;
    if (id.mSubtype.empty() || !Holds(type->second, id.mSubtype))
        errors.Add(11, "Invalid SubType " + id.mSubtype + " [Type:" + id.mType + "] for file " + label, preset);
}

// A preset named exactly "Default" must be a template with no subtype and no characteristics. The
// type rule is dropped when the current product is an effect. CheckTaxonomy accepts an empty
// subtype for templates, so the two checks agree.
void CheckDefaultPreset(PresetValidationReport& errors, const PresetData& preset, const std::string& label)
{
    const PresetDataId& id = preset.mId;
    if (id.mName != "Default")
        return;
    if (id.mType != "Template" && !PresetTaxonomy::IsCurrentProductEffect())
        errors.Add(21, "Expected Type:Template for file " + label, preset);
    if (!id.mSubtype.empty())
        errors.Add(11, "Expected empty Subtype for file " + label, preset);
    // Gives one finding for each category that holds values, however many values it has.
    for (const auto& [category, values] : id.mCharacteristics)
        if (!values.empty())
            errors.Add(10, "Expected empty characs for file " + label, preset);
}

void CheckPack(PresetValidationReport& errors, const PresetData& preset, const std::vector<std::string>& acceptedPacks,
               const TaxonomySets::Sets& names, const std::string& label, bool& modified)
{
    const PresetDataId& id = preset.mId;
    const uint32_t instrument = id.mInstrumentIdx;
    // For these instruments a pack may come from their own extra list or from the accepted packs,
    // and a wrong pack does not raise modified. For the others the accepted packs alone count, and
    // a wrong one does.
    const bool hasExtraPacks = (instrument == 26 && id.mMode == eMode_Single) || instrument == 22 || instrument == 66;
    if (hasExtraPacks)
    {
        if (!IsExtraPack(names, instrument, id.mPackName) && !Holds(acceptedPacks, id.mPackName))
            errors.Add(24, id.mPackName + " for file " + label, preset);
        return;
    }
    if (!Holds(acceptedPacks, id.mPackName))
    {
        errors.Add(24, id.mPackName + " for file " + label, preset);
        modified = true;
    }
}

void CheckNames(PresetValidationReport& errors, const PresetData& preset, const std::string& label)
{
    const PresetDataId& id = preset.mId;
    const std::vector<std::string_view> packWords = SplitAtBlanks(id.mPackName);
    // "Music for Film" passes because "for" is a small word; "Deep bass" is reported.
    if (std::any_of(packWords.begin(), packWords.end(), StartsLowerCase))
        errors.Add(17, "Pack " + id.mPackName + " for file " + label, preset);
    if (PresetMetadataValidationContains(id.mPackName, "_"))
        errors.Add(6, id.mPackName, preset);

    std::string lower = id.mName;
    // Converts ASCII letters by hand, so the result does not depend on the locale and other bytes
    // stay as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; });
    // The exemption compares the name in its original case, while the word is found in any case
    // and also inside longer words.
    if (id.mName != kExemptName && PresetMetadataValidationContains(lower, kForbiddenWord))
        errors.Add(28, id.mName, preset);

    // The length is counted in bytes: 24 passes and 25 is reported.
    if (id.mPackName.size() > kMaxPackNameLength)
        errors.Add(20,
                   std::to_string(kMaxPackNameLength) + " characters max for instrument " +
                       PresetTaxonomy::GetInstrumentDisplayName(id.mInstrumentIdx),
                   preset);

    if (PresetMetadataValidationContains(id.mName, "( "))
        errors.Add(2, label, preset);
    if (PresetMetadataValidationContains(id.mName, " )"))
        errors.Add(3, label, preset);
    if (PresetMetadataValidationContains(id.mName, "_"))
        errors.Add(4, label, preset);

    const std::vector<std::string_view> nameWords = SplitAtBlanks(id.mName);
    // The spelling exceptions hold for preset names only: "dB" passes here but is reported in a
    // pack name.
    if (std::any_of(nameWords.begin(), nameWords.end(),
                    [](std::string_view word) { return StartsLowerCase(word) && !IsNameWordException(word); }))
        errors.Add(5, label, preset);
}

void CheckLeftoverMappings(PresetValidationReport& errors, const PresetData& preset, const std::string& label)
{
    // CheckSorvanelMultiPreset reads the mappings of these multis under a "_Slot1_" prefix, so
    // mapped texts under the plain names looked up below are reported. Two-part multis do use the
    // plain names and are left out.
    if (preset.mId.mInstrumentIdx != PresetTaxonomy::kMultiProduct || preset.mId.IsTwoPartMulti())
        return;
    for (int macro = 1; macro <= 4; ++macro)
        for (int mapping = 1; mapping <= 36; ++mapping)
        {
            const std::string name = "Macro" + std::to_string(macro) + "_Mapped" + std::to_string(mapping);
            const auto found = preset.mStringParameters.find(name);
            if (found != preset.mStringParameters.end() && IsMappedText(found->second))
                errors.Add(13, name + " mapped in " + label, preset);
        }
}

} // namespace

std::string GetPresetFileLabel(const PresetData& preset)
{
    return PresetTaxonomy::GetInstrumentName(preset.mId.mInstrumentIdx, true) + "/" +
           preset.mId.GetFilePath({}, preset.mId.mIsFactory).string();
}

void ValidatePresetMetadata(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                            const PresetTaxonomy::TextTable& types, const PresetTaxonomy::TextTable& characteristics,
                            const std::vector<std::string>& acceptedPacks, bool& modified)
{
    // Supplies the loaded name sets; a caller with sets of its own uses the overload below.
    ValidatePresetMetadata(errors, warnings, preset, types, characteristics, acceptedPacks, modified,
                           TaxonomySets::LoadedSets());
}

void ValidatePresetMetadata(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                            const PresetTaxonomy::TextTable& types, const PresetTaxonomy::TextTable& characteristics,
                            const std::vector<std::string>& acceptedPacks, bool& modified,
                            const TaxonomySets::Sets& names)
{
    // A reference into the preset, so it follows the trimming of the comment.
    const PresetDataId& id = preset.mId;
    const uint32_t instrument = id.mInstrumentIdx;
    // Presets of a superseded instrument are converted, not released.
    if (PresetTaxonomy::IsSuperseded(instrument))
        return;
    const std::string label = GetPresetFileLabel(preset);

    if (!id.mIsFactory)
    {
        errors.Add(8, label, preset);
        // Signals the finding to the caller; the factory flag itself is left as it is. The
        // favourite flag below is treated the same way.
        modified = true;
    }
    if (id.mIsFavorite)
    {
        errors.Add(9, label, preset);
        modified = true;
    }
    if (instrument == PresetTaxonomy::kMultiProduct && id.mMode == eMode_Single)
        errors.Add(34, label, preset);
    // Stops at the first variation that fails, so the preset gets one finding of this kind at
    // most.
    for (int which = 0; which <= 2; ++which)
        if (!preset.CheckInstrumentVariation(which))
        {
            errors.Add(7, label, preset);
            break;
        }

    CheckTaxonomy(errors, preset, types, label);
    // The sound designer is looked up even when empty, whereas an empty tribute artist is
    // accepted.
    if (!Holds(names.soundDesigners, id.mSoundDesigner))
        errors.Add(22, "Invalid Sound Designer " + id.mSoundDesigner + " for file " + label, preset);
    if (!id.mArtist.empty() && !Holds(names.tributeArtists, id.mArtist))
        errors.Add(23, "Invalid Tribute Artist " + id.mArtist + " for file " + label, preset);
    CheckDefaultPreset(errors, preset, label);
    CheckPack(errors, preset, acceptedPacks, names, label, modified);

    // In a category the table does not know, each value is an error; a category without values
    // gives none.
    for (const auto& [category, values] : id.mCharacteristics)
    {
        const auto allowed = characteristics.find(category);
        for (const std::string& value : values)
            if (allowed == characteristics.end() || !Holds(allowed->second, value))
                errors.Add(10, category + "|" + value + " for file " + label, preset);
    }

    for (const auto& [name, value] : preset.mStringParameters)
        if (PresetMetadataValidationContains(name, kReservedMarker))
        {
            warnings.Add(15, "Data param __STATE__RESERVED__ found for file " + label, preset);
            break;
        }

    CheckComment(warnings, preset, label);
    CheckNames(errors, preset, label);

    // Part 0 is checked for every instrument that gets this far, parts 1 and 2 for multis only.
    CheckMacroRanges(warnings, preset, label, 0);
    if (instrument == PresetTaxonomy::kMultiProduct)
    {
        CheckMacroRanges(warnings, preset, label, 1);
        CheckMacroRanges(warnings, preset, label, 2);
        CheckPartActive(errors, preset, label, 1);
        CheckPartActive(errors, preset, label, 2);
    }
    CheckLeftoverMappings(errors, preset, label);
}

void PresetData::CheckNameAndFileName(PresetValidationReport& errors, const std::string& fileName) const
{
    // The limit is 13 bytes for instrument 66 and 32 for the rest; a name of exactly that length
    // passes.
    const size_t maxLength = mId.mInstrumentIdx == 66 ? 13 : 32;
    if (mId.mName.size() > maxLength)
        errors.Add(31,
                   mId.mName + " (" + std::to_string(maxLength) + " characters max for instrument " +
                       PresetTaxonomy::GetInstrumentName(mId.mInstrumentIdx, true) + ")",
                   *this);
    // A result of 0 means that no rule is broken; another number selects the message.
    if (const int rule = CheckUserName(mId.mName); rule != 0)
        errors.Add(30, UserNameMessage(rule, ""), *this);
    // The stored name and the file name go through the same test, and the suffix tells which of
    // them failed. Both can be reported.
    if (!PresetTaxonomy::IsValidPresetName(mId.mName))
        errors.Add(29, mId.mName + " - [PDATA]", *this);
    if (!PresetTaxonomy::IsValidPresetName(fileName))
        errors.Add(29, fileName + " - [DISK]", *this);
}

} // namespace Tarvel::JuceTarvelLib
