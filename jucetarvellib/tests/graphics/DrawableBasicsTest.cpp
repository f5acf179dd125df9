// The drawable interface: colour slot texts, bounds relative to the owner's area, inherited
// settings with change notification, and sizes kept at render scale 1.
#include <gtest/gtest.h>

#include "core/graphics/gl/OpenGLRenderContext.h"
#include "GraphicsTestSupport.h"
#include "core/graphics/FilledDrawable.h"
#include "core/graphics/StrokeDrawable.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::Node;

TEST(DrawableBasicsTest, ParseHexUInt)
{
    // Leading spaces and a 0x prefix in either case are skipped, and reading stops at the first
    // character that is no hex digit, so "12zz" gives 0x12. Six digits leave the alpha at 0. Text
    // without a leading digit, with a sign, or with a value beyond 32 bits gives transparent
    // white, whereas a bare "0x" counts as 0.
    const struct
    {
        const char* text;
        uint32_t argb;
    } cases[] = {
        {"FF102030", 0xFF102030u},  {"0x80ff0000", 0x80FF0000u}, {"  0XfF", 0x000000FFu}, {"102030", 0x00102030u},
        {"12zz", 0x00000012u},      {"0x", 0x00000000u},         {"zz", 0x00FFFFFFu},     {"", 0x00FFFFFFu},
        {"1FFFFFFFF", 0x00FFFFFFu}, {"-1", 0x00FFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHexUInt(c.text).getARGB(), c.argb) << c.text;
}

TEST(DrawableBasicsTest, BoundsFollowTheParentArea)
{
    FilledDrawable drawable("d");
    EXPECT_EQ(drawable.GetBounds(), juce::Rectangle<float>()) << "no area yet";

    // Bounds given before any area stay absolute; a later area turns them into fractions, and
    // a width of 0 means the whole area.
    drawable.SetBoundsInParent({10.0f, 5.0f, 0.0f, 20.0f});
    EXPECT_EQ(drawable.GetBounds(), juce::Rectangle<float>(10.0f, 5.0f, 0.0f, 20.0f));
    drawable.SetParentArea({7.0f, 7.0f, 100.0f, 40.0f});
    // The fractions are taken here: 10/100 = 0.1 for x, 5/40 = 0.125 for y and 20/40 = 0.5 for the
    // height. The area's own origin of 7, 7 is not added, as bounds are relative to the area.
    EXPECT_EQ(drawable.GetBounds(), juce::Rectangle<float>(10.0f, 5.0f, 100.0f, 20.0f));
    drawable.SetParentArea({0.0f, 0.0f, 200.0f, 80.0f});
    // The same fractions now apply to 200 by 80: 0.1 * 200 = 20, 0.125 * 80 = 10 and 0.5 * 80 =
    // 40, with the width still the whole area.
    EXPECT_EQ(drawable.GetBounds(), juce::Rectangle<float>(20.0f, 10.0f, 200.0f, 40.0f));

    // Without bounds a drawable covers its whole area; "x"=10 alone leaves width 90.
    FilledDrawable whole("w");
    whole.SetParentArea({50.0f, 50.0f, 100.0f, 30.0f});
    EXPECT_EQ(whole.GetBounds(), juce::Rectangle<float>(0.0f, 0.0f, 100.0f, 30.0f));
    BasicShared context;
    whole.InitFromXML(*Node(R"(<c x="10"/>)"), nullptr, context, "", true);
    EXPECT_EQ(whole.GetBounds(), juce::Rectangle<float>(10.0f, 0.0f, 90.0f, 30.0f));
    whole.InitFromXML(*Node(R"(<c/>)"), nullptr, context, "", true);
    EXPECT_EQ(whole.GetBounds(), juce::Rectangle<float>(10.0f, 0.0f, 90.0f, 30.0f)) << "no bounds attribute";
}

TEST(DrawableBasicsTest, SettingsAreInheritedAndChangesNotifyOnce)
{
    GraphicsTest::RepaintCounter handler;
    FilledDrawable normal("normal");
    FilledDrawable hover("hover");
    normal.SetRepaintHandler(&handler);
    // Only normal has a handler and hover only a parent, so both the colour and the notification
    // of hover have to go through that link.
    hover.SetParent(&normal);

    normal.SetColour(juce::Colours::red);
    EXPECT_EQ(hover.GetColour(), juce::Colours::red);
    EXPECT_FALSE(hover.IsGradientOn());

    hover.SetColour(juce::Colours::blue);
    EXPECT_EQ(handler.last, &hover) << "the handler is found up the chain";
    hover.SetColour(juce::Colours::blue);
    // The two counted changes are red on normal and the first blue on hover. Setting hover's own
    // colour also leaves the parent's red alone.
    EXPECT_EQ(handler.count, 2) << "an equal value changes nothing";
    EXPECT_EQ(normal.GetColour(), juce::Colours::red);
}

TEST(DrawableBasicsTest, SizesAreStoredAtScaleOne)
{
    DeclarativeUI::OpenGLRenderContext context;
    context.renderScale = 2.0f;
    StrokeDrawable parent("p");
    StrokeDrawable child("c");
    child.SetParent(&parent);
    // The context is given to the parent alone, after the child was attached, so the child has to
    // look the scale up through its parent when it needs it.
    parent.SetRenderContext(&context);

    // At scale 2 the 6 is divided and kept as 3, then multiplied back to 6 when read. Once the
    // scale drops to 1 the same stored 3 is returned as it is, and the attribute value reports 3
    // too.
    child.SetThickness(6.0f);
    EXPECT_FLOAT_EQ(child.GetThickness(), 6.0f);
    context.renderScale = 1.0f;
    EXPECT_FLOAT_EQ(child.GetThickness(), 3.0f) << "kept unscaled";
    EXPECT_FLOAT_EQ(child.GetAttributeValue("thickness").ToFloatChecked(), 3.0f);
}

} // namespace
