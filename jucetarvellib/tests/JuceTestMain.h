// The entry point of the framework's test binaries: GoogleTest over an initialised JUCE.
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>
#include <functional>

namespace JuceTestMain
{

// JUCE installs its X error handler only when an application factory is set.
inline juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}

// beforeShutdown runs after the tests, while JUCE is still up: services that hold JUCE objects
// are destroyed there, so that JUCE's leak check at shutdown finds nothing left.
inline int Run(int argc, char** argv, const std::function<void()>& beforeShutdown = {})
{
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const int result = RUN_ALL_TESTS();
    if (beforeShutdown)
        beforeShutdown();
    return result;
}

} // namespace JuceTestMain
