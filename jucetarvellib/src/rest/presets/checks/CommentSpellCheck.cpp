#include "rest/presets/checks/CommentSpellCheck.h"

#include "rest/presets/checks/PresetValidationReport.h"
#include "core/presets/data/PresetData.h"

#include <sstream>

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr std::string_view kTrailingPunctuation = "?,;:!+&-;.";
constexpr std::pair<char, char> kEnclosingPairs[] = {{'(', ')'}, {'[', ']'}, {'"', '"'}, {'\'', '\''}};

} // namespace

void SplitSpellCheckToken(std::string_view& word, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    if (!word.empty() && kTrailingPunctuation.find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
    if (word.size() > 1)
        for (const auto& [open, close] : kEnclosingPairs)
            if (word.front() == open && word.back() == close)
            {
                word = word.substr(1, word.size() - 2);
                break;
            }
    if (word.size() > 1)
    {
        const size_t slash = word.find('/');
        if (slash != std::string_view::npos && slash != 0 && slash != word.size() - 1)
        {
            tokens.push_back(word.substr(0, slash));
            tokens.push_back(word.substr(slash + 1));
            return;
        }
    }
    tokens.push_back(word);
}

bool SpellCheckText(std::istream& text, ISpellChecker& checker, std::vector<std::string>& misspelled)
{
    bool failed = false;
    std::vector<std::string_view> tokens;
    std::string word;
    while (text >> word)
    {
        std::string_view view(word);
        SplitSpellCheckToken(view, tokens);
        for (const std::string_view token : tokens)
        {
            const std::string candidate(token);
            if (checker.spell(candidate))
                continue;
            failed = true;
            std::string entry = candidate;
            const std::vector<std::string> suggestions = checker.suggest(candidate);
            if (!suggestions.empty())
            {
                entry += " -> (";
                for (size_t i = 0; i < suggestions.size(); ++i)
                    entry += (i == 0 ? "" : ", ") + suggestions[i];
                entry += ")";
            }
            misspelled.push_back(std::move(entry));
        }
    }
    return failed;
}

void CheckCommentSpelling(PresetValidationReport& warnings, const PresetData& preset, ISpellChecker& checker)
{
    // Comments of these two instruments are not spell-checked.
    if (preset.mId.mInstrumentIdx == 16 || preset.mId.mInstrumentIdx == 18)
        return;
    const std::string prefix = preset.mId.mName + ": ";
    std::istringstream text(preset.mId.mComment);
    std::vector<std::string> misspelled;
    if (!SpellCheckText(text, checker, misspelled))
        return;
    for (const std::string& entry : misspelled)
        warnings.Add(43, prefix + entry, preset);
}

} // namespace Tarvel::JuceTarvelLib
