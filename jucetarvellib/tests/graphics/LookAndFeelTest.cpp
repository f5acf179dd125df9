// The framework's look-and-feel: description items and their errors, included files, the
// singleton's named colours, and pixel probes of the widgets it draws itself.

#include <gtest/gtest.h>

#include <fstream>

#include "GraphicsTestSupport.h"
#include "ImageFixtures.h"
#include "language/description/SShared.h"
#include "core/graphics/BaseLookAndFeel.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TLookAndFeel.h"

using namespace Tarvel::JuceTarvelLib;
using DeclarativeUI::SShared;
using GraphicsTest::Canvas;
using GraphicsTest::GraphicsErrorOf;
using GraphicsTest::Near;
using GraphicsTest::Node;
using GraphicsTest::ScopedResources;

namespace
{

// The stream is a temporary, so the file is flushed and closed before this returns, and a read
// right after it sees the whole text. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// gtest builds a new fixture for each test, so constants, syntax switches and open includes in
// context never carry over. The look-and-feel singleton outlives a fixture, which is why TearDown
// has to destroy it.
class LookAndFeelTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The default goes first: JUCE keeps it as a plain pointer, which would dangle if it still
        // named the singleton when that is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        TLookAndFeel::DestroyInstance();
    }
    SShared context;
};

} // namespace

TEST_F(LookAndFeelTest, ItemsChangeMetricsStringsAndColours)
{
    BaseLookAndFeel laf("panel");
    // Read before the items are applied, so that the last check can show the colour really changed
    // and was not 0xFF102030 from the start.
    const juce::Colour comboText = laf.findColour(juce::ComboBox::textColourId);
    laf.InitFromXML(*Node(R"(<lookandfeel>
        <constants name="combo-roundedcorner" value="0"/>
        <constants name="scrollbar-thumbindent" value="abc"/>
        <string name="popupmenu-tick-icon" value="X"/>
        <colour name="combobox-text" value="#FF102030"/>
        <user_togglebutton/>
    </lookandfeel>)"),
                    context);
    EXPECT_EQ(laf.GetValue("combo-roundedcorner"), 0.0f);
    EXPECT_EQ(laf.GetValue("scrollbar-thumbindent"), 0.0f) << "a value that is no number stores 0";
    EXPECT_EQ(laf.GetString("popupmenu-tick-icon"), "X");
    // The bare user_togglebutton element is enough to leave JUCE's tick box unused; it needs no
    // attributes.
    EXPECT_FALSE(laf.IsUsingJuceTickBox());
    // One named colour item drives three JUCE colour ids: the box's text, its button and its
    // arrow.
    for (const int id : {juce::ComboBox::textColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId})
        EXPECT_EQ(laf.findColour(id), juce::Colour(0xFF102030u)) << id;
    EXPECT_NE(comboText, juce::Colour(0xFF102030u));
}

TEST_F(LookAndFeelTest, ItemErrorsKeepWhatWasReadBefore)
{
    // Each row holds one faulty item and its exact message. The orvik-blue row matters most: it is
    // a colour name that the singleton accepts, but a plain BaseLookAndFeel takes only its own
    // customisable names.
    const struct
    {
        const char* items;
        const char* error;
    } cases[] = {
        {R"(<constants name="combo-bigness" value="1"/>)",
         "Attribute combo-bigness not initialized on lookandfeel CTOR"},
        {R"(<constants value="1"/>)", "Attribute (name) required not defined"},
        {R"(<colour name="popupmenu-bg"/>)", "Attribute (value) required not defined"},
        {R"(<string name="popupmenu-arrow" value="a"/>)",
         "Attribute popupmenu-arrow not initialized on lookandfeel <string>"},
        {R"(<string name="popupmenu-tick-icon"/>)", "Attribute (value) required not defined"},
        {R"(<knob/>)", "[XML] Invalid Node in LookAndFeel: knob"},
        {R"(<xmlfile/>)", "Attribute (filename) required not defined"},
        {R"(<colour name="orvik-blue" value="#FF000000"/>)",
         "Colour orvik-blue is not a part of the colors available for look'n'feel customization."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.items);
        // A new object per case, so a 7 stored by an earlier case cannot satisfy the check at the
        // end of the loop.
        BaseLookAndFeel laf("panel");
        // The good item stands before the faulty one, so it has already been applied when the
        // error is thrown. Reading does not roll back: the padding stays 7.
        const std::string xml =
            std::string(R"(<lookandfeel><constants name="combo-txt-padding" value="7"/>)") + c.items + "</lookandfeel>";
        EXPECT_EQ(GraphicsErrorOf([&] { laf.InitFromXML(*Node(xml), context); }), c.error);
        EXPECT_EQ(laf.GetValue("combo-txt-padding"), 7.0f);
    }
}

TEST_F(LookAndFeelTest, SingletonColourItemsRedefineNamedColours)
{
    TLookAndFeel* laf = TLookAndFeel::GetInstance();
    // The same colour element has two targets here. The name orvik-blue redefines an entry of
    // TColour, while popupmenu-bg sets a colour of the look-and-feel itself, seen under JUCE's
    // popup menu background id.
    laf->InitFromXML(*Node(R"(<lookandfeel>
        <colour name="orvik-blue" value="#FF112233"/>
        <colour name="popupmenu-bg" value="#FF445566"/>
    </lookandfeel>)"),
                     context);
    EXPECT_EQ(TColour::GetInstance()->GetColour("orvik-blue"), juce::Colour(0xFF112233u));
    EXPECT_EQ(laf->findColour(juce::PopupMenu::backgroundColourId), juce::Colour(0xFF445566u));
    // A name that is neither a customisable colour nor a named one is refused, with a different
    // message from the one a plain BaseLookAndFeel gives.
    EXPECT_EQ(GraphicsErrorOf([&] {
                  laf->InitFromXML(*Node(R"(<lookandfeel><colour name="nope" value="red"/></lookandfeel>)"), context);
              }),
              "Colour nope not defined.");

    // A component's own look-and-feel starts from the one it had.
    laf->InitFromXML(*Node(R"(<lookandfeel><constants name="combo-two-triangles" value="1"/></lookandfeel>)"), context);
    // Both values checked below were set on laf before this line. The background comes from the
    // first read, so it also shows that later reads leave earlier colours alone. Only the name is
    // the child's own.
    BaseLookAndFeel own("child", *laf);
    EXPECT_EQ(own.findColour(juce::PopupMenu::backgroundColourId), juce::Colour(0xFF445566u));
    EXPECT_EQ(own.GetValue("combo-two-triangles"), 1.0f);
    EXPECT_EQ(own.GetName(), "child");
}

TEST_F(LookAndFeelTest, DestroyingTheSingletonResetsNamedColours)
{
    TLookAndFeel::GetInstance()->InitFromXML(
        *Node(R"(<lookandfeel><colour name="orvik-blue" value="#FF112233"/></lookandfeel>)"), context);
    // TColour is not destroyed here, so destroying the look-and-feel must itself undo the
    // redefinition. TearDown calls DestroyInstance once more after this test, so a repeated call
    // has to be harmless.
    TLookAndFeel::DestroyInstance();
    EXPECT_EQ(TColour::GetInstance()->GetColour("orvik-blue"), juce::Colour(0xFF008FF7u));
}

TEST_F(LookAndFeelTest, IncludedFiles)
{
    ScopedResources resources("laf_include");
    TestSupport::LogCapture log;
    // Opened up to Debug so that the Info line expected for the missing file passes the level
    // filter.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug);
    WriteFile(resources.Path("inner.xml"),
              R"(<rootnode><lookandfeel><constants name="combo-txt-padding" value="9"/></lookandfeel></rootnode>)");
    // The raw string writes ${INNER} to the file literally; it is replaced only while the include
    // is being read.
    WriteFile(resources.Path("outer.xml"),
              R"(<rootnode><lookandfeel><xmlfile filename="${INNER}"/></lookandfeel></rootnode>)");
    WriteFile(resources.Path("noroot.xml"), R"(<other/>)");
    WriteFile(resources.Path("loop.xml"),
              R"(<rootnode><lookandfeel><xmlfile filename="loop.xml"/></lookandfeel></rootnode>)");
    // Both the switch and the constant must be in place before the first read. Then outer.xml
    // leads through ${INNER} to inner.xml, whose item sets the padding to 9.
    context.dollarSyntax = true;
    context.AddStringConstant("INNER", "inner.xml", false);

    BaseLookAndFeel laf("panel");
    laf.InitFromXML(*Node(R"(<lookandfeel><xmlfile filename="outer.xml"/></lookandfeel>)"), context);
    EXPECT_EQ(laf.GetValue("combo-txt-padding"), 9.0f) << "an included file may include further files";

    // A missing file is not an error: the call is made without GraphicsErrorOf, so an exception
    // would fail the test. Only the log tells of it.
    laf.InitFromXML(*Node(R"(<lookandfeel><xmlfile filename="missing.xml"/></lookandfeel>)"), context);
    EXPECT_TRUE(log.Contains("gui", CLog::Info, "Read xmlfilecomponent "));

    // The items name files relative to the resource folder, but messages carry the resolved path,
    // so the expected text is built from Path.
    const std::string noRoot = resources.Path("noroot.xml");
    EXPECT_EQ(GraphicsErrorOf([&] {
                  laf.InitFromXML(*Node(R"(<lookandfeel><xmlfile filename="noroot.xml"/></lookandfeel>)"), context);
              }),
              "rootnode in file " + noRoot + ": Node (rootnode) required not defined ");

    // The file includes itself, so reading must notice that it is still open and throw, instead of
    // recursing without end.
    const std::string loop = resources.Path("loop.xml");
    EXPECT_EQ(GraphicsErrorOf([&] {
                  laf.InitFromXML(*Node(R"(<lookandfeel><xmlfile filename="loop.xml"/></lookandfeel>)"), context);
              }),
              "Description file " + loop + " includes itself");
    // Entries have to be removed even when reading ends in an exception. One left behind would
    // make a later, proper include of the same file look like a loop.
    EXPECT_TRUE(context.openIncludes.empty());
}

TEST_F(LookAndFeelTest, ScrollbarThumbIsInsetByTwentyPercentOfItsThickness)
{
    BaseLookAndFeel laf("panel");
    laf.setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0xFF0000FFu));
    laf.setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xFFFF0000u));
    juce::ScrollBar bar(true);
    bar.setBounds(0, 0, 10, 100);
    bar.setLookAndFeel(&laf);
    Canvas canvas(10, 100);
    // The arguments after the bounds say vertical, thumb start 20 and thumb size 40, with the
    // mouse neither over the bar nor pressed.
    canvas.Paint([&](juce::Graphics& g) { laf.drawScrollbar(g, bar, 0, 0, 10, 100, true, 20, 40, false, false); });
    // Thickness 10, indent 2: the thumb spans (2, 22) to (8, 58).
    EXPECT_EQ(canvas.At(5, 40), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(canvas.At(1, 40), juce::Colour(0xFF0000FFu));
    // Row 21 is within the raw thumb range of 20 to 60 but above its inset start at 22, so the
    // background shows.
    EXPECT_EQ(canvas.At(5, 21), juce::Colour(0xFF0000FFu));
    EXPECT_EQ(canvas.At(5, 10), juce::Colour(0xFF0000FFu));

    Canvas none(10, 100);
    // With a thumb size of 0 even the blue background is left out, so the canvas stays white.
    none.Paint([&](juce::Graphics& g) { laf.drawScrollbar(g, bar, 0, 0, 10, 100, true, 20, 0, false, false); });
    EXPECT_TRUE(none.IsWhite(5, 40)) << "no thumb, nothing drawn";
    // Detached before the look goes away, as JUCE expects no component to refer to a look-and-feel
    // being destroyed.
    bar.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, HighlightedMenuItemFillsItsRowAndSeparatorsUseTheirColour)
{
    BaseLookAndFeel laf("panel");
    laf.SetCustomisableColour("popupmenu-active-bg", juce::Colour(0xFF00FF00u));
    laf.SetCustomisableColour("popupmenu-separator-color", juce::Colour(0xFF0000FFu));
    Canvas canvas(200, 40);
    canvas.Paint([&](juce::Graphics& g) {
        // The first row is an active, highlighted item and the second, from y 20, is a separator.
        // Both have empty text, so only the fills colour the probed pixels.
        laf.drawPopupMenuItem(g, {0, 0, 200, 20}, false, true, true, false, false, "", "", nullptr, nullptr);
        laf.drawPopupMenuItem(g, {0, 20, 200, 20}, true, true, false, false, false, "", "", nullptr, nullptr);
    });
    // Item rectangle (0, 1, 198, 18), inset by 3 and moved right by 1: x 4 .. 196.
    EXPECT_EQ(canvas.At(100, 10), juce::Colour(0xFF00FF00u));
    EXPECT_TRUE(canvas.IsWhite(3, 10));
    EXPECT_TRUE(canvas.IsWhite(197, 10));
    EXPECT_TRUE(canvas.IsWhite(100, 0));
    // Separator: from 10 % of the width, 80 % wide, 2 pixels high from the middle.
    EXPECT_EQ(canvas.At(100, 31), juce::Colour(0xFF0000FFu));
    // For a row 200 wide the line runs from x 20 to 180, so x 15 is still blank.
    EXPECT_TRUE(canvas.IsWhite(15, 31));
    // The row spans y 20 to 40 with its middle at 30, so the line covers rows 30 and 31 and leaves
    // 29 blank.
    EXPECT_TRUE(canvas.IsWhite(100, 29));
}

// A menu as wide as its items' ideal widths shows their text whole: drawn at that width, an
// item is the same as drawn with room to spare (no text squeezed or cut short).
TEST_F(LookAndFeelTest, MenuItemsAtTheirIdealWidthShowTheirTextWhole)
{
    BaseLookAndFeel laf("panel");
    laf.SetCustomisableColour("popupmenu-text", juce::Colour(0xFF000000u));
    for (const int height : {24, 48})
        for (const char* text : {"Resize Window", "Shortcuts", "Export"})
        {
            int width = 0;
            int idealHeight = 0;
            laf.getIdealPopupMenuItemSize(text, false, height, width, idealHeight);
            // An ASSERT, since the canvases and the comparison below are sized on the item keeping
            // the height it was given.
            ASSERT_EQ(idealHeight, height);
            Canvas fitted(width, height);
            Canvas roomy(width * 3, height);
            // Both canvases get the same call; only the row width differs, taken from the canvas
            // itself.
            for (Canvas* canvas : {&fitted, &roomy})
                canvas->Paint([&](juce::Graphics& g) {
                    laf.drawPopupMenuItem(g, {0, 0, canvas->image.getWidth(), height}, false, true, false, false, false,
                                          text, "", nullptr, nullptr);
                });
            // Only the first width columns are compared, the part both canvases have. Squeezed or
            // shortened text in the fitted row would differ there.
            int differing = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    differing += fitted.At(x, y) == roomy.At(x, y) ? 0 : 1;
            EXPECT_EQ(differing, 0) << text << " at " << height << " px high, " << width << " px wide";
            // Guards against a false match: two blank canvases would also have no differing
            // pixels.
            EXPECT_GT(roomy.PaintedIn({0, 0, width, height}), 0) << text << ": nothing drawn";
        }
}

TEST_F(LookAndFeelTest, ComboBoxCornersFollowTheirMetric)
{
    BaseLookAndFeel laf("panel");
    laf.setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xFF000000u));
    juce::ComboBox box;
    box.setBounds(0, 0, 100, 30);
    box.setLookAndFeel(&laf);
    // Reads a new radius into the same look-and-feel, so the second call also shows that a later
    // constant replaces an earlier one. Each call paints on a fresh canvas and returns pixel (2,
    // 2).
    const auto corner = [&](const char* radius) {
        laf.InitFromXML(*Node(std::string(R"(<lookandfeel><constants name="combo-roundedcorner" value=")") + radius +
                              R"("/></lookandfeel>)"),
                        context);
        Canvas canvas(100, 30);
        canvas.Paint([&](juce::Graphics& g) { laf.drawComboBox(g, 100, 30, false, 70, 0, 30, 30, box); });
        return canvas.At(2, 2);
    };
    EXPECT_EQ(corner("0"), juce::Colour(0xFF000000u)) << "square corners";
    // With radius 10 and the arc's centre at (10, 10), the pixel's middle (2.5, 2.5) is about 10.6
    // away, just outside. The tolerance of 40 allows for an antialiased edge.
    EXPECT_TRUE(Near(corner("10"), juce::Colours::white, 40)) << "rounded corner leaves the corner pixel";
    box.setLookAndFeel(nullptr);
}
