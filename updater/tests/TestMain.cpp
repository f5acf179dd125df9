// The updater's unit tests: GoogleTest over an initialised JUCE, no display.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>

namespace
{
// JUCE installs its X error handler only when an application factory is set.
juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
