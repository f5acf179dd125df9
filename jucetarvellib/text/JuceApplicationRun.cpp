/*
 * Copies the program's words as valid UTF-8 into static storage and starts JUCE's application
 * runner on them.
 */
#include "JuceApplicationRun.h"

#include <juce_events/juce_events.h>

#include <string>
#include <vector>

#include "JuceText.h"

namespace Tarvel
{

int RunJuceApplication(int argc, const char* const* argv)
{
    // JUCE keeps the pointers it is given: they outlive the runner.
    static std::vector<std::string> words;
    static std::vector<const char*> pointers;
    words.clear();
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        words.push_back(ValidUtf8(argv[i]));
    // Pointers are taken once words has stopped growing: growth moves the strings and would leave
    // earlier pointers dangling.
    pointers.clear();
    for (const std::string& word : words)
        pointers.push_back(word.c_str());
    pointers.push_back(nullptr);
    return juce::JUCEApplicationBase::main(static_cast<int>(words.size()), pointers.data());
}

} // namespace Tarvel
