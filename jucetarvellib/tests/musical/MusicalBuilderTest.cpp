// The scale selector, the step editor and the click-and-drag selector built from a description.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "MusicalTestSupport.h"
#include "core/actions/selection/ClickAndDragSelector.h"
#include "rest/widgets/musical/Scales.h"
#include "rest/widgets/musical/TranceGateSequencerEditor.h"

namespace
{
using BuilderTestSupport::BuilderTest;
using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

// The framework's builder over byte-capable fake parameters named by their ids.
class MusicalBuilder : public BuilderTestSupport::PlainBuilder
{
public:
    // The base class receives presets, MIDI manager and root, while the registry goes to this
    // class's own generator. That member is constructed after the base, so the base constructor
    // can't use it.
    MusicalBuilder(IPresetManager* presets, BasicMidiAssignmentManager* midi, SmartComponent* root,
                   MusicalTest::BytesRegistry& registry)
        : PlainBuilder(presets, midi, root)
        , m_generator(registry)
    {
    }
    // Sends the builder's parameter requests to the byte-capable generator, so the built widgets
    // work on the test's registry.
    IParameterController* CreateParameterController(int32_t id, SmartComponent* component,
                                                    IViewControlled* view) override
    {
        return m_generator.CreateParameterController(id, component, view);
    }
    // The param attribute's text is the id itself: param="5" becomes 5. std::stol throws on text
    // that doesn't start with a number, so descriptions used here need numeric params.
    int32_t GetParameterId(const std::string&, const std::string& name, bool&) override
    {
        return static_cast<int32_t>(std::stol(name));
    }

private:
    MusicalTest::BytesGenerator m_generator;
};

TEST_F(BuilderTest, MusicalTagsAndTheSelectorBuild)
{
    MusicalTest::BytesRegistry registry;
    // 4096 is 2 to the power of 12, one bit for each note of the user scale.
    MusicalTest::MakeDiscrete(registry.At(1), 4096);
    // One byte per step for up to 32 steps, all off; the ties below have the same form.
    registry.bytes[5] = std::string(32, '\0');
    registry.bytes[6] = std::string(32, '\0');
    // 31 values cover the step counts from 2 to 32.
    MusicalTest::MakeDiscrete(registry.At(7), 31);
    SmartComponent tree("root");
    MusicalBuilder musical(&presets, &midi, &tree, registry);
    std::string notes;
    // Generates the twelve note buttons. Their titles are the selector's title, an underscore and
    // the note name, as in "sc_C", and the sweep action below refers to two of them by these
    // names.
    for (const std::string& note : NoteNames())
        notes += R"(<button title="sc_)" + note + R"(" x="0" y="0" w="10" h="10" istrigonmousedown="1"/>)";
    const std::string description = R"(<rootnode><components x="0" y="0" w="800" h="600">
        <scales title="sc" x="0" y="0" w="240" h="40"><multiple_params title="user-scale-data" param="1"/>)" +
                                    notes + R"(</scales>
        <trance-gate-sequencer-editor title="gate" x="0" y="100" w="200" h="200">
          <multiple_params title="steps" param="5"/><multiple_params title="ties" param="6"/>
          <multiple_params title="nb-steps" param="7"/></trance-gate-sequencer-editor>
      </components><actions>
        <click_and_drag_selector title="sweep" parent-name="sc"><children component="sc_C"/>
          <children component="sc_D"/></click_and_drag_selector>
      </actions></rootnode>)";
    // The lookups below need a complete tree, so a failed build stops the test here and prints the
    // builder's own error.
    ASSERT_TRUE(musical.BuildUI(Write("main.xml", description))) << musical.GetLastError();
    auto* scales = dynamic_cast<Scales*>(musical.FindComponent("sc"));
    ASSERT_NE(scales, nullptr);
    // Index 11 is B, the last of the twelve notes, so the lookup by title reached the end of the
    // row.
    EXPECT_NE(scales->GetNoteButton(11), nullptr);
    auto* gate = dynamic_cast<TranceGateSequencerEditor*>(musical.FindComponent("gate"));
    ASSERT_NE(gate, nullptr);
    // A filled hit path shows that the build also laid out the ring, without a separate layout
    // call from the test.
    EXPECT_FALSE(gate->GetSegment(0).hitPath.isEmpty());
    auto* sweep = dynamic_cast<ClickAndDragSelector*>(musical.FindAction("sweep"));
    ASSERT_NE(sweep, nullptr);
    // Both child names were resolved to components of the tree.
    EXPECT_EQ(sweep->GetChildren().size(), 2u);
}

} // namespace
