#pragma once

// The spelling of a preset's comment during pack validation: every word the checker rejects
// becomes one warning with the checker's suggestions. The checker is the sound-design tools'
// dictionary, seen through ISpellChecker.

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

class PresetData;
class PresetValidationReport;

// Threads: run on the thread of the validation that calls it (its worker); the checker is used one thread at
// a time.
class ISpellChecker
{
public:
    virtual ~ISpellChecker() = default;
    // True when the word is spelled right.
    virtual bool spell(const std::string& word) = 0;
    virtual std::vector<std::string> suggest(const std::string& word) = 0;
};

// One warning per misspelled word of the comment: "<preset name>: <word>", then
// " -> (<suggestions>)" when there are any. Presets of instruments 16 and 18 are skipped.
void CheckCommentSpelling(PresetValidationReport& warnings, const PresetData& preset, ISpellChecker& checker);

// Appends each misspelled token of the stream's words, with its suggestions, to misspelled;
// true when there was one.
bool SpellCheckText(std::istream& text, ISpellChecker& checker, std::vector<std::string>& misspelled);

// The tokens of one word: one trailing punctuation mark and enclosing brackets or quotes
// dropped (word is narrowed to what is left), then cut once at an inner "/".
void SplitSpellCheckToken(std::string_view& word, std::vector<std::string_view>& tokens);

} // namespace Tarvel::JuceTarvelLib
