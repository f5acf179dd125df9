// The routing matrix in a real window: a pointer drag made through the X server routes three
// cells of the diagonal in one gesture, and the routed cells show lit on screen.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "ViewFixture.h"
#include "gui/routing/RoutingMatrixComponent.h"
#include "core/widgets/layout/CustomShapedComponent.h"
#include "gui/view/BaltaroUIBuilder.h"
#include "MessagePump.h"
#include "XServerPointer.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::RoutingMatrixComponent;

// Runs the message loop for the given time so that pending events and repaints are handled. It
// suits short pauses; where a result may come late, the tests wait on a condition instead.
void Settle(int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// The button-bg-active-color and button-bg-color of the description below, without their alpha
// byte, for comparison with pixels read from the screen.
constexpr uint32_t kLit = 0xE04848;
constexpr uint32_t kDark = 0x202428;

class MatrixWindow : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        ASSERT_TRUE(BuildBase());
        // Registers a parameter for each pair of destination and source, 4 x 6 = 24 in all. Out,
        // In and Pb are the group names in routing-dests and routing-sources, so the group rows
        // and columns have parameters too.
        for (const char* d : {"O1", "O2", "O3", "Out"})
            for (const char* s : {"I1", "I2", "P1", "P2", "In", "Pb"})
                ids[std::string("Matrix_") + d + "_" + s] = AddParam({std::string("Matrix_") + d + "_" + s}).id;
        view->setBounds(50, 50, 1000, 640);
        view->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        view->setVisible(true);
        Settle();
        ASSERT_TRUE(BuildDevice(R"(<routing-matrix title="Matrix" x="100" y="100" w="300" h="200"
            routing-sources="In:I1,I2;Pb:P1,P2" routing-dests="Out:O1,O2,O3" cell-width="40" cell-height="30"
            button-bg-color="#FF202428" button-bg-active-color="#FFE04848"/>)"));
        matrix = dynamic_cast<RoutingMatrixComponent*>(view->GetDeviceBuilder()->FindComponent("Matrix"));
        view->ShowNoDevice(false, {});
        ASSERT_NE(matrix, nullptr);
        Settle(200);
    }
    void TearDown() override
    {
        view->removeFromDesktop();
        ViewFixture::TearDown();
    }

    // Source index first, then destination, although the parameter names put the destination
    // first. Sources are counted on through the groups: I1, I2, P1, P2 are 0 to 3, so cell (2, 2)
    // is Matrix_O3_P1. The result is in screen coordinates, which the pointer needs.
    juce::Point<int> Centre(int s, int d) const { return matrix->EntryCell(s, d)->getScreenBounds().getCentre(); }

    void Move(juce::Point<int> p)
    {
        // The pause after each move lets the window handle it before the next one comes.
        pointer.Move(p);
        Settle(15);
    }
    void Button(bool down)
    {
        pointer.Press(down);
        Settle(40);
    }
    // Colours read from the screen are compared with a tolerance of 24 instead of exactly.
    static bool Near(uint32_t a, uint32_t b) { return TestSupport::XServerPointer::Near(a, b, 24); }

    TestSupport::XServerPointer pointer;
    RoutingMatrixComponent* matrix = nullptr;
    std::map<std::string, uint32_t> ids;
};

TEST_F(MatrixWindow, APointerDragRoutesThreeCellsAndTheyShowLit)
{
    ASSERT_TRUE(matrix->EntryCell(0, 0)->isShowing());
    EXPECT_TRUE(Near(pointer.PixelAt(Centre(1, 1)), kDark)) << std::hex << pointer.PixelAt(Centre(1, 1));

    // Messages before this index were sent while the view was built and do not count as part of
    // the drag.
    const size_t mark = controller->sent.size();
    const juce::Point<int> from = Centre(0, 0);
    const juce::Point<int> to = Centre(2, 2);
    Move(from);
    Button(true);
    // Multiplying before dividing keeps the integer steps exact, so step 10 lands on the target
    // itself. With an offset of 85, dividing first would end at 80.
    for (int i = 1; i <= 10; ++i)
        Move(from + (to - from) * i / 10);
    // A loaded machine delivers the X server's events late: wait for what they do, not a time.
    constexpr std::chrono::seconds kLimit{10};
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return matrix->GetDragLine()->isVisible(); }, kLimit))
        << "the line follows the drag";
    Button(false);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return !matrix->GetDragLine()->isVisible(); }, kLimit));

    const std::map<std::string, float> expected{{"Matrix_O1_I1", 1.f}, {"Matrix_O2_I2", 1.f}, {"Matrix_O3_P1", 1.f}};
    // Collects the last value sent for each watched parameter since the mark. Matrix_O1_I2 and
    // Matrix_O3_P2 lie beside the diagonal and are watched so that a drag that routes too much
    // makes the map differ from the expected one.
    const auto routedSoFar = [&] {
        std::map<std::string, float> routed;
        for (size_t i = mark; i < controller->sent.size(); ++i)
            for (const char* name : {"Matrix_O1_I1", "Matrix_O2_I2", "Matrix_O3_P1", "Matrix_O1_I2", "Matrix_O3_P2"})
                if (controller->sent[i].id == ids.at(name))
                    routed[name] = controller->sent[i].value;
        return routed;
    };
    // The result is ignored on purpose: after a timeout the comparison below fails and prints what
    // was routed.
    TestSupport::PumpMessagesUntil([&] { return routedSoFar().size() >= expected.size(); }, kLimit);
    Settle(200); // nothing more may follow
    EXPECT_EQ(routedSoFar(), expected);
    for (int k = 0; k < 3; ++k)
    {
        TestSupport::PumpMessagesUntil([&] { return Near(pointer.PixelAt(Centre(k, k)), kLit); }, kLimit);
        EXPECT_TRUE(Near(pointer.PixelAt(Centre(k, k)), kLit))
            << k << ": " << std::hex << pointer.PixelAt(Centre(k, k));
    }
    // The pointer rests on the last cell: with no hover colours given it keeps its own.
    EXPECT_TRUE(Near(pointer.PixelAt(Centre(1, 0)), kDark)) << std::hex << pointer.PixelAt(Centre(1, 0));
}

// Collapsing one group lays every cell out again; the cell under the keyboard stays on screen
// there and keeps the focus.
TEST_F(MatrixWindow, AFocusedCellKeepsTheFocusWhenAnotherGroupCollapses)
{
    constexpr std::chrono::seconds kLimit{10};
    // Source 2 is P1, in the second group, so collapsing group 0 moves this cell but does not hide
    // it.
    Tarvel::Baltaro::MatrixButton* cell = matrix->EntryCell(2, 0);
    cell->setWantsKeyboardFocus(true);
    view->toFront(true);
    ASSERT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            // The window may get the focus from the X server late, so the grab is repeated at each
            // poll until it takes.
            cell->grabKeyboardFocus();
            return cell->hasKeyboardFocus(false);
        },
        kLimit));
    matrix->SetGroupExpanded(0, false, true);
    EXPECT_TRUE(cell->isShowing());
    EXPECT_FALSE(matrix->EntryCell(0, 0)->isVisible()) << "the collapsed group's cells left";
    EXPECT_TRUE(cell->hasKeyboardFocus(false));
}

} // namespace
