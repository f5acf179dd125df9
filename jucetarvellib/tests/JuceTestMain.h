// The entry point of the framework's test binaries: GoogleTest over an initialised JUCE.
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>

namespace JuceTestMain
{

// JUCE installs its X error handler only when an application factory is set.
inline juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}

inline int Run(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    juce::JUCEApplicationBase::createInstance = &NoApplication;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}

} // namespace JuceTestMain
