// The views' geometry: the bar and its spans, the knob's angles, size rule, dots and hit
// test, image frames and tables, typed values, digit rows and the slope curve.
#include <gtest/gtest.h>

#include <vector>

#include "SliderTestSupport.h"
#include "core/widgets/sliders/views/ImageSliderFrames.h"
#include "core/widgets/sliders/views/KnobGeometry.h"
#include "core/widgets/sliders/views/SoftBarGeometry.h"
#include "core/widgets/sliders/views/TextSliderValues.h"

namespace
{
using namespace SliderTest;
using R = juce::Rectangle<float>;

// One number covers three ways to give a size. On a length of 100, -10 takes 10 pixels off,
// leaving 90; 60, being above 1, is a size in pixels; 1 and 0.5 are fractions. What remains is
// centred, so half of the lost length appears as the offset.
TEST(SoftBarGeometry, FactorsInsetTheBar)
{
    struct Case
    {
        float factor;
        float x, w;
    };
    const Case cases[] = {{-10.f, 5.f, 90.f}, {60.f, 20.f, 60.f}, {1.f, 0.f, 100.f}, {0.5f, 25.f, 50.f}};
    for (const Case& c : cases)
    {
        // The geometry takes a resolved fraction, so pixel sizes go through ResolveFactor first,
        // with the length they apply to.
        SoftBarGeometry bar{100.f, 20.f, SoftBarGeometry::ResolveFactor(c.factor, 100.f), 1.f, true};
        ExpectRect(bar.Bar(), R(c.x, 0.f, c.w, 20.f), std::to_string(c.factor));
    }
    // A size not laid out yet is taken as one pixel instead of dividing by zero.
    EXPECT_FLOAT_EQ(SoftBarGeometry::ResolveFactor(60.f, 0.f), 60.f);
}

TEST(SoftBarGeometry, ValueBarsForBipolarAndReversedDrawing)
{
    const SoftBarGeometry horizontal{100.f, 20.f, 1.f, 1.f, true};
    // A bipolar bar spans from the middle to the value: 50 to 75 for 0.75, 25 to 50 for 0.25, and
    // nothing at 0.5.
    ExpectRect(horizontal.ValueBar(0.75f, true, false), R(50.f, 0.f, 25.f, 20.f));
    EXPECT_TRUE(horizontal.ValueBar(0.5f, true, false).isEmpty());
    ExpectRect(horizontal.ValueBar(0.25f, true, false), R(25.f, 0.f, 25.f, 20.f));
    // Reversed drawing fills the other part, from the value to the far end: 30 to 100 instead of 0
    // to 30.
    ExpectRect(horizontal.ValueBar(0.3f, false, true), R(30.f, 0.f, 70.f, 20.f));
    ExpectRect(horizontal.ValueBar(0.3f, false, false), R(0.f, 0.f, 30.f, 20.f));
    const SoftBarGeometry vertical{20.f, 100.f, 1.f, 1.f, false};
    ExpectRect(vertical.ValueBar(0.3f, false, true), R(0.f, 30.f, 20.f, 70.f));
    // Pixels count downwards while values grow upwards, so a plain vertical bar at 0.3 stands on
    // the bottom edge and starts at y = 70.
    ExpectRect(vertical.ValueBar(0.3f, false, false), R(0.f, 70.f, 20.f, 30.f));
    ExpectRect(vertical.ValueBar(0.75f, true, false), R(0.f, 25.f, 20.f, 25.f));
}

TEST(SoftBarGeometry, ThumbMarkerSpanAndRegion)
{
    // The thumb's size is taken off its travel: 110 - 10 = 100, so 0.5 places its edge at 50 and
    // the thumb never leaves the bar at either end. A last argument of 2 gives no thumb, while 0
    // and 1 do.
    const SoftBarGeometry horizontal{110.f, 20.f, 1.f, 1.f, true};
    ExpectRect(horizontal.Thumb(0.5f, 10.f, true, 1), R(50.f, 0.f, 10.f, 20.f));
    EXPECT_TRUE(horizontal.Thumb(0.5f, 10.f, true, 2).isEmpty());
    const SoftBarGeometry vertical{20.f, 110.f, 1.f, 1.f, false};
    ExpectRect(vertical.Thumb(0.5f, 10.f, true, 0), R(0.f, 50.f, 20.f, 10.f));

    const SoftBarGeometry bar{100.f, 20.f, 1.f, 1.f, true};
    // A value beyond the range is limited, and the marker stays wholly inside: 100 - 4 = 96.
    ExpectRect(bar.Marker(2.f, 4.f), R(96.f, 0.f, 4.f, 20.f));
    // A very short span still shows a hundredth of the bar.
    EXPECT_NEAR(bar.Span(0.2f, 0.005f, 1.f, 0.f).getWidth(), 1.f, 1e-4);
    // A negative length extends back from the start, from 50 to 30. The thickness of 0.5 takes
    // half of the 20 pixels, centred across the bar.
    ExpectRect(bar.Span(0.5f, -0.2f, 0.5f, 0.f), R(30.f, 5.f, 20.f, 10.f));
    ExpectRect(bar.Span(0.9f, 0.5f, 1.f, 0.f), R(90.f, 0.f, 10.f, 20.f)); // clipped
    // Region takes two ends, not a start and a length: 0.25 to 0.5 of 110 pixels, counted from the
    // bottom, covers y = 55 to 82.5.
    ExpectRect(vertical.Region(0.25f, 0.5f), R(0.f, 55.f, 20.f, 27.5f));
    ExpectRect(bar.CentreLine(2.f, false), R(49.f, 0.f, 2.f, 20.f));
}

// Zero means that a size is not given. The missing one is what the other leaves of 1 after a gap
// of 0.06: 1 - 0.4 - 0.06 = 0.54 for the centre, 1 - 0.5 - 0.06 = 0.44 for the ring. With neither
// given the ring is 0.4; with both given nothing changes.
TEST(KnobGeometry, SizeRule)
{
    struct Case
    {
        float center, ring, expectedCenter, expectedRing;
    };
    const Case cases[] = {
        {0.f, 0.4f, 0.54f, 0.4f}, {0.5f, 0.4f, 0.5f, 0.4f}, {0.5f, 0.f, 0.5f, 0.44f},
        {0.f, 0.2f, 0.74f, 0.2f}, {0.f, 0.f, 0.54f, 0.4f},
    };
    for (const Case& c : cases)
    {
        // ApplySizeRule writes its results into its arguments, so it gets copies and the case
        // keeps its inputs for the messages.
        float center = c.center, ring = c.ring;
        KnobGeometry::ApplySizeRule(center, ring);
        EXPECT_FLOAT_EQ(center, c.expectedCenter) << c.center << "/" << c.ring;
        EXPECT_FLOAT_EQ(ring, c.expectedRing) << c.center << "/" << c.ring;
    }
}

TEST(KnobGeometry, AnglesCircleDotsAndHitTest)
{
    KnobAngles angles;
    // Angles are measured from the top: the middle value points straight up and lower values turn
    // to the negative side.
    EXPECT_FLOAT_EQ(angles.Theta(0.5f), 0.f);
    EXPECT_FLOAT_EQ(angles.Theta(0.f), -2.6703539f);
    EXPECT_FALSE(angles.IsFullCircle());
    // The circle is full when both sides reach half a turn, so they are set together.
    angles.angle = angles.leftAngle = 3.14159265f;
    EXPECT_TRUE(angles.IsFullCircle());
    // Angle 0 lies above the centre, and y grows downwards: 50 - 10 = 40.
    const auto top = KnobGeometry::PointAt(50.f, 50.f, 10.f, 0.f);
    EXPECT_NEAR(top.x, 50.f, 1e-5);
    EXPECT_NEAR(top.y, 40.f, 1e-5);
    EXPECT_FLOAT_EQ(KnobGeometry::BaseRadius(1.f, 101, 61), 30.f);

    // Five dots lie a quarter apart, and those up to the value are returned, the one exactly on it
    // included. A single dot has no spacing to divide by and sits at 0.
    EXPECT_EQ(KnobGeometry::DiscreteDots(5, 0.5f, 300.f), (std::vector<float>{0.f, 0.25f, 0.5f}));
    EXPECT_EQ(KnobGeometry::DiscreteDots(1, 0.f, 300.f), (std::vector<float>{0.f}));
    EXPECT_TRUE(KnobGeometry::DiscreteDots(0, 1.f, 300.f).empty());
    // A huge count is capped at one dot per pixel of ring and ends exactly on the value.
    const auto many = KnobGeometry::DiscreteDots(100000000, 1.f, 250.f);
    EXPECT_EQ(many.size(), 250u);
    EXPECT_EQ(many.back(), 1.f);

    // The centre of 100 x 60 is (50, 30) and the radius is half the shorter side, 30. A point 30.9
    // pixels away still hits and one at 31 does not.
    EXPECT_TRUE(KnobGeometry::HitTestRadius(50.f + 30.9f, 30.f, 100, 60, 1.f));
    EXPECT_FALSE(KnobGeometry::HitTestRadius(50.f + 31.f, 30.f, 100, 60, 1.f));
    // A ratio of 0 turns the circle off: even the corner hits.
    EXPECT_TRUE(KnobGeometry::HitTestRadius(0.f, 0.f, 100, 60, 0.f));
}

TEST(KnobGeometry, ThumbStartsAndKeywords)
{
    // The thumb covers a share e of the ring. The standard one stays within the ring, from 0 at
    // the lowest value to 1 - e at the highest; the centred one straddles the value and may begin
    // below 0; the left one ends on it.
    const float e = 1.f / 34.f;
    EXPECT_FLOAT_EQ(KnobGeometry::SlidingThumbStart(ThumbPosition::Standard, 1.f, e), 1.f - e);
    EXPECT_FLOAT_EQ(KnobGeometry::SlidingThumbStart(ThumbPosition::Standard, 0.f, e), 0.f);
    EXPECT_FLOAT_EQ(KnobGeometry::SlidingThumbStart(ThumbPosition::Centered, 0.f, e), -e / 2.f);
    EXPECT_FLOAT_EQ(KnobGeometry::SlidingThumbStart(ThumbPosition::Left, 0.5f, e), 0.5f - e);
    EXPECT_EQ(KnobGeometry::ParseCenterLayer("over-outlines", "center-position", "k"), CenterLayer::OverOutlines);
    // The attribute's name is passed in because the parser serves more than one attribute, and the
    // message has to name the one at fault.
    EXPECT_EQ(SliderErrorOf([] { KnobGeometry::ParseCenterLayer("Over", "center-shadow-position", "k"); }),
              "k: unknown center-shadow-position : 'Over'");
    EXPECT_EQ(SliderErrorOf([] { KnobGeometry::ParseRingShadowPosition("none", "k"); }),
              "k: unknown ring shadow position : 'none'");
    EXPECT_EQ(SliderErrorOf([] { KnobGeometry::ParseThumbPosition("mid", "k"); }), "k: thumb-position unknown: 'mid'.");
}

TEST(ImageSliderFrames, CountsFramesAndTables)
{
    // The count is the number right before the extension, with or without a prefix. A name without
    // digits gives an empty result, but a number too large for an int throws instead of passing
    // for a missing one.
    EXPECT_EQ(ImageSliderFrames::CountFromName("fader_64.png"), 64);
    EXPECT_EQ(ImageSliderFrames::CountFromName("64.png"), 64);
    EXPECT_FALSE(ImageSliderFrames::CountFromName("fader.png").has_value());
    EXPECT_FALSE(ImageSliderFrames::CountFromName("fader_-.png").has_value());
    EXPECT_THROW(ImageSliderFrames::CountFromName("f_99999999999.png"), std::out_of_range);
    EXPECT_EQ(SliderErrorOf([] { ImageSliderFrames::RequiredCountFromName("fader.png", "image-nb", "vol"); }),
              "vol: Attribute (image-nb) required not defined");
    // An empty slider name drops the "vol: " prefix, colon included.
    EXPECT_EQ(SliderErrorOf([] { ImageSliderFrames::RequiredCountFromName("fader.png", "image-nb", ""); }),
              "Attribute (image-nb) required not defined");

    struct Case
    {
        int n;
        float v;
        int frame;
    };
    // Frames count from 1. The expected ones follow from the whole part of n * v plus 1, kept
    // within 1 and n: 64 * 0.5 = 32 gives frame 33, and the value 1 gives 64 instead of 65. No
    // frames at all still yields frame 1.
    for (const Case& c : {Case{64, 0.f, 1}, Case{64, 1.f, 64}, Case{64, 0.5f, 33}, Case{1, 0.7f, 1}, Case{0, 0.7f, 1}})
        EXPECT_EQ(ImageSliderFrames::ComputeFrame(c.n, c.v, nullptr), c.frame) << c.n << " at " << c.v;

    XmlFixture xml("<x/>");
    const auto table = ImageSliderFrames::ParseMappingTable("0, HALF/2, 1", xml.context, "vol");
    // The table bends the value first, through the points 0, 0.25 and 1 at equal distances. So 0.5
    // becomes 0.25, and 5 * 0.25 = 1.25 gives frame 2; 0.75 becomes 0.625, and 3.125 gives frame
    // 4.
    for (const Case& c : {Case{5, 0.25f, 1}, Case{5, 0.5f, 2}, Case{5, 0.75f, 4}})
        EXPECT_EQ(ImageSliderFrames::ComputeFrame(c.n, c.v, table.get()), c.frame) << c.v;
    EXPECT_EQ(SliderErrorOf([&] { ImageSliderFrames::ParseMappingTable("-0.1,1", xml.context, "vol"); }),
              "Can't read attribute image-mapping-table (must be bounded between 0 and 1) for slider vol");
    EXPECT_EQ(SliderErrorOf([&] { ImageSliderFrames::ParseMappingTable("0,1.2", xml.context, "vol"); }),
              "Can't read attribute image-mapping-table (must be bounded between 0 and 1) for slider vol");
    // Equal neighbours are refused as well as falling ones, by the mapping itself and with its own
    // message.
    EXPECT_EQ(SliderErrorOf([&] { ImageSliderFrames::ParseMappingTable("0,0.5,0.5", xml.context, "vol"); }),
              "std: TablePotardMapping: table is not striclty increasing.");
}

TEST(ImageSliderFrames, AlphaHitThreshold)
{
    // The two pixels are stretched over 20 x 10, so x = 5 falls on the first and x = 15 on the
    // second, while 25 is outside. A hit needs an alpha of at least 64. Without an image there is
    // nothing to test against, and the point counts as a hit.
    juce::Image frame(juce::Image::ARGB, 2, 1, true);
    frame.setPixelAt(0, 0, juce::Colour(0x3fffffffu)); // alpha 63
    frame.setPixelAt(1, 0, juce::Colour(0x40ffffffu)); // alpha 64
    EXPECT_FALSE(ImageSliderFrames::AlphaHit(frame, 20, 10, 5, 5));
    EXPECT_TRUE(ImageSliderFrames::AlphaHit(frame, 20, 10, 15, 5));
    EXPECT_FALSE(ImageSliderFrames::AlphaHit(frame, 20, 10, 25, 5));
    EXPECT_TRUE(ImageSliderFrames::AlphaHit(juce::Image(), 20, 10, 5, 5));
}

TEST(TextSliderValues, TextForValueEntries)
{
    XmlFixture xml("<x/>");
    // Only the first semicolon separates, so the text may contain more of them. The value is an
    // expression evaluated with the context, which is how HALF becomes 0.5.
    const auto entry = TextSliderValues::ParseTextForValue("HALF;Centre;a", xml.context, "pan");
    EXPECT_FLOAT_EQ(entry.first, 0.5f);
    EXPECT_EQ(entry.second, "Centre;a");
    EXPECT_EQ(SliderErrorOf([&] { TextSliderValues::ParseTextForValue("0.5", xml.context, "pan"); }),
              "text-for-value attribute malformed in pan. Should be 'value_in_float;text'.");
}

// Names that are not numbers are chosen by index: "1" is the second of three, 1 / 2 = 0.5, and
// "-4" is limited to the first. Among sorted numeric names, "9" lies past the end and takes the
// last. Input that is no number gives no value at all, which differs from the value 0.
TEST(TextSliderValues, TypedNumbersSelectNames)
{
    const Tarvel::MappingTools::PotardMappingHolder linear;
    struct Case
    {
        std::vector<std::string> names;
        const char* typed;
        std::optional<float> p;
    };
    const Case cases[] = {
        {{"1", "2", "4", "8"}, "3", 2.f / 3.f}, {{"8", "4", "2", "1"}, "3", 2.f / 3.f},
        {{"1", "3", "2"}, "3", 0.5f},           {{"1", "3", "2"}, "5", std::nullopt},
        {{"1", "2", "4", "8"}, "9", 1.f},       {{"lo", "mid", "hi"}, "1", 0.5f},
        {{"lo", "mid", "hi"}, "-4", 0.f},       {{"1", "2"}, "-", std::nullopt},
        {{"1", "2"}, ".", std::nullopt},        {{"1", "2"}, "1-2", std::nullopt},
    };
    for (const Case& c : cases)
    {
        const auto names = TextSliderValues::DetectNumericNames(c.names);
        EXPECT_EQ(TextSliderValues::ResolveTypedValue(c.typed, static_cast<int32_t>(c.names.size()), names, linear),
                  c.p)
            << c.typed << " into " << c.names.front();
    }
    // Order 0 marks names that neither rise nor fall and so allow exact matches only; a single
    // name counts as rising.
    EXPECT_EQ(TextSliderValues::DetectNumericNames({"1", "3", "2"}).order, 0);
    EXPECT_EQ(TextSliderValues::DetectNumericNames({"5"}).order, 1);
    EXPECT_FALSE(TextSliderValues::DetectNumericNames({"1", "x"}).numeric);

    // Without names the number is converted back through the mapping's range: (5 + 10) / 20 =
    // 0.75.
    Tarvel::MappingTools::PotardMappingHolder range;
    range.min = -10.f;
    range.max = 10.f;
    EXPECT_EQ(TextSliderValues::ResolveTypedValue("5", 0, {}, range), 0.75f);
    EXPECT_EQ(TextSliderValues::ResolveTypedValue("-", 0, {}, range), std::nullopt);
}

TEST(TextSliderValues, DigitRows)
{
    using S = TextSliderValues::DigitSettings;
    S settings;
    // An entry is the digit plus 1, so -4.2 becomes the minus, 5 and 3, with the point at position
    // 2.
    const auto negative = TextSliderValues::ComputeDigits(-4.2f, settings);
    EXPECT_EQ(negative.entries, (std::vector<int32_t>{S::MinusEntry, 5, 3}));
    ASSERT_TRUE(negative.pointPosition.has_value());
    EXPECT_FLOAT_EQ(*negative.pointPosition, 2.f);
    // By default a zero is shown as a lone minus between blanks; with zeroWithMinus off it becomes
    // the digit 0, entry 1, aligned right.
    EXPECT_EQ(TextSliderValues::ComputeDigits(0.f, settings).entries,
              (std::vector<int32_t>{S::BlankEntry, S::MinusEntry, S::BlankEntry}));
    EXPECT_EQ(TextSliderValues::ComputeDigits(7.f, settings).entries, (std::vector<int32_t>{S::BlankEntry, 8, 1}));
    settings.zeroWithMinus = false;
    EXPECT_EQ(TextSliderValues::ComputeDigitsOfName("0", settings).entries,
              (std::vector<int32_t>{S::BlankEntry, S::BlankEntry, 1}));
}

// The square is the same 48 pixel one, from (26, 6) to (74, 54). The control point moves with the
// value: 0.75 * 48 = 36 pixels across when rising, 0.25 * 48 = 12 when falling, and 36 down in
// both cases, so the curve bends to the same side of its diagonal.
TEST(TextSliderValues, CurveSpansTheMarginedSquare)
{
    const auto rising = TextSliderValues::ComputeCurve(100.f, 60.f, 1.f, 6.f, 0.25f, true, false);
    EXPECT_EQ(rising.start, juce::Point<float>(26.f, 54.f));
    EXPECT_EQ(rising.end, juce::Point<float>(74.f, 6.f));
    EXPECT_EQ(rising.control, juce::Point<float>(26.f + 36.f, 6.f + 36.f));
    const auto falling = TextSliderValues::ComputeCurve(100.f, 60.f, 1.f, 6.f, 0.25f, false, false);
    EXPECT_EQ(falling.start, juce::Point<float>(26.f, 6.f));
    EXPECT_EQ(falling.control, juce::Point<float>(38.f, 42.f));
}

} // namespace
