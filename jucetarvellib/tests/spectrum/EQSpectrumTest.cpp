// The EQ curve over the spectrum: creation by mode, parameter counts and names, the computed
// responses, handle drags and resets, feedback curves and the fill fades.

#include "StreamTestSupport.h"
#include "core/component/SmartComponent.h"
#include "rest/widgets/spectrum/EQSpectrum.h"

using namespace StreamTest;

namespace
{
// The order fixes the ids that EqElement hands out, 10 plus the index: low shelf 10-12, bell
// 13-15, high shelf 16-18. The Set and Value calls in the tests rely on it.
const char* const kEqRoles[] = {"Low Shelf Frequency",  "Low Shelf Gain",  "Low Shelf Curve",
                                "Bell Frequency",       "Bell Gain",       "Bell Q",
                                "High Shelf Frequency", "High Shelf Gain", "High Shelf Curve"};

std::string Param(int id, const std::string& title)
{
    return "<multiple_params param=\"" + std::to_string(id) + "\" title=\"" + title + "\"/>";
}

// Streams are ids 1 and 2, roles from 10 on.
std::string EqElement(int streams, int roles, const std::string& extra = {}, const std::string& attributes = {})
{
    // The attributes go into the opening tag, while the extra children follow the streams and
    // roles.
    std::string xml = "<eq_spectrum param=\"1\" nb-spectrum-streams=\"" + std::to_string(streams) +
                      "\" filter-curve-type=\"force-eq\" " + attributes + ">";
    for (int s = 1; s <= streams; ++s)
        xml += Param(s, "Spectrum Stream " + std::to_string(s));
    // Asking for 8 roles leaves out "High Shelf Curve"; more than 9 would read past the end of the
    // table.
    for (int r = 0; r < roles; ++r)
        xml += Param(10 + r, kEqRoles[r]);
    return xml + extra + "</eq_spectrum>";
}

// Builds one widget over fake parameters, laid out and ready for direct calls. A constructor that
// throws passes the creation error on to EqError.
struct Eq
{
    explicit Eq(const std::string& xml, int width = 1000)
        : element(xml)
    {
        // Both stream ids share one 48 kHz test stream, bound before Create so that the widget
        // finds them whatever number of streams its element names.
        parameters.BindStream(1, stream);
        parameters.BindStream(2, stream);
        // The frequency ids of all the modes tested get 20 Hz to 20 kHz. Id 32 takes the widget's
        // width in the feedback test and needs a range that holds 100.
        for (const int id : {10, 13, 16, 20, 21, 30, 32})
        {
            parameters.At(id).mapping.min = 20.0f;
            parameters.At(id).mapping.max = 20000.0f;
        }
        for (const int id : {11, 14, 17})
        {
            parameters.At(id).mapping.min = -15.0f;
            parameters.At(id).mapping.max = 15.0f;
            parameters.At(id).value = 0.5f; // 0 dB
        }
        widget = EQSpectrum::Create(element.Node(), "eq", element.context, &generator);
        // Create may return null without throwing, as it does for the "bands" mode; the test then
        // checks the empty pointer.
        if (widget == nullptr)
            return;
        widget->setBounds(0, 0, width, 200);
        widget->UpdateChildrenLayout();
        widget->UpdateAfterChildrenLoading();
        // From here on the test alone advances the widget, so no timer frame can step a fade
        // between two checks.
        widget->stopTimer();
    }
    // Changes the model only and sends no update to the widget. The response functions still
    // follow it, since they are called straight after Set.
    void Set(int id, float frequencyOrGain)
    {
        parameters.At(id).value = parameters.At(id).mapping.ToNormalized(frequencyOrGain);
    }
    float Value(int id) { return parameters.At(id).mapping.FromNormalized(parameters.At(id).value); }
    juce::MouseEvent Event(juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return DeclarativeUI::MakeSyntheticMouseEvent(p, widget.get(), p, mods);
    }
    // The handle's place in component coordinates (y down).
    juce::Point<float> HandleOnScreen(int handle) const
    {
        // Handle positions are measured upwards from the bottom edge, mouse events downwards from
        // the top: in a height of 200, a handle at 150 is pressed at y = 50.
        const juce::Point<float> p = widget->GetHandlePosition(handle);
        return {p.x, static_cast<float>(widget->getHeight()) - p.y};
    }

    // The order of the members matters: the generator is built on the parameters, and the widget
    // comes last so that it is destroyed before everything it was created from.
    Parameters parameters;
    Generator generator{parameters};
    TestStream stream{48000.0f};
    Element element;
    std::unique_ptr<EQSpectrum> widget;
};

std::string EqError(const std::string& xml)
{
    return ErrorOf([&] { Eq eq(xml); });
}
} // namespace

TEST(EQSpectrum, CreationCountsAndNames)
{
    // Two streams and nine roles need 11 parameters; this element has 10.
    EXPECT_EQ(EqError(EqElement(2, 8)), "eq: not enough spectrum stream + force EQ parameters provided.");
    EXPECT_EQ(EqError(EqElement(2, 9)), "(no exception)");
    // A name without a role, a stream name without its number, a stream beyond the count.
    for (const char* name : {"Gain", "Spectrum Stream", "Spectrum Stream 3"})
        EXPECT_EQ(EqError(EqElement(2, 9, Param(40, name))), "eq: unknown parameter for force-eq mode.") << name;
    EXPECT_EQ(EqError(EqElement(1, 9, "<multiple_params param=\"40\"/>")), "eq: Each parameter must be named.");
    // The edited-band attribute asks for one more parameter: 1 + 9 + 1 = 11, with 10 given.
    EXPECT_EQ(EqError(EqElement(1, 9, {}, "edited-band-param=\"1\"")),
              "eq: not enough spectrum stream + force EQ parameters provided.");
    EXPECT_EQ(EqError("<eq_spectrum param=\"1\" filter-curve-type=\"force-eq\"/>"),
              "eq: Attribute (nb-spectrum-streams) required not defined");
    // One stream and two feedbacks are not enough by themselves: this mode also needs a parameter
    // for the width, which is id 32 in the feedback test below.
    EXPECT_EQ(EqError(R"(<eq_spectrum param="1" nb-spectrum-streams="1" nb-filter-feedbacks="2"
        filter-curve-type="feedback"><multiple_params param="1"/><multiple_params param="30"/>
        <multiple_params param="31"/></eq_spectrum>)"),
              "eq: not enough stream/feedback parameters provided. nb-spectrum-streams = 1 . nb-filter-feedbacks = 2");
    EXPECT_EQ(EqError(R"(<eq_spectrum param="1" nb-spectrum-streams="1" filter-curve-type="simple-hp-lp">
        <multiple_params param="1" title="Spectrum Stream 1"/><multiple_params param="20" title="Edited_Band"/>
        <multiple_params param="21" title="Low Pass Frequency"/></eq_spectrum>)"),
              "eq: unknown parameter for simple-hp-lp mode.");

    Eq second(EqElement(2, 9, Param(40, "Edited_Band"), "edited-band-param=\"1\""));
    ASSERT_NE(second.widget, nullptr);
    // Roles are found by title: "Bell Q" is entry 5 of the table, so its id is 15. The edited band
    // is kept apart from them.
    EXPECT_EQ(second.widget->GetRoleIds()[EQSpectrum::BellQ], 15);
    EXPECT_EQ(second.widget->GetEditedBandId(), 40);
    EXPECT_EQ(second.widget->GetStreams().size(), 2u);
    EXPECT_EQ(Eq("<eq_spectrum param=\"1\" nb-spectrum-streams=\"1\" filter-curve-type=\"bands\"/>").widget, nullptr);
}

TEST(EQSpectrum, EqResponses)
{
    // The gains start at 0.5, which is 0 dB, so both shelves are flat until their gains are set.
    Eq eq(EqElement(1, 9));
    ASSERT_NE(eq.widget, nullptr);
    eq.Set(10, 100.0f);
    eq.Set(13, 1000.0f);
    eq.Set(16, 10000.0f);
    eq.Set(14, 12.0f);
    // Bell Q normalised 0 is Q 0.1 and 1 is Q 12: with flat shelves the bell alone remains.
    for (const auto& [normalised, q] : {std::pair{0.0f, 0.1}, std::pair{1.0f, 12.0}})
    {
        eq.parameters.At(15).value = normalised;
        for (const double f : {250.0, 990.0, 4000.0})
            EXPECT_NEAR(eq.widget->EqResponseAt(f), EQSpectrum::SectionDb(EQSpectrum::PeakSection, f, 1000.0, q, 12.0),
                        1e-6)
                << q << " at " << f;
    }
    eq.parameters.At(15).value = 0.5f;
    eq.widget->ComputeEqResponse();
    const auto& edges = eq.widget->GetColumnEdges();
    // The first column edge at or above 1 kHz need not be exactly the bell's centre, hence the 0.2
    // dB of tolerance around the 12 dB peak.
    const size_t column = static_cast<size_t>(std::lower_bound(edges.begin(), edges.end(), 1000.0f) - edges.begin());
    EXPECT_NEAR(eq.widget->GetFilters()[0].response[column], 12.0f, 0.2f);
    // Shelves: their own gain far beyond their corner, none far before it.
    eq.Set(14, 0.0f);
    // With the bell flat again, 1 Hz and 1 MHz lie two decades outside the corners at 100 Hz and
    // 10 kHz, where each shelf has reached its full gain.
    eq.Set(11, 6.0f);
    eq.Set(17, -6.0f);
    EXPECT_NEAR(eq.widget->EqResponseAt(1.0), 6.0, 0.1);
    EXPECT_NEAR(eq.widget->EqResponseAt(1.0e6), -6.0, 0.1);
    EXPECT_NEAR(eq.widget->EqResponseAt(1000.0), 0.0, 0.3);
}

TEST(EQSpectrum, FilterResponsesAreFlatWithBothFiltersOpen)
{
    Eq eq(R"(<eq_spectrum param="1" nb-spectrum-streams="1" filter-curve-type="force-filter">
        <multiple_params param="1" title="Spectrum Stream 1"/>
        <multiple_params param="20" title="Low Pass Frequency"/><multiple_params param="22" title="Low Pass Resonance"/>
        <multiple_params param="21" title="High Pass Frequency"/><multiple_params param="23" title="High Pass Resonance"/>
        </eq_spectrum>)");
    ASSERT_NE(eq.widget, nullptr);
    // Each filter stands at the open end of its range. The comparison is exact because an open
    // filter must add nothing, even at 19999 Hz, just below the low-pass corner.
    eq.Set(20, 20000.0f);
    eq.Set(21, 20.0f);
    for (const double f : {20.0, 1000.0, 19999.0})
        EXPECT_EQ(eq.widget->FilterResponseAt(f), 0.0) << f;
    eq.Set(20, 1000.0f);
    EXPECT_NEAR(eq.widget->FilterResponseAt(100.0), 0.0, 0.1);
    // A decade above the corner a first-order slope would give only about -20 dB, so this bound
    // also checks that the low-pass is steeper.
    EXPECT_LT(eq.widget->FilterResponseAt(10000.0), -30.0);
}

TEST(EQSpectrum, PlateauDragsStopAtTheOtherFrequency)
{
    Eq eq(R"(<eq_spectrum param="1" nb-spectrum-streams="1" filter-curve-type="simple-hp-lp">
        <multiple_params param="1" title="Spectrum Stream 1"/>
        <multiple_params param="20" title="High Pass Frequency"/><multiple_params param="21" title="Low Pass Frequency"/>
        </eq_spectrum>)");
    ASSERT_NE(eq.widget, nullptr);
    eq.Set(20, 100.0f);
    eq.Set(21, 1000.0f);
    const juce::Point<float> highPass = eq.HandleOnScreen(0);
    eq.widget->mouseDown(eq.Event(highPass));
    EXPECT_EQ(eq.widget->GetDraggedHandle(), 0);
    // Pixel 990 of 1000 lies far above 1 kHz, so without the limit the high-pass would pass the
    // low-pass frequency.
    eq.widget->mouseDrag(eq.Event({990.0f, highPass.y}));
    EXPECT_FLOAT_EQ(eq.Value(20), 1000.0f) << "stops at the low-pass frequency";
    eq.widget->mouseUp(eq.Event({990.0f, highPass.y}));
    EXPECT_EQ(eq.parameters.registry.gestures, (std::vector<std::string>{"begin 20", "end 20"}));

    // The low-pass handle cannot go below the high-pass either; a click elsewhere keeps the
    // selection.
    eq.Set(20, 100.0f);
    // The high-pass was set back to 100 Hz first, as the drag above had left both frequencies at 1
    // kHz and the low-pass could not have moved down.
    const juce::Point<float> lowPass = eq.HandleOnScreen(1);
    eq.widget->mouseDown(eq.Event(lowPass));
    eq.widget->mouseDrag(eq.Event({0.0f, lowPass.y}));
    EXPECT_FLOAT_EQ(eq.Value(21), 100.0f);
    eq.widget->mouseUp(eq.Event({0.0f, lowPass.y}));
    eq.widget->mouseDown(eq.Event({500.0f, 5.0f}));
    EXPECT_EQ(eq.widget->GetDraggedHandle(), -1);
    EXPECT_EQ(eq.widget->GetSelectedHandle(), 1);
}

TEST(EQSpectrum, EqHandleDragWritesFrequencyAndGainAndDoubleClickResets)
{
    Eq eq(EqElement(1, 9));
    eq.Set(13, 1000.0f);
    // The defaults differ from what the drag writes, so the double click has something to restore
    // in both parameters.
    eq.parameters.At(13).defaultValue = 0.25f;
    eq.parameters.At(14).defaultValue = 0.5f;
    const juce::Point<float> bell = eq.HandleOnScreen(1);
    eq.widget->mouseDown(eq.Event(bell));
    ASSERT_EQ(eq.widget->GetDraggedHandle(), 1);
    eq.widget->mouseDrag(eq.Event({bell.x + 100.0f, 50.0f}));
    const auto& edges = eq.widget->GetColumnEdges();
    // The frequency written is the edge of the column under the pointer, not a value worked out
    // between pixels.
    EXPECT_FLOAT_EQ(eq.Value(13), edges[static_cast<size_t>(static_cast<int>(bell.x) + 100)]);
    EXPECT_NEAR(eq.parameters.At(14).value, 0.75f, 0.01f) << "50 px from the top of 200";
    eq.widget->mouseUp(eq.Event({bell.x + 100.0f, 50.0f}));
    // The handle has moved with the drag, so its place is read again; the old point would miss it.
    eq.widget->mouseDoubleClick(eq.Event(eq.HandleOnScreen(1)));
    EXPECT_EQ(eq.parameters.At(13).value, 0.25f);
    EXPECT_EQ(eq.parameters.At(14).value, 0.5f);
}

TEST(EQSpectrum, FeedbackCurvesAndFades)
{
    Eq eq(R"(<eq_spectrum param="1" nb-spectrum-streams="1" nb-filter-feedbacks="2" filter-curve-type="feedback"
        fill-between-filters="1,2" fill-between-filters-fadein="100" pull-period-ms="10">
        <multiple_params param="1"/><multiple_params param="30"/><multiple_params param="31"/>
        <multiple_params param="32"/></eq_spectrum>)",
          100);
    ASSERT_NE(eq.widget, nullptr);
    ASSERT_EQ(eq.widget->GetFilters().size(), 2u);
    EXPECT_EQ(eq.widget->GetStreams().size(), 1u) << "only the bound stream is analysed";
    EXPECT_NEAR(eq.Value(32), 100.0f, 0.01f) << "the width goes to its parameter";

    // One value per pixel column: the widget is 100 wide and takes 100 floats.
    eq.parameters.SetFloats(30, std::vector<float>(100, -6.0f));
    eq.widget->UpdateViewFromModel(30);
    EXPECT_EQ(eq.widget->GetFilters()[0].response.size(), 100u);
    EXPECT_TRUE(eq.widget->GetFilters()[0].hasData);
    eq.parameters.SetFloats(31, std::vector<float>(100, 60.0f));
    eq.widget->UpdateViewFromModel(31);
    EXPECT_FALSE(eq.widget->GetFilters()[1].hasData) << "a mean of 60 or more is no curve";

    // Filters are numbered from 1 in attributes and calls but from 0 in the stored pairs, so "1,2"
    // becomes {0, 1}.
    EXPECT_EQ(eq.widget->GetFillPairs(), (std::vector<std::pair<int, int>>{{0, 1}}));
    eq.widget->FillBetweenFilters("2,1", 1);
    EXPECT_EQ(eq.widget->GetFillPairs().size(), 1u) << "either order is the same pair";
    eq.widget->FillBetweenFilters("1,2", 0);
    EXPECT_TRUE(eq.widget->GetFillPairs().empty());

    // Hidden at once; shown again over 10 frames (100 ms at 10 ms a frame).
    auto& filter = eq.widget->GetFilters()[0];
    eq.widget->DisplayFilter(1, 0);
    EXPECT_EQ(filter.fade.Step().getAlpha(), 0);
    eq.widget->DisplayFilter(1, 1);
    int frames = 0;
    // The limit of 100 ends the test with a failure instead of a hang if the fade never finishes.
    while (filter.fade.counter != -1 && frames < 100)
    {
        filter.fade.Step();
        ++frames;
    }
    // Ten frames of fading and the step on which the counter reaches -1.
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(filter.fade.current, filter.colour);
    eq.widget->DisplayFilter(3, 0); // no such filter
}
