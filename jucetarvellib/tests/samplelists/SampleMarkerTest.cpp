// The trim and loop overlay over fake parameters: the order and minimum-length rules for drags
// and for changes from elsewhere, the hit test, the minimum loop from the sample length, the
// loop reset after pushes while hidden, and the creation errors.
#include <gtest/gtest.h>

#include "SamplesTestSupport.h"
#include "rest/sampleviews/SampleMarker.h"

namespace
{

using namespace SamplesTestSupport;

const char* const kTitles[] = {"Sample Start", "Sample End",    "Loop Start", "Loop End",
                               "Loop Active",  "Tune Position", "Feedback"};

class SampleMarkerTest : public SamplesTest
{
protected:
    // Parameters 1 to 7 in the order of the titles, at start 0, end 1, loop 0 to 1.
    bool Build(const std::string& attributes = {}, int count = 7)
    {
        std::string params;
        for (int i = 0; i < count; ++i)
        {
            const int32_t id = i + 1;
            Param(id, {}, 0).value = (i == 1 || i == 3) ? 1.0f : 0.0f;
            params += R"(<multiple_params param=")" + std::to_string(id) + R"(" title=")" + kTitles[i] + R"("/>)";
        }
        if (!BuildWith(R"(<samplemarker title="M" x="0" y="0" w="400" h="100" )" + attributes + ">" + params +
                       "</samplemarker>"))
            return false;
        marker = Find<SampleMarker>("M");
        return marker != nullptr;
    }
    void Set(int32_t id, float value)
    {
        registry.At(id).value = value;
        registry.Notify(id);
    }
    std::vector<float> Values() const
    {
        return {marker->GetValue(0), marker->GetValue(1), marker->GetValue(2), marker->GetValue(3)};
    }
    float P(int32_t id) { return registry.At(id).value; }
    // Hovers the marker, then drags it to the normalised position.
    void Drag(int which, float to)
    {
        CallSlot<void()>(*marker, std::vector<std::string>{"TrimStartHover", "TrimEndHover", "LoopStartHover",
                                                           "LoopEndHover"}[static_cast<size_t>(which)]);
        marker->mouseDrag(DeclarativeUI::MakeSyntheticMouseEvent({to * 400.0f, 50.0f}, marker, {0.0f, 50.0f},
                                                                 juce::ModifierKeys::leftButtonModifier));
    }

    SampleMarker* marker = nullptr;
};

TEST_F(SampleMarkerTest, TheMinimumLoopComesFromTheSampleLength)
{
    ASSERT_TRUE(Build(R"(min-loop-w="4410")"));
    CallSlot<void(int)>(*marker, "SampleLength", 44100);
    EXPECT_FLOAT_EQ(marker->GetMinLoop(), 0.1f);
    CallSlot<void(int)>(*marker, "SampleLength", 1000);
    EXPECT_FLOAT_EQ(marker->GetMinLoop(), 1.0f);
    CallSlot<void(int)>(*marker, "SampleLength", 0);
    EXPECT_FLOAT_EQ(marker->GetMinLoop(), 0.0f);
    // 100 ms of a 48 kHz sample of 48000 frames; the last slot called decides.
    marker->minLoopMs = 100.0f;
    CallSlot<void(double, double)>(*marker, "SampleLengthAndSR", 48000.0, 48000.0);
    EXPECT_FLOAT_EQ(marker->GetMinLoop(), 0.1f);
}

TEST_F(SampleMarkerTest, DragsKeepTheMarkersInOrderAndPushTheLoop)
{
    ASSERT_TRUE(Build(R"(min-loop-w="4410")"));
    CallSlot<void(int)>(*marker, "SampleLength", 44100); // m = 0.1
    Set(1, 0.2f);
    Set(3, 0.25f);
    Set(4, 0.9f);
    ASSERT_EQ(Values(), (std::vector<float>{0.2f, 1.0f, 0.25f, 0.9f}));

    // The end dragged below the start stops a minimum loop after it and pulls the loop along.
    Drag(SampleMarker::kSampleEnd, 0.05f);
    EXPECT_FLOAT_EQ(marker->GetValue(1), 0.3f);
    EXPECT_FLOAT_EQ(marker->GetValue(3), 0.3f);
    EXPECT_FLOAT_EQ(marker->GetValue(2), 0.2f);
    EXPECT_FLOAT_EQ(P(2), 0.3f);
    EXPECT_FLOAT_EQ(P(3), 0.2f);
    EXPECT_FLOAT_EQ(P(4), 0.3f);

    // The loop end cannot pass the sample end nor come within m of the loop start.
    Drag(SampleMarker::kLoopEnd, 0.9f);
    EXPECT_FLOAT_EQ(marker->GetValue(3), 0.3f);
    Drag(SampleMarker::kLoopEnd, 0.0f);
    EXPECT_FLOAT_EQ(marker->GetValue(3), 0.3f); // LS + m = 0.3
    // The start dragged right pushes the loop start and the loop end.
    Drag(SampleMarker::kSampleEnd, 1.0f);
    Drag(SampleMarker::kSampleStart, 0.5f);
    EXPECT_FLOAT_EQ(marker->GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(marker->GetValue(2), 0.5f);
    EXPECT_NEAR(marker->GetValue(3), 0.6f, 1e-6f);
}

TEST_F(SampleMarkerTest, PreservedLoopSizeMovesTheLoopEndUntilTheSampleEnd)
{
    ASSERT_TRUE(Build(R"(preserve-loop-size="1")"));
    Set(3, 0.1f);
    Set(4, 0.3f);
    ASSERT_FLOAT_EQ(marker->GetLoopSize(), 0.2f);
    Set(2, 0.8f);
    Drag(SampleMarker::kLoopStart, 0.4f);
    EXPECT_FLOAT_EQ(marker->GetValue(2), 0.4f);
    EXPECT_FLOAT_EQ(marker->GetValue(3), 0.6f);
    Drag(SampleMarker::kLoopStart, 0.7f);
    EXPECT_FLOAT_EQ(marker->GetValue(3), 0.8f); // stopped at the sample end
}

TEST_F(SampleMarkerTest, ChangesFromElsewhereFollowTheRulesUnlessSwitchedOff)
{
    ASSERT_TRUE(Build());
    Set(3, 0.4f);
    Set(4, 0.6f);
    // A start beyond the loop pushes both loop markers and stays where it was put.
    Set(1, 0.5f);
    EXPECT_EQ(Values(), (std::vector<float>{0.5f, 1.0f, 0.5f, 0.6f}));
    EXPECT_FLOAT_EQ(P(3), 0.5f);
    // A loop start before the sample start is corrected, in the parameter too.
    Set(3, 0.1f);
    EXPECT_FLOAT_EQ(marker->GetValue(2), 0.5f);
    EXPECT_FLOAT_EQ(P(3), 0.5f);
    CallSlot<void()>(*marker, "DeactivateConstraints");
    Set(3, 0.1f);
    EXPECT_FLOAT_EQ(marker->GetValue(2), 0.1f);
    EXPECT_FLOAT_EQ(P(3), 0.1f);
}

TEST_F(SampleMarkerTest, HitTestFindsHandlesLinesAndParkedMarkers)
{
    ASSERT_TRUE(Build());
    Set(1, 0.25f);                                                              // x 100
    Set(3, 0.5f);                                                               // x 200
    EXPECT_EQ(marker->HitTestMarker(103.0f, 5.0f), SampleMarker::kSampleStart); // in the flag
    EXPECT_EQ(marker->HitTestMarker(90.0f, 40.0f), SampleMarker::kSampleStart); // near the line, upper half
    EXPECT_EQ(marker->HitTestMarker(195.0f, 80.0f), SampleMarker::kLoopStart);  // near the line, lower half
    EXPECT_EQ(marker->HitTestMarker(300.0f, 50.0f), SampleMarker::kNone);
    // Start and end both at 0: the shared line grabs the end.
    CallSlot<void()>(*marker, "DeactivateConstraints");
    Set(1, 0.0f);
    Set(2, 0.0f);
    EXPECT_EQ(marker->HitTestMarker(2.0f, 5.0f), SampleMarker::kSampleEnd);
}

TEST_F(SampleMarkerTest, ADoubleClickRestoresTheDefaultThroughTheRules)
{
    ASSERT_TRUE(Build());
    Set(2, 0.3f);
    registry.At(3).defaultValue = 0.1f; // below nothing; allowed
    registry.At(4).defaultValue = 0.5f;
    CallSlot<void()>(*marker, "LoopEndHover");
    marker->mouseDoubleClick(DeclarativeUI::MakeSyntheticMouseEvent({120.0f, 90.0f}, marker, {120.0f, 90.0f},
                                                                    juce::ModifierKeys::leftButtonModifier));
    // The default 0.5 is beyond the sample end (0.3): the loop end stops there.
    EXPECT_FLOAT_EQ(marker->GetValue(3), 0.3f);
    EXPECT_FLOAT_EQ(P(4), 0.3f);
}

TEST_F(SampleMarkerTest, TurningTheLoopOnAfterHiddenPushesResetsItToTheTrim)
{
    ASSERT_TRUE(Build(R"(hide-loop-markers-when-unactive="1")"));
    Set(3, 0.1f);
    Set(4, 0.2f);
    Set(1, 0.3f); // pushes the hidden loop
    Set(2, 0.7f);
    Set(5, 1.0f);
    EXPECT_TRUE(marker->IsLoopActive());
    EXPECT_FLOAT_EQ(P(3), 0.3f);
    EXPECT_FLOAT_EQ(P(4), 0.7f);
    EXPECT_EQ(Values(), (std::vector<float>{0.3f, 0.7f, 0.3f, 0.7f}));
}

TEST_F(SampleMarkerTest, ZoomTuneAndFeedbackFollowTheirSources)
{
    ASSERT_TRUE(Build());
    Set(1, 0.25f);
    Set(2, 0.75f);
    CallSlot<void(double, double)>(*marker, "NewZoom", 0.5, 0.25);
    EXPECT_FLOAT_EQ(marker->XOf(0.25f), 0.0f);
    EXPECT_FLOAT_EQ(marker->GetShape(SampleMarker::kSampleEnd)[0].x, 400.0f);
    Set(6, 0.6f);
    Set(7, 0.5f);
    EXPECT_FLOAT_EQ(marker->GetTunePosition(), 0.6f);
    EXPECT_FLOAT_EQ(marker->GetFeedback(), 0.5f);
    std::vector<std::pair<double, double>> zooms;
    DeclarativeUI::Slots sink;
    sink.RegisterSlot<void(double, double)>("Zoom", [&](double w, double s) { zooms.emplace_back(w, s); });
    DeclarativeUI::SignalConnector connect(marker, &sink);
    ASSERT_TRUE(connect.ConnectSignalToSlot("OptimalZoom", "Zoom"));
    CallSlot<void()>(*marker, "SendOptimalZoom");
    EXPECT_EQ(zooms, (std::vector<std::pair<double, double>>{{0.5, 0.25}}));
}

TEST_F(SampleMarkerTest, CreationErrors)
{
    const auto failure = [this](const std::function<bool()>& build) -> std::string {
        try
        {
            build();
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "built";
    };
    EXPECT_NE(failure([this] {
                  return BuildWith(R"(<samplemarker title="Bare" x="0" y="0" w="40" h="10"/>)");
              }).find("Missing parameters for component 'Bare' "),
              std::string::npos);
    const std::string both = failure([this] { return Build(R"(min-loop-w="10" min-loop-w-in-ms="5")"); });
    EXPECT_NE(both.find("min-loop-w and min-loop-w-in-ms are exclusive"), std::string::npos) << both;
}

TEST_F(SampleMarkerTest, ColoursAreAttributesAtRunTime)
{
    ASSERT_TRUE(Build(R"(sample-marker-color="FF102030" loop-markers-shape="full")"));
    EXPECT_EQ(marker->loopMarkersShape, 1);
    EXPECT_EQ(marker->GetAttributeValue("sample-marker-color").ToColourChecked(), juce::Colour(0xFF102030u));
    marker->SetAttributeValue("loop-marker-color", AttributeValue(juce::Colour(0xFF405060u)));
    EXPECT_EQ(marker->GetLoopMarkerColour(), juce::Colour(0xFF405060u));
}

} // namespace
