// The runtime of the test programs over JUCE: GoogleTest inside an initialised JUCE, so that
// the tests may use the message thread, components and (under Xvfb) windows.
#pragma once

#include "TestMain.h"
#include "XEventQueueWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace JuceTestMain
{

// JUCE installs its X error handler only when an application factory is set.
inline juce::JUCEApplicationBase* NoApplication()
{
    return nullptr;
}

// The BeforeShutdown steps run after the tests while JUCE is still up: services that hold JUCE
// objects are destroyed there, so that JUCE's leak check at shutdown finds nothing left.
inline int Run(int argc, char** argv)
{
    return TestMain::Run(argc, argv, [](const std::function<int()>& tests) {
        juce::JUCEApplicationBase::createInstance = &NoApplication;
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        // As the programs do: a typed key or click must not wait in Xlib's queue.
        Tarvel::XEventQueueWatch xEvents;
        return tests();
    });
}

} // namespace JuceTestMain
