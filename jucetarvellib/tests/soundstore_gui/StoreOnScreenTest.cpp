// The store screen over the SQLite store fixture in a real window (Xvfb): an installed pack's
// tile shows its lit "Installed" button on screen, and a real click on the preset list's
// "Designer" header re-sorts the pack page's presets.
#include "SoundStoreTestSupport.h"

#include "MessagePump.h"
#include "XServerPointer.h"
#include "rest/soundstore/PurchasablePacksFilter.h"
#include "rest/soundstore/SoundStore.h"
#include "core/widgets/buttons/EditableButton.h"

#include <chrono>

using namespace std::chrono_literals;

namespace SoundStoreTest
{
namespace
{

constexpr uint32_t kActionColour = 0x20A040u;

// Puts the component tree built by the fixture into a real desktop window, so that the test reads
// pixels from the X server and clicks with its pointer instead of calling handlers directly.
class StoreOnScreen : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
        ASSERT_TRUE(Build(StoreDescription()));
        page = dynamic_cast<SoundStore*>(builder->FindComponent("Store"));
        ASSERT_NE(page, nullptr);
        window.addAndMakeVisible(root);
        window.setOpaque(true);
        window.setBounds(20, 20, 800, 600);
        // On X11 JUCE creates a temporary window as override-redirect, so no window manager has to
        // place it and the bounds set above hold.
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);
        // Screen coordinates and pixels mean nothing until the window has a peer and is showing,
        // so the page is opened only after this.
        ASSERT_TRUE(TestSupport::WaitFor([this] { return window.isShowing() && window.getPeer() != nullptr; }));
        CallSlot<void(int)>(*page, "SoundStoreOpened", 1);
        CallSlot<void(const std::string&)>(*page, "OpenPackPage", std::string("Alpha Keys"));
        TestSupport::Settle(200);
    }
    void TearDown() override
    {
        // The root belongs to the base fixture while the window is a member here. The window lets
        // go of it first, without deleting it, so that it holds no child once the base tears down.
        window.removeFromDesktop();
        window.removeAllChildren();
        StoreFixture::TearDown();
    }

    // An opaque component must fill its whole area itself, hence the plain black fill behind the
    // root.
    class BlackWindow : public juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };

    TestSupport::XServerPointer pointer;
    BlackWindow window;
    SoundStore* page = nullptr;
};

TEST_F(StoreOnScreen, InstalledTileAndDesignerSort)
{
    auto* tiles = dynamic_cast<PurchasablePacksFilter*>(builder->FindComponent("Sound Banks List"));
    ASSERT_NE(tiles, nullptr);
    EditableButton* alpha = tiles->FindPackItem("Alpha Keys");
    ASSERT_NE(alpha, nullptr);
    auto* action = dynamic_cast<Button*>(alpha->GetChild(alpha->getName().toStdString() + " action", false));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetText(), "Installed");
    ASSERT_TRUE(action->isShowing());
    const juce::Point<int> corner = action->getScreenBounds().getTopLeft() + juce::Point<int>(2, 2);
    uint32_t seen = 0;
    // Painting is asynchronous, so the pixel is polled. The last colour read stays in "seen" for
    // the failure message.
    EXPECT_TRUE(TestSupport::PumpMessagesUntil(
        [&] {
            seen = pointer.PixelAt(corner);
            return TestSupport::XServerPointer::Near(seen, kActionColour, 40);
        },
        10s))
        << std::hex << "the installed tile's button: 0x" << seen;

    StoreResultList& list = *page->resultList;
    ASSERT_EQ(list.GetRowCount(), 3);
    EXPECT_EQ(list.GetCellText(0, 0), "Apple");
    // The button names count from 1 and the sort columns from 0: button 2 sets sortColumn to 1,
    // the designer column.
    DeclarativeUI::SmartComponent* sort = builder->FindComponent("Store PRL Header Sort Button 2");
    ASSERT_NE(sort, nullptr);
    pointer.Move(sort->getScreenBounds().getCentre());
    TestSupport::Settle(80);
    pointer.Press(true);
    TestSupport::Settle(50);
    pointer.Press(false);
    EXPECT_TRUE(TestSupport::PumpMessagesUntil([&] { return store->sortColumn == 1; }, 10s));
    // Either direction is accepted after the click: ascending puts Ann in row 0 and Cid in row 2,
    // descending the reverse.
    EXPECT_EQ(list.GetCellText(0, 1), store->sortAscending ? "Ann" : "Cid");
    EXPECT_EQ(list.GetCellText(2, 1), store->sortAscending ? "Cid" : "Ann");
}

} // namespace
} // namespace SoundStoreTest
