#pragma once

// The sound-design tools' dictionary: one hunspell instance over the en_US affix and word files,
// with the maker's own word list added. Owned by the sound-design controller; the validation's
// worker and the tutorial editor use it one at a time.

#include "rest/presets/checks/CommentSpellCheck.h"

#include <memory>
#include <string>
#include <vector>

class Hunspell;

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

// Threads: one thread at a time: the validation's worker or the tutorial editor's message thread.
class SpellChecker : public ISpellChecker
{
public:
    // None unless both files exist; a missing or unreadable extra word list is ignored.
    static std::unique_ptr<SpellChecker> Open(const std::string& affixFile, const std::string& dictionaryFile,
                                              const std::string& extraWords);
    ~SpellChecker() override;
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    bool spell(const std::string& word) override;
    std::vector<std::string> suggest(const std::string& word) override;

private:
    explicit SpellChecker(std::unique_ptr<Hunspell> hunspell);
    std::unique_ptr<Hunspell> m_hunspell;
};

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
