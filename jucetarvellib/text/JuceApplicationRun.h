#pragma once

namespace Tarvel
{

// JUCE's application runner over the program's own words, each made valid UTF-8 first (every
// invalid sequence as U+FFFD). JUCE keeps argv and converts each word unchecked when it hands
// the command line to initialise(), and argv[0] when the invoked file is asked for: a word that
// is not UTF-8 would write past its block. The words live as long as the process, as JUCE's
// copy of argv does. Returns what JUCEApplicationBase::main returns.
int RunJuceApplication(int argc, const char* const* argv);

} // namespace Tarvel
