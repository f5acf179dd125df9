// The oscilloscope over a live stream and the LFO and grain shape screens, built from their
// tags: the scope takes what the stream holds, newest last; the shapes follow their roles.
#include "StreamTestSupport.h"
#include "BuilderTestSupport.h"

#include "rest/widgets/displays/ShapeScreens.h"

namespace
{

using namespace BuilderTestSupport;

// Parameter 1 names the live stream, the others are plain.
class ShapeScreenBuilder : public RecordingBuilder
{
public:
    ShapeScreenBuilder(FakePresetManager* presets, BasicMidiAssignmentManager* midi, SmartComponent* root,
                       StreamTest::Parameters& streamParameters, const StreamTest::TestStream& stream)
        : RecordingBuilder(presets, midi, root)
        , m_parameters(streamParameters)
        , m_stream(stream)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        if (id == 1)
            m_parameters.BindStream(id, m_stream);
        return new StreamTest::Controller(m_parameters, id, view);
    }

private:
    StreamTest::Parameters& m_parameters;
    const StreamTest::TestStream& m_stream;
};

TEST_F(BuilderTest, ShapeScreenTags)
{
    using namespace Tarvel::JuceTarvelLib;
    StreamTest::Parameters parameters;
    StreamTest::TestStream stream(48000.0f);
    SmartComponent own("root");
    own.setSize(600, 200);
    ShapeScreenBuilder screens(&presets, &midi, &own, parameters, stream);
    ASSERT_TRUE(screens.BuildUI(Write("shapes.xml", R"(<rootnode><components x="0" y="0" w="600" h="200">
        <oscilloscope title="scope" param="1" zoom="2" x="0" y="0" w="100" h="100"/>
        <lfoscreen title="lfo" x="200" y="0" w="100" h="100">
            <multiple_params param="21" title="Shape"/><multiple_params param="22" title="Depth"/>
        </lfoscreen>
        <grainshapescreen title="grain" x="400" y="0" w="100" h="100">
            <multiple_params param="23"/><multiple_params param="24"/>
        </grainshapescreen>
    </components></rootnode>)")))
        << screens.GetLastError();

    // The scope shows 4 samples a pixel, halved by its zoom: 200 here, the newest last.
    auto* scope = dynamic_cast<Oscilloscope*>(screens.FindComponent("scope"));
    ASSERT_NE(scope, nullptr);
    EXPECT_FLOAT_EQ(scope->GetZoom(), 2.0f);
    std::vector<float> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 300.0f;
    stream.Write(ramp);
    ASSERT_TRUE(scope->Pull());
    ASSERT_EQ(scope->GetSamples().size(), 200u);
    EXPECT_FLOAT_EQ(scope->GetSamples().front(), 100.0f / 300.0f);
    EXPECT_FLOAT_EQ(scope->GetSamples().back(), 299.0f / 300.0f);
    EXPECT_EQ(stream.record->fifo.Available(), 0u);

    // The LFO's wave by its shape's value index, scaled by its depth around the middle.
    auto* lfo = dynamic_cast<LfoShapeScreen*>(screens.FindComponent("lfo"));
    ASSERT_NE(lfo, nullptr);
    parameters.At(21).items = {"Sine", "Triangle", "Saw", "Square", "Random"};
    parameters.At(22).value = 1.0f;
    const struct
    {
        float shape;
        float position;
        float level;
    } waves[] = {
        {0.0f, 0.125f, 1.0f}, {0.25f, 0.0f, 0.0f}, {0.5f, 0.25f, 0.5f}, {0.75f, 0.1f, 1.0f}, {0.75f, 0.4f, 0.0f}};
    for (const auto& [shape, position, level] : waves)
    {
        parameters.At(21).value = shape;
        EXPECT_NEAR(lfo->LevelAt(position), level, 1e-4f) << shape << " at " << position;
    }
    parameters.At(22).value = 0.5f;
    parameters.At(21).value = 0.75f;
    EXPECT_NEAR(lfo->LevelAt(0.1f), 0.75f, 1e-4f);

    // The grain's window: none outside its size, full at its centre, a rectangle at shape 0.
    auto* grain = dynamic_cast<GrainShapeScreen*>(screens.FindComponent("grain"));
    ASSERT_NE(grain, nullptr);
    parameters.At(23).value = 0.5f;
    parameters.At(24).value = 1.0f;
    EXPECT_FLOAT_EQ(grain->LevelAt(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(grain->LevelAt(0.1f), 0.0f);
    EXPECT_LT(grain->LevelAt(0.7f), 0.6f);
    parameters.At(24).value = 0.0f;
    EXPECT_FLOAT_EQ(grain->LevelAt(0.7f), 1.0f);
}

} // namespace
