// The "constants" section and the builder's macros.
#include "BuilderTestSupport.h"

namespace
{

using namespace BuilderTestSupport;

// Wraps the given elements in a complete description. The components section is there because a
// build without one fails, and the syntax version is a parameter because the rules for reserved
// names depend on it.
std::string Constants(const std::string& children, int syntax = 1)
{
    return "<rootnode syntax_version=\"" + std::to_string(syntax) + "\"><constants>" + children +
           R"(</constants><components x="0" y="0" w="800" h="600"/></rootnode>)";
}

// Later constants can use earlier ones: B is 2 * 3 = 6, and GREETING is replaced inside the text
// of PHRASE. With ignore-if-exists="1" the second A is dropped without an error, so A stays 2.
TEST_F(BuilderTest, ConstantKindsAndRepeats)
{
    ASSERT_TRUE(Build(Constants(R"(
        <double name="A" value="2"/>
        <double name="B" value="A * 3"/>
        <color name="C" value="#FF102030"/>
        <string name="GREETING" value="hello"/>
        <string name="PHRASE" value="GREETING world"/>
        <double name="A" value="5" ignore-if-exists="1"/>
        <double name="BLOCK_IDX" value="1"/>
    )")));
    const SShared& context = builder->GetContext();
    EXPECT_EQ(context.doubleConstants.at("B"), 6.0);
    EXPECT_EQ(context.doubleConstants.at("A"), 2.0);
    EXPECT_EQ(context.colourConstants.at("C"), 0xFF102030u);
    EXPECT_EQ(context.stringConstants.at("PHRASE"), "hello world");

    struct Case
    {
        const char* children;
        int syntax;
        const char* error;
    };
    // The flag written as "true" does not count as set, so the repeated A is an error. In syntax 1
    // a string name conflicts when it is part of BLOCK_IDX or contains it, as IDX and BLOCK_IDX_2
    // do. In syntax 2 those two are accepted and just the exact name is refused.
    const Case cases[] = {
        {R"(<double name="A" value="1"/><double name="A" value="2" ignore-if-exists="true"/>)", 1,
         "Double constant Aalready exists !"},
        {R"(<double name="9lives" value="1"/>)", 1, "Constants can't begin with a '-' or a number: 9lives"},
        {R"(<double name="-x" value="1"/>)", 1, "Constants can't begin with a '-' or a number: -x"},
        {R"(<double value="1"/>)", 1, "Attribute (name) required not defined"},
        {R"(<string name="S"/>)", 1, "Attribute (value) required not defined"},
        {R"(<double name="D" value="SOME_TEXT"/>)", 1, "Unknown constant: SOME_TEXT"},
        {R"(<string name="BLOCK_IDX" value="1"/>)", 2, "Constant BLOCK_IDX is reserved by ParamBlockSelector."},
        {R"(<string name="IDX" value="1"/>)", 1,
         "Constant IDX conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
        {R"(<string name="BLOCK_IDX_2" value="1"/>)", 1,
         "Constant BLOCK_IDX_2 conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
        {R"(<string name="IDX" value="1"/><string name="BLOCK_IDX_2" value="1"/>)", 2, "(no exception)"},
    };
    for (const Case& c : cases)
    {
        SmartComponent fresh("root");
        RecordingBuilder other(&presets, &midi, &fresh);
        const std::string path = Write("case.xml", Constants(c.children, c.syntax));
        const std::string error = ErrorOf([&] { other.BuildUI(path); });
        // The comparison stops at the length of the expected text, so a message may go on after
        // it.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.children;
    }
}

// An unknown tag does not throw: it is logged, the constants after it are still read, and BuildUI
// returns false at the end.
TEST_F(BuilderTest, UnknownConstantTagIsLoggedAndFailsTheBuild)
{
    TestSupport::LogCapture log;
    EXPECT_FALSE(Build(Constants(R"(<number name="N" value="1"/><double name="After" value="1"/>)")));
    EXPECT_TRUE(log.Contains("gui", CLog::Error, "[XML] Constants Node not existing number title = N"));
    EXPECT_EQ(builder->GetContext().doubleConstants.at("After"), 1.0);
}

TEST_F(BuilderTest, MacrosAreSetBeforeEveryBuild)
{
    ASSERT_TRUE(Build(Constants(R"(<double name="HOSTED_SEEN" value="__HOSTED__ + SOUND_DESIGN_MODE"/>
                                    <string name="SHOWN" value="[PRODUCT_NAME]"/>)")));
    EXPECT_EQ(builder->GetContext().doubleConstants.at("HOSTED_SEEN"), 0.0);
    EXPECT_EQ(builder->GetContext().stringConstants.at("SHOWN"), "[]");

    // Geometry constants are reset to 0 every time; other macros keep an existing value.
    auto& constants = builder->GetContext().doubleConstants;
    // The values are planted between two builds. PXE goes back to 0 and __HOSTED__ keeps its 3, so
    // SEEN is 0 + 3 = 3, where a kept PXE would give 58.
    constants["PXE"] = 55;
    constants["__HOSTED__"] = 3;
    constants["PXC"] = 12;
    ASSERT_TRUE(builder->BuildUI(Write("second.xml", Constants(R"(<double name="SEEN" value="PXE + __HOSTED__"/>)"))));
    EXPECT_EQ(constants.at("SEEN"), 3.0);
    // PXC is not among the constants reset at the start of a build, so the planted 12 is still
    // there.
    EXPECT_EQ(constants.at("PXC"), 12.0);
}

// Loops and conditions work among constants as they do among components. W exists just inside its
// element, while the constant made from it remains. A condition of 0 skips its content. Syntax 2
// is passed for the ${W} form.
TEST_F(BuilderTest, ConstantsUseLoopsAndConditions)
{
    ASSERT_TRUE(Build(Constants(R"(
        <with src="W" string="abc"><string name="FROM_WITH" value="${W}"/></with>
        <if constant="0"><double name="NEVER" value="1"/></if>
    )",
                                2)));
    EXPECT_EQ(builder->GetContext().stringConstants.at("FROM_WITH"), "abc");
    EXPECT_EQ(builder->GetContext().stringConstants.count("W"), 0u);
    EXPECT_EQ(builder->GetContext().doubleConstants.count("NEVER"), 0u);
}

} // namespace
