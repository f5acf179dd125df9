/*
 * Checks that the dictionary files exist before handing them to hunspell, then passes spelling and
 * suggestion calls straight to that instance.
 */
#include "rest/sounddesign/SpellChecker.h"

#include <hunspell/hunspell.hxx>

#include <filesystem>
#include <system_error>

namespace Tarvel::JuceTarvelLib::SoundDesignManager
{

namespace
{

bool IsFile(const std::string& path)
{
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

std::unique_ptr<SpellChecker> SpellChecker::Open(const std::string& affixFile, const std::string& dictionaryFile,
                                                 const std::string& extraWords)
{
    if (!IsFile(affixFile) || !IsFile(dictionaryFile))
        return nullptr;
    auto hunspell = std::make_unique<Hunspell>(affixFile.c_str(), dictionaryFile.c_str());
    if (IsFile(extraWords))
        (void)hunspell->add_dic(extraWords.c_str());
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<SpellChecker>(new SpellChecker(std::move(hunspell)));
}

SpellChecker::SpellChecker(std::unique_ptr<Hunspell> hunspell)
    : m_hunspell(std::move(hunspell))
{
}

// Defined here because deleting the instance needs the complete Hunspell type, which the header
// only declares.
SpellChecker::~SpellChecker() = default;

bool SpellChecker::spell(const std::string& word)
{
    return m_hunspell->spell(word);
}

std::vector<std::string> SpellChecker::suggest(const std::string& word)
{
    return m_hunspell->suggest(word);
}

} // namespace Tarvel::JuceTarvelLib::SoundDesignManager
