// Reference positions: the alignment syntax, placement beside or inside a reference, the fit
// checks, older attribute names and re-application after a parent resize.

#include "ComponentTestSupport.h"

#include "GraphicsTestSupport.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/component/ReferencePosition.h"
#include "language/description/SShared.h"

using namespace ComponentTest;
using GraphicsTest::GraphicsErrorOf;
using GraphicsTest::Node;

namespace
{

// A 300 x 200 panel with a reference at (100, 100, 50, 20) and a 40 x 30 popup.
struct Placement
{
    Placement()
    {
        // Pixels() multiplies by this same 300 and 200, so the panel's size and those two factors
        // have to change together.
        panel.setBounds(0, 0, 300, 200);
        reference = AddChild(panel, "ref", {100, 100, 50, 20});
        popup = AddChild(panel, "popup", {0, 0, 40, 30});
        // The reference is looked up by this name among the panel's children, so both children are
        // added first. Read() comes later and its attributes need not name the reference again.
        position.referenceName = "ref";
        position.ResolveReference(panel);
    }
    void Read(const std::string& attributes)
    {
        // The attributes become those of a lone popup element. The name "popup" passed along with
        // the node is the one that warnings and errors quote.
        Node node("<popup " + attributes + "/>");
        position.ReadFromXML(*node, nullptr, "popup", context);
    }
    // The stored fractions turned back into pixels.
    juce::Point<float> Pixels() const { return {position.x * 300.0f, position.y * 200.0f}; }

    SmartComponent panel{"panel"};
    SmartComponent* reference = nullptr;
    SmartComponent* popup = nullptr;
    ReferencePosition position;
    SShared context;
};

} // namespace

TEST(ReferencePosition, AlignmentSyntax)
{
    // A code is the sum of a vertical and a horizontal part: TO is 1 and LO is 8, so TOLO is 9,
    // while C adds 0 on either axis. "0" has its own code, 128, and must not be confused with
    // centred, which is 0.
    const std::pair<const char*, int32_t> codes[] = {
        {"0", 128}, {"C", 0},   {"CC", 0},  {"TO", 1},  {"TI", 2},   {"BO", 3},  {"BI", 4},
        {"LO", 8},  {"LI", 16}, {"RI", 24}, {"RO", 32}, {"TOLO", 9}, {"TOC", 1}, {"CRO", 32},
    };
    for (const auto& [text, code] : codes)
        EXPECT_EQ(ReferencePosition::ParseAlignment(text), code) << text;
    // The message quotes the part that could not be read. In "TOXO" the leading TO is accepted and
    // just "XO" is shown, but "TOL", with half a pair left over, is quoted whole.
    const std::pair<const char*, const char*> errors[] = {
        {"", "\"\""}, {"T", "\"T\""}, {"TOL", "\"TOL\""}, {"XO", "\"XO\""}, {"TOXO", "\"XO\""},
    };
    // The init-capture copies the pointer under a new name because a structured binding such as
    // text cannot be captured by a lambda before C++20.
    for (const auto& [text, shown] : errors)
        EXPECT_EQ(GraphicsErrorOf([input = text] { ReferencePosition::ParseAlignment(input); }),
                  std::string("bad alignment syntax for reference position: ") + shown)
            << text;
}

TEST(ReferencePosition, PlacesBesideOrInsideTheReference)
{
    // With the reference at (100, 100, 50, 20) and a 40 x 30 popup, TO gives x = 100 + (50 - 40) /
    // 2 = 105 and y = 100 - 30 = 70, and LO gives x = 100 - 40 = 60. In the BORO row the padding
    // of 5 becomes 10 at scale 2 and pulls the popup back over the reference: x = 150 - 10 = 140,
    // y = 120 - 10 = 110.
    const struct
    {
        const char* attributes;
        float scale;
        juce::Point<float> pixels;
    } cases[] = {
        {R"(rf-alignment="TO")", 1.0f, {105, 70}},                             // above, centred
        {R"(rf-alignment="TOLO")", 1.0f, {60, 70}},                            // above and left
        {R"(rf-alignment="BIRI" rf-padding-alignment="5")", 1.0f, {95, 95}},   // top-left edges, padded out
        {R"(rf-alignment="BORO" rf-padding-alignment="5")", 2.0f, {140, 110}}, // paddings scale
        {"", 1.0f, {100, 70}},                                                 // on top, left edges aligned
        {R"(rf-x="10" rf-y="20")", 1.0f, {10, 20}},
        {R"(custom-comp-x-rel="7")", 1.0f, {105, 95}}, // centred: the padding is not used
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Placement p;
        DeclarativeUI::OpenGLRenderContext render;
        render.renderScale = c.scale;
        // The render context has to be in place before the position is computed, as its
        // renderScale multiplies the paddings.
        p.popup->SetRenderContext(&render);
        p.Read(c.attributes);
        p.position.InitRefPosition(*p.popup);
        EXPECT_NEAR(p.Pixels().x, c.pixels.x, 1e-3);
        EXPECT_NEAR(p.Pixels().y, c.pixels.y, 1e-3);
        // render is declared after p and so is destroyed before it. Clearing the pointer here
        // keeps the popup from holding a dead context while p is torn down.
        p.popup->SetRenderContext(nullptr);
    }
}

TEST(ReferencePosition, ClampedIntoTheParentThenChecked)
{
    Placement p;
    // BORO would put the popup at (300, 200), past the panel's corner. It is pushed back to 300 -
    // 40 = 260 and 200 - 30 = 170.
    p.reference->setBounds(280, 190, 20, 10);
    p.Read(R"(rf-alignment="BORO")");
    p.position.InitRefPosition(*p.popup);
    EXPECT_NEAR(p.Pixels().x, 260, 1e-3);
    EXPECT_NEAR(p.Pixels().y, 170, 1e-3);

    Placement wide;
    // Centring gives x = 100 + (50 - 400) / 2 = -75. The clamp brings it to 0 first, which is why
    // the message shows x:0, and then 0 + 400 > 300 is refused.
    wide.popup->setSize(400, 30);
    wide.Read(R"(rf-alignment="C")");
    EXPECT_EQ(GraphicsErrorOf([&] { wide.position.InitRefPosition(*wide.popup); }),
              "Component too large - x:0.000000 w:400 pw:300 for component ref");

    Placement onlyX;
    // The coordinate that is not given reaches the check as -1 and is rejected, so rf-x needs rf-y
    // beside it.
    onlyX.Read(R"(rf-x="10")");
    EXPECT_EQ(GraphicsErrorOf([&] { onlyX.position.InitRefPosition(*onlyX.popup); }),
              "Component not well positionned - y:-1.000000");

    Placement tall;
    // Explicit coordinates are checked without being clamped, unlike an alignment: 180 + 30 = 210
    // exceeds the height of 200 and is an error.
    tall.Read(R"(rf-x="0" rf-y="180")");
    EXPECT_EQ(GraphicsErrorOf([&] { tall.position.InitRefPosition(*tall.popup); }),
              "Component too high - y:180.000000 h:30 ph:200 for component ref");
}

TEST(ReferencePosition, OlderNamesStillWorkAndWarn)
{
    ComponentLog log;
    Placement p;
    p.Read(R"(custom-comp-x="10" custom-comp-y="20" change-comp-pos="0" custom-comp-x-rel="4.5")");
    // Before InitRefPosition, x and y still hold the pixels as written. After it they hold
    // fractions of the parent, which is what Pixels() expects.
    EXPECT_EQ(p.position.x, 10.0f);
    EXPECT_EQ(p.position.y, 20.0f);
    EXPECT_EQ(p.position.paddingX, 5) << "rounded half away from zero";
    EXPECT_EQ(p.position.alignment, 0);
    EXPECT_FALSE(p.position.changeComponentPosition);
    // The comparison is sensitive to order. The warnings follow the order in which the reader
    // looks for the old names, not the order in the element, so custom-comp-x-rel comes first
    // although it was written last.
    EXPECT_EQ(log.Of("gui"),
              (std::vector<std::string>{
                  "gui/warning: Old xml parameter used for component popup: replace custom-comp-x-rel by alignment and "
                  "padding.",
                  "gui/warning: Old xml parameter used for component popup: replace custom-comp-x by rf-x",
                  "gui/warning: Old xml parameter used for component popup: replace custom-comp-y by rf-y",
                  "gui/warning: Old xml parameter used for component popup: replace change-comp-pos by "
                  "rf-change-comp-pos"}));

    Placement relative;
    relative.Read(R"(custom-comp-x-rel="4" custom-comp-placement="TO")");
    EXPECT_EQ(relative.position.paddingX, 0) << "an alignment without padding resets the paddings";

    Placement both;
    EXPECT_EQ(GraphicsErrorOf([&] { both.Read(R"(rf-x="1" rf-alignment="TO")"); }),
              "popup : rf-alignment is not compatible with rf-{x|y}[-rel]");
    Placement missing;
    // The constructor has already resolved "ref"; a second resolve with an unknown name must
    // report the failure instead of keeping the earlier result.
    missing.position.referenceName = "nope";
    EXPECT_EQ(GraphicsErrorOf([&] { missing.position.ResolveReference(missing.panel); }),
              "The parent reference component nope has not been found.");
}

TEST(ReferencePosition, FollowsParentResizesAndSurvivesAnEmptyParent)
{
    Placement p;
    p.Read(R"(rf-x="30" rf-y="20")");
    // Turns the pixels into fractions: 30 / 300 = 0.1 and 20 / 200 = 0.1. After the resize these
    // give 0.1 * 600 = 60 and 0.1 * 400 = 40.
    p.position.InitRefPosition(*p.popup);
    p.panel.setSize(600, 400);
    p.position.ApplyRefPosition(*p.popup);
    EXPECT_EQ(p.popup->getPosition(), juce::Point<int>(60, 40));

    Placement aligned;
    aligned.Read(R"(rf-alignment="TO")");
    aligned.position.InitRefPosition(*aligned.popup);
    aligned.panel.setSize(0, 0);
    aligned.position.ApplyRefPosition(*aligned.popup);
    EXPECT_EQ(aligned.popup->getPosition(), juce::Point<int>(0, 0)) << "an empty parent leaves the component alone";
    // A division by the zero width or height would store an infinity or a NaN, and the position
    // would stay unusable after the parent got a size again.
    EXPECT_TRUE(std::isfinite(aligned.position.x) && std::isfinite(aligned.position.y));
}
