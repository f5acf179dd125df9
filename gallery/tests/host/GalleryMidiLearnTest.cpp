// The gallery's MIDI learn across a restart: a configuration the user saved is offered again at
// the next start, and the one set as the default of the controller in use is current from the
// start on, its bindings in effect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BasicToolsTestSupport.h"
#include "host/GalleryMidiLearn.h"
#include "host/InstrumentParameters.h"

namespace
{

using namespace Tarvel::Gallery;
using Tarvel::JuceTarvelLib::MidiAssignmentConfig;

// Learns note 48's controller for Macro 1 and saves the configuration as "Mine", set as the
// controller's default or not.
void LearnAndSave(InstrumentParameters& parameters, bool asDefault)
{
    GalleryMidiLearn learn(parameters);
    learn.SetMidiLearnMode(true);
    learn.SetMidiLearnParam(parameters.Find("Macro 1"), false);
    learn.HandleController(48, 0, 100);
    learn.SetMidiLearnMode(false);
    MidiAssignmentConfig copy = learn.GetCurrentMidiConfig(false);
    copy.SetName("Mine");
    copy.SetFactory(false);
    learn.StoreMidiConfig({"Mine", false}, copy, false);
    learn.SetCurrentMidiConfigName({"Mine", false});
    if (asDefault)
        learn.SetRememberedConfig(learn.GetMidiControllerIndex(learn.GetCurrentFallbackMidiConfigName()), "Mine");
    ASSERT_TRUE(learn.SaveAllMIDIConfigs()) << learn.LastWriteError();
}

TEST(GalleryMidiLearnTest, WhatTheUserSavedIsBackAtTheNextStart)
{
    for (const bool asDefault : {true, false})
    {
        SCOPED_TRACE(asDefault ? "set as the default" : "only saved");
        TestSupport::TempFolder config{"qc-gallery-midi"};
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        {
            InstrumentParameters parameters;
            ASSERT_NO_FATAL_FAILURE(LearnAndSave(parameters, asDefault));
        }
        InstrumentParameters parameters;
        GalleryMidiLearn learn(parameters);
        EXPECT_TRUE(learn.HasMidiConfig({"Mine", false})) << "not offered";
        EXPECT_EQ(learn.GetCurrentMidiConfigName(), asDefault ? "Mine" : GalleryMidiLearn::kDefaultConfig);
        const float before = parameters.At(parameters.Find("Macro 1"))->normalized;
        learn.HandleController(48, 0, 127);
        const float after = parameters.At(parameters.Find("Macro 1"))->normalized;
        if (asDefault)
            EXPECT_GT(after, before) << "the learned key does not move Macro 1";
        else
            EXPECT_EQ(after, before);
        unsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace
