#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "CLog.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The current preset's path is logged at info level; the tests look for it.
    CLog::GetInstance()->SetCategoryLevel("preset", CLog::Info);
    // The test thread is the message thread.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
