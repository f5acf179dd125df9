// The parametric equaliser editor: its response against a biquad evaluated here, the paths'
// rows, the pins' gestures, the selection and the grid labels.

#include <complex>
#include <numbers>
#include <stdexcept>

#include "StreamTestSupport.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/eq/ParamEQ.h"

using namespace StreamTest;

namespace
{
// Band parameters are ids 100.. in list order; 118 is the selected band.
struct ParamEQEq
{
    // The 18 entries are the band parameters alone. Passing 19 adds id 118, and with it the
    // selection.
    explicit ParamEQEq(int entries = 18, const std::string& attributes = {}, int width = 1000, int height = 200)
        : element(MakeXml(entries, attributes))
    {
        for (int i = 0; i < 18; ++i)
            registry.At(100 + i).value = 0.5f;
        // These are the on switches. A shelf takes three ids in a row and a mid band four, with
        // the switch last: 100 to 102, 103 to 106, 107 to 110, 111 to 114 and 115 to 117.
        for (const int on : {102, 106, 110, 114, 117})
            registry.At(on).value = 1.0f;
        // Five items make band k the normalised value k / 4. They are set even when the XML leaves
        // the parameter out.
        registry.At(118).items = {"1", "2", "3", "4", "5"};
        eq = ParamEQ::Create(element.Node(), "eq", element.context, &generator);
        // The size is set before the layout call, so that the pins are placed for the final width
        // and height.
        eq->setBounds(0, 0, width, height);
        eq->UpdateAfterChildrenLoading();
        eq->UpdateChildrenLayout();
    }
    static std::string MakeXml(int entries, const std::string& attributes)
    {
        std::string xml = "<param-eq param=\"100\" color=\"#FFFF0000\" " + attributes + ">";
        for (int i = 0; i < entries; ++i)
            xml += "<multiple_params param=\"" + std::to_string(100 + i) + "\"/>";
        return xml + "</param-eq>";
    }
    // The id -1 stands for all parameters, so a test can change several values and update once.
    void Refresh() { eq->UpdateViewFromModel(-1); }
    juce::MouseEvent Event(DraggablePoint& point, juce::Point<float> p, juce::Point<float> down,
                           juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return DeclarativeUI::MakeSyntheticMouseEvent(p, &point, down, mods);
    }
    DraggablePoint& Point(int band) { return *eq->GetBand(band).point; }

    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
    Element element;
    std::unique_ptr<ParamEQ> eq;
};

// |H(e^jw)| of one band, designed here from the textbook forms.
double BandMagnitude(int type, double f0, double gainDb, double q, double f)
{
    // The tangent warps the frequency in advance, so that the corner or centre falls on f0 after
    // the bilinear transform at 44100 Hz.
    const double k = std::tan(std::numbers::pi * f0 / 44100.0);
    // The filter is designed for the size of the gain only. The sign comes in at the end, where a
    // cut is taken as the reciprocal of the boost.
    const double v = std::pow(10.0, std::abs(gainDb) / 20.0);
    // The usual division by a common factor is left out, as it cancels in the ratio of the two
    // polynomials.
    std::array<double, 3> num, den;
    if (type == 0)
    {
        // At zero frequency the coefficients add up to 4vk² over 4k², which is v. At half the
        // sample rate both sums are 4, so the gain there is 1.
        num = {1 + std::sqrt(2 * v) * k + v * k * k, 2 * (v * k * k - 1), 1 - std::sqrt(2 * v) * k + v * k * k};
        den = {1 + std::sqrt(2.0) * k + k * k, 2 * (k * k - 1), 1 - std::sqrt(2.0) * k + k * k};
    }
    else if (type == 1)
    {
        // At f0 the ratio is v, and at zero frequency both sums are 4k², so the gain is 1 away
        // from the peak.
        num = {1 + v * k / q + k * k, 2 * (k * k - 1), 1 - v * k / q + k * k};
        den = {1 + k / q + k * k, 2 * (k * k - 1), 1 - k / q + k * k};
    }
    else
    {
        // The low shelf turned round: 1 at zero frequency and v at half the sample rate.
        num = {v + std::sqrt(2 * v) * k + k * k, 2 * (k * k - v), v - std::sqrt(2 * v) * k + k * k};
        den = {1 + std::sqrt(2.0) * k + k * k, 2 * (k * k - 1), 1 - std::sqrt(2.0) * k + k * k};
    }
    // The exponent is negative, so z is already the one-sample delay and the polynomials run in
    // rising powers of it.
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * f / 44100.0);
    const auto poly = [&](const std::array<double, 3>& c) { return c[0] + c[1] * z + c[2] * z * z; };
    const double magnitude = std::abs(poly(num)) / std::abs(poly(den));
    return gainDb < 0 ? 1.0 / magnitude : magnitude;
}
} // namespace

TEST(ParamEQ, ResponseMatchesTheBandFiltersEvaluatedApart)
{
    ParamEQEq eq;
    // Low shelf 0.3 -> 661.677 Hz on its 20..20000 range; mid 1 at 0.5 -> 2018 Hz; high shelf off.
    eq.registry.At(100).value = 0.3f;
    // The gain table has 18 steps. It rises by 0.1 each up to amplitude 1 at position 9, then by 1
    // each up to 10, so 14.4 gives 1 + 5.4 = 6.4.
    eq.registry.At(101).value = 0.8f; // gain table 0.8 * 18 = 14.4 -> 6.4
    eq.registry.At(103).value = 0.5f;
    eq.registry.At(104).value = 0.25f; // 4.5 -> 0.55
    eq.registry.At(105).value = 0.4f;  // Q table 2 -> 4
    eq.registry.At(110).value = 0.0f;  // mid 2 off
    eq.registry.At(114).value = 0.0f;  // mid 3 off
    eq.registry.At(117).value = 0.0f;  // high shelf off
    eq.Refresh();
    // The factor is about 0.95, so the Q of 4 from the table acts as roughly 3.8 in the filter.
    const double qScale = std::pow(2.0, 1.0 - std::log10(1666.0) / std::log10(1000.0));
    for (const double f : {30.0, 400.0, 1500.0, 2018.0, 15000.0})
    {
        // Amplitudes multiply where decibels would add. The amplitude 0.55 is about -5.2 dB, so
        // the peak also goes through the reciprocal branch for cuts.
        const double expected = 20.0 * std::log10(BandMagnitude(0, 661.677, 20.0 * std::log10(6.4), 0, f) *
                                                  BandMagnitude(1, 2018.0, 20.0 * std::log10(0.55), 4.0 * qScale, f));
        EXPECT_NEAR(eq.eq->ResponseDb(f), expected, 0.01) << f;
    }
}

TEST(ParamEQ, RowsOfFlatBoostedAndCutCurves)
{
    ParamEQEq eq(18, {}, 1000, 200);
    // The display spans -30 to +30 dB over p = 199 pixels, so a level lies at row h - (dB + 30) *
    // p / 60. For 0 dB that is 100.5, for +20 dB about 34.2 and for -20 dB about 166.8.
    const float h = 200.0f, p = h - 1.0f;
    const juce::Rectangle<float> flat = eq.eq->GetCurvePath().getBounds();
    EXPECT_NEAR(flat.getY(), (h - 0.0f) - p / 2.0f, 0.01f);
    EXPECT_NEAR(flat.getHeight(), 0.0f, 0.01f) << "all gains 0.5: one straight line";

    eq.registry.At(101).value = 1.0f; // +20 dB low shelf
    eq.Refresh();
    const int left = eq.eq->ColumnOfFrequency(20.0);
    // The frequency is taken back from the column, because a whole column seldom falls exactly on
    // 20 Hz.
    EXPECT_NEAR(eq.eq->RowOfDb(eq.eq->ResponseDb(eq.eq->FrequencyOfColumn(left))), h - 50.0f * p / 60.0f, 0.5f);
    eq.registry.At(101).value = 0.0f; // -20 dB: the mirror image
    eq.Refresh();
    EXPECT_NEAR(eq.eq->RowOfDb(eq.eq->ResponseDb(eq.eq->FrequencyOfColumn(left))), h - 10.0f * p / 60.0f, 0.5f);
    // A high-shelf boost and cut of the same size mirror each other.
    eq.registry.At(101).value = 0.5f;
    eq.registry.At(116).value = 0.8f;
    eq.Refresh();
    const double boost = eq.eq->ResponseDb(9000.0);
    // Amplitude 6.4 (table position 14.4) against 1 / 6.4 (position 0.5625).
    eq.registry.At(116).value = static_cast<float>((1.0 / 6.4 - 0.1) / 0.1 / 18.0);
    eq.Refresh();
    // Without a real boost the mirror check below would also hold for a flat curve, as 0 equals
    // -0.
    EXPECT_GT(boost, 3.0);
    EXPECT_NEAR(eq.eq->ResponseDb(9000.0), -boost, 1e-4);
}

TEST(ParamEQ, InvertedQRunsTheOtherWay)
{
    ParamEQEq plain;
    ParamEQEq inverted(18, "inverted-q=\"1\"");
    for (ParamEQEq* e : {&plain, &inverted})
    {
        // The peak needs a gain away from 0 dB, otherwise its Q would not change the curve and the
        // two editors would agree anyway. Its own switch, id 106, is not in the list below and
        // stays on.
        e->registry.At(104).value = 0.9f;
        for (const int off : {102, 110, 114, 117})
            e->registry.At(off).value = 0.0f;
    }
    plain.registry.At(105).value = 1.0f;
    inverted.registry.At(105).value = 0.0f;
    plain.Refresh();
    inverted.Refresh();
    for (const double f : {1000.0, 1800.0, 2018.0, 2500.0})
        EXPECT_NEAR(inverted.eq->ResponseDb(f), plain.eq->ResponseDb(f), 1e-9) << f;
}

TEST(ParamEQ, PinGestures)
{
    ParamEQEq eq(19);
    DraggablePoint& bell = eq.Point(1);
    // Using one point both as the position and as the press gives a drag distance of zero.
    const juce::Point<float> inside{5.0f, 5.0f};
    eq.eq->OnPointMouseDown(&bell, 1, bell.getBounds().getCentre(), eq.Event(bell, inside, inside));
    EXPECT_EQ(eq.eq->GetSelectedBand(), 1);
    EXPECT_TRUE(bell.IsCircled());
    EXPECT_FLOAT_EQ(eq.registry.At(118).value, 0.25f);

    // A drag to the column of 1204 Hz, 50 px below the top: frequency 0.4 of the table.
    const int column = eq.eq->ColumnOfFrequency(1204.197) + 1;
    eq.eq->OnPointDragged(&bell, 1, {column, 51}, eq.Event(bell, inside, inside));
    EXPECT_NEAR(eq.registry.At(103).value, 0.4f, 0.002f);
    EXPECT_NEAR(eq.registry.At(104).value, 1.0f - 50.0f / 199.0f, 1e-5f);

    // Right-dragging a peak 100 px up raises its Q by 100 / P; a shelf takes nothing.
    eq.registry.At(105).value = 0.2f;
    // The press follows the change of Q, so that the drag counts from 0.2.
    eq.eq->OnPointMouseDown(&bell, 1, {}, eq.Event(bell, inside, inside));
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    eq.eq->OnPointDragged(&bell, 1, {column, 51}, eq.Event(bell, {5.0f, -95.0f}, inside, right));
    EXPECT_NEAR(eq.registry.At(105).value, 0.2f + 100.0f / 199.0f, 1e-5f);
    // Counting writes also catches a parameter being rewritten with the value it already had.
    const int writes = eq.registry.writes;
    DraggablePoint& shelf = eq.Point(0);
    eq.eq->OnPointDragged(&shelf, 0, {10, 10}, eq.Event(shelf, {5.0f, -95.0f}, inside, right));
    EXPECT_EQ(eq.registry.writes, writes);

    // A double click puts the gain to 0 dB, unless the right button is held.
    eq.registry.At(104).value = 0.9f;
    eq.eq->OnPointDoubleClicked(&bell, 1, eq.Event(bell, inside, inside, right));
    EXPECT_FLOAT_EQ(eq.registry.At(104).value, 0.9f);
    eq.eq->OnPointDoubleClicked(&bell, 1, eq.Event(bell, inside, inside));
    EXPECT_FLOAT_EQ(eq.registry.At(104).value, 0.5f);
}

TEST(ParamEQ, WithoutASelectedBandParameterNothingIsSelected)
{
    ParamEQEq eq(18);
    DraggablePoint& bell = eq.Point(2);
    const int writes = eq.registry.writes;
    eq.eq->OnPointMouseDown(&bell, 2, {}, eq.Event(bell, {1.0f, 1.0f}, {1.0f, 1.0f}));
    EXPECT_EQ(eq.registry.writes, writes);
    EXPECT_FALSE(bell.IsCircled());
    // A press on band 2 leaves the selection at its initial 0, so 0 alone does not mean that band
    // 0 was picked.
    EXPECT_EQ(eq.eq->GetSelectedBand(), 0);
}

TEST(ParamEQ, GridLabelsAndCreationChecks)
{
    // "freq-lines" 3 reads 12Hz, 142.2, 1.6K and 20K.
    const double ratio = std::log10(1666.0);
    EXPECT_EQ(EqMath::LabelText(12.0), "12");
    // Labels are cut off, not rounded: the frequency is about 142.26 Hz, and the next one, about
    // 1686 Hz, reads 1.6K. The span fits the axis, as 12 * 1666 = 19992.
    EXPECT_EQ(EqMath::LabelText(12.0 * std::pow(10.0, ratio / 3.0)), "142.2");
    EXPECT_EQ(EqMath::LabelText(12.0 * std::pow(10.0, 2.0 * ratio / 3.0)), "1.6K");
    EXPECT_EQ(EqMath::LabelText(20000.0), "20K");

    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    Element noLines(R"(<param-eq param="100" freq-lines="0"/>)");
    // Caught by hand so that the exception's type is checked along with its text. If Create
    // returns, ADD_FAILURE fails the test.
    try
    {
        ParamEQ::Create(noLines.Node(), "eq", noLines.context, &generator);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "mNumGridLines must be greater than 0. ParamEQEditor");
    }
    Element noImage(R"(<param-eq param="100" pin-image="nowhere.png"/>)");
    EXPECT_EQ(ErrorOf([&] { ParamEQ::Create(noImage.Node(), "eq", noImage.context, &generator); }),
              "Can't find image nowhere.png for param-eq ");
}

TEST(ParamEQ, PaintsTheCurveAndTheFaintArea)
{
    // Without the grid, only the curve and the area under it colour the pixels that are read.
    ParamEQEq eq(18, "draw-grid=\"0\"", 300, 120);
    eq.registry.At(101).value = 1.0f;
    eq.Refresh();
    juce::Image image(juce::Image::ARGB, 300, 120, true);
    juce::Graphics g(image);
    eq.eq->PaintDrawables(g);
    // The column is near the left edge, where the boosted low shelf lifts the curve and leaves
    // room for the area below it.
    const int x = 5;
    const float y = eq.eq->RowOfDb(eq.eq->ResponseDb(eq.eq->FrequencyOfColumn(x)));
    EXPECT_EQ(image.getPixelAt(x, static_cast<int>(y)).getAlpha(), 255) << "the curve";
    // Ten pixels down is clear of the curve's stroke. 255 / 5 = 51 is the expected alpha, and the
    // red channel reads 255 because getPixelAt undoes the premultiplication.
    const juce::Colour area = image.getPixelAt(x, static_cast<int>(y) + 10);
    EXPECT_EQ(area.getRed(), 255);
    EXPECT_NEAR(area.getAlpha(), 51, 2) << "a fifth of the colour's alpha";
}
