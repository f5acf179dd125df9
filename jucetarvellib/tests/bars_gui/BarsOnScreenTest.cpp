// The matrix row, the histogram, the drawbars and the undo buttons in a real window under Xvfb,
// used with the X server's pointer and checked in their parameters and on the screen.
#include "OnScreenFixture.h"

#include "core/presets/manager/IUndoSystem.h"
#include "rest/widgets/bars/BrezzoWaveDrawer.h"
#include "rest/widgets/bars/Histogram.h"
#include "rest/widgets/bars/MatrixLine.h"
#include "core/widgets/buttons/Button.h"
#include "core/lists/UndoSystemDisplay.h"

namespace
{
using namespace BehaviourTest;
using TestSupport::Settle;
using TestSupport::WaitFor;

class BarsOnScreen : public OnScreenFixture
{
protected:
    // Writes a PNG of one solid colour into the test's temporary folder, so that a pixel read from
    // the screen tells which image was drawn there.
    void WriteImage(const std::string& name, juce::Colour colour, int w, int h)
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        image.clear(image.getBounds(), colour);
        juce::File file((folder.Path() / name).string());
        // JUCE's output stream appends to an existing file, so an old image has to be deleted
        // first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    void MoveTo(juce::Point<int> p)
    {
        pointer.Move(p);
        Settle(30);
    }
    // The pointer arrives before the button goes down, so the widget has seen it hover first. The
    // pauses give the window time to handle the press before the release, and the release before
    // the test goes on.
    void ClickAt(juce::Point<int> p)
    {
        MoveTo(p);
        pointer.Press(true);
        Settle(40);
        pointer.Press(false);
        Settle(150);
    }
};

TEST_F(BarsOnScreen, ClickingAMatrixCellFlipsItsBitOnScreen)
{
    // The row names only the prefix "cell"; the On image stands for a set bit and the Off image
    // for a clear one.
    WriteImage("cellOn.png", juce::Colours::red, 20, 20);
    WriteImage("cellOff.png", juce::Colours::blue, 20, 20);
    // 5 is binary 101, so bits 0 and 2 are set and cell 3 starts clear.
    registry.At(1).value = 5.0f;
    ASSERT_TRUE(Build(R"(<box title="Back" x="0" y="0" w="800" h="600" bg-color="#FF000000"/>
        <matrixhighlight title="H" x="100" y="100" w="300" h="60" columns="8" color="#FFFFFFFF" hl-color="#FF00FF00">
            <matrixline title="Row" param="1" x="0" y="0" w="300" h="20" nb-column="8" mask="0xFF" img-path="cell"/>
        </matrixhighlight>)",
                      ""));
    Show();
    SmartComponent* row = Component("Row");
    ASSERT_NE(row, nullptr);
    // Eight cells of 20 pixels spread over 300 start (300 - 20) / 7 = 40 pixels apart. Cell 3
    // starts at 120 and its centre is at 130, 10.
    const juce::Point<int> cell3 = row->getScreenPosition() + juce::Point<int>(3 * 40 + 10, 10);
    // The window may not be painted yet, so the pixel is polled; its blue also proves that the
    // point lies on the cell before it is clicked.
    ASSERT_TRUE(WaitFor([&] { return pointer.PixelAt(cell3) == 0x0000FFu; })) << std::hex << pointer.PixelAt(cell3);
    ClickAt(cell3);
    // Setting bit 3 adds 8 to the 5.
    ASSERT_TRUE(WaitFor([&] { return registry.At(1).value == 13.0f; })) << registry.At(1).value;
    EXPECT_TRUE(WaitFor([&] { return pointer.PixelAt(cell3) == 0xFF0000u; })) << std::hex << pointer.PixelAt(cell3);
    auto* highlight = dynamic_cast<Tarvel::JuceTarvelLib::MatrixHighlight*>(Component("H"));
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->GetHoveredColumn(), 3) << "the row told the highlight of the pointer";
}

TEST_F(BarsOnScreen, DraggingALineOverTheHistogramDrawsItsBars)
{
    // All the bars start at 0, so whatever they show later comes from the drag.
    for (int id = 1; id <= 8; ++id)
        registry.At(id).value = 0.0f;
    std::string params;
    // The order of these elements ties parameter 1 to bar 0 and parameter 8 to bar 7.
    for (int id = 1; id <= 8; ++id)
        params += "<multiple_params param=\"" + std::to_string(id) + "\"/>";
    ASSERT_TRUE(Build(R"(<histogram title="Hist" x="100" y="100" w="320" h="200" bars-count="8"
        bg-color="#FF000000" fg-color="#FFFFFFFF">)" +
                          params + "</histogram>",
                      ""));
    auto* histogram = dynamic_cast<Tarvel::JuceTarvelLib::Histogram*>(Component("Hist"));
    ASSERT_NE(histogram, nullptr);
    // The tool has to be chosen before the drag, as it decides what the pointer draws.
    Call<void(int)>(*histogram, "SwitchTool", 1);
    Show();
    const juce::Point<int> origin = histogram->getScreenPosition();
    // Each of the eight bars is 320 / 8 = 40 wide, so x 20 is the middle of bar 0, and y 160 of
    // 200 is the value 1 - 160 / 200.
    MoveTo(origin + juce::Point<int>(20, 160)); // bar 0 at 0.2
    pointer.Press(true);
    Settle(40);
    // One move for the middle of each further bar, on a straight line up to y 40 at x 300, which
    // is 0.8 for bar 7. At x 140, for bar 3, y is 160 - 51 = 109.
    for (int x = 60; x <= 300; x += 40)
        MoveTo(origin + juce::Point<int>(x, 160 - (x - 20) * 120 / 280));
    pointer.Press(false);
    Settle(150);
    ASSERT_TRUE(WaitFor([&] { return histogram->GetValues()[7] > 0.75f; })) << histogram->GetValues()[7];
    // Bar 3 is three sevenths of the way from 0.2 to 0.8, about 0.457. The tolerance is four
    // pixels of height, which absorbs the rounding to whole pixels.
    EXPECT_NEAR(histogram->GetValues()[3], 0.2f + 0.6f * 3.f / 7.f, 0.02f);
    // On screen: bar 7 is white up to 0.75 of the height, bar 0 only near the bottom.
    EXPECT_TRUE(WaitFor([&] { return pointer.PixelAt(origin + juce::Point<int>(300, 60)) == 0xFFFFFFu; }))
        << std::hex << pointer.PixelAt(origin + juce::Point<int>(300, 60));
    // y 60 is the height of the value 0.7, well above the 0.2 of bar 0.
    EXPECT_NE(pointer.PixelAt(origin + juce::Point<int>(20, 60)), 0xFFFFFFu);
}

TEST_F(BarsOnScreen, PressingOverTheDrawbarsMovesTheNearestSlider)
{
    // Makes bar.png and the numbered bar1.png to bar4.png, all white, so that a slider stands out
    // from the black background whichever image it uses.
    for (int i = 0; i <= 4; ++i)
        WriteImage(i == 0 ? "bar.png" : "bar" + std::to_string(i) + ".png", juce::Colours::white, 10, 40);
    for (int id = 1; id <= 4; ++id)
        registry.At(id).value = 0.0f;
    ASSERT_TRUE(Build(R"(<box title="Back" x="0" y="0" w="800" h="600" bg-color="#FF000000"/>
        <brezzo-wavedrawer title="Bars" x="100" y="100" w="200" h="100" image="bar.png" nb-sliders="4"
            bg-color="#FF000000"><multiple_params param="1"/><multiple_params param="2"/>
            <multiple_params param="3"/><multiple_params param="4"/></brezzo-wavedrawer>)",
                      ""));
    auto* drawer = dynamic_cast<Tarvel::JuceTarvelLib::BrezzoWaveDrawer*>(Component("Bars"));
    ASSERT_NE(drawer, nullptr);
    Show();
    const juce::Point<int> origin = drawer->getScreenPosition();
    // Sliders count from 0, so index 2 is the third. The images are 10 wide, so 5 to the right is
    // the slider's middle.
    const juce::Point<int> topOfThird = origin + juce::Point<int>(drawer->GetSliderX(2) + 5, 10);
    EXPECT_NE(pointer.PixelAt(topOfThird), 0xFFFFFFu) << "the slider sits at the bottom";
    // Two pixels below the top is almost the full value, hence the check for more than 0.95 and
    // not for exactly 1.
    ClickAt(origin + juce::Point<int>(drawer->GetSliderX(2) + 1, 2));
    ASSERT_TRUE(WaitFor([&] { return registry.At(3).value > 0.95f; })) << registry.At(3).value;
    // The neighbour to the left must not move along with the slider that was hit.
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.0f);
    EXPECT_TRUE(WaitFor([&] { return pointer.PixelAt(topOfThird) == 0xFFFFFFu; }))
        << std::hex << pointer.PixelAt(topOfThird);
}

// Two transactions, Gain at 0 and Pan at 1, both done at the start. Here the steps really move
// current, between -1 with all undone and 1. Undo and Redo do not check the range themselves, so
// the caller asks CanUndo or CanRedo first.
class FakeHistory : public Tarvel::JuceTarvelLib::IUndoHistory
{
public:
    int GetCurrentIndex() const override { return current; }
    int GetLastIndex() const override { return 1; }
    std::string GetTransactionName(int index) const override { return index == 0 ? "Gain" : "Pan"; }
    void Undo() override { --current; }
    bool CanUndo() const override { return current >= 0; }
    void Redo() override { ++current; }
    bool CanRedo() const override { return current < 1; }
    void GoToTransaction(int index) override { current = index; }
    int current = 1;
};

// Holds a single listener: a second one would replace the first, and a removal clears it whoever
// asks. That is enough for the one display in this test. A step in the history notifies nobody.
class FakeUndoSystem : public Tarvel::JuceTarvelLib::IUndoSystem
{
public:
    void AddAction(std::function<void()>, std::function<void()>, const std::string&) override {}
    bool IsRecordingEnabled() const override { return true; }
    void SetRecordingSuspended(bool) override {}
    bool IsBusy() const override { return false; }
    void BeginTransaction(const std::string&, bool) override {}
    void EndTransaction(bool) override {}
    bool IsTransactionBlocked() const override { return false; }
    void AddListener(Listener* l) override { listener = l; }
    void RemoveListener(Listener*) override { listener = nullptr; }
    Tarvel::JuceTarvelLib::IUndoHistory* GetHistory() override { return &history; }
    FakeHistory history;
    Listener* listener = nullptr;
};

class UndoPresetManager : public IPresetManager
{
public:
    Tarvel::JuceTarvelLib::IUndoSystem* GetUndoSystem() override { return &system; }
    FakeUndoSystem system;
};

TEST_F(BarsOnScreen, ClickingUndoStepsTheHistoryBack)
{
    // Outlives the widgets even when the test stops early.
    static UndoPresetManager undo;
    // Replaces the builder of the fixture, so that the display finds this undo system when it is
    // built.
    builder = std::make_unique<TestBuilder>(&undo, &midi, root.get(), registry, calls);
    ASSERT_TRUE(Build(R"(<undosystemdisplay title="D" x="100" y="100" w="200" h="40">
        <button title="Undo" x="0" y="0" w="40" h="40" bg-color="#FF808080"/>
        <button title="Redo" x="50" y="0" w="40" h="40" bg-color="#FF808080"/>
        <button title="ShowHistory" x="100" y="0" w="40" h="40" bg-color="#FF808080"/></undosystemdisplay>)",
                      ""));
    auto* display = dynamic_cast<Tarvel::JuceTarvelLib::UndoSystemDisplay*>(Component("D"));
    ASSERT_NE(display, nullptr);
    Show();
    // The display reads the history as it is built: current is 1, so Pan is next to be undone.
    EXPECT_EQ(display->GetUndoButton()->GetTooltip(), "Undo \"Pan\"");
    ClickAt(display->GetUndoButton()->getScreenBounds().getCentre());
    ASSERT_TRUE(WaitFor([&] { return undo.system.history.current == 0; })) << undo.system.history.current;
    // The fake does not announce its steps, so the test does. Until then the redo button would
    // keep its state from the build, when there was nothing to redo.
    undo.system.listener->UndoSystemChanged();
    EXPECT_TRUE(display->GetRedoButton()->isEnabled());
    // After the undo, current is 0 and the next to redo is index 1, which is Pan again.
    EXPECT_EQ(display->GetRedoButton()->GetTooltip(), "Redo \"Pan\"");
    ClickAt(display->GetRedoButton()->getScreenBounds().getCentre());
    EXPECT_TRUE(WaitFor([&] { return undo.system.history.current == 1; }));
    // The widgets go before the undo system they listen to.
    root->removeFromDesktop();
    // The builder was given a raw pointer to the root, so it goes first.
    builder.reset();
    root.reset();
}

} // namespace
