// The equaliser editor and the small parameter screens built from their tags.
#include "BuilderTestSupport.h"

#include "rest/widgets/displays/DistortionScreen.h"
#include "rest/widgets/displays/ReverbScreen.h"
#include "rest/widgets/displays/VoiceModulator.h"
#include "rest/widgets/eq/MultiBandEQ.h"
#include "rest/widgets/eq/ParamEQ.h"
#include "rest/widgets/pads/ModulationCurve.h"
#include "rest/widgets/pads/Ribbon.h"
#include "rest/widgets/pads/XYPad.h"
#include "rest/widgets/plinv1/DeprecatedParamEQ.h"

namespace
{

using namespace BuilderTestSupport;

// Many small editors are built side by side from one description, and each is checked through
// something only a finished build gives it: an attribute, a child, a count or a value taken from
// its parameter. Two faulty elements are then built for their error text. A second test builds one
// and the same equaliser tag under different mode words and instruments to see which of two editor
// classes comes out. Parameters are placed in the builder before each build, since the tags refer
// to them by id.
TEST_F(BuilderTest, ParameterEditorTags)
{
    // Every parameter stands at 0.5, so the drive and the pin position can be checked against a
    // known value.
    for (int id = 1; id <= 19; ++id)
        builder->parameters[id] = FakeParameter{"P" + std::to_string(id), {}, 0, 0.5f};
    std::string eq = R"(<param-eq title="eq" param="1" freq-lines="3" x="0" y="0" w="400" h="200">)";
    // The equaliser takes parameters 1 to 18, and the other elements reuse some of these ids, so
    // several widgets share a parameter.
    for (int id = 1; id <= 18; ++id)
        eq += "<multiple_params param=\"" + std::to_string(id) + "\"/>";
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">)" + eq + R"(</param-eq>
        <reverb-screen title="reverb" param="1" x="400" y="0" w="100" h="100">
            <multiple_params param="1"/><multiple_params param="2"/></reverb-screen>
        <modulation-curve title="mod" param="1" x="400" y="100" w="100" h="100">
            <multiple_params param="1"/><multiple_params param="2"/><multiple_params param="3"/>
            <multiple_params param="4"/></modulation-curve>
        <distortion-screen title="dist" param="5" x="500" y="0" w="100" h="100"/>
        <voicemodulator title="voices" param="6" x="500" y="100" w="100" h="20">
            <component title="v0" x="0" y="0" w="10" h="10"/><component title="v1" x="10" y="0" w="10" h="10"/>
        </voicemodulator>
        <multibandeq title="bands" x="0" y="200" w="300" h="100">
            <band type="Peak" default-freq-mapping="1" default-gain-mapping="1">
                <multiple_params param="9" title="Freq"/><multiple_params param="10" title="Gain"/></band>
        </multibandeq>
        <xypad title="pad" x="600" y="0" w="100" h="100">
            <multiple_params param="7" title="XYPad X"/><multiple_params param="8" title="XYPad Y"/>
            <component title="pad Pin" x="0" y="0" w="10" h="10"/>
        </xypad>
    </components></rootnode>)"));
    using namespace Tarvel::JuceTarvelLib;
    auto* editor = dynamic_cast<ParamEQ*>(builder->FindComponent("eq"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetAttributes().freqLines, 3);
    // The description holds no such child, so finding it shows that the editor made its own
    // points.
    EXPECT_NE(editor->GetChild("Point 4", false, 0), nullptr);
    EXPECT_NE(dynamic_cast<ReverbScreen*>(builder->FindComponent("reverb")), nullptr);
    EXPECT_NE(dynamic_cast<ModulationCurve*>(builder->FindComponent("mod")), nullptr);
    auto* distortion = dynamic_cast<DistortionScreen*>(builder->FindComponent("dist"));
    ASSERT_NE(distortion, nullptr);
    // The drive is the value of parameter 5, which the element names in its param attribute.
    EXPECT_FLOAT_EQ(distortion->drive, 0.5f);
    auto* voices = dynamic_cast<VoiceModulator*>(builder->FindComponent("voices"));
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(voices->GetSmartChildCount(), 2u);
    auto* bands = dynamic_cast<MultiBandEQ*>(builder->FindComponent("bands"));
    ASSERT_NE(bands, nullptr);
    // The one band element must give one band, with its two parameters told apart by the titles
    // "Freq" and "Gain".
    EXPECT_EQ(bands->GetBandCount(), 1u);
    auto* pad = dynamic_cast<XYPad*>(builder->FindComponent("pad"));
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->GetPin(), nullptr);
    // Both axes stand at 0.5 on a pad of 100 by 100, which puts the centre at (50, 50). The pin's
    // own bounds of 10 by 10 at the origin would have left it at (5, 5).
    EXPECT_EQ(pad->GetPin()->getBounds().getCentre(), juce::Point<int>(50, 50)) << "placed from the values";
    // The strip leaves out its image, and the error names the attribute that is missing.
    EXPECT_EQ(ElementError(R"(<ribbon title="strip" param="1"/>)"), "Attribute (image) required not defined");
    // Two parameters without the axes' titles: refused, not a pad whose first press throws.
    EXPECT_EQ(ElementError(R"(<xypad title="p" x="0" y="0" w="100" h="100"><multiple_params param="7"/>
        <multiple_params param="8"/><component title="p Pin" x="0" y="0" w="10" h="10"/></xypad>)"),
              "XYPad p: needs a \"XYPad X\" and a \"XYPad Y\" parameter.");
}

// The older editor needs both conditions at once: a mode word of 1 and the legacy keyboard
// instrument. The description file is written once and shared, so only these two values differ
// between the cases.
TEST_F(BuilderTest, ParamEqBuildsTheOlderEditorOnlyForTheLegacyKeyboardVariant)
{
    using namespace Tarvel::JuceTarvelLib;
    for (int id = 1; id <= 14; ++id)
        builder->parameters[id] = FakeParameter{"P" + std::to_string(id), {}, 0, 0.5f};
    std::string text = R"(<rootnode><components x="0" y="0" w="800" h="600">)"
                       R"(<param-eq title="eq" param="1" x="0" y="0" w="400" h="200">)";
    for (int id = 1; id <= 14; ++id)
        text += "<multiple_params param=\"" + std::to_string(id) + "\"/>";
    const std::string path = Write("main.xml", text + "</param-eq></components></rootnode>");
    struct Case
    {
        uint32_t modeWord;
        std::string instrument;
        bool older;
    };
    // The first case meets both conditions. The others have a mode word of 0, another instrument,
    // and no instrument at all, and each must give the newer editor.
    for (const Case& c : {Case{1, std::string(kLegacyKeyboardInstrument), true}, Case{0, "Tamanor", false},
                          Case{1, "Vinador", false}, Case{1, "", false}})
    {
        // Each case gets its own root and builder, so the "eq" found later belongs to this build.
        // The root is sized by hand because it was not made by the fixture.
        SmartComponent fresh("root");
        fresh.setSize(800, 600);
        RecordingBuilder other(&presets, &midi, &fresh);
        other.parameters = builder->parameters;
        // Set before BuildUI, because the editor class is chosen while the description is being
        // built.
        other.GetContext().modeWord = c.modeWord;
        ASSERT_TRUE(other.BuildUI(path, c.instrument)) << other.GetLastError();
        SmartComponent* eq = other.FindComponent("eq");
        // Both casts are checked, so the two classes must stay unrelated: if the older one derived
        // from ParamEQ, the first case would fail the second check.
        EXPECT_EQ(dynamic_cast<DeprecatedParamEQ*>(eq) != nullptr, c.older) << c.modeWord << " " << c.instrument;
        EXPECT_EQ(dynamic_cast<ParamEQ*>(eq) != nullptr, !c.older) << c.modeWord << " " << c.instrument;
    }
}

} // namespace
