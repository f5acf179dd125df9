// The sample viewer over a shared sample memory: what it reports of a slot's sample, and the
// outline it builds for the drawing.
#include <gtest/gtest.h>

#include "SamplesTestSupport.h"
#include "rest/builder/RestFamilies.h"
#include "rest/sampleviews/MultiSampleMemory.h"
#include "rest/sampleviews/SampleViewer.h"

namespace
{

using namespace SamplesTestSupport;

// Checks a sample viewer's signals and outline against WAV files of known content. The fixture
// builds a shared sample memory and a viewer with the same memory index, then connects four
// signals to slots that append what they receive to vectors. A test writes a file and puts its
// path into parameter 1; the memory's slot changes and the viewer's reports land in the vectors.
// The outline is a separate step, read after a call to BuildCurves.
class Reports : public DeclarativeUI::Slots
{
public:
    Reports()
    {
        RegisterSlot<void(double)>("Seconds", [this](double v) { seconds.push_back(v); });
        RegisterSlot<void(int)>("Frames", [this](int v) { frames.push_back(v); });
        RegisterSlot<void(double, double)>("FramesAndRate", [this](double f, double r) { pairs.emplace_back(f, r); });
        RegisterSlot<void(double, double)>("Zoom", [this](double w, double s) { zooms.emplace_back(w, s); });
    }
    std::vector<double> seconds;
    std::vector<int> frames;
    std::vector<std::pair<double, double>> pairs;
    std::vector<std::pair<double, double>> zooms;
};

class SampleViewerTest : public SamplesTest
{
protected:
    void SetUp() override
    {
        SamplesTest::SetUp();
        Param(1);
        const std::string text =
            R"(<ui><sharedcomponents><multi_sample_memory title="Mem" memory-index="2">
                 <multiple_params param="1" title="sample-path-1"/></multi_sample_memory></sharedcomponents>
               <components x="0" y="0" w="800" h="600">
                 <sampleviewer title="V" x="0" y="0" w="100" h="100" memory-index="2" listen-slot="0"/>)" +
            MessagePopupElement() + "</components></ui>";
        ASSERT_TRUE(sampleBuilder->BuildUI(Write("main.xml", text)));
        viewer = Find<SampleViewer>("V");
        ASSERT_NE(viewer, nullptr);
        // Both tags carry memory-index 2, and this ties the viewer to the memory whose slot
        // parameter 1 names.
        ASSERT_EQ(viewer->memory, Tarvel::JuceTarvelLib::FindMultiSampleMemory(*sampleBuilder, 2));
        // The connector is a local, yet the tests receive signals after SetUp returns: the
        // connections outlast it.
        DeclarativeUI::SignalConnector connect(viewer, &reports);
        ASSERT_TRUE(connect.ConnectSignalToSlot("LengthChanged", "Seconds"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("SampleLength", "Frames"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("SampleLengthAndSR", "FramesAndRate"));
        ASSERT_TRUE(connect.ConnectSignalToSlot("ZoomChanged", "Zoom"));
    }

    SampleViewer* viewer = nullptr;
    Reports reports;
};

TEST_F(SampleViewerTest, ASlotChangeReportsTheSampleLength)
{
    const fs::path path = sampleRoot.Path() / "one.wav";
    WriteWav(path, 48000, 48000.0);
    SetText(1, path.string());
    // 48000 frames at 48000 Hz last 48000 / 48000 = 1 second.
    EXPECT_EQ(reports.seconds, std::vector<double>{1.0});
    EXPECT_EQ(reports.frames, std::vector<int>{48000});
    EXPECT_EQ(reports.pairs, (std::vector<std::pair<double, double>>{{48000.0, 48000.0}}));
    // Width 1 from start 0: the whole sample is in view.
    EXPECT_EQ(reports.zooms, (std::vector<std::pair<double, double>>{{1.0, 0.0}}));
    EXPECT_TRUE(viewer->NeedsRebuild());
    SetText(1, "");
    EXPECT_EQ(reports.frames.back(), 0);
    // With no sample the rate is reported as 1, not 0, so frames divided by rate still gives 0.
    EXPECT_EQ(reports.pairs.back(), (std::pair<double, double>{0.0, 1.0}));
}

TEST_F(SampleViewerTest, ASilentSampleIsABandFourPixelsThick)
{
    const fs::path path = sampleRoot.Path() / "silent.wav";
    WriteWav(path, 1000, 48000.0);
    SetText(1, path.string());
    viewer->BuildCurves();
    const std::vector<float>& curve = viewer->GetCurve(0);
    ASSERT_EQ(curve.size(), 4u * 100u); // 100 columns, top edge then bottom edge
    EXPECT_TRUE(viewer->GetCurve(1).empty());
    for (size_t j = 0; j < 100; ++j)
    {
        const float top = curve[2 * j + 1];
        // The bottom edge is stored right to left, closing the outline. Of the 200 points, column
        // 0 has its bottom at point 199 (y at index 399) and column 99 at point 100 (y at index
        // 201).
        const float bottom = curve[2 * (2 * 100 - 1 - j) + 1];
        ASSERT_FLOAT_EQ(top, 50.0f) << j;
        ASSERT_FLOAT_EQ(bottom, 46.0f) << j;
    }
}

} // namespace
