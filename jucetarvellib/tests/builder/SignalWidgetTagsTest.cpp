// The live signal displays built from their tags over stream-data parameters, and refused
// over parameters that are no streams.
#include "StreamTestSupport.h"
#include "BuilderTestSupport.h"

#include "rest/widgets/spectrum/EQSpectrum.h"
#include "rest/widgets/spectrum/Spectrum.h"
#include "rest/widgets/streams/EnvFollowerVisualizer.h"
#include "rest/widgets/streams/StreamFeedbackTracer.h"

namespace
{

using namespace BuilderTestSupport;

// Parameters 1 to 9 name live streams, the others are plain.
class StreamBuilder : public RecordingBuilder
{
public:
    StreamBuilder(FakePresetManager* presets, BasicMidiAssignmentManager* midi, SmartComponent* root,
                  StreamTest::Parameters& streamParameters, const StreamTest::TestStream& stream)
        : RecordingBuilder(presets, midi, root)
        , m_parameters(streamParameters)
        , m_stream(stream)
    {
    }
    IParameterController* CreateParameterController(int32_t id, SmartComponent*, IViewControlled* view) override
    {
        // The binding must be in place before the controller is made, so that a widget asking its
        // new controller for a stream finds one. Ids outside 1 to 9 get the same controller type
        // without a stream, which the refusal at the end of the test relies on.
        if (id >= 1 && id <= 9)
            m_parameters.BindStream(id, m_stream);
        return new StreamTest::Controller(m_parameters, id, view);
    }

private:
    // Both are held by reference: the caller keeps the parameters and the stream alive for as long
    // as controllers made here are in use.
    StreamTest::Parameters& m_parameters;
    const StreamTest::TestStream& m_stream;
};

TEST_F(BuilderTest, SignalDisplayTags)
{
    // The widgets' controllers use the parameters until the root deletes the widgets.
    StreamTest::Parameters parameters;
    // This rate is the marker: the widgets below can report 48000 only if they reached the stream
    // through their parameters.
    StreamTest::TestStream stream(48000.0f);
    SmartComponent own("root");
    own.setSize(800, 600);
    // Locals are destroyed in reverse order, so the builder goes first, then the root, and the
    // stream and parameters last.
    StreamBuilder streams(&presets, &midi, &own, parameters, stream);
    // Ids 1 to 4 fall in the stream range, while 21 to 23 are the plain values for the filter
    // frequencies and the threshold. Id 1 serves the analyser and the equaliser, so one stream
    // parameter can feed several displays.
    ASSERT_TRUE(streams.BuildUI(Write("signals.xml", R"(<rootnode><components x="0" y="0" w="800" h="600">
        <spectrum title="analyser" param="1" x="0" y="0" w="300" h="100"/>
        <eq_spectrum title="eq" param="1" nb-spectrum-streams="1" filter-curve-type="simple-hp-lp" x="0" y="200" w="300" h="100">
            <multiple_params param="1" title="Spectrum Stream 1"/>
            <multiple_params param="21" title="High Pass Frequency"/>
            <multiple_params param="22" title="Low Pass Frequency"/>
        </eq_spectrum>
        <streamfeedbacktracer title="trace" nb-val-streams="1" x="300" y="0" w="300" h="100">
            <multiple_params param="2" title="ValStream0"/>
        </streamfeedbacktracer>
        <env-follower-visualizer title="env" x="300" y="100" w="300" h="100">
            <multiple_params param="3" title="audio-in"/><multiple_params param="4" title="env-follower-out"/>
            <multiple_params param="23" title="threshold"/>
        </env-follower-visualizer>
    </components></rootnode>)")));
    using namespace Tarvel::JuceTarvelLib;
    auto* spectrum = dynamic_cast<Spectrum*>(streams.FindComponent("analyser"));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_TRUE(spectrum->IsOpenGLRendered());
    EXPECT_EQ(spectrum->GetSampleRate(), 48000.0f) << "bound when its children were loaded";
    auto* eq = dynamic_cast<EQSpectrum*>(streams.FindComponent("eq"));
    ASSERT_NE(eq, nullptr);
    // The mode comes from the filter-curve-type attribute "simple-hp-lp".
    EXPECT_EQ(eq->GetMode(), EQSpectrum::SimpleHpLpMode);
    // A null result would mean either that no component has this title or that the tag created
    // another type, so this one check covers both.
    EXPECT_NE(dynamic_cast<StreamFeedbackTracer*>(streams.FindComponent("trace")), nullptr);
    auto* follower = dynamic_cast<EnvFollowerVisualizer*>(streams.FindComponent("env"));
    ASSERT_NE(follower, nullptr);
    // Both of the follower's streams, 3 and 4, are bound to the same test stream, so the rate is
    // 48000 whichever of them it is read from.
    EXPECT_EQ(follower->GetSampleRate(), 48000.0f);

    SmartComponent other("root");
    // A second root and builder keep this failing description apart from the widgets already
    // built. Parameter 20 lies outside 1 to 9, so no stream is bound to it and the spectrum
    // refuses it while the description is being built.
    StreamBuilder plain(&presets, &midi, &other, parameters, stream);
    EXPECT_EQ(ErrorOf([&] {
                  plain.BuildUI(Write("plain.xml", R"(<r><components x="0" y="0" w="800" h="600">
                      <spectrum title="plain" param="20" x="0" y="0" w="300" h="100"/></components></r>)"));
              }),
              "Spectrum : P param must be a stream data.");
}

} // namespace
