// Repairs of validation findings: the report entry's copy of the preset is changed by code,
// then stored in place of the old file.
#include "rest/sounddesign/SoundDesignerModeController.h"

#include "BasicTools.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/presets/manager/IPresetManager.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

// Words are compared exactly, in lower case and with any brackets attached. That is why "it)" has
// its own entry, and why "(of" does not count as small.
constexpr std::array<const char*, 32> kSmallWords{
    "and", "to",   "in", "of",   "is", "as", "at",  "a",  "an", "it", "of", "or",  "on",  "the", "&",  "n",
    "for", "into", "w",  "with", "m7", "m9", "bpm", "la", "du", "le", "un", "les", "des", "ne",  "de", "it)"};

bool IsSmallWord(const std::string& word)
{
    return std::find(kSmallWords.begin(), kSmallWords.end(), word) != kSmallWords.end();
}

// The test for an empty word comes first, since word[0] is read afterwards. A word such as "808"
// is left alone because a digit has no capital.
bool TakesCapital(const std::string& word)
{
    return !word.empty() && !IsSmallWord(word) && !std::isdigit(static_cast<unsigned char>(word[0]));
}

// Splits at each single space, so n spaces give n + 1 words, some of them empty. "a  b" gives "a",
// "" and "b", and joining them with spaces restores the original spacing.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t end; (end = text.find(' ', start)) != std::string::npos; start = end + 1)
        words.push_back(text.substr(start, end - start));
    words.push_back(text.substr(start));
    return words;
}

// Each word that takes a capital gets one: its first character, or the one after "(".
std::string TitleCase(const std::string& text)
{
    // "rise (of) the 80s pad" becomes "Rise (Of) the 80s Pad": "the" is a small word, "80s" starts
    // with a digit, and "(of)" is not on the list with its brackets. Letters after the first are
    // not lowered.
    std::vector<std::string> words = Words(text);
    bool changed = false;
    for (std::string& word : words)
    {
        if (!TakesCapital(word))
            continue;
        // The size test keeps a lone "(" from being read past its end.
        const size_t at = word[0] == '(' && word.size() > 1 ? 1 : 0;
        word[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[at])));
        changed = true;
    }
    if (!changed)
        return text;
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i)
        joined += (i == 0 ? "" : " ") + words[i];
    return joined;
}

// A word in brackets counts by the letter after "(", as the name check reads it.
bool IsTitleCase(const std::string& text)
{
    for (const std::string& word : Words(text))
    {
        if (!TakesCapital(word))
            continue;
        // Only A to Z pass. A word starting with another symbol, such as "-", fails even after
        // TitleCase, which cannot change it, so the repair is then reported as not done.
        const char first = word[0] == '(' && word.size() > 1 ? word[1] : word[0];
        if (first < 'A' || first > 'Z')
            return false;
    }
    return true;
}

// Gives the part of the path before the old name, to which the callers append the new one:
// "User/Keys/Soft_Pad" with "Soft_Pad" gives "User/Keys/".
std::string Prefix(const std::string& path, const std::string& old)
{
    const size_t at = path.find(old);
    return at == std::string::npos ? path : path.substr(0, at);
}

// The comparison is purely textual and does not touch the disk, so neither file has to exist.
// "Keys/./Lead" and "Keys/Lead" are the same path here.
bool ValidationFixesSamePath(const std::string& a, const std::string& b)
{
    return std::filesystem::path(a).lexically_normal().generic_string() ==
           std::filesystem::path(b).lexically_normal().generic_string();
}

} // namespace

// Applies the repair that belongs to the entry's code and tells whether it worked. Only the entry
// in memory changes; FixPreset stores it afterwards and works out the target file from the changed
// id.
bool SoundDesignerModeController::FixPresetData(ReportEntry& entry)
{
    PresetData& preset = entry.preset.Edit();
    PresetDataId& id = preset.mId;
    // An empty old name would be found at position 0, and Prefix would then drop the whole display
    // path.
    if (id.mName.empty() || id.mPackName.empty())
        return false;
    // Copies, because the two lambdas below overwrite the id's fields and the old texts are still
    // needed to cut the path.
    const std::string oldName = id.mName;
    const std::string oldPack = id.mPackName;
    const auto renamed = [&entry, &preset, &oldName](const std::string& name) {
        entry.displayPath = Prefix(entry.displayPath, oldName) + name;
        preset.mId.mName = name;
    };
    // Everything after the pack is rebuilt, so the name has to follow it again:
    // "User/My_Pack/Lead" becomes "User/My Pack/Lead".
    const auto repacked = [&entry, &preset, &oldPack](const std::string& pack) {
        entry.displayPath = Prefix(entry.displayPath, oldPack) + pack + "/" + preset.mId.mName;
        preset.mId.mPackName = pack;
    };
    std::string& comment = id.mComment;
    switch (entry.code)
    {
    case 0:
        if (!comment.empty())
            comment[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(comment[0])));
        // A leading digit is accepted as well as a capital, and so is ".IN" at the start for
        // instrument 26. An empty comment cannot be repaired and gives false.
        return (!comment.empty() && (std::isupper(static_cast<unsigned char>(comment[0])) ||
                                     std::isdigit(static_cast<unsigned char>(comment[0])))) ||
               (id.mInstrumentIdx == 26 && comment.rfind(".IN", 0) == 0);
    case 1:
        // Trailing blanks go first so that the full stop touches the last word: "Warm pad  "
        // becomes "Warm pad.".
        while (!comment.empty() && std::isspace(static_cast<unsigned char>(comment.back())))
            comment.pop_back();
        comment += ".";
        return true;
    case 2:
        renamed(ReplaceAll(oldName, "( ", "("));
        return id.mName.find("( ") == std::string::npos;
    case 3:
        renamed(ReplaceAll(oldName, " )", ")"));
        return id.mName.find(" )") == std::string::npos;
    case 4:
        renamed(ReplaceAll(oldName, "_", " "));
        return id.mName.find('_') == std::string::npos;
    case 5:
        renamed(TitleCase(oldName));
        return IsTitleCase(id.mName);
    case 6:
    {
        std::string pack = ReplaceAll(oldPack, "_", " ");
        const size_t first = pack.find_first_not_of(" \t\r\n");
        // "_My_Pack_" is " My Pack " by now; the first and last kept characters are at 1 and 7, so
        // 7 are taken. A pack made only of blanks has no first character, and substr would throw
        // on npos.
        pack = first == std::string::npos ? std::string()
                                          : pack.substr(first, pack.find_last_not_of(" \t\r\n") - first + 1);
        repacked(pack);
        return id.mPackName.find('_') == std::string::npos;
    }
    case 7:
        for (int part = 0; part <= 2; ++part)
            if (!preset.CheckInstrumentVariation(part))
            {
                // Back to the variation the preset's own selector gives.
                (void)preset.UpdateVariationIndexFromParameter(part);
                break;
            }
        return true;
    case 8:
        if (!id.mIsFactory)
        {
            id.mIsFactory = true;
            const std::string user = "User/" + oldPack + "/" + oldName;
            // The flag and the displayed path change together: "User/Keys/Lead" becomes
            // "Factory/Keys/Lead". A path without that user part stays as it is.
            if (const size_t at = entry.displayPath.find(user); at != std::string::npos)
                entry.displayPath = entry.displayPath.substr(0, at) + "Factory/" + oldPack + "/" + oldName;
        }
        return true;
    case 9:
        id.mIsFavorite = false;
        return true;
    case 10:
        (void)id.FilterCharacteristics();
        return true;
    case 11:
        // A subtype that no type has is left to the designer.
        return id.FixTypeFromSubtype();
    case 12:
    {
        // The ranges are reset in the preset manager, not in the entry, so the preset is loaded
        // there first and its parameters are copied back. Its id is not taken over, and a failed
        // reset returns before the entry is changed.
        IPresetManager& host = *presetManager;
        (void)host.LoadPresetIntoInstrument(preset);
        if (!host.ResetMacroRanges())
            return false;
        const PresetData current = host.GetCurrentPresetData();
        preset.mParameters = current.mParameters;
        preset.mStringParameters = current.mStringParameters;
        return true;
    }
    case 13:
        (void)preset.RemoveMacrosParameters(0, 0u);
        return true;
    case 14:
        // Only parameters that exist are switched on, none is added: 0.0 becomes 1.0, while 0.7
        // stays.
        if (id.mInstrumentIdx == 60)
            for (const char* name : {"Part1_OnOff", "Part2_OnOff"})
                if (const auto found = preset.mParameters.find(name);
                    found != preset.mParameters.end() && found->second <= 0.5f)
                    found->second = 1.0f;
        return true;
    case 15:
        (void)preset.RemoveReservedStateParameters();
        return true;
    case 17:
        repacked(TitleCase(oldPack));
        return IsTitleCase(id.mPackName);
    // Other codes change nothing and count as success, so FixPresets still goes on to store the
    // preset.
    default:
        return true;
    }
}

// With notify set this is a complete task of its own, with the busy check, status and
// notification. FixPresets passes false because it does these once for the whole run.
bool SoundDesignerModeController::FixPreset(ReportEntry& entry, bool notify)
{
    if (notify && RefuseWhileBusy())
        return false;
    PresetBrowserController& controller = GetBrowserController();
    const std::string& name = entry.preset->mId.mName;
    const std::string target = controller.GetPresetFilePath(entry.preset->mId, true);
    // An empty target counts as not moved, so no old file is deleted on the strength of it.
    const bool moved = !target.empty() && !ValidationFixesSamePath(target, entry.filePath);
    std::error_code error;
    bool ok = false;
    std::string failure = "Error when trying to fix " + name;
    // A moved preset must not overwrite another one, so nothing is saved then. The error_code
    // overload returns false on a failed lookup instead of throwing.
    if (moved && std::filesystem::exists(std::filesystem::u8path(target), error))
        failure = "Not fixed: another preset already is " + target;
    else
    {
        // Saved first, in place of the old file only once written; the old file and its row go
        // only when the preset moved.
        ok = SavePresetLocked(*entry.preset);
        if (ok && moved && std::filesystem::exists(std::filesystem::u8path(entry.filePath), error))
        {
            // The old folder goes too once its last file has left. A folder that cannot be read
            // counts as not empty and stays.
            const std::filesystem::path folder = std::filesystem::u8path(entry.filePath).parent_path();
            DeletePresetByPath(entry.filePath);
            if (std::filesystem::is_empty(folder, error))
                std::filesystem::remove(folder, error);
        }
    }
    if (ok)
    {
        warningReport.RemoveFixedEntry(entry);
        errorReport.RemoveFixedEntry(entry);
    }
    // The browser is refreshed after a failure as well.
    controller.CleanUnusedRows(true);
    controller.ReloadFilterLists(false);
    controller.UpdateResults(true, true);
    if (!ok)
        SetStatus(0, failure);
    else if (notify)
        SetStatus(1, "Fixed " + name);
    if (notify)
    {
        RefreshInfoBar();
        NotifyTaskFinished();
    }
    return ok;
}

bool SoundDesignerModeController::FixPresets(const std::vector<ReportEntry>& entries)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (RefuseWhileBusy())
        return false;
    SetStatus(1, "Fixing...");
    progress = 0.0;
    taskState = Running;
    RefreshInfoBar();
    bool result = true;
    for (const ReportEntry& original : entries)
    {
        // The stop request is looked at between entries, so an entry already begun is finished.
        if (taskState == Stop)
            break;
        // The repair writes into the entry, and the caller's list is const.
        ReportEntry entry = original;
        try
        {
            // The order matters: a preset whose repair failed is not stored, because the second
            // call is then skipped.
            if (!FixPresetData(entry) || !FixPreset(entry, false))
                result = false;
        }
        catch (const std::exception& exception)
        {
            // The run goes on and ends as Done, whatever one entry did.
            result = false;
            SetStatus(0, exception.what());
        }
        // Four entries add 0.25 each. The division cannot meet zero, as an empty list never enters
        // the loop. Running the message loop afterwards lets the window repaint and a stop request
        // arrive.
        progress = progress + 1.0 / static_cast<double>(entries.size());
        (void)juce::MessageManager::getInstance()->runDispatchLoopUntil(fixPause);
    }
    // A stop that arrives during the last entry's pause is reported as cancelled too. The return
    // value tells only whether an entry failed, so a cancelled run can still return true.
    if (taskState == Stop)
    {
        progress = 1.0;
        SetStatus(2, "Fixing cancelled");
    }
    else if (result)
        SetStatus(1, "Fixed " + std::to_string(entries.size()) + " Presets");
    else
        SetStatus(2, "Some Fixes failed");
    // Observers are notified before the state becomes Done.
    NotifyTaskFinished();
    taskState = Done;
    return result;
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
