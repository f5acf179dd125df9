// The multi-band EQ display: band responses and rows, pin gestures, inactive bands, the edited
// band and its creation and slot errors.

#include <functional>

#include "StreamTestSupport.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/eq/MultiBandEQ.h"

using namespace StreamTest;

namespace
{
// Band k has Freq 10k+1, Gain 10k+2 and, when asked, Q 10k+3 and Active 10k+4 (ids).
std::string BandXml(int k, const std::string& type, bool withQ, bool withActive = false)
{
    // The id is ten times the band number plus the role digit, so band 2 with role 3 becomes
    // parameter 23. Up to nine roles fit before two bands would share an id.
    const auto param = [k](int role, const char* title) {
        return "<multiple_params param=\"" + std::to_string(10 * k + role) + "\" title=\"" + title + "\"/>";
    };
    // The three mappings are the defaults, so the tests can count on a 20 Hz lower limit and on
    // gains from -15 to +15 dB.
    return "<band type=\"" + type +
           "\" default-freq-mapping=\"1\" default-gain-mapping=\"1\" default-q-mapping=\"1\">" + param(1, "Freq") +
           param(2, "Gain") + (withQ ? param(3, "Q") : std::string()) +
           (withActive ? param(4, "Active") : std::string()) + "</band>";
}

struct Display
{
    // The registry is filled before Create, because creation already reads it: the number of bands
    // is checked there against the items of the edited-band parameter. The setup callback is the
    // place to add such items.
    explicit Display(const std::string& bands, const std::string& params = {},
                     const std::function<void(SliderTest::FakeRegistry&)>& setup = {})
        : element("<multibandeq grid-color=\"#FF00FF00\">" + params + bands + "</multibandeq>")
    {
        if (setup)
            setup(registry);
        // Ids 12 to 42 and 14 to 44 are preset whether or not the XML declares them, so a test may
        // use up to four bands without values of its own.
        for (int k = 1; k <= 4; ++k)
        {
            registry.At(10 * k + 2).value = 0.5f; // 0 dB
            registry.At(10 * k + 4).value = 1.0f; // active
        }
        eq = MultiBandEQ::Create(element.Node(), "multi", element.context, &generator);
        // With 601 by 301 pixels the last column is 600 and the last row 300. A level then lies at
        // row (1 - (dB + 15) / 30) * 300, which is 150 for 0 dB.
        eq->setBounds(0, 0, 601, 301);
        eq->UpdateChildrenLayout();
    }
    juce::MouseEvent Event(juce::Component& c, juce::Point<float> p, juce::Point<float> down, juce::ModifierKeys mods)
    {
        return DeclarativeUI::MakeSyntheticMouseEvent(p, &c, down, mods);
    }
    // The generator holds a reference to the registry, so the registry is declared first. The
    // widget comes last and is therefore destroyed before what it was built from.
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
    Element element;
    std::unique_ptr<MultiBandEQ> eq;
};
} // namespace

TEST(MultiBandEQ, ResponsesAndRows)
{
    Display d(BandXml(1, "Peak", true) + BandXml(2, "LowShelf", false));
    // Bound by reference, since the checks below read the same rows again after the bands have
    // changed.
    const auto& rows = d.eq->GetRows();
    for (const float row : rows)
        EXPECT_NEAR(row, 150.0f, 1e-3f) << "0 dB peaks and shelves are flat";

    // A +12 dB low shelf: 12 dB up far below its corner, 0 dB far above.
    d.eq->GetBand(1).SetFreqAndGain(1000.0f, 12.0f);
    // 12 dB is 27 of the 30 dB above the bottom, so the row is 30 pixels from the top. The first
    // column is only far below the corner, not at zero frequency, hence the tolerance of half a
    // pixel.
    EXPECT_NEAR(rows.front(), (1.0f - 27.0f / 30.0f) * 300.0f, 0.5f);
    EXPECT_NEAR(rows.back(), 150.0f, 0.5f);
    // Far below -120 dB the level is held at 1e-6.
    Band& shelf = d.eq->GetBand(1);
    // Writing the field directly gets past the 15 dB limit of the display. Unlike SetFreqAndGain
    // it updates nothing, so Recompute and then OnBandChanged have to follow before the rows are
    // read.
    shelf.gain = -200.0f;
    shelf.Recompute();
    d.eq->OnBandChanged(&shelf, 1);
    // The amplitude 1e-6 is -120 dB, which gives row 1350. Rows are thus not limited to the
    // widget's height.
    EXPECT_FLOAT_EQ(rows.front(), (1.0f - (-120.0f + 15.0f) / 30.0f) * 300.0f);

    // Without a Q parameter, Q stays 0.7.
    d.eq->GetBand(1).ChangeQ(0.5f);
    EXPECT_FLOAT_EQ(d.eq->GetBand(1).q, 0.7f);
}

TEST(MultiBandEQ, PinGestures)
{
    Display d(BandXml(1, "Peak", true) + BandXml(2, "HiShelf", true));
    Band& peak = d.eq->GetBand(0);
    DraggablePoint& pin = d.eq->GetPin(0);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    // The left edge is 10 Hz, clamped to the default mapping's 20 Hz.
    d.eq->OnPointDragged(&pin, 0, {-30, 0}, d.Event(pin, {}, {}, left));
    EXPECT_FLOAT_EQ(peak.frequency, 20.0f);
    EXPECT_FLOAT_EQ(peak.gain, 15.0f);
    EXPECT_FLOAT_EQ(d.registry.At(11).value, 0.0f);
    EXPECT_FLOAT_EQ(d.registry.At(12).value, 1.0f);
    d.eq->OnPointDoubleClicked(&pin, 0, d.Event(pin, {}, {}, left));
    EXPECT_FLOAT_EQ(peak.gain, 0.0f);
    EXPECT_FLOAT_EQ(peak.frequency, 20.0f) << "the frequency stays";

    // 600 px of right drag down: +1 on the normalised Q with a gain >= 0, -1 below 0.
    d.registry.At(13).value = 0.5f;
    // Changing the registry alone does not tell the band, so its Q is passed on by hand before the
    // drag starts.
    peak.UpdateViewFromModel(13);
    d.eq->OnPointMouseDown(&pin, 0, {}, d.Event(pin, {0.0f, 0.0f}, {0.0f, 0.0f}, right));
    // The double click left the gain at 0 dB, which counts as the non-negative case. The drag asks
    // for 0.5 + 1 = 1.5 and the result is held at 1.
    d.eq->OnPointDragged(&pin, 0, {}, d.Event(pin, {0.0f, 600.0f}, {0.0f, 0.0f}, right));
    EXPECT_FLOAT_EQ(d.registry.At(13).value, 1.0f);
    // With a negative gain the same drag downwards takes 1 away, from the Q of 1 reached above to
    // 0.
    peak.SetFreqAndGain(1000.0f, -3.0f);
    d.eq->OnPointMouseDown(&pin, 0, {}, d.Event(pin, {0.0f, 0.0f}, {0.0f, 0.0f}, right));
    d.eq->OnPointDragged(&pin, 0, {}, d.Event(pin, {0.0f, 600.0f}, {0.0f, 0.0f}, right));
    EXPECT_FLOAT_EQ(d.registry.At(13).value, 0.0f);
}

TEST(MultiBandEQ, InactiveBandsAreHiddenAndLeftOut)
{
    Display d(BandXml(1, "Peak", false, true));
    d.eq->GetBand(0).SetFreqAndGain(1000.0f, 12.0f);
    EXPECT_TRUE(d.eq->GetPin(0).isVisible());
    const float boosted = *std::min_element(d.eq->GetRows().begin(), d.eq->GetRows().end());
    // Rows count from the top, so the smallest one is the peak of the curve. A row below 100 means
    // more than +5 dB.
    EXPECT_LT(boosted, 100.0f);
    d.registry.At(14).value = 0.0f;
    // Only the band is told of the change. The pin and the rows must follow from there, and the
    // rows return to 0 dB although the band's gain is still 12 dB.
    d.eq->GetBand(0).UpdateViewFromModel(14);
    EXPECT_FALSE(d.eq->GetPin(0).isVisible());
    for (const float row : d.eq->GetRows())
        EXPECT_NEAR(row, 150.0f, 1e-3f);
}

TEST(MultiBandEQ, EditedBandCreationErrorsAndSlots)
{
    // This parameter stands outside the bands and has no title. Its items are the slots, one per
    // band.
    const std::string edited = "<multiple_params param=\"90\"/>";
    {
        SliderTest::FakeRegistry registry;
        SliderTest::FakeGenerator generator(registry);
        registry.At(90).items = {"1", "2", "3", "4"};
        Element element("<multibandeq>" + edited + BandXml(1, "Peak", false) + BandXml(2, "Peak", false) +
                        BandXml(3, "Peak", false) + "</multibandeq>");
        EXPECT_EQ(ErrorOf([&] { MultiBandEQ::Create(element.Node(), "multi", element.context, &generator); }),
                  "multibandeq multi: the number of bands (3) must match the number of values in the EditedBand "
                  "param (4).");
    }
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator(registry);
    // The element lives until Create has thrown, because the node handed over belongs to it.
    const auto error = [&](const std::string& xml) {
        Element element(xml);
        return ErrorOf([&] { MultiBandEQ::Create(element.Node(), "multi", element.context, &generator); });
    };
    EXPECT_EQ(error("<multibandeq>" + BandXml(1, "Notch", false) + "</multibandeq>"),
              "[MultiBandEQ] Unknown band type : Notch.");
    // Only the missing parameter is named: here Gain is present and Freq is not, and the next
    // check is the reverse.
    EXPECT_EQ(
        error(R"(<multibandeq><band type="Peak"><multiple_params param="12" title="Gain"/></band></multibandeq>)"),
        "[MultiBandEQ] Unable to find mandatory parameter(s) : Freq.");
    EXPECT_EQ(
        error(R"(<multibandeq><band type="Peak"><multiple_params param="11" title="Freq"/></band></multibandeq>)"),
        "[MultiBandEQ] Unable to find mandatory parameter(s) : Gain.");

    // Bad colour texts are logged and the colours kept.
    Display d(BandXml(1, "Peak", false) + BandXml(2, "Peak", false));
    d.eq->SetAlphaColourText("0xFF102030");
    EXPECT_EQ(d.eq->alphaColour, juce::Colour(0xFF102030u));
    d.eq->SetAlphaColourText("none");
    // Nine hexadecimal digits need more than 32 bits, so this text is refused even though its
    // characters are all valid digits.
    d.eq->SetAlphaColourText("1FFFFFFFF");
    EXPECT_EQ(d.eq->alphaColour, juce::Colour(0xFF102030u)) << "logged, the colour kept";
    // The prefix 0x is optional, as this text without one shows. The pins already exist, so the
    // new colour has to reach them afterwards.
    d.eq->SetPointsColourText("FF00FF00");
    EXPECT_EQ(d.eq->GetPin(1).GetStyle().colour, juce::Colour(0xFF00FF00u));

    // A press on a pin makes its band the edited one and rings it.
    Display selected(BandXml(1, "Peak", false) + BandXml(2, "Peak", false), edited, [](SliderTest::FakeRegistry& r) {
        // Two items for two bands, otherwise Create would throw.
        r.At(90).items = {"1", "2"};
    });
    DraggablePoint& second = selected.eq->GetPin(1);
    selected.eq->OnPointMouseDown(&second, 1, {},
                                  selected.Event(second, {}, {}, juce::ModifierKeys::leftButtonModifier));
    // Slot 1 of two is normalised as 1 / (2 - 1) = 1.
    EXPECT_FLOAT_EQ(selected.registry.At(90).value, 1.0f);
    EXPECT_TRUE(second.IsCircled());
    EXPECT_FALSE(selected.eq->GetPin(0).IsCircled());
}
