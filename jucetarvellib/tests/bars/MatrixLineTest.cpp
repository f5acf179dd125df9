// The matrix rows and their highlight: cell geometry, clicks flipping bits, masks, the single
// column, the hovered cell and the image errors.
#include "BarsFixture.h"

#include "rest/widgets/bars/MatrixLine.h"

namespace
{
using namespace BarsTest;

// Builds three rows under one highlight, with solid colours as cell images, so one pixel tells
// whether a cell is on, off or absent.
class MatrixLineTest : public BarsFixture
{
protected:
    void SetUp() override
    {
        BarsFixture::SetUp();
        // A row's img-path "cell" is completed to cellOn.png and cellOff.png. other.png is used
        // where a row names its image directly.
        WriteImage("cellOn.png", juce::Colours::red);
        WriteImage("cellOff.png", juce::Colours::blue);
        WriteImage("other.png", juce::Colours::yellow);
    }
    void WriteImage(const std::string& name, juce::Colour colour)
    {
        juce::Image image(juce::Image::ARGB, 20, 20, true);
        image.clear(image.getBounds(), colour);
        juce::File file((folder.Path() / name).string());
        // juce::FileOutputStream appends to an existing file, so an old image has to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    bool BuildMatrix()
    {
        // 5 is binary 101, so row L0 starts with columns 0 and 2 on.
        registry.At(1).value = 5.0f;
        registry.At(2).value = 0.0f;
        registry.At(3).value = 0.0f;
        // The rows differ in one point each: L0 is plain, L1 has the mask 0xF0 and its own on
        // image, and L2 keeps its mouse events from the parent.
        return Build(R"(<matrixhighlight title="H" x="0" y="0" w="300" h="100" columns="8" color="#FFFFFFFF"
                hl-color="#FF00FF00">
            <matrixline title="L0" param="1" x="0" y="0" w="300" h="20" nb-column="8" mask="0xFF" img-path="cell"/>
            <matrixline title="L1" param="2" x="0" y="40" w="300" h="20" nb-column="8" mask="0xF0" img-path="cell"
                img-on="other.png"/>
            <matrixline title="L2" param="3" x="0" y="80" w="300" h="20" nb-column="8" mask="255" img-path="cell"
                mouse-to-parent="false"/></matrixhighlight>)",
                     "");
    }
    MatrixLine* Line(const std::string& name) { return dynamic_cast<MatrixLine*>(Component(name)); }
    // x is in the row's own coordinates, and y = 10 is the middle of its 20 pixels. Press and
    // release fall on the same spot.
    void ClickAt(MatrixLine& line, float x)
    {
        line.mouseDown(EventOn(line, {x, 10.f}, {x, 10.f}));
        line.mouseUp(EventOn(line, {x, 10.f}, {x, 10.f}));
    }
};

TEST_F(MatrixLineTest, CellsSpacingAndClicksFlipBits)
{
    ASSERT_TRUE(BuildMatrix());
    MatrixLine* row = Line("L0");
    ASSERT_NE(row, nullptr);
    // The last cell ends at the row's edge: (300 - 20) / (8 - 1) = 40, with images 20 wide.
    EXPECT_FLOAT_EQ(row->GetCellSpacing(), 40.f);
    // The column changes at 35, five pixels before the second cell begins at 40.
    EXPECT_EQ(row->ColumnAt(34.f), 0);
    EXPECT_EQ(row->ColumnAt(35.f), 1);
    // x = 125 lies in column 3, whose bit is worth 8: 5 + 8 = 13. The second click takes it away
    // again.
    ClickAt(*row, 3 * 40 + 5);
    EXPECT_FLOAT_EQ(registry.At(1).value, 13.f);
    ClickAt(*row, 3 * 40 + 5);
    EXPECT_FLOAT_EQ(registry.At(1).value, 5.f);

    // Painted: bits 0 and 2 on (red), the others off (blue), cells 20 wide at x = 40 i.
    juce::Image image(juce::Image::ARGB, 300, 20, true);
    {
        juce::Graphics g(image);
        row->PaintDrawables(g);
    }
    EXPECT_EQ(image.getPixelAt(10, 10), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(50, 10), juce::Colours::blue);
    EXPECT_EQ(image.getPixelAt(90, 10), juce::Colours::red);
    EXPECT_EQ(image.getPixelAt(290, 10), juce::Colours::blue);
    EXPECT_EQ(image.getPixelAt(30, 10).getAlpha(), 0) << "between cells";
}

TEST_F(MatrixLineTest, MaskLimitsCellsAndImagesFollowTheirAttributes)
{
    ASSERT_TRUE(BuildMatrix());
    MatrixLine* row = Line("L1");
    EXPECT_EQ(row->GetMask(), 0xF0);
    // The mask 0xF0 leaves columns 4 to 7, so a click on column 0 must change nothing. Column 4 is
    // worth 16.
    ClickAt(*row, 5);
    EXPECT_FLOAT_EQ(registry.At(2).value, 0.f) << "column 0 does not exist";
    ClickAt(*row, 4 * 40 + 5);
    EXPECT_FLOAT_EQ(registry.At(2).value, 16.f);
    juce::Image image(juce::Image::ARGB, 300, 20, true);
    {
        juce::Graphics g(image);
        row->PaintDrawables(g);
    }
    EXPECT_EQ(image.getPixelAt(10, 10).getAlpha(), 0) << "column 0 is not drawn";
    // x = 170 is in column 4, which the click turned on, and x = 210 is in column 5, still off.
    EXPECT_EQ(image.getPixelAt(170, 10), juce::Colours::yellow) << "img-on replaces the path's on image";
    EXPECT_EQ(image.getPixelAt(210, 10), juce::Colours::blue) << "the off image still comes from the path";

    // ReduceMask() keeps the lowest bits, as many as there are columns: with one column, 3 becomes
    // 1. Counts of 0 and 25 give an empty mask, while 24 is still accepted.
    const struct
    {
        int mask, columns, reduced;
    } cases[] = {{0xFFFFFFF, 8, 0xFF}, {0xF0, 8, 0xF0}, {0x1FF, 24, 0x1FF}, {3, 1, 1}, {3, 0, 0}, {3, 25, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MatrixLine::ReduceMask(c.mask, c.columns), c.reduced) << c.mask << " " << c.columns;
}

TEST_F(MatrixLineTest, OneColumnSpansTheRowWithoutDividingByZero)
{
    registry.At(1).value = 0.0f;
    ASSERT_TRUE(Build(R"(<matrixline title="One" param="1" x="0" y="0" w="100" h="20" nb-column="1" mask="1"
        img-path="cell"/>)",
                      ""));
    MatrixLine* row = Line("One");
    ASSERT_NE(row, nullptr);
    // The usual formula divides by the number of columns less one, here 0, so a single column
    // takes the row's full width instead.
    EXPECT_FLOAT_EQ(row->GetCellSpacing(), 100.f);
    ClickAt(*row, 90);
    EXPECT_FLOAT_EQ(registry.At(1).value, 1.f);
    juce::Image image(juce::Image::ARGB, 100, 20, true);
    juce::Graphics g(image);
    row->PaintDrawables(g);
    // The image is 20 pixels wide, but x = 95 is red, so the cell is stretched over the row.
    EXPECT_EQ(image.getPixelAt(95, 10), juce::Colours::red);
}

TEST_F(MatrixLineTest, HighlightFollowsRowsThatReportToIt)
{
    ASSERT_TRUE(BuildMatrix());
    auto* highlight = dynamic_cast<MatrixHighlight*>(Component("H"));
    ASSERT_NE(highlight, nullptr);
    // Column i starts at 40 i and is 20 wide, so its centre is 40 i + 10. The tops are the rows'
    // own y positions.
    EXPECT_EQ(highlight->GetColumnCentres(), (std::vector<int>{10, 50, 90, 130, 170, 210, 250, 290}));
    EXPECT_EQ(highlight->GetRowTops(), (std::vector<int>{0, 40, 80}));
    MatrixLine* second = Line("L1");
    // The event is in the row's coordinates. x = 125 gives column 3, and the highlight has to add
    // the row's top, 40, by itself.
    second->mouseEnter(EventOn(*second, {125.f, 5.f}, {125.f, 5.f}));
    second->mouseMove(EventOn(*second, {125.f, 5.f}, {125.f, 5.f}));
    EXPECT_TRUE(highlight->IsHovered());
    EXPECT_EQ(highlight->GetHoveredColumn(), 3);
    EXPECT_EQ(highlight->GetHoveredRowTop(), 40);
    juce::Image image(juce::Image::ARGB, 300, 100, true);
    {
        juce::Graphics g(image);
        highlight->PaintDrawables(g);
    }
    // y = 20 lies between the first two rows. White has full green as well, so the low red value
    // is what tells the highlight colour from the line colour.
    EXPECT_EQ(image.getPixelAt(130, 20).getGreen(), 255);
    EXPECT_LT(image.getPixelAt(130, 20).getRed(), 128) << "the hovered column in the highlight colour";
    EXPECT_EQ(image.getPixelAt(50, 20).getRed(), 255) << "other columns in the line colour";
    // The third row keeps its moves to itself.
    MatrixLine* third = Line("L2");
    // With mouse-to-parent off the highlight is not among the row's listeners. The move below is
    // over column 0, so a hovered column still at 3 shows that it was not passed on.
    const auto& listeners = third->GetListeners();
    EXPECT_EQ(std::find(listeners.begin(), listeners.end(), highlight), listeners.end());
    third->mouseMove(EventOn(*third, {5.f, 5.f}, {5.f, 5.f}));
    EXPECT_EQ(highlight->GetHoveredColumn(), 3);
}

TEST_F(MatrixLineTest, MissingImageNamesTheRow)
{
    // The message must hold both the file and the row's title, so a description with many rows
    // shows which one is wrong.
    EXPECT_NE(BuildError(R"(<matrixline title="Bad" param="1" x="0" y="0" w="10" h="10" img-on="nope.png"/>)", "")
                  .find("Can't find image nope.png for matrixline Bad"),
              std::string::npos);
}

} // namespace
