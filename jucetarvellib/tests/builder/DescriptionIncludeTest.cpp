// Description files pulling in others: component, style, template and constants includes.
#include "BuilderTestSupport.h"

namespace
{

using namespace BuilderTestSupport;

// The components section of a main description, which places the root.
constexpr const char* kRoot = R"(<components x="0" y="0" w="800" h="600">)";

// The attributes on the included file's components element decide the outcome. Without them its
// children go straight into the element that holds the include; with a place and size a wrapper
// component is made, named by the include's title.
TEST_F(BuilderTest, ComponentIncludeWithAndWithoutAttributes)
{
    // PLAIN_W is defined in the same file that uses it, so the width of 3 checked below shows that
    // an included file's constants are read before its components are placed.
    Write("parts/plain.xml", R"(<rootnode>
        <constants><double name="PLAIN_W" value="3"/></constants>
        <components><box title="plain-child" x="0" y="0" w="PLAIN_W" h="1"/></components>
    </rootnode>)");
    Write(
        "parts/wrapped.xml",
        R"(<rootnode><components x="0" y="1" w="30" h="30"><box title="wrapped-child" x="0" y="0" w="1" h="1"/></components></rootnode>)");
    // One file name is written with a backslash and the other with a slash. Both have to reach the
    // files written under "parts/".
    ASSERT_TRUE(Build(R"(<rootnode>)" + std::string(kRoot) + R"(
        <box title="host" x="0" y="0" w="100" h="100">
            <xmlfile_component title="PlainPart" filename="parts\plain.xml"/>
            <xmlfile_component title="WrappedPart" filename="parts/wrapped.xml"/>
        </box>
    </components></rootnode>)"));
    SmartComponent* host = builder->FindComponent("host");
    EXPECT_EQ(builder->FindComponent("plain-child")->getParentComponent(), host);
    EXPECT_EQ(builder->FindComponent("plain-child")->getWidth(), 3);
    // The title of an include without a wrapper names no component, so looking it up gives null.
    EXPECT_EQ(builder->FindComponent("PlainPart"), nullptr);
    SmartComponent* wrapper = builder->FindComponent("WrappedPart");
    // An assertion that stops the test, because the next lines dereference the wrapper.
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getParentComponent(), host);
    EXPECT_EQ(builder->FindComponent("wrapped-child")->getParentComponent(), wrapper);
}

// Styles declared directly in an included part last until the end of that part, while styles that
// the part pulls in from a further file stay usable in the main description.
TEST_F(BuilderTest, ComponentIncludeStylesEndWithIt)
{
    Write(
        "styles.xml",
        R"(<rootnode><predefined-styles><predefined-style title="Kept" x="0" y="0" w="9" h="1"/></predefined-styles></rootnode>)");
    // "Derived:Local" declares the style Derived on top of Local. It takes x 0, y 0 and w 4 from
    // Local and replaces h 1 with 2, which gives the bounds (0, 0, 4, 2) expected below.
    Write("part.xml", R"(<rootnode>
        <predefined-styles>
            <predef-xml-file filename="styles.xml"/>
            <predefined-style title="Local" x="0" y="0" w="4" h="1"/>
            <predefined-style title="Derived:Local" h="2"/>
        </predefined-styles>
        <components><box title="inside" predefined-style="Derived"/></components>
    </rootnode>)");
    // The components and rootnode elements are left open here, so that each use can append a box
    // that is read after the include and then close both.
    const std::string head =
        std::string("<rootnode>") + kRoot + R"(<xmlfile_component title="P" filename="part.xml"/>)";
    ASSERT_TRUE(Build(head + R"(<box title="kept" predefined-style="Kept"/></components></rootnode>)"));
    EXPECT_EQ(builder->FindComponent("inside")->getBounds(), juce::Rectangle<int>(0, 0, 4, 2));
    EXPECT_EQ(builder->FindComponent("kept")->getWidth(), 9);

    // Each style gets its own root and builder, because a failed build stops at its first error
    // and the titles of an earlier build must not get in the way.
    for (const char* style : {"Local", "Derived"})
    {
        SmartComponent fresh("root");
        RecordingBuilder other(&presets, &midi, &fresh);
        const std::string path = Write("uses.xml", head + "<box title=\"after\" predefined-style=\"" + style +
                                                       "\"/></components></rootnode>");
        EXPECT_EQ(ErrorOf([&] { other.BuildUI(path); }), std::string("Style ") + style + " not existing");
    }
}

// CELL_W comes from cells.xml but is also used by the template in rows.xml: 6 * 2 gives the row
// width of 12. This holds only if a constant from one template file is visible to templates of
// another.
TEST_F(BuilderTest, TemplateIncludesFromBothSections)
{
    // A template file brings its constants and its templates, from "sharedcomponents" as
    // well as from "templates".
    Write("cells.xml", R"(<rootnode><constants><double name="CELL_W" value="6"/></constants>
        <templates><template id="cell"><box title="cell" x="0" y="0" w="CELL_W" h="1"/></template></templates>
    </rootnode>)");
    Write("rows.xml", R"(<rootnode><templates>
        <template id="row"><box title="row" x="0" y="1" w="CELL_W * 2" h="1"/></template></templates></rootnode>)");
    ASSERT_TRUE(Build(R"(<rootnode>
        <sharedcomponents><template-xml-file filename="cells.xml"/></sharedcomponents>
        <templates><template-xml-file filename="rows.xml"/></templates>
        <components x="0" y="0" w="800" h="600"><template:cell/><template:row/></components>
    </rootnode>)"));
    EXPECT_EQ(builder->FindComponent("cell")->getWidth(), 6);
    EXPECT_EQ(builder->FindComponent("row")->getWidth(), 12);
}

// A file without a syntax_version attribute counts as version 1, so including v1.xml from a
// description of version 2 is refused, and the message names both files with their versions.
TEST_F(BuilderTest, IncludedFilesMustShareTheSyntaxVersion)
{
    Write("v1.xml", R"(<rootnode><components x="0" y="0" w="800" h="600"/></rootnode>)");
    const std::string error = FullErrorOf([&] {
        Build(
            R"(<rootnode syntax_version="2"><components x="0" y="0" w="800" h="600"><xmlfile_component title="P" filename="v1.xml"/></components></rootnode>)");
    });
    EXPECT_EQ(Text(error), "The file has an incompatible syntax version.\n  main.xml uses version 2.\n  v1.xml uses "
                           "version 1.\n");
}

TEST_F(BuilderTest, IncludeErrors)
{
    // This file includes itself, so reading it without a check for files already open would not
    // end.
    Write("self.xml",
          R"(<rootnode><components><xmlfile_component title="S" filename="self.xml"/></components></rootnode>)");
    // The file exists but has no templates node, which separates this error from that of a file
    // that is not found.
    Write("notemplates.xml", "<rootnode/>");
    struct Case
    {
        const char* description;
        // Null stands for the self-include case, where the test looks for "includes itself" inside
        // the message instead of comparing the whole text.
        const char* error;
    };
    // In the third case a.xml is not written by the test, yet the error is about the child
    // element: children are refused before the file is looked for. In the last two cases the name
    // itself is refused, for its ".." or for being absolute.
    const Case cases[] = {
        {R"(<components x="0" y="0" w="800" h="600"><xmlfile_component title="X" filename="absent.xml"/></components>)",
         "template-xml-file: File absent.xml not found"},
        {R"(<constants><xmlfile filename="absent.xml"/></constants><components x="0" y="0" w="800" h="600"/>)",
         "template-xml-file: File absent.xml not found"},
        {R"(<components x="0" y="0" w="800" h="600"><xmlfile_component title="X" filename="a.xml"><box title="b"/></xmlfile_component></components>)",
         "XML File component X Should not have children"},
        {R"(<components x="0" y="0" w="800" h="600"><xmlfile_component title="X"/></components>)",
         "Attribute (filename) required not defined"},
        {R"(<sharedcomponents><template-xml-file filename="notemplates.xml"/></sharedcomponents><components x="0" y="0" w="800" h="600"/>)",
         "template-xml-file: No node templates found"},
        {R"(<components x="0" y="0" w="800" h="600"><xmlfile_component title="X" filename="self.xml"/></components>)",
         nullptr},
        {R"(<components x="0" y="0" w="800" h="600"><xmlfile_component title="X" filename="../outside.xml"/></components>)",
         "Included file name ../outside.xml must be relative to the resource folders and may not contain \"..\""},
        {R"(<components x="0" y="0" w="800" h="600"><xmlfile_component title="X" filename="/etc/passwd"/></components>)",
         "Included file name /etc/passwd must be relative to the resource folders and may not contain \"..\""},
    };
    for (const Case& c : cases)
    {
        // The cases share the title X and the file case.xml, so each one is built on a new root
        // with a new builder.
        SmartComponent fresh("root");
        RecordingBuilder other(&presets, &midi, &fresh);
        const std::string path = Write("case.xml", std::string("<rootnode>") + c.description + "</rootnode>");
        const std::string error = ErrorOf([&] { other.BuildUI(path); });
        if (c.error != nullptr)
            EXPECT_EQ(error, c.error) << c.description;
        else
            EXPECT_NE(error.find("includes itself"), std::string::npos) << error;
    }
}

TEST_F(BuilderTest, ConstantsIncludeReadsConstantsAndResolutions)
{
    // Both the constants and the resolutions section below name this file. The constant carries
    // ignore-if-exists so that meeting FROM_FILE a second time is no conflict.
    Write("consts.xml", R"(<rootnode>
        <constants><double name="FROM_FILE" value="6" ignore-if-exists="1"/></constants>
        <resolutions><r name="50%" w="10" h="10"/><r name="100%" w="20" h="20"/></resolutions>
    </rootnode>)");
    ASSERT_TRUE(Build(R"(<rootnode>
        <constants><xmlfile filename="consts.xml"/></constants>
        <resolutions><r name="1%" w="1" h="1"/><xmlfile filename="consts.xml"/><r name="2%" w="2" h="2"/></resolutions>
        <components x="0" y="0" w="800" h="600"><box title="a" x="0" y="0" w="FROM_FILE" h="1"/></components>
    </rootnode>)"));
    EXPECT_EQ(builder->FindComponent("a")->getWidth(), 6);
    // The included resolutions replace the list, and the node's later entries are not read.
    const auto& resolutions = builder->GetContext().resolutions;
    // Of the four names involved, "1%" is dropped by the include and "2%" comes after it, which
    // leaves two. The size is asserted first because the next lines index the list.
    ASSERT_EQ(resolutions.size(), 2u);
    EXPECT_EQ(resolutions[0].name, "50%");
    EXPECT_EQ(resolutions[1].name, "100%");
}

} // namespace
