// A result list under its header in a real window (Xvfb): real clicks select a row and make a
// column active, and the window's pixels show the selected row and the active column's caret.
#include "ListTestSupport.h"
#include "GuiSupport.h"

#include "core/widgets/buttons/Button.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/lists/ResultListHeader.h"

namespace ListTest
{
namespace
{

// Puts both columns in place in the constructor, so they exist before the fixture adds the sort
// buttons and asks the header to lay itself out.
class TwoColumnHeader : public ResultListHeader
{
public:
    TwoColumnHeader()
        : ResultListHeader("Header", Style())
    {
        for (const char* title : {"NAME", "TYPE"})
        {
            ResultListColumn column;
            SetColumnOptions(column, {title});
            // Two halves of the 200-pixel header give 100 pixels a column, which is why the click
            // at x 150 is reported for column 1.
            column.widthRatio = 0.5f;
            GetColumns().push_back(column);
        }
    }
};

// Stacks the header (y 0 to 30) directly above the list's viewport (y 30 to 130) in one window.
// The tests work out their click and pixel positions from these numbers, so a change of the bounds
// here has to be carried into them.
class ListWindow : public TextGui::Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        header.setBounds(0, 0, 200, 30);
        header.GetBackground().SetColour(juce::Colours::black);
        // The active caret is drawn in this white, and the pixel checks tell it from the style's
        // secondary text colour, used for the inactive one.
        header.GetTextDrawable().SetColour(juce::Colours::white);
        for (int n = 1; n <= 2; ++n)
        {
            auto* sort = new Button("Header Sort Button " + std::to_string(n), true);
            // The buttons span x 70 to 90 and 170 to 190, so both stay inside the right end of
            // their own 100-pixel column.
            sort->setBounds(100 * n - 30, 5, 20, 20);
            Tarvel::JuceTarvelLib::IconAttributes icon;
            icon.enabled = true;
            icon.text = ResultListHeader::kCaretDown;
            sort->SetIconFont(icon);
            sort->setVisible(true);
            header.AddSmartChild(sort);
            header.addAndMakeVisible(sort);
            sorts.push_back(sort);
        }
        window.addAndMakeVisible(header);
        // Comes after the loop, because the buttons have to be children of the header before it
        // handles and places them.
        header.UpdateAfterChildrenLoading();
        header.UpdateChildrenLayout();

        zoom.setBounds(0, 30, 200, 100);
        zoom.addAndMakeVisible(zoom.viewport);
        zoom.viewport.setBounds(0, 0, 200, 100);
        zoom.viewport.setScrollBarsShown(false, false);
        // The false leaves ownership of the list with the fixture; the viewport must not delete a
        // member.
        zoom.viewport.setViewedComponent(&list, false);
        window.addAndMakeVisible(zoom);
        TextGui::Settle();
    }
    void TearDown() override
    {
        // Detaches the list while the viewport and the list both still exist.
        zoom.viewport.setViewedComponent(nullptr, false);
        Window::TearDown();
    }
    // Rendering the window's whole local area makes image coordinates equal to window coordinates.
    juce::Image Screen() { return window.createComponentSnapshot(window.getLocalBounds(), false); }
    // Counts the pixels whose red, green and blue differences add up to less than 24, so slightly
    // blended edges still count. Against white, (250, 248, 250) differs by 17 and counts, while
    // (247, 247, 247) differs by 24 and does not. Alpha is ignored.
    static int Near(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const juce::Colour c = image.getPixelAt(x, y);
                count += std::abs(c.getRed() - colour.getRed()) + std::abs(c.getGreen() - colour.getGreen()) +
                                     std::abs(c.getBlue() - colour.getBlue()) <
                                 24
                             ? 1
                             : 0;
            }
        return count;
    }

    TwoColumnHeader header;
    // In column order, so sorts[1] belongs to column 1. The vector does not delete the buttons.
    std::vector<Button*> sorts;
    TextList list{20};
    Tarvel::JuceTarvelLib::ZoomableComponent zoom{"zoom", "list", "", false, false, false, false};
};

TEST_F(ListWindow, ClicksShowTheSelectedRowAndTheActiveCaret)
{
    ASSERT_EQ(list.GetContainer(), &zoom);
    Recorder recorder;
    list.AddListener(&recorder);
    // y is 30 for the header, 40 for two rows of 20 and 10 more to reach the middle of row 2;
    // hence the event "click(2,1)".
    Click({150.0f, 30.0f + 2 * 20 + 10});
    EXPECT_EQ(list.GetSelection(), std::vector<int>{2});
    const std::vector<std::string> events = recorder.Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "click(2,1)"), events.end());
    // The recorder is a local and the list outlives it, so it has to be unregistered here.
    list.RemoveListener(&recorder);

    // A button takes a click only while the real pointer is over it.
    const juce::Point<float> caret = sorts[1]->getBounds().getCentre().toFloat();
    ASSERT_TRUE(TextGui::WaitFor([&] {
        // Position and move event are repeated whenever the condition is evaluated, until the
        // button reports the hover.
        juce::Desktop::setMousePosition(window.localPointToGlobal(caret).roundToInt());
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, caret, {}, 0.f, 0.f,
                                           juce::Time::currentTimeMillis());
        return sorts[1]->IsHovered();
    }));
    Click(caret);
    EXPECT_EQ(header.GetActiveColumn(), 1);

    const juce::Image screen = Screen();
    // x 190 lies close to the right edge of the row, and y 75 is 5 pixels into row 2. The next
    // check takes the same spot one row lower.
    EXPECT_EQ(screen.getPixelAt(190, 30 + 2 * 20 + 5), juce::Colour(0xFF0000FFu)) << "the selected row";
    EXPECT_EQ(screen.getPixelAt(190, 30 + 3 * 20 + 5), juce::Colours::black);
    const juce::Colour inactive = Style().secondaryTextColour;
    // Button bounds are relative to the header, and serve as image coordinates because the header
    // sits at the window's origin.
    EXPECT_GT(Near(screen, sorts[1]->getBounds(), juce::Colours::white), 0) << "the active caret";
    EXPECT_EQ(Near(screen, sorts[0]->getBounds(), juce::Colours::white), 0);
    EXPECT_GT(Near(screen, sorts[0]->getBounds(), inactive), 0) << "the inactive caret";
}

} // namespace
} // namespace ListTest
