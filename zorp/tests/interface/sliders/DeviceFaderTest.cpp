// The device fader: zero position from the mapping, the zero state, the zero bar, the cap's
// circles and images by state, reversed and horizontal faders, attributes and load errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "BaltaroSliderFixture.h"

namespace
{
using namespace BaltaroSliderTest;

// A 40 x 200 vertical fader: the cap is a 40 px square travelling over 160 px. With the
// mapping -60..6 the value 0 sits at 60/66, its cap centre at y = 160 x 6/66 + 20 = 34.5.
constexpr const char* kZone = R"(<zone val="0.5" size="0.1"/>)";
constexpr int kBarRow = 34;
constexpr int kCentreX = 20;

class DeviceFader : public BaltaroSliderFixture
{
protected:
    void SetUp() override
    {
        BaltaroSliderFixture::SetUp();
        registry.At(1).mapping.min = -60.f;
        registry.At(1).mapping.max = 6.f;
    }
    auto Fader(const std::string& attributes = {})
    {
        return MakeSet<ISlider, BTFader>("<slider param=\"1\" " + attributes + ">" + kZone + "</slider>");
    }
    std::string FaderError(const std::string& attributes, const std::string& inner = kZone)
    {
        return ErrorMakingSet<ISlider, BTFader>("<slider param=\"1\" " + attributes + ">" + inner + "</slider>");
    }
    static bool Is(juce::Colour actual, juce::Colour expected)
    {
        const auto near = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= 2; };
        return near(actual.getAlpha(), expected.getAlpha()) && near(actual.getRed(), expected.getRed()) &&
               near(actual.getGreen(), expected.getGreen()) && near(actual.getBlue(), expected.getBlue());
    }
    void ExpectPixel(juce::Component& c, int x, int y, juce::Colour expected, const std::string& what)
    {
        const juce::Colour actual = PixelAt(c, x, y);
        EXPECT_TRUE(Is(actual, expected)) << what << ": (" << x << ", " << y << ") is " << actual.toDisplayString(true)
                                          << ", expected " << expected.toDisplayString(true);
    }
};

TEST_F(DeviceFader, ZeroPositionComesFromTheMappingWhichMustContainZero)
{
    struct Case
    {
        float min, max;
        float zero; // NaN: refused
    };
    const float refused = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {-60.f, 6.f, 60.f / 66.f}, {0.f, 10.f, 0.f},       {-10.f, 0.f, 1.f},       {1.f, 10.f, refused},
        {0.5f, 1.f, refused},      {-1.f, -0.1f, refused}, {refused, 1.f, refused},
    };
    for (const Case& c : cases)
    {
        registry.At(1).mapping.min = c.min;
        registry.At(1).mapping.max = c.max;
        const std::string what = std::to_string(c.min) + ".." + std::to_string(c.max);
        if (std::isnan(c.zero))
            EXPECT_EQ(FaderError(""), "WithBaltaroFader: mapping attached to parameter doesn't cross 0.") << what;
        else
            EXPECT_NEAR(Fader()->mZeroPosition, c.zero, 1e-6) << what;
    }
}

TEST_F(DeviceFader, BadDescriptionsNameWhatIsWrong)
{
    const std::pair<std::string, std::string> errors[] = {
        // The image text as written, before its constants are expanded.
        {R"(image="nothere.png")", "Can't find image nothere.png"},
        {R"(image="${NOPE}")", "Can't find image ${NOPE}"},
        {R"(image="cap.png" image-hover="")", "Can't find image "},
        {R"(image-zero-db="gone.png")", "Can't find image gone.png"},
        {R"(inner-circle-color="")", "<colour reader>"},
        {R"(inner-circle-size="1+")", "<number reader>"},
    };
    for (const auto& [attributes, message] : errors)
    {
        const std::string actual = FaderError(attributes);
        if (message.front() == '<')
            EXPECT_NE(actual, "<no error>") << attributes;
        else
            EXPECT_EQ(actual, message) << attributes;
    }
    // A device fader needs its magnet zones, and the mapping is checked before anything else.
    EXPECT_EQ(FaderError("", ""), "(comp) WithMagnetism: need at least one <zone>.");
    registry.At(1).mapping.min = 1.f;
    EXPECT_EQ(FaderError(R"(image="nothere.png")"), "WithBaltaroFader: mapping attached to parameter doesn't cross 0.");
}

TEST_F(DeviceFader, DefaultsFollowTheirBaseSettings)
{
    auto plain = Fader();
    EXPECT_FLOAT_EQ(plain->mInnerCircleHoverSize, 0.45f * 1.8f); // 0.81, not the constructor's 0.8
    for (juce::Colour c : {plain->mOuterCircleBorderHoverColour, plain->mOuterCircleBorderActiveColour,
                           plain->mOuterCircleBorderDisabledColour})
        EXPECT_EQ(c, juce::Colour(0xFFFFFFFFu));
    EXPECT_EQ(plain->mZeroBarActiveColour, plain->mInnerCircleActiveColour);

    auto border = Fader(R"(inner-circle-border-color="0xFF112233" inner-circle-size="0.5")");
    for (juce::Colour c : {border->mInnerCircleBorderHoverColour, border->mInnerCircleBorderActiveColour,
                           border->mInnerCircleBorderDisabledColour})
        EXPECT_EQ(c, juce::Colour(0xFF112233u));
    EXPECT_FLOAT_EQ(border->mInnerCircleHoverSize, 0.9f);

    // The inner fill colours keep their own defaults.
    auto inner = Fader(R"(inner-circle-color="0xFF112233" inner-circle-active-color="0xFF445566")");
    EXPECT_EQ(inner->mInnerCircleHoverColour, juce::Colour(0xFFFFFFFFu));
    EXPECT_EQ(inner->mZeroBarActiveColour, juce::Colour(0xFF445566u));

    auto widths = Fader(R"(outer-circle-width="10.9" zero-bar-width="-3.7")");
    EXPECT_EQ(widths->mOuterCircleWidth, 10);
    EXPECT_EQ(widths->mZeroBarWidth, -3);

    // With nothing set the outer border is white whatever the state: normal, at zero, disabled.
    const juce::Colour white(0xFFFFFFFFu);
    ExpectPixel(*plain, 38, 180, white, "normal");
    registry.At(1).value = plain->mZeroPosition;
    ExpectPixel(*plain, 38, kBarRow, white, "at zero");
    plain->setEnabled(false);
    ExpectPixel(*plain, 38, kBarRow, white, "disabled");
}

TEST_F(DeviceFader, ZeroStateWithinAHundredthOfAPixel)
{
    const juce::Rectangle<float> zero(0.f, 0.f, 10.f, 0.f);
    EXPECT_TRUE(WithBaltaroFader::IsZeroState(zero.withY(0.005f), zero));
    EXPECT_TRUE(WithBaltaroFader::IsZeroState(zero.withY(0.01f), zero));
    EXPECT_TRUE(WithBaltaroFader::IsZeroState(zero.withY(-0.01f), zero));
    EXPECT_FALSE(WithBaltaroFader::IsZeroState(zero.withY(0.02f), zero));

    // On the fader: a value 0.005 px from the zero cap counts, 0.02 px does not.
    auto fader = Fader();
    const float pixel = 1.f / 160.f;
    registry.At(1).value = fader->mZeroPosition + 0.005f * pixel;
    EXPECT_TRUE(fader->ComputeGeometry().atZero);
    registry.At(1).value = fader->mZeroPosition - 0.02f * pixel;
    EXPECT_FALSE(fader->ComputeGeometry().atZero);
}

TEST_F(DeviceFader, ZeroBarWholeSplitOrHidden)
{
    const juce::Colour bar(0xFF00FF00u), clear(0x00000000u);
    registry.At(1).value = 0.f; // the cap at the bottom, away from the bar
    auto whole = Fader(R"(zero-bar-color="0xFF00FF00")");
    ExpectPixel(*whole, 10, kBarRow, bar, "whole bar");
    ExpectPixel(*whole, kCentreX, kBarRow, bar, "whole bar, centre");
    ExpectPixel(*whole, 0, kBarRow, clear, "line thickness inside the left edge");
    ExpectPixel(*whole, kCentreX, kBarRow + 3, clear, "below the bar");

    // 30 px at load size: two bars of 10 px around a 10 px gap, centred on the cap.
    auto split = Fader(R"(zero-bar-color="0xFF00FF00" split-zero-bar="true" zero-bar-width="30")");
    for (int x : {5, 14, 25, 34})
        ExpectPixel(*split, x, kBarRow, bar, "split bar at " + std::to_string(x));
    for (int x : {4, 15, 20, 24, 35})
        ExpectPixel(*split, x, kBarRow, clear, "split bar gap at " + std::to_string(x));

    auto hidden = Fader(R"(zero-bar-color="0xFF00FF00" display-zero-bar="false")");
    ExpectPixel(*hidden, kCentreX, kBarRow, clear, "no bar");

    // Twice the load height: the bar is twice as long and still centred.
    split->setBounds(0, 0, 40, 400);
    EXPECT_FLOAT_EQ(split->ComputeGeometry().scale, 2.f);
    // Never loaded (no reference height): no scaling.
    auto unloaded = Fader();
    unloaded->mBaseHeight = 0;
    EXPECT_FLOAT_EQ(unloaded->ComputeGeometry().scale, 1.f);
}

TEST_F(DeviceFader, CapColoursByState)
{
    auto fader = Fader(R"(inner-circle-color="0xFF102030" inner-circle-hover-color="0xFF203040"
        inner-circle-active-color="0xFF304050" inner-circle-disabled-color="0xFF405060" zero-bar-color="0xFF00FF00")");
    bool pointerOver = false;
    fader->mIsPointerOver = [&](const juce::Component&) { return pointerOver; };
    struct Case
    {
        bool atZero, disabled, over;
        uint32_t inner;
        BaltaroFaderState state;
        const char* what;
    };
    const Case cases[] = {
        {false, false, false, 0xFF102030u, BaltaroFaderState::Normal, "normal"},
        {true, false, false, 0xFF304050u, BaltaroFaderState::Active, "at zero"},
        {true, false, true, 0xFF203040u, BaltaroFaderState::Hover, "hover wins over zero"},
        {true, true, true, 0xFF405060u, BaltaroFaderState::Disabled, "disabled wins over all"},
        {false, true, false, 0xFF405060u, BaltaroFaderState::Disabled, "disabled"},
    };
    for (const Case& c : cases)
    {
        registry.At(1).value = c.atZero ? fader->mZeroPosition : 0.f;
        fader->setEnabled(!c.disabled);
        pointerOver = c.over;
        const int insideInner = c.atZero ? 40 : 180; // below the bar
        ExpectPixel(*fader, kCentreX, insideInner, juce::Colour(c.inner), c.what);
        EXPECT_EQ(fader->GetColourState(c.atZero), c.state) << c.what;
    }
    // The zero bar takes the inner circle's active colour with the cap at zero; outside the
    // circles and inside the outer border it still shows.
    fader->setEnabled(true);
    pointerOver = false;
    registry.At(1).value = fader->mZeroPosition;
    ExpectPixel(*fader, 3, kBarRow, juce::Colour(0xFF304050u), "active bar");
    registry.At(1).value = 0.f;
    ExpectPixel(*fader, 3, kBarRow, juce::Colour(0xFF00FF00u), "idle bar");

    auto outer = Fader(R"(inner-circle-color="0xFF102030" outer-circle-color="0xFF506070"
        outer-circle-border-color="0xFF607080")");
    ExpectPixel(*outer, 34, 180, juce::Colour(0xFF506070u), "outer fill");
    ExpectPixel(*outer, 38, 180, juce::Colour(0xFF607080u), "outer border");
    // The forced hover of the component grows the inner circle (to 0.81 of 37 px) but leaves
    // the colours to the pointer.
    ExpectPixel(*outer, kCentreX + 12, 180, juce::Colour(0xFF506070u), "small inner circle");
    outer->SetForcedHover(true);
    ExpectPixel(*outer, kCentreX + 12, 180, juce::Colour(0xFF102030u), "hover-sized inner circle");
}

TEST_F(DeviceFader, CapImagesByStateWithTheImageAsFallback)
{
    const juce::Colour red(0xFFFF0000u), green(0xFF00FF00u), blue(0xFF0000FFu), clear(0x00000000u);
    auto only = Fader(R"(image="${CAP}" display-zero-bar="false")");
    // Each image is registered under its own name, none as the background.
    EXPECT_NE(only->GetStringAttribute("image").find("cap.png"), std::string::npos);
    EXPECT_FALSE(only->HasAttribute("bg-image"));
    EXPECT_EQ(only->mImage, "cap.png");
    registry.At(1).value = 0.f;
    ExpectPixel(*only, kCentreX, 180, red, "image");
    // 40 / 1.3 = 30 px wide: drawn from x = 4 to 34; no circle around it.
    ExpectPixel(*only, 3, 180, clear, "left of the image");
    ExpectPixel(*only, 36, 180, clear, "right of the image");
    only->SetForcedHover(true);
    ExpectPixel(*only, kCentreX, 180, red, "hovered without a hover image");
    only->SetForcedHover(false);
    registry.At(1).value = only->mZeroPosition;
    ExpectPixel(*only, kCentreX, kBarRow, red, "at zero without a zero image");

    auto all = Fader(R"(image="cap.png" image-hover="cap_hover.png" image-zero-db="cap_zero.png")");
    EXPECT_NE(all->GetStringAttribute("image-zero-db").find("cap_zero.png"), std::string::npos);
    ExpectPixel(*all, kCentreX, kBarRow, blue, "zero image");
    all->SetForcedHover(true);
    ExpectPixel(*all, kCentreX, kBarRow, green, "hover wins over zero");
    all->setEnabled(false);
    ExpectPixel(*all, kCentreX, kBarRow, green, "images have no disabled state");
}

TEST_F(DeviceFader, ReversedFaderReversesCapAndBar)
{
    const juce::Colour bar(0xFF00FF00u), clear(0x00000000u);
    registry.At(1).value = 0.f; // shown at the top
    auto fader = Fader(R"(reverse="true" zero-bar-color="0xFF00FF00" inner-circle-color="0xFF102030")");
    const int reversedBarRow = 165; // 160 x 60/66 + 20
    ExpectPixel(*fader, 3, reversedBarRow, bar, "bar at the reversed zero");
    ExpectPixel(*fader, 3, kBarRow, clear, "nothing at the unreversed zero");
    ExpectPixel(*fader, kCentreX, 20, juce::Colour(0xFF102030u), "cap at the top");
    // The parameter at its zero puts cap and bar together: the zero state.
    registry.At(1).value = fader->mZeroPosition;
    EXPECT_TRUE(fader->ComputeGeometry().atZero);
}

TEST_F(DeviceFader, HorizontalFaderIsCentredAndAlwaysAtZero)
{
    for (float value : {0.f, 0.3f, 1.f})
    {
        registry.At(1).value = value;
        auto fader = MakeSet<ISlider, BTFader>(
            std::string(R"(<slider param="1" horizontal="true">)") + kZone + "</slider>", 200, 40);
        const BaltaroFaderGeometry geometry = fader->ComputeGeometry();
        EXPECT_TRUE(geometry.atZero) << value;
        EXPECT_EQ(geometry.thumb, juce::Rectangle<float>(0.f, 0.f, 200.f, 40.f)) << value;
    }
}

TEST_F(DeviceFader, AttributeTableReadsAndWritesTheLiveFader)
{
    auto fader =
        MakeSet<SoftBar, BTFader>(std::string(R"(<softbar param="1" image="cap.png">)") + kZone + "</softbar>");
    EXPECT_EQ(fader->GetFeatureSetName(), "btfader");
    EXPECT_EQ(fader->GetAttributeValue("type").ToStringChecked(), "btfader");
    const AttributeTable& table = fader->GetAttributeDescriptors();
    EXPECT_EQ(table.typeName, "softbar");
    for (const char* name :
         {"inner-circle-color", "outer-circle-border-disabled-color", "inner-circle-size", "inner-circle-hover-size",
          "outer-circle-width", "zero-bar-color", "zero-bar-active-color", "display-zero-bar", "split-zero-bar",
          "zero-bar-width", "image", "image-hover", "image-zero-db"})
        EXPECT_NE(table.descriptors.find(name), table.descriptors.end()) << name;
    EXPECT_FLOAT_EQ(GetAttributeDescriptorByName(table, "inner-circle-size").defaultValue.ToFloatChecked(), 0.45f);

    fader->SetAttributeValue("zero-bar-color", AttributeValue(juce::Colour(0xFF123456u)));
    EXPECT_EQ(fader->mZeroBarColour, juce::Colour(0xFF123456u));
    fader->SetAttributeValue("split-zero-bar", AttributeValue(true));
    EXPECT_TRUE(fader->mSplitZeroBar);
    // The image entries act on the component's image attribute of that name.
    EXPECT_NE(fader->GetAttributeValue("image").ToStringChecked().find("cap.png"), std::string::npos);
    fader->SetAttributeValue("image-hover", AttributeValue(std::string("cap_hover.png")));
    EXPECT_NE(fader->GetStringAttribute("image-hover").find("cap_hover.png"), std::string::npos);
    EXPECT_EQ(fader->GetPopupAnchor(), fader->SmartComponent::GetPopupAnchor());
}

// The bar view draws its track (fills and shadows) and the fader its cap from images they
// keep: the fader paints the same pixels as one drawing everything each time, at its loaded
// size, at twice that size and on a display of scale 2, and keeps doing so through changes
// of the value, the cap's state and the size.
TEST_F(DeviceFader, KeptTrackAndCapPaintAsTheDrawnOnes)
{
    const std::string element =
        std::string(
            R"(<softbar param="1" x="0" y="0" w="40" h="200" bg-color="#FF203040" fg-color="#FF80C0FF" inner-circle-color="#FFE0E0E0"
        outer-circle-color="#FF303030" bar-inner-shadow="1" bar-inner-shadow-color="#C0000000"
        bar-inner-shadow-radius="4" bar-inner-shadow-offset="0,2" bar-drop-shadow="1" bar-drop-shadow-color="#80000000"
        bar-drop-shadow-radius="3">)") +
        kZone + "</softbar>";
    struct Case
    {
        int size;         // times the loaded size
        float pixelScale; // of the display
    };
    using Fader = ComposerOf<SoftBar, BTFader>;
    bool pointerOver = false;
    // Applied in turn to both faders; each changes what the cap or the track shows.
    struct Step
    {
        const char* what;
        std::function<void(Fader&)> apply;
    };
    const Step steps[] = {
        {"value 0.25", [&](Fader&) { registry.At(1).value = 0.25f; }},
        {"value 0.7", [&](Fader&) { registry.At(1).value = 0.7f; }},
        {"at zero", [&](Fader& f) { registry.At(1).value = f.mZeroPosition; }},
        {"pointer over", [&](Fader&) { pointerOver = true; }},
        {"hovered", [&](Fader& f) { f.SetForcedHover(true); }},
        {"resized", [&](Fader& f) { f.setBounds(0, 0, f.getWidth() * 3 / 2, f.getHeight() * 3 / 2); }},
        {"value 0.4", [&](Fader&) { registry.At(1).value = 0.4f; }},
        {"disabled", [&](Fader& f) { f.setEnabled(false); }},
    };
    for (const Case c : {Case{1, 1.f}, Case{2, 1.f}, Case{1, 2.f}})
    {
        SCOPED_TRACE("size x" + std::to_string(c.size) + ", display scale " + std::to_string(c.pixelScale));
        pointerOver = false;
        registry.At(1).value = 0.f;
        // With the component's own colours, as the builder reads them after the slider.
        const auto make = [&] {
            auto fader = MakeSet<SoftBar, BTFader>(element);
            XmlFixture xml(element);
            fader->GetSmartComponentAttribute(*xml.node, xml.context);
            return fader;
        };
        auto kept = make();
        auto drawn = make();
        drawn->SetTrackCaching(false);
        drawn->SetCapCaching(false);
        for (auto* fader : {kept.get(), drawn.get()})
        {
            fader->setBounds(0, 0, 40 * c.size, 200 * c.size);
            fader->mIsPointerOver = [&](const juce::Component&) { return pointerOver; };
        }
        const auto paint = [&](juce::Component& fader) {
            const int w = static_cast<int>(static_cast<float>(fader.getWidth()) * c.pixelScale);
            const int h = static_cast<int>(static_cast<float>(fader.getHeight()) * c.pixelScale);
            juce::Image image(juce::Image::ARGB, w, h, true);
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(c.pixelScale));
            fader.paintEntireComponent(g, false);
            return image;
        };
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.what);
            step.apply(*kept);
            step.apply(*drawn);
            const juce::Image a = paint(*kept);
            const juce::Image b = paint(*drawn);
            // The cap's centre; the track well away from the cap; the inner shadow under the
            // bar's top edge.
            const float s = c.pixelScale, w = static_cast<float>(kept->getWidth()),
                        h = static_cast<float>(kept->getHeight());
            const juce::Point<float> cap = kept->ComputeGeometry().thumb.getCentre() * s;
            const juce::Point<float> track(w / 2.f * s, (cap.y < h / 2.f * s ? 0.8f : 0.3f) * h * s);
            const juce::Point<float> shadow(w / 2.f * s, 2.f * s * static_cast<float>(c.size));
            const auto at = [&](const juce::Image& image, juce::Point<float> p) {
                return image.getPixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
            };
            EXPECT_TRUE(Is(at(a, cap), at(b, cap))) << "cap " << at(a, cap).toDisplayString(true);
            EXPECT_TRUE(Is(at(a, track), at(b, track))) << "track " << at(a, track).toDisplayString(true);
            EXPECT_TRUE(Is(at(a, shadow), at(b, shadow))) << "shadow " << at(a, shadow).toDisplayString(true);
            // The probes see what they are meant to: the cap's inner circle, not the track; the
            // shadow darker than the track (until the disabled colour covers the bar).
            EXPECT_FALSE(Is(at(a, cap), at(a, track))) << "cap " << at(a, cap).toDisplayString(true);
            if (kept->isEnabled())
            {
                EXPECT_LT(at(a, shadow).getBrightness(), juce::Colour(0xFF203040u).getBrightness() * 0.8f)
                    << at(a, shadow).toDisplayString(true);
            }
            int different = 0;
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    different += Is(a.getPixelAt(x, y), b.getPixelAt(x, y)) ? 0 : 1;
            EXPECT_EQ(different, 0) << "pixels that differ";
        }
    }
}

} // namespace

// A drag holds the cap under the pointer at every size (the window's scales): from the 0 dB
// magnet, half the cap's travel down is half the range lower, the whole travel the bottom.
TEST_F(DeviceFader, DragKeepsTheCapUnderThePointerAtEverySize)
{
    struct Size
    {
        int w, h;
    };
    for (const Size size : {Size{24, 122}, Size{40, 200}, Size{36, 183}, Size{60, 300}})
    {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        auto fader = MakeSet<ISlider, BTFader>(
            R"(<slider param="1"><magnet-values mapped-values="0" dead-zone-size="0.04"/></slider>)", size.w, size.h);
        const float travel = static_cast<float>(size.h - size.w);
        EXPECT_FLOAT_EQ(fader->GetCapTravel(), travel);
        const auto capY = [&](float value) { return travel * (1.f - value) + static_cast<float>(size.w) / 2.f; };
        const float start = fader->mZeroPosition;
        registry.At(1).value = start;
        const float x = static_cast<float>(size.w) / 2.f;
        fader->mouseDown(Event(*fader, {}, {x, capY(start)}));
        fader->mouseDrag(Event(*fader, {}, {x, capY(start) + travel / 2.f}));
        EXPECT_NEAR(registry.At(1).value, start - 0.5f, 1.5f / travel) << "the cap lags the pointer";
        fader->mouseDrag(Event(*fader, {}, {x, capY(start) + travel}));
        EXPECT_NEAR(registry.At(1).value, 0.f, 1e-6f) << "a drag over the whole travel ends at the bottom";
        fader->mouseUp(Event(*fader, {}, {x, capY(start) + travel}));
    }
}

// Keys on a focused fader: the arrows by 1 dB, Page Up and Down by 6 dB, Home to the default;
// with Ctrl held they are left to the application's shortcuts.
TEST_F(DeviceFader, KeysStepTheLevelByItsMapping)
{
    auto fader = Fader();
    const auto dB = [&] { return -60.f + 66.f * registry.At(1).value; };
    registry.At(1).value = 60.f / 66.f; // 0 dB
    registry.At(1).defaultValue = 60.f / 66.f;
    struct Step
    {
        int key;
        float expected;
    };
    const Step steps[] = {
        {juce::KeyPress::pageDownKey, -6.f}, {juce::KeyPress::downKey, -7.f},   {juce::KeyPress::leftKey, -8.f},
        {juce::KeyPress::upKey, -7.f},       {juce::KeyPress::pageUpKey, -1.f}, {juce::KeyPress::pageUpKey, 5.f},
        {juce::KeyPress::pageUpKey, 6.f},    {juce::KeyPress::homeKey, 0.f},
    };
    for (const Step& s : steps)
    {
        EXPECT_TRUE(fader->keyPressed(juce::KeyPress(s.key)));
        EXPECT_NEAR(dB(), s.expected, 1e-3f) << "key " << s.key;
    }
    EXPECT_FALSE(fader->keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_NEAR(dB(), 0.f, 1e-3f);
}
