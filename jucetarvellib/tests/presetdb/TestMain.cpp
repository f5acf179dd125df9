#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "CLog.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Every statement is logged at notice level; the tests look at those lines.
    CLog::GetInstance()->SetCategoryLevel("database", CLog::Notice);
    // A playlist import keeps the message loop running while its task works.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
