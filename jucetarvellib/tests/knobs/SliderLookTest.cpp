// The plain knob's attributes, creation errors and painting probes.
#include <gtest/gtest.h>

#include "KnobTestSupport.h"

namespace
{
using namespace KnobTest;
using Tarvel::JuceTarvelLib::Slider;

// Checks how a description turns into image mode, geometry and painted pixels. The tests create a
// slider from an element, set its parameter through the registry, and paint it into an off-screen
// image whose pixels are probed. Black background, red foreground and a lime cap make it possible
// to tell from one pixel which part was drawn there. Colours has to run before Paint for the tests
// that probe the bars.
class KnobLook : public KnobFixture
{
protected:
    void SetUp() override
    {
        KnobFixture::SetUp();
        WriteFile(resources.Resources() / "dial_31.png", Png(6, 6));
    }

    // Paints the slider into an image of its size.
    juce::Image Paint(Slider& slider)
    {
        // The image starts cleared, so a pixel with alpha 0 is one that nothing has painted.
        juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g(image);
        slider.PaintDrawables(g);
        return image;
    }
    static void Colours(Slider& slider)
    {
        slider.SetBackgroundColour(juce::Colours::black);
        slider.GetForeground().SetColour(juce::Colours::red);
    }
};

TEST_F(KnobLook, ImageCountChoosesStripSingleImageOrCap)
{
    auto strip = Make(R"(<knob param="1" image="dial_31.png"/>)");
    EXPECT_EQ(strip->GetImageCount(), 31);
    EXPECT_TRUE(strip->GetImageStripFrame("image", 31).isValid());
    // An explicit image-nb overrides the number in the name: with 1, dial_31.png is loaded as one
    // whole image, 6 px wide.
    auto single = Make(R"(<knob param="1" image="dial_31.png" image-nb="1"/>)");
    EXPECT_EQ(single->GetImageCount(), 1);
    EXPECT_EQ(single->GetImageAttribute("image").getWidth(), 6);
    // A fader accepts an image without a number and uses it as its cap, with an image count of 0;
    // a knob with the same image is an error.
    auto cap = Make(R"(<fader param="1" style="kVerticalFader" image="cap.png"/>)");
    EXPECT_EQ(cap->GetImageCount(), 0);
    EXPECT_EQ(cap->GetImageAttribute("image").getWidth(), 20);
    // A single image cannot be hit-tested by its pixels.
    EXPECT_TRUE(cap->IsAlphaHitTestOff());
    // An unrecognised style falls back to the rotary knob without raising an error.
    auto unknown = Make(R"(<knob param="1" style="kSpinner" image="dial_31.png"/>)");
    EXPECT_EQ(unknown->GetStyle(), Tarvel::JuceTarvelLib::kRotaryKnob);
}

TEST_F(KnobLook, DescriptionErrors)
{
    // The mapping bounds are only valid as a pair, so giving either one alone names the other as
    // missing. Number errors keep the text of the integer parse, whether the input is no number or
    // too large.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<knob param="1" image="cap.png"/>)", "Attribute (image-nb) required not defined"},
        {R"(<knob param="1" mapping="linear" mapping-min="0"/>)", "Attribute (mapping-max) required not defined"},
        {R"(<knob param="1" mapping-min="0"/>)", "Attribute (mapping-max) required not defined"},
        {R"(<knob param="1" mapping-max="1"/>)", "Attribute (mapping-min) required not defined"},
        {R"(<knob param="1" fine-tune="yes"/>)",
         "Invalid argument for attribute fine-tune in node knob: required one of 0, false, 1, true instead of : yes"},
        {R"(<knob param="1" image="cap.png" image-nb="many"/>)", "std: invalid stoi argument"},
        {R"(<knob param="1" image="cap.png" image-nb="99999999999"/>)", "std: stoi argument out of range"},
        {R"(<knob param="1" image="missing_3.png"/>)", "Can't find image strip missing_3.png for slider k"},
        {R"(<fader param="1" style="kVerticalFader" image="nope.png"/>)", "Can't find image nope.png for slider k"},
        {R"(<knob param="1" discrete-value-offset="1"/>)",
         "The slider attribute discrete-value-offset can be used only for discrete parameters."},
    };
    for (const auto& [element, expected] : cases)
        EXPECT_EQ(SliderErrorOf([&] { Make(element); }), expected) << element;
}

TEST_F(KnobLook, ShiftedCapAtTwiceTheDesignHeight)
{
    auto fader = Make(R"(<fader param="1" style="kVerticalFader" image="cap.png" shift-px="10"/>)", 100, 100);
    // Resizing after creation keeps 100 as the design height, so the scale becomes 2 and the shift
    // of 10 px becomes 20.
    fader->setSize(100, 200);
    const juce::Image cap = fader->GetImageAttribute("image");
    // The cap is 100 - 20 = 80 wide, but its height of 50 comes from the full width at the cap's
    // 2:1 shape. The travel is 200 - 50 = 150. As the value goes from 0 to 1, the cap rises from y
    // 150 to 0 and moves right from x 0 to 20.
    EXPECT_EQ(fader->GetCapRect(cap, 0.0f), juce::Rectangle<int>(0, 150, 80, 50));
    EXPECT_EQ(fader->GetCapRect(cap, 1.0f), juce::Rectangle<int>(20, 0, 80, 50));
    Set(1, 1.0f);
    const juce::Image image = Paint(*fader);
    // At value 1 the cap starts at x 20, so x 10 stays transparent and x 30 shows the cap.
    EXPECT_EQ(image.getPixelAt(10, 25).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(30, 25).getARGB(), juce::Colours::lime.getARGB());
}

TEST_F(KnobLook, CroppedCapRunsPastBothEnds)
{
    auto fader = Make(R"(<fader param="1" style="kVerticalFader" image="cap.png" cropping-min="5" cropping-max="5"/>)",
                      100, 100);
    const juce::Image cap = fader->GetImageAttribute("image");
    // At full width the cap is 50 high, leaving a travel of 50 in 100; cropping-max lets it run 5
    // px past the top.
    EXPECT_EQ(fader->GetCapRect(cap, 1.0f).getY(), -5);
    EXPECT_EQ(fader->GetCapRect(cap, 0.0f).getY(), 55); // travel 50, plus 5
}

TEST_F(KnobLook, HorizontalBarFillsFromItsOrigin)
{
    auto bar = Make(R"(<fader param="1" style="kHorizontalBar" origin="0.5"/>)", 100, 20);
    Colours(*bar);
    // With the origin at 0.5 and the value at 0.25, the bar covers x 25 to 50. The probes sit on
    // both sides of each end.
    Set(1, 0.25f);
    const juce::Image image = Paint(*bar);
    EXPECT_EQ(image.getPixelAt(20, 10).getARGB(), juce::Colours::black.getARGB());
    EXPECT_EQ(image.getPixelAt(30, 10).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ(image.getPixelAt(49, 10).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ(image.getPixelAt(55, 10).getARGB(), juce::Colours::black.getARGB());
}

TEST_F(KnobLook, GhostOnlyInTheColouredBars)
{
    struct Case
    {
        const char* element;
        float ghost;
        bool shown;
    };
    // In a bar 100 px high, value 0.25 fills from y 75 down. A ghost at 0.75 reaches up to y 25
    // and so covers the probe at y 50; one at 0.25 adds nothing above the bar. With an image the
    // ghost is not drawn at all.
    for (const Case& c :
         {Case{R"(<fader param="1" style="kVerticalBar" show-ghost="true"/>)", 0.75f, true},
          Case{R"(<fader param="1" style="kVerticalBar" show-ghost="true"/>)", 0.25f, false},
          Case{R"(<fader param="1" style="kVerticalBar" show-ghost="true" image="cap.png"/>)", 0.75f, false}})
    {
        auto bar = Make(c.element, 20, 100);
        Colours(*bar);
        Set(1, 0.25f);
        bar->SetGhostValue(c.ghost);
        const juce::Image image = Paint(*bar);
        // Above the bar, where only a ghost paints over the background.
        EXPECT_EQ(image.getPixelAt(10, 50).getARGB() != juce::Colours::black.getARGB(), c.shown) << c.element;
        EXPECT_NE(image.getPixelAt(10, 90).getARGB(), juce::Colours::black.getARGB()) << c.element;
    }
}

TEST_F(KnobLook, EveryStylePaintsItsParts)
{
    const juce::uint32 black = juce::Colours::black.getARGB();
    const juce::uint32 red = juce::Colours::red.getARGB();
    const juce::uint32 lime = juce::Colours::lime.getARGB();
    // Fully transparent: the two styles with only a cap leave their background unpainted, while
    // the bar styles fill it with black.
    const juce::uint32 clear = 0;
    struct Probe
    {
        int x, y;
        juce::uint32 argb;
    };
    struct Case
    {
        const char* style;
        const char* image;
        int w, h;
        std::vector<Probe> probes;
    };
    // Value 0.25 throughout; the cap image is 20 x 10, lime.
    const Case cases[] = {
        {"kRotaryKnob", R"(image="knob_64.png")", 20, 20, {{10, 10, red}}}, // tinted with the foreground
        {"kVerticalFader", R"(image="cap.png")", 20, 100, {{10, 70, lime}, {10, 50, clear}}},
        {"kVerticalBar", "", 20, 100, {{10, 90, red}, {10, 50, black}}},
        {"kVerticalFaderAndBar", R"(image="cap.png")", 20, 100, {{10, 70, lime}, {10, 90, red}, {10, 30, black}}},
        {"kHorizontalFader", R"(image="cap.png")", 100, 20, {{30, 10, lime}, {5, 10, clear}, {80, 10, clear}}},
        {"kHorizontalBar", "", 100, 20, {{10, 10, red}, {50, 10, black}}},
        {"kHorizontalFaderAndBar", R"(image="cap.png")", 100, 20, {{5, 10, red}, {30, 10, lime}, {80, 10, black}}},
        {"kDraggableIcon", "", 20, 100, {{10, 30, red}, {10, 90, black}}},
    };
    for (const Case& c : cases)
    {
        auto slider = Make(std::string(R"(<fader param="1" style=")") + c.style + "\" " + c.image + "/>", c.w, c.h);
        Colours(*slider);
        Set(1, 0.25f);
        const juce::Image image = Paint(*slider);
        for (const Probe& p : c.probes)
            EXPECT_EQ(image.getPixelAt(p.x, p.y).getARGB(), p.argb) << c.style << " at " << p.x << "," << p.y;
    }
}

TEST_F(KnobLook, TextStyleShowsTheValue)
{
    auto text = Make(R"(<knob param="1" style="kDraggableText" mapping-precision="0"/>)", 80, 24);
    Colours(*text);
    text->GetTextDrawable().SetColour(juce::Colours::white);
    Set(1, 0.42f);
    // The default mapping shows the value as a percentage, so 0.42 reads "42" at precision 0.
    EXPECT_EQ(text->GetViewValueText(1), "42");
    const juce::Image image = Paint(*text);
    // Counts bright pixels instead of probing fixed ones, since glyph shapes depend on the font in
    // use.
    int lit = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            lit += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(lit, 10);
}

} // namespace
