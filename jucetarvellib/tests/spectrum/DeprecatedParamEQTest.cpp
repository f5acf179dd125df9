// The older four-band equaliser editor: its 40 dB rows, attribute ranges, its own pins' hit test
// and gestures, and its grid.

#include "StreamTestSupport.h"
#include "rest/widgets/plinv1/DeprecatedParamEQ.h"

using namespace StreamTest;

namespace
{
// Band parameters are ids 200.. in list order: low 200-202, mid 1 203-206, mid 2 207-210,
// high 211-213.
struct OldEq
{
    explicit OldEq(const std::string& attributes = {}, int width = 435, int height = 214)
        : element(MakeXml(attributes))
    {
        for (int i = 0; i < 14; ++i)
            registry.At(200 + i).value = 0.5f;
        for (const int on : {202, 206, 210, 213})
            registry.At(on).value = 1.0f;
        eq = DeprecatedParamEQ::Create(element.Node(), "old", element.context, &generator);
        eq->setBounds(0, 0, width, height);
        eq->UpdateAfterChildrenLoading();
        eq->UpdateChildrenLayout();
    }
    static std::string MakeXml(const std::string& attributes)
    {
        std::string xml = "<param-eq param=\"200\" color=\"#FF00FF00\" point-size=\"10\" " + attributes + ">";
        for (int i = 0; i < 14; ++i)
            xml += "<multiple_params param=\"" + std::to_string(200 + i) + "\"/>";
        return xml + "</param-eq>";
    }
    juce::MouseEvent Event(juce::Point<float> p, juce::Point<float> down,
                           juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return DeclarativeUI::MakeSyntheticMouseEvent(p, eq.get(), down, mods);
    }
    juce::Point<float> Pin(int band) const { return eq->PinCentre(band).toFloat(); }

    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
    Element element;
    std::unique_ptr<DeprecatedParamEQ> eq;
};

TEST(DeprecatedParamEQ, RowsSpanFortyDecibelsInsideTheGridMargins)
{
    OldEq eq;
    // With the grid: left 35, bottom 14, right 10, top 5; P = 214 - 19 = 195.
    const float h = 214.0f, bottom = 14.0f, p = 195.0f;
    EXPECT_NEAR(eq.eq->GetCurvePath().getBounds().getY(), (h - bottom) - p / 2.0f, 0.01f) << "flat at 0 dB";
    EXPECT_NEAR(eq.eq->RowOfDb(20.0), (h - bottom) - 60.0f * p / 80.0f, 1e-3f);
    EXPECT_NEAR(eq.eq->RowOfDb(100.0), 5.0f, 1e-3f) << "clamped to the top margin";

    eq.registry.At(201).value = 1.0f; // +20 dB low shelf
    eq.eq->UpdateViewFromModel(0);
    const int column = eq.eq->ColumnOfFrequency(20.0);
    EXPECT_NEAR(eq.eq->ResponseDb(eq.eq->FrequencyOfColumn(column)), 20.0, 0.5);
    EXPECT_EQ(eq.eq->ColumnOfFrequency(12.0), 35) << "the axis starts at the left margin";

    OldEq bare("draw-grid=\"0\"");
    EXPECT_EQ(bare.eq->MarginLeft(), 0);
    EXPECT_EQ(bare.eq->MarginTop(), 1);
    EXPECT_EQ(bare.eq->MarginRight(), 1);
}

TEST(DeprecatedParamEQ, AxisAndBandRangesFromAttributes)
{
    // An axis of 20..20000 Hz uses the table entries above 20 Hz only; mid 1 keeps 1..2 kHz.
    OldEq eq("min-freq=\"20\" max-freq=\"20000\" min2=\"1000\" max2=\"2000\"");
    EXPECT_EQ(eq.eq->GetAttributes().freqLines, 11);
    eq.registry.At(200).value = 0.0f;
    eq.registry.At(203).value = 0.0f;
    eq.registry.At(207).value = 1.0f;
    eq.eq->UpdateViewFromModel(0);
    EXPECT_NEAR(eq.eq->BandFrequency(0), 130.105, 1e-9);
    EXPECT_NEAR(eq.eq->BandFrequency(1), 1000.0 + (130.105 - 20.0) / 19980.0 * 1000.0, 1e-6);
    EXPECT_NEAR(eq.eq->BandFrequency(2), 20000.0, 1e-9);
    // The column of a band's frequency maps back to its normalised value.
    eq.registry.At(200).value = 0.5f;
    eq.eq->UpdateViewFromModel(0);
    const double column = eq.eq->ColumnOfFrequency(eq.eq->BandFrequency(0)) + 1;
    EXPECT_NEAR(eq.eq->NormalisedFrequencyOfColumn(0, column), 0.5, 0.01);
}

TEST(DeprecatedParamEQ, CreationErrors)
{
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(min-freq="20")", "One of the attributes (freq-min or freq-max) is not defined"},
        {R"(max-freq="20000")", "One of the attributes (freq-min or freq-max) is not defined"},
        {R"(min-freq="0" max-freq="20000")", "The attributes min-freq and max-freq need 0 < 2 x min-freq <= max-freq"},
        {R"(min-freq="100" max-freq="150")", "The attributes min-freq and max-freq need 0 < 2 x min-freq <= max-freq"},
        {R"(pin-image="nowhere.png")", "Can't find image nowhere.png for param-eq "},
    };
    for (const auto& [attributes, message] : cases)
    {
        Element element("<param-eq param=\"200\" " + attributes + "/>");
        EXPECT_EQ(ErrorOf([&] { DeprecatedParamEQ::Create(element.Node(), "old", element.context, &generator); }),
                  message)
            << attributes;
    }
    // No check of the line counts: none draws no grid.
    Element noLines(R"(<param-eq param="200" freq-lines="0" dB-lines="0"/>)");
    auto eq = DeprecatedParamEQ::Create(noLines.Node(), "old", noLines.context, &generator);
    eq->setBounds(0, 0, 200, 100);
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(image);
    eq->PaintDrawables(g);
}

TEST(DeprecatedParamEQ, PressHitsTheNearestEnabledPinAndDragsIt)
{
    OldEq eq;
    eq.registry.At(203).value = 0.2f;
    eq.registry.At(207).value = 0.8f;
    eq.eq->UpdateViewFromModel(0);

    // A press 4 px from mid 1's pin (16 <= 3 x 10) grabs it and opens the gestures.
    const juce::Point<float> press = eq.Pin(1) + juce::Point<float>(4.0f, 0.0f);
    eq.eq->mouseDown(eq.Event(press, press));
    ASSERT_EQ(eq.eq->GetActiveBand(), 1);
    EXPECT_EQ(eq.registry.gestures, (std::vector<std::string>{"begin 203", "begin 204", "begin 205"}));
    EXPECT_NEAR(eq.registry.At(204).value, 1.0f - (press.y - 5.0f) / 195.0f, 1e-5f) << "the pin jumps to the press";

    // Dragging 39 px down lowers the gain by 39 / P; a right-drag 39 px up raises Q.
    eq.eq->mouseDrag(eq.Event(press + juce::Point<float>(0.0f, 39.0f), press));
    EXPECT_NEAR(eq.registry.At(204).value, 1.0f - (press.y + 39.0f - 5.0f) / 195.0f, 1e-5f);
    const float q = eq.registry.At(205).value;
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    eq.eq->mouseDrag(eq.Event(press - juce::Point<float>(0.0f, 39.0f), press, right));
    EXPECT_NEAR(eq.registry.At(205).value, q + 39.0f / 195.0f, 1e-5f);
    eq.eq->mouseUp(eq.Event(press, press));
    EXPECT_EQ(eq.eq->GetActiveBand(), -1);
    EXPECT_EQ(eq.registry.gestures.back(), "end 205");

    // A press 6 px away (36 > 30), on a disabled band's pin, or on a disabled widget: nothing.
    const int writes = eq.registry.writes;
    eq.registry.At(210).value = 0.0f;
    eq.eq->UpdateViewFromModel(0);
    for (const juce::Point<float> miss : {eq.Pin(0) + juce::Point<float>(0.0f, 6.0f), eq.Pin(2)})
        eq.eq->mouseDown(eq.Event(miss, miss));
    eq.eq->setEnabled(false);
    eq.eq->mouseDown(eq.Event(eq.Pin(3), eq.Pin(3)));
    EXPECT_EQ(eq.eq->GetActiveBand(), -1);
    EXPECT_EQ(eq.registry.writes, writes);
}

TEST(DeprecatedParamEQ, PaintsGridRowsFrameAndPins)
{
    EXPECT_EQ(EqMath::LabelText(-40.0 / 3.0) + " db", "-13.4 db");
    OldEq eq("dB-lines=\"2\"");
    eq.registry.At(202).value = 0.0f;
    eq.registry.At(206).value = 0.0f;
    eq.registry.At(210).value = 0.0f;
    eq.registry.At(212).value = 0.9f; // the high shelf's pin stands above the rows
    eq.eq->UpdateViewFromModel(0);
    juce::Image image(juce::Image::ARGB, 435, 214, true);
    {
        juce::Graphics g(image);
        eq.eq->PaintDrawables(g);
    }
    // Rows at -20 and +20 dB in the half colour; 0 dB is covered by the flat curve.
    const float p = 195.0f;
    const int plus20 = static_cast<int>(std::floor(200.0f - 60.0f * p / 80.0f));
    EXPECT_EQ(image.getPixelAt(200, plus20).getAlpha(), 128);
    EXPECT_NEAR(image.getPixelAt(200, plus20).getGreen(), 255, 3) << "unpremultiplied";
    // The frame's left edge, full colour, two pixels wide around x = 35.
    EXPECT_EQ(image.getPixelAt(35, 100).getAlpha(), 255);
    // The pin: a filled disc at its centre.
    const juce::Point<int> pin = eq.eq->PinCentre(3);
    EXPECT_EQ(image.getPixelAt(pin.x, pin.y), juce::Colour(0xFF00FF00));
}
} // namespace
