// The comment spell check with a fake checker: the tokens of a word and the warnings.

#include "rest/presets/checks/CommentSpellCheck.h"
#include "rest/presets/checks/PresetValidationReport.h"
#include "core/presets/data/PresetData.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace Tarvel::JuceTarvelLib;

// Gathers the message texts filed under key 43 of the report, in stored order. With no such key
// the result is an empty list, so a message filed under another number shows up as a mismatch in
// the callers' comparisons.
std::vector<std::string> Texts(const PresetValidationReport& report)
{
    std::vector<std::string> texts;
    if (const auto found = report.entries.find(43); found != report.entries.end())
        for (const auto& entry : found->second)
            texts.push_back(entry.text);
    return texts;
}

// Leaves the comment empty; each test sets its own before running the check.
PresetData PresetCommentSpellingPreset(uint32_t instrument, const std::string& name)
{
    PresetData preset;
    preset.mId.mInstrumentIdx = instrument;
    preset.mId.mName = name;
    return preset;
}

// A dictionary of a few words, with suggestions for some of the others.
class FakeSpellChecker : public ISpellChecker
{
public:
    // The lookup is exact and case-sensitive, which is why both "Warm" and "warm" are in the list.
    bool spell(const std::string& word) override { return known.count(word) != 0; }
    std::vector<std::string> suggest(const std::string& word) override
    {
        const auto found = suggestions.find(word);
        return found == suggestions.end() ? std::vector<std::string>{} : found->second;
    }

    // "brigt" and "leed" are absent here, and just "brigt" has suggestions below, so the two forms
    // of warning can be told apart.
    std::set<std::string> known{"Warm", "pads", "with", "a", "bright", "lead", "warm", "lush", "leads"};
    std::map<std::string, std::vector<std::string>> suggestions{{"brigt", {"bright", "brig"}}};
};

TEST(PresetCommentSpelling, TokensOfAWord)
{
    // A slash splits when text stands on both sides, and just the first one counts: "a/b/c" gives
    // "a" and "b/c", while "/pads" and "pads/" stay whole. An opening bracket goes together with
    // its closing one, so "(x" is unchanged. One trailing mark is dropped, so "word;;" keeps a
    // semicolon. A word of pure punctuation yields one empty token, not an empty list.
    const struct
    {
        std::string word;
        std::vector<std::string> tokens;
    } cases[] = {
        {"(warm).", {"warm"}},
        {"'lush',", {"lush"}},
        {"pads/leads", {"pads", "leads"}},
        {"a/b/c", {"a", "b/c"}},
        {"/pads", {"/pads"}},
        {"pads/", {"pads/"}},
        {"[x]", {"x"}},
        {"\"q\"", {"q"}},
        {"(x", {"(x"}},
        {".", {""}},
        {"()", {""}},
        {"a.", {"a"}},
        {"word;;", {"word;"}},
        {"(pads/leads)", {"pads", "leads"}},
    };
    for (const auto& c : cases)
    {
        std::string_view view(c.word);
        // The seeded entry proves that the split replaces earlier contents of the list. The tokens
        // are views, so the word they come from must outlive them.
        std::vector<std::string_view> tokens{"stale"};
        SplitSpellCheckToken(view, tokens);
        EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), c.tokens) << c.word;
    }
}

TEST(PresetCommentSpelling, OneWarningPerMisspelledToken)
{
    FakeSpellChecker checker;
    PresetData preset = PresetCommentSpellingPreset(2, "Glow");
    // The slash word holds two misspellings and must give two warnings, while "lead." passes once
    // its full stop is dropped.
    preset.mId.mComment = "Warm pads with a brigt/leed lead.";
    PresetValidationReport warnings("/p");
    CheckCommentSpelling(warnings, preset, checker);
    EXPECT_EQ(Texts(warnings), (std::vector<std::string>{"Glow: brigt -> (bright, brig)", "Glow: leed"}));

    preset.mId.mComment = "Warm pads with a bright lead.";
    PresetValidationReport clean("/p");
    CheckCommentSpelling(clean, preset, checker);
    EXPECT_TRUE(clean.IsEmpty());

    // The same misspellings that warn for instrument 2 must leave the report empty for instruments
    // 16 and 18.
    for (const uint32_t instrument : {16u, 18u})
    {
        PresetData skipped = PresetCommentSpellingPreset(instrument, "Glow");
        skipped.mId.mComment = "brigt leed";
        PresetValidationReport report("/p");
        CheckCommentSpelling(report, skipped, checker);
        EXPECT_TRUE(report.IsEmpty()) << instrument;
    }

    // Unlike the token split, this call appends: "earlier" stays in front and "zzz" follows it.
    std::istringstream text("zzz warm");
    std::vector<std::string> misspelled{"earlier"};
    EXPECT_TRUE(SpellCheckText(text, checker, misspelled));
    EXPECT_EQ(misspelled, (std::vector<std::string>{"earlier", "zzz"}));
}

} // namespace
