// The result-list style reader and the column layout.

#include <gtest/gtest.h>

#include "BasicToolsTestSupport.h"
#include "language/description/SShared.h"
#include "core/lists/ResultListColumn.h"
#include "core/lists/ResultListStyle.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
// Leaves out font-title, padding-x, non-clickable-icon and display-title, so the first reading
// shows their defaults. The two ROW values need a context that defines the constant.
const char* kComplete = R"(<list title-color="#FF102030" header-color="#FF000001" bar-color="#FF000002"
    bg-hover-color="#FF000003" bg-active-color="#FF000004" text-hover-color="#FF000005"
    text-active-color="#FF000006" text-color-grey="#FF000007" font="Inter" fontsize-title="14"
    fontsize="ROW / 2" scrollbar-width="6" row-height="ROW" />)";

// Holds the text together with its parsed document, because rapidxml nodes point into the text
// instead of copying it. The string is declared first, so it is destroyed after the document that
// refers to it.
struct Doc
{
    explicit Doc(std::string text)
        : xml(std::move(text))
    {
        // rapidxml parses in place and writes into the buffer, so it needs the struct's own
        // mutable, zero-terminated copy.
        document.parse<0>(xml.data());
    }
    // Dereferences without a check, so the text must contain a root element.
    const rapidxml::xml_node<>& Node() const { return *document.first_node(); }
    std::string xml;
    rapidxml::xml_document<> document;
};
} // namespace

TEST(ResultListStyle, ReadsRequiredAndOptionalAttributesInEveryForm)
{
    SShared context;
    // With ROW at 24, "ROW / 2" gives the font size 12 and "ROW" the row height 24.
    context.doubleConstants["ROW"] = 24;
    Doc doc(kComplete);
    const ResultListStyle style = ResultListStyle::InitFromXML(doc.Node(), "list", context);
    EXPECT_EQ(style.titleColour, juce::Colour(0xFF102030u));
    EXPECT_EQ(style.secondaryTextColour, juce::Colour(0xFF000007u));
    EXPECT_EQ(style.fontName, "Inter");
    EXPECT_EQ(style.titleFontName, "Inter") << "font-title defaults to font";
    EXPECT_FLOAT_EQ(style.fontSize, 12.0f);
    EXPECT_FLOAT_EQ(style.rowHeight, 24.0f);
    EXPECT_FLOAT_EQ(style.sideMargin, 0.0f);
    EXPECT_TRUE(style.nonClickableIcon.empty());
    EXPECT_TRUE(style.displayTitle);

    // Swaps the closing two characters for the optional attributes plus a new close. The space
    // before "/>" in kComplete keeps font-title apart from row-height.
    Doc more(std::string(kComplete).replace(
        std::string(kComplete).find("/>"), 2,
        R"(font-title="Bold" padding-x="3" non-clickable-icon="x" display-title="false"/>)"));
    ResultListStyle record;
    ResultListStyle::InitFromXML(record, context, "list", more.Node());
    EXPECT_EQ(record.titleFontName, "Bold");
    EXPECT_FLOAT_EQ(record.sideMargin, 3.0f);
    EXPECT_EQ(record.nonClickableIcon, "x");
    EXPECT_FALSE(record.displayTitle);
    EXPECT_EQ(ResultListStyle::InitFromXML(more.Node(), context).titleFontName, "Bold");
}

TEST(ResultListStyle, AMissingRequiredAttributeNamesIt)
{
    SShared context;
    for (const char* name : {"bar-color", "text-color-grey", "font", "row-height"})
    {
        std::string text = R"(<list title-color="#FF102030" header-color="#FF000001" bar-color="#FF000002"
            bg-hover-color="#FF000003" bg-active-color="#FF000004" text-hover-color="#FF000005"
            text-active-color="#FF000006" text-color-grey="#FF000007" font="Inter" fontsize-title="14"
            fontsize="12" scrollbar-width="6" row-height="24" />)";
        // The leading space and the trailing equals sign and quote make the match a whole
        // attribute name, so "font" does not hit "fontsize".
        const std::string attribute = std::string(" ") + name + "=\"";
        const size_t at = text.find(attribute);
        // Erases from the leading space through the closing quote. For font="Inter" the quote lies
        // 12 characters after the space, so 13 characters go.
        text.erase(at, text.find('"', at + attribute.size()) + 1 - at);
        Doc doc(text);
        // The sizes in this text are plain numbers, so the reader is called without a context of
        // constants.
        const std::string error = TestSupport::MessageOf([&] { ResultListStyle::InitFromXML(doc.Node()); });
        EXPECT_NE(error.find(std::string("Attribute (") + name + ") required not defined"), std::string::npos) << error;
    }
}

TEST(ResultListColumns, RatiosOfTheInnerWidthTruncatedWithXAdvancing)
{
    std::vector<ResultListColumn> columns(3);
    columns[0].widthRatio = 0.5f;
    columns[0].insetRatio = 0.02f;
    columns[1].widthRatio = 0.333f;
    columns[2].widthRatio = 0.167f;
    columns[2].insetRatio = 0.011f;
    // Each column starts where the truncated width of the one before ends: 10, then 10 + 150 =
    // 160, then 160 + 100 = 260. The widths add up to 300, so one pixel of the 301 stays unused.
    LayoutResultListColumns(columns, 301, 10);
    EXPECT_EQ(columns[0].x, 10);
    EXPECT_EQ(columns[0].width, 150); // 150.5
    EXPECT_EQ(columns[0].textX, 16);  // + int(6.02)
    // The inset is taken off once, on the left: 150 - 6 = 144.
    EXPECT_EQ(columns[0].textWidth, 144);
    EXPECT_EQ(columns[1].x, 160);
    EXPECT_EQ(columns[1].width, 100); // 100.233
    EXPECT_EQ(columns[1].textWidth, 100);
    EXPECT_EQ(columns[2].x, 260);
    EXPECT_EQ(columns[2].width, 50); // 50.267
    // The inset is 0.011 * 301 = 3.311, cut to 3, so the text starts at 260 + 3.
    EXPECT_EQ(columns[2].textX, 263);
}
