// The step roll, the function editor over a data parameter, the copy blocks and the glowing
// knob, built from descriptions over stored parameters, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "StoreTestSupport.h"
#include "rest/widgets/curves/FunctionEditor.h"
#include "core/widgets/knobs/OpenGLSlider.h"
#include "rest/localpresets/CopyBlockComponent.h"
#include "rest/widgets/zirazroll/StepZirazRoll.h"

namespace
{

using BuilderTestSupport::BuilderTest;
using BuilderTestSupport::FakePresetManager;
using BuilderTestSupport::Store;
using BuilderTestSupport::StoreBuilder;
using Tarvel::JuceTarvelLib::CopyBlockComponent;
using Tarvel::JuceTarvelLib::OpenGLSlider;
using Tarvel::JuceTarvelLib::ParamDataFunctionEditor;
using Tarvel::JuceTarvelLib::ZirazRoll;
using Points = std::vector<juce::Point<float>>;

// Builds each widget from a description, drives it through its own mouse and key handlers without
// a window, and checks what reaches the parameter store, the preset manager or the painted pixels.
// A test goes through BuildOne, which needs the builder made in SetUp, then sends events from
// StepEditorsEvent and reads the widget, the store or copyPresets back. The store and the preset
// manager are members of the fixture, so a test can also change a parameter behind the widget's
// back and see whether it follows. The id here is the one the descriptions name as param="7".
constexpr int32_t kStepEditorsData = 7;

// The press position equals p and the dragged flag is false even for an event sent to mouseDrag,
// so a widget can't take the drag distance from the event. It has to remember what its own
// mouseDown saw, which is why tests send the press first.
juce::MouseEvent StepEditorsEvent(juce::Component& c, juce::Point<float> p, int clicks = 1)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                            juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                            juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), clicks, false);
}

juce::Image StepEditorsPaint(Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent& c)
{
    // Cleared on creation, so a pixel nothing paints stays transparent and can't equal an opaque
    // colour by chance.
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.PaintDrawables(g);
    return image;
}

// A preset manager that records the copies asked of it and answers as told.
class StepEditorsPresets : public FakePresetManager
{
public:
    bool CopyChild(int32_t source, int32_t target) override
    {
        // Recorded before the answer is given, so a refused copy is in the list too; the last
        // check of the copy block test relies on it.
        copies.emplace_back(source, target);
        return accept;
    }
    std::vector<std::pair<int32_t, int32_t>> copies;
    bool accept = true;
};

class StepEditorsTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        // Set after the base SetUp so that this builder, over copyPresets and the store below, is
        // the one in use when a test builds.
        builder = std::make_unique<StoreBuilder>(&copyPresets, &midi, &root, store);
    }
    void TearDown() override
    {
        // The members of this class are destroyed before those of its base. Widgets left under
        // root would then outlive the store and the preset manager they were built over, so they
        // go first, and the builder after them.
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // Builds a description of one widget, titled name.
    template <class Widget>
    Widget* BuildOne(const std::string& element, const std::string& name = "w")
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return. The test goes on after a failed build, so callers check the pointer
        // themselves.
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">)" + element + "</components></ui>"));
        // Null both when no component has the name and when it is of another type.
        return dynamic_cast<Widget*>(builder->FindComponent(name));
    }

    StepEditorsPresets copyPresets;
    Store store;
};

TEST_F(StepEditorsTest, StepRollPutsRestsAndRunsOfNotes)
{
    // Four steps of 40 px over twelve rows of 10 px; every step rests.
    auto* roll = BuildOne<ZirazRoll>(R"(<pianoroll title="w" x="0" y="0" w="160" h="120" fg-color="FF00FF00">
        <multiple_params param="1"/><multiple_params param="2"/><multiple_params param="3"/>
        <multiple_params param="4"/></pianoroll>)");
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->Rows(), 12);
    int step = 0, row = 0;
    const struct
    {
        juce::Point<int> at;
        bool inside;
        int step, row;
    } cells[] = {{{0, 119}, true, 0, 0},
                 {{159, 0}, true, 3, 11},
                 {{45, 64}, true, 1, 5},
                 {{160, 10}, false, 0, 0},
                 {{10, -1}, false, 0, 0}};
    // Row 0 is at the bottom: y 64 is 56 px above the lower edge, so row 5, and x 45 lies in step
    // 1. The last two cells are one pixel outside, where the step and row are not compared.
    for (const auto& cell : cells)
    {
        ASSERT_EQ(roll->CellAt(cell.at, step, row), cell.inside) << cell.at.toString();
        if (cell.inside)
        {
            EXPECT_EQ(std::pair(step, row), std::pair(cell.step, cell.row)) << cell.at.toString();
        }
    }
    // Steps count from 0 here while the parameters count from 1, so step 1 is parameter 2; a row
    // of -1 is a rest.
    EXPECT_EQ(roll->NoteRow(1), -1);

    // A click puts step 2's note on row 4 (E above C), a second click there rests it.
    roll->mouseDown(StepEditorsEvent(*roll, {60.0f, 75.0f}));
    roll->mouseUp(StepEditorsEvent(*roll, {60.0f, 75.0f}));
    // y 75 is 45 px above the lower edge, so row 4, stored as (4 + 1) / 12. The added one keeps 0
    // free to mean a rest, apart from a note on row 0.
    EXPECT_FLOAT_EQ(store.values[2], 5.0f / 12.0f);
    EXPECT_EQ(roll->NoteRow(1), 4);
    EXPECT_EQ(StepEditorsPaint(*roll).getPixelAt(60, 75), juce::Colour(0xFF00FF00u));
    roll->mouseDown(StepEditorsEvent(*roll, {60.0f, 75.0f}));
    // The press alone rests the step; no release has been sent yet.
    EXPECT_FLOAT_EQ(store.values[2], 0.0f);
    EXPECT_NE(StepEditorsPaint(*roll).getPixelAt(60, 75), juce::Colour(0xFF00FF00u));

    // A drag from step 1 across the others puts a run on the rows it passes, one write a step.
    store.writes.clear();
    roll->mouseDown(StepEditorsEvent(*roll, {20.0f, 45.0f}));
    // y 45 is row 7 and y 15 is row 10. The moves to 30 and 70 stay in a step already drawn on the
    // same row, and 300 is past the right edge, so none of them may add a write.
    for (const float x : {30.0f, 60.0f, 70.0f, 100.0f, 150.0f, 300.0f})
        roll->mouseDrag(StepEditorsEvent(*roll, {x, x < 90.0f ? 45.0f : 15.0f}));
    EXPECT_EQ(store.writes.size(), 4u);
    EXPECT_EQ(roll->NoteRow(0), 7);
    EXPECT_EQ(roll->NoteRow(1), 7);
    EXPECT_EQ(roll->NoteRow(2), 10);
    EXPECT_EQ(roll->NoteRow(3), 10);
    // A press that rests a step draws nothing on the way.
    roll->mouseDown(StepEditorsEvent(*roll, {20.0f, 45.0f}));
    // Step 2 has its note on the very row the drag crosses, so the gesture must not rest it as the
    // press did step 1.
    roll->mouseDrag(StepEditorsEvent(*roll, {60.0f, 45.0f}));
    EXPECT_EQ(roll->NoteRow(0), -1);
    EXPECT_EQ(roll->NoteRow(1), 7);
}

TEST_F(StepEditorsTest, FunctionBytesRoundTripAndRefuseWhatIsNoFunction)
{
    const Points points{{0.0f, 0.25f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
    const std::string bytes = ParamDataFunctionEditor::Encode(points);
    // Four bytes of count, then two floats of four bytes for each point.
    ASSERT_EQ(bytes.size(), 4u + 3u * 8u);
    EXPECT_EQ(bytes[0], 3) << "the count, little-endian";
    Points read;
    ASSERT_TRUE(ParamDataFunctionEditor::Decode(bytes + std::string(16, '\0'), read)) << "room to spare is fine";
    EXPECT_EQ(read, points);

    const auto encoded = [](const Points& p) { return ParamDataFunctionEditor::Encode(p); };
    std::string tooMany = encoded(points);
    // Nine points would need 4 + 9 * 8 = 76 bytes and there are 28, so the count has to be checked
    // against the size before any point is read.
    tooMany[0] = 9;
    const struct
    {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"no count", std::string(3, '\0')},
        {"no points", std::string(64, '\0')},
        {"one point", encoded({{0.0f, 0.0f}})},
        {"more points than bytes", tooMany},
        {"x out of order", encoded({{0.0f, 0.0f}, {0.7f, 0.5f}, {0.3f, 0.5f}, {1.0f, 0.0f}})},
        {"no end at x 1", encoded({{0.0f, 0.0f}, {0.9f, 1.0f}})},
        {"a level above 1", encoded({{0.0f, 0.0f}, {1.0f, 1.5f}})},
        {"not a number", encoded({{0.0f, std::nanf("")}, {1.0f, 0.0f}})},
    };
    for (const auto& entry : bad)
    {
        // Refilled for each entry, so that a Decode which changes the points before it fails is
        // caught on that entry.
        read = points;
        EXPECT_FALSE(ParamDataFunctionEditor::Decode(entry.bytes, read)) << entry.what;
        EXPECT_EQ(read, points) << entry.what << ": the points are left alone";
    }
}

TEST_F(StepEditorsTest, FunctionEditorDragsAddsAndRemovesPointsWithinItsParameter)
{
    // Room for four points; the zeroed bytes hold none, so the rising line shows.
    store.blocks[kStepEditorsData] = std::string(4 + 4 * 8, '\0');
    auto* editor = BuildOne<ParamDataFunctionEditor>(
        R"(<paramdata-functioneditor title="w" x="0" y="0" w="209" h="109">
             <multiple_params param="7" title="function-data"/></paramdata-functioneditor>)");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Points(), (Points{{0.0f, 0.0f}, {1.0f, 1.0f}}));
    // The block's size sets the limit: (36 - 4) / 8 = 4.
    EXPECT_EQ(editor->MaxPoints(), 4u);
    // The function spans 4..204 by 4..104.
    const auto screen = [](float x, float y) {
        // Levels grow upwards and pixels downwards, hence 1 - y: the point (0.75, 0.2) is at pixel
        // (154, 84).
        return juce::Point<float>(4.0f + 200.0f * x, 4.0f + 100.0f * (1.0f - y));
    };

    // The first point moves only up and down; the write comes on release, sized to the block.
    editor->mouseDown(StepEditorsEvent(*editor, screen(0.0f, 0.0f)));
    editor->mouseDrag(StepEditorsEvent(*editor, screen(0.4f, 0.5f)));
    EXPECT_EQ(store.blocks[kStepEditorsData], std::string(36, '\0')) << "nothing written during the drag";
    editor->mouseUp(StepEditorsEvent(*editor, screen(0.4f, 0.5f)));
    EXPECT_EQ(editor->Points().front(), juce::Point<float>(0.0f, 0.5f));
    // Two points take 20 bytes; the rest is padding, so the parameter keeps its size and with it
    // the room for four points.
    EXPECT_EQ(store.blocks[kStepEditorsData].size(), 36u);
    Points stored;
    ASSERT_TRUE(ParamDataFunctionEditor::Decode(store.blocks[kStepEditorsData], stored));
    EXPECT_EQ(stored, editor->Points());

    // Two double-clicks add points in x order; a third finds no room.
    editor->mouseDoubleClick(StepEditorsEvent(*editor, screen(0.75f, 0.2f), 2));
    // Added second but lower in x, so it must land before the point at 0.75.
    editor->mouseDoubleClick(StepEditorsEvent(*editor, screen(0.25f, 0.9f), 2));
    editor->mouseDoubleClick(StepEditorsEvent(*editor, screen(0.5f, 0.1f), 2));
    ASSERT_EQ(editor->Points().size(), 4u);
    EXPECT_NEAR(editor->Points()[1].x, 0.25f, 1e-3f);
    EXPECT_NEAR(editor->Points()[2].x, 0.75f, 1e-3f);
    // An inner point stays between its neighbours.
    editor->mouseDown(StepEditorsEvent(*editor, screen(0.25f, 0.9f)));
    editor->mouseDrag(StepEditorsEvent(*editor, screen(0.95f, 0.9f)));
    editor->mouseUp(StepEditorsEvent(*editor, screen(0.95f, 0.9f)));
    // The drag aimed at 0.95 and stopped at the neighbour's x. Two points now share x 0.75, at
    // levels 0.9 and 0.2.
    EXPECT_NEAR(editor->Points()[1].x, 0.75f, 1e-3f);
    // A double-click on an end point leaves it; one on an inner point removes it.
    editor->mouseDoubleClick(StepEditorsEvent(*editor, screen(1.0f, 1.0f), 2));
    EXPECT_EQ(editor->Points().size(), 4u);
    // Both inner points match in x, so the level in the click picks the one to remove.
    editor->mouseDoubleClick(StepEditorsEvent(*editor, screen(0.75f, 0.2f), 2));
    ASSERT_EQ(editor->Points().size(), 3u);
    // The removal is stored by the double-click itself, with no release to wait for.
    ASSERT_TRUE(ParamDataFunctionEditor::Decode(store.blocks[kStepEditorsData], stored));
    EXPECT_EQ(stored, editor->Points());

    // A change of the parameter from elsewhere shows.
    const Points other{{0.0f, 1.0f}, {1.0f, 0.0f}};
    // 20 bytes of function and 16 of padding keep the block at 36.
    store.blocks[kStepEditorsData] = ParamDataFunctionEditor::Encode(other) + std::string(16, '\0');
    // Writing into the store's block directly tells no one; the editor learns of it from this
    // call.
    store.Notify(kStepEditorsData);
    EXPECT_EQ(editor->Points(), other);
}

TEST_F(StepEditorsTest, FunctionEditorSnapsToItsGridAndNeedsItsParameter)
{
    store.blocks[kStepEditorsData] = std::string(4 + 8 * 8, '\0');
    auto* editor = BuildOne<ParamDataFunctionEditor>(
        R"(<paramdata-functioneditor title="w" x="0" y="0" w="209" h="109" snap-to-grid="1" horizontal-grid="2"
             vertical-grid="4"><multiple_params param="7" title="function-data"/></paramdata-functioneditor>)");
    ASSERT_NE(editor, nullptr);
    editor->mouseDoubleClick(StepEditorsEvent(*editor, {4.0f + 200.0f * 0.3f, 4.0f + 100.0f * 0.3f}, 2));
    ASSERT_EQ(editor->Points().size(), 3u);
    // The click is at x 0.3 and level 0.7. The vertical grid of 4 divides x, giving 0.25, and the
    // horizontal grid of 2 divides the level, giving 0.5.
    EXPECT_EQ(editor->Points()[1], juce::Point<float>(0.25f, 0.5f));

    const std::string error = BuildError(R"(<ui><components x="0" y="0" w="800" h="600">
        <paramdata-functioneditor title="f" x="0" y="0" w="100" h="100"/></components></ui>)");
    // An editor without its parameter fails the whole build with a message, rather than showing an
    // empty function.
    EXPECT_NE(error.find("Missing required parameter"), std::string::npos) << error;
}

TEST_F(StepEditorsTest, CopyBlocksPickASourceThenCopyThroughThePresetManager)
{
    auto* blocks = BuildOne<CopyBlockComponent>(
        R"(<copyblockcomp title="w" x="0" y="0" w="320" h="40" nb-blocks="3" labels="Amp;Filter"/>)");
    ASSERT_NE(blocks, nullptr);
    // Two labels for three blocks: the one left over shows its number, counted from 1.
    EXPECT_EQ(blocks->Labels(), (std::vector<std::string>{"Amp", "Filter", "3"}));
    // Three blocks of 101 px, 8 apart.
    EXPECT_EQ(blocks->BlockAt(50), 0);
    // The first block ends at 101 and the second begins at 109, so 105 is in the gap and belongs
    // to none.
    EXPECT_EQ(blocks->BlockAt(105), -1);
    EXPECT_EQ(blocks->BlockAt(250), 2);

    // A press is enough, since the blocks act on mouseDown. At x 150 it hits the middle block.
    const auto click = [&](float x) { blocks->mouseDown(StepEditorsEvent(*blocks, {x, 20.0f})); };
    click(50.0f);
    EXPECT_EQ(blocks->Source(), 0);
    click(250.0f);
    EXPECT_EQ(copyPresets.copies, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
    EXPECT_EQ(blocks->Source(), -1);
    EXPECT_EQ(blocks->Copied(), 2);
    // A second click on the source lets it go, and so does Escape: nothing is copied.
    click(150.0f);
    click(150.0f);
    EXPECT_EQ(blocks->Source(), -1);
    click(150.0f);
    EXPECT_TRUE(blocks->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(blocks->Source(), -1);
    EXPECT_EQ(copyPresets.copies.size(), 1u);
    // A copy the manager refuses shows as none.
    copyPresets.accept = false;
    click(150.0f);
    click(50.0f);
    // The refused request still reached the manager; what differs is that the widget marks no
    // block as copied.
    EXPECT_EQ(copyPresets.copies.back(), std::pair(1, 0));
    EXPECT_EQ(blocks->Copied(), -1);
}

TEST_F(StepEditorsTest, GlowRingFollowsTheValueUnlessSwitchedOff)
{
    // Set before the build, so the first paint already has to show 0.3.
    store.values[1] = 0.3f;
    auto* knob = BuildOne<OpenGLSlider>(
        R"(<opengl_knob title="w" x="0" y="0" w="56" h="56" param="1" opengl-color="FF00FF00"/>)");
    ASSERT_NE(knob, nullptr);
    EXPECT_TRUE(knob->GetOptions().glow);
    // 12 o'clock on the ring (radius 24) is the middle of the travel.
    const auto top = [&] { return StepEditorsPaint(*knob).getPixelAt(28, 4); };
    EXPECT_NE(top(), juce::Colour(0xFF00FF00u));
    // 17 px left of and below the centre at (28, 28) is about 24 px away, so on the ring at its
    // lower left, which 0.3 already lights.
    EXPECT_EQ(StepEditorsPaint(*knob).getPixelAt(11, 45), juce::Colour(0xFF00FF00u)) << "the ring's start";
    store.Set(1, 0.6f);
    // 0.6 is past the middle of the travel, and the knob follows the store without being rebuilt.
    EXPECT_EQ(top(), juce::Colour(0xFF00FF00u));
    knob->SetGlow(false);
    EXPECT_TRUE(knob->GlowRing().isEmpty());

    auto* plain = BuildOne<OpenGLSlider>(R"(<opengl_knob title="p" x="0" y="0" w="56" h="56" param="1"/>)", "p");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->GlowRing().isEmpty()) << "no colour, no ring";
}

} // namespace
