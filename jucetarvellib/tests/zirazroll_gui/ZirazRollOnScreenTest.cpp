// The ziraz roll and its velocity roll in a real window (Xvfb), driven through the window's
// pointer events: a double-click creates a note and a drag moves it; hovering a velocity handle
// and leaving the velocity roll writes the roll's "Data" parameter.
#include <gtest/gtest.h>

#include <chrono>

#include "PeerWindow.h"
#include "StoreTestSupport.h"
#include "rest/widgets/zirazroll/FreeVelocityRoll.h"
#include "rest/widgets/zirazroll/FreeZirazRoll.h"

using namespace std::chrono_literals;
using namespace BuilderTestSupport;

namespace
{

using Roll = Tarvel::JuceTarvelLib::FreeZirazRoll<1024>;
using VelocityRoll = Tarvel::JuceTarvelLib::FreeVelocityRoll<1024>;
namespace Data = Tarvel::JuceTarvelLib::FreeZirazRollData;

// Must equal the param number of "Data" in the description that SetUp builds.
constexpr int32_t kData = 3;
const juce::ModifierKeys kLeft{juce::ModifierKeys::leftButtonModifier};

// Runs the message loop until the condition holds, or gives up at the limit. Window events arrive
// as messages, so their effects have to be waited for.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    return TestSupport::PumpMessagesUntil(condition, limit);
}

class ZirazRollOnScreen : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        store.blocks[kData] = std::string(Data::kBlockSize, '\0');
        builder = std::make_unique<StoreBuilder>(&presets, &midi, &root, store);
        ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">
            <freepianoroll title="roll" x="0" y="0" w="320" h="120" rows-count="12">
              <multiple_params param="3" title="Data"/></freepianoroll>
            <freevelocityroll title="vel" x="0" y="200" w="320" h="254" free-ziraz-roll="roll"/>
            </components></ui>)"));
        roll = dynamic_cast<Roll*>(builder->FindComponent("roll"));
        velocity = dynamic_cast<VelocityRoll*>(builder->FindComponent("vel"));
        ASSERT_NE(roll, nullptr);
        ASSERT_NE(velocity, nullptr);
        // Root fills the window from its corner, so window coordinates are also root's: the roll
        // starts at y 0 and the velocity roll at y 200.
        root.setBounds(0, 0, 800, 600);
        window.component.addAndMakeVisible(root);
        TestSupport::SettlePosted();
    }
    void TearDown() override
    {
        // Root is inherited and outlives the window, a member of this class, so it is taken out of
        // the window before either is destroyed.
        window.component.removeChildComponent(&root);
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // Moves the pointer there until the component under it says so.
    void HoverOver(juce::Component& c, juce::Point<float> p)
    {
        // The move is sent again on each pass, since an early one may come before the window takes
        // pointer input.
        ASSERT_TRUE(PumpUntil([&] {
            window.Send(p);
            return c.isMouseOver(false);
        }));
    }

    Store store;
    TestSupport::PeerWindow window{800, 600};
    Roll* roll = nullptr;
    VelocityRoll* velocity = nullptr;
};

} // namespace

TEST_F(ZirazRollOnScreen, DoubleClickCreatesANoteAndADragMovesIt)
{
    const juce::Point<float> cell{105.0f, 115.0f}; // step 10, pitch 0
    HoverOver(*roll, cell);
    // Two presses and releases at one point make the double-click; a Send without a button is the
    // release.
    window.Send(cell, kLeft);
    window.Send(cell);
    window.Send(cell, kLeft);
    window.Send(cell);
    ASSERT_TRUE(PumpUntil([&] { return roll->GetModel().GetCommitted().count == 1; }));
    EXPECT_EQ(roll->GetModel().GetCommitted().notes[0].start, 10.0f);

    window.Send(cell, kLeft);
    // The pointer goes 25 pixels, or 2.5 steps, in two moves: from 10.5 to 13, and the note's
    // start lands on the whole step 13.
    window.Send(cell + juce::Point<float>(12.0f, 0.0f), kLeft);
    window.Send(cell + juce::Point<float>(25.0f, 0.0f), kLeft);
    window.Send(cell + juce::Point<float>(25.0f, 0.0f));
    EXPECT_EQ(roll->GetModel().GetCommitted().notes[0].start, 13.0f);
    Tarvel::JuceTarvelLib::FreeZirazRollNoteList stored;
    ASSERT_EQ(Data::Decode(store.blocks[kData], stored), 1u);
    EXPECT_EQ(stored.notes[0].start, 13.0f);
}

TEST_F(ZirazRollOnScreen, LeavingAHoveredHandleWritesData)
{
    Tarvel::JuceTarvelLib::FreeZirazRollNoteList list;
    list.notes[0].start = 2.0f;
    list.notes[0].length = 2.0f;
    list.notes[0].pitch = list.notes[0].sourcePitch = 5;
    list.notes[0].velocity = 64;
    list.count = 1;
    Data::Block block{};
    Data::Encode(list, block);
    store.blocks[kData].assign(reinterpret_cast<const char*>(block.data()), block.size());
    store.Notify(kData);
    // Emptied after the notification: the roll keeps its note, and a full-size block can only come
    // from the write on leaving.
    store.blocks[kData].clear();

    const float top = (0.95f - 63.0f * 0.95f / 127.0f) * 254.0f;
    // Velocity 64 puts the handle's top about 122 pixels down the velocity roll; 200 is added for
    // its place in the window.
    HoverOver(*velocity, {22.0f, 200.0f + top + 3.0f});
    ASSERT_TRUE(PumpUntil([&] {
        return (roll->GetModel().GetShown().notes[0].flags & Tarvel::JuceTarvelLib::FreeZirazRollNote::kHovered) != 0;
    }));
    // The velocity roll ends at y 454, so this move leaves it.
    window.Send({22.0f, 500.0f});
    ASSERT_TRUE(PumpUntil([&] { return store.blocks[kData].size() == Data::kBlockSize; }));
    Tarvel::JuceTarvelLib::FreeZirazRollNoteList stored;
    ASSERT_EQ(Data::Decode(store.blocks[kData], stored), 1u);
    // The hover flag seen above belongs to the shown list and must not be stored.
    EXPECT_EQ(stored.notes[0].flags, 0);
}
