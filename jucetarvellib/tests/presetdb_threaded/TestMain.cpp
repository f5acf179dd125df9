#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // A playlist import keeps the message loop running while its task works.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
