// The ADSR envelope built from descriptions over role-named test parameters: time slots and
// plateau, levels, curve shapes, the feedback phase, grid alphas, the edited point, Shift
// drags, status and the description errors.
#include <gtest/gtest.h>

#include <cmath>

#include "EnvelopeTestSupport.h"
#include "rest/widgets/envelopes/ADSREnvelope.h"

namespace
{

using namespace BuilderTestSupport;
using Tarvel::JuceTarvelLib::ADSREnvelope;
using Tarvel::JuceTarvelLib::DraggablePoint;

// Role r has the parameter id 400 + r.
int32_t Id(int role)
{
    return 400 + role;
}

// Each test writes parameter values into the store, builds one envelope from a description text
// and then reads point centres or stored values back. Input comes either through the store, as a
// change of the model, or through mouse events made by hand and sent straight to a point.
class ADSRTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        builder = std::make_unique<EnvBuilder>(&presets, &midi, &root, store);
    }
    void TearDown() override
    {
        // The widgets go before the builder that made them. Envelope() keeps the same order when
        // it replaces both.
        root.DeleteAllSmartChildren();
        builder.reset();
    }
    // Does two jobs at once: it fills the store entry for each role and returns the matching
    // description elements. The map is walked in ascending role order, so the elements come in
    // that order whatever order the test set them in. A role left out of the map gets no element,
    // which is how a test leaves out an optional parameter.
    std::string Roles(const std::map<int, float>& roles)
    {
        std::string text;
        for (const auto& [role, value] : roles)
        {
            const std::string& name = ADSREnvelope::RoleNames()[static_cast<size_t>(role)];
            // Only the feedback phase gets a 7 here, and it is also the only role these tests
            // drive with SetIndex() instead of Set().
            store.params[Id(role)] = {name, role == ADSREnvelope::FeedbackPhase ? 7 : 0, value};
            text += R"(<multiple_params param=")" + std::to_string(Id(role)) + R"(" title=")" + name + R"("/>)";
        }
        return text;
    }
    std::string Element(const std::string& attributes, const std::map<int, float>& roles, int w = 300, int h = 100)
    {
        return R"(<adsrenvelope title="adsr" x="0" y="0" w=")" + std::to_string(w) + R"(" h=")" + std::to_string(h) +
               "\" " + attributes + ">" + Roles(roles) + "</adsrenvelope>";
    }
    // Each call drops the earlier widget and starts a new builder, so a reference from a previous
    // call must not be used after the next one. The store is kept: entries of roles used earlier
    // remain in it, but the new description names only the roles passed in.
    ADSREnvelope& Envelope(const std::string& attributes, const std::map<int, float>& roles, int w = 300, int h = 100)
    {
        root.DeleteAllSmartChildren();
        builder = std::make_unique<EnvBuilder>(&presets, &midi, &root, store);
        EXPECT_TRUE(Build(R"(<ui><components x="0" y="0" w="800" h="600">)" + Element(attributes, roles, w, h) +
                          "</components></ui>"));
        auto* envelope = dynamic_cast<ADSREnvelope*>(builder->FindComponent("adsr"));
        EXPECT_NE(envelope, nullptr);
        store.writes.clear();
        return *envelope;
    }
    // The four roles that the tests treat as the minimum. DescriptionErrors shows that a
    // description with only Attack and Sustain is refused.
    static std::map<int, float> Basic(float attack, float decay, float sustain, float release)
    {
        return {{ADSREnvelope::Attack, attack},
                {ADSREnvelope::Decay, decay},
                {ADSREnvelope::Sustain, sustain},
                {ADSREnvelope::Release, release}};
    }
    // Points are numbered by k: 1 is where the attack starts, 2 its end, 3 the end of the decay at
    // the sustain level and 4 the end of the release. Centres are compared, not corners, so the
    // point size does not enter the distances.
    static int Cx(const ADSREnvelope& e, int k) { return e.GetPoint(k).GetCentre().x; }
    static int Cy(const ADSREnvelope& e, int k) { return e.GetPoint(k).GetCentre().y; }

    // Members of this class are destroyed before inherited ones, so TearDown() resets the builder
    // by hand while the store it was given still exists.
    EnvStore store;
};

TEST_F(ADSRTest, TimeSlotsPlateauAndLevels)
{
    auto& plain = Envelope(R"(linear-time="0")", Basic(1.0f, 0.0f, 1.0f, 0.0f));
    // Attack 1 fills its whole slot: 300 / 3 = 100 pixels, for attack, decay and release.
    EXPECT_EQ(Cx(plain, 2) - Cx(plain, 1), 100) << "one third of 300 pixels";
    EXPECT_EQ(Cy(plain, 3), 32) << "level 1 with 64-pixel points";
    // A change in the store moves the point without a rebuild. Level 0 puts the centre on the
    // bottom edge at 100 and level 1 puts it half a point below the top at 32, so the full range
    // is 68 pixels.
    store.Set(Id(ADSREnvelope::Sustain), 0.0f);
    EXPECT_EQ(Cy(plain, 3), 100);

    auto& delayed = Envelope(R"(linear-time="0")", [] {
        auto roles = Basic(1.0f, 0.0f, 0.0f, 0.0f);
        roles[ADSREnvelope::Delay] = 0.0f;
        return roles;
    }());
    // The delay takes up a slot by being present, even with the value 0: 300 / 4 = 75.
    EXPECT_EQ(Cx(delayed, 2) - Cx(delayed, 1), 75) << "a quarter with a delay";

    auto& bipolar = Envelope(R"(linear-time="0" bipolar="1")", Basic(0.0f, 0.0f, 0.0f, 0.0f));
    // In bipolar mode value 0 stands half a point above the bottom, 100 - 32 = 68, where the
    // unipolar envelope above has it at 100.
    EXPECT_EQ(Cy(bipolar, 3), 68);

    auto& line = Envelope(R"(linear-time="0" sustain-style="line" sustain-size="1")", Basic(0.0f, 0.0f, 0.5f, 1.0f));
    // The plateau takes its 100 pixels first and the three slots share the remaining 200. Release
    // 1 is then 66.67 pixels long, which shows as 66 between whole-pixel centres.
    EXPECT_NEAR(line.sustainWidth, 100.0f, 0.01f);
    EXPECT_EQ(Cx(line, 4) - Cx(line, 3), 100 + 66) << "the plateau, then a slot of (300 - 100) / 3";

    // Rates: 1 is no time at all, 0 the full slot.
    auto& rates = Envelope(R"(linear-time="0" using-rates="1")", Basic(1.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(Cx(rates, 2), Cx(rates, 1));
    EXPECT_EQ(Cx(rates, 3) - Cx(rates, 2), 100);
}

TEST_F(ADSRTest, CurvesPhasesAndTheFeedbackDot)
{
    // Attack from (0, 100) to (100, 32) bent by 2: at half the way the curve has done 0.26894.
    auto roles = Basic(1.0f, 0.0f, 1.0f, 0.0f);
    roles[ADSREnvelope::AttackCurve] = 1.0f; // a linear 0 ... 1 mapping cannot reach 2: set below
    roles[ADSREnvelope::FeedbackPhase] = 0.0f;
    roles[ADSREnvelope::FeedbackPosition] = 0.5f;
    auto& envelope = Envelope(R"(linear-time="0")", roles);
    envelope.roleValues[ADSREnvelope::AttackCurve] = 2.0f;
    // Without a delay role a nonzero index moves up by one: 1 becomes 2 (attack), 3 becomes 4
    // (sustain) and 5 becomes 6. Index 0 stays 0. This keeps the phase numbers the same with and
    // without a delay.
    store.SetIndex(Id(ADSREnvelope::FeedbackPhase), 1); // attack, without a delay
    ASSERT_EQ(envelope.roleValues[ADSREnvelope::FeedbackPhase], 2.0f) << "index 1 counts as 2 without a delay";
    const auto dot = envelope.FeedbackDot();
    // Stops the test here if there is no dot, since the lines below dereference the optional.
    ASSERT_TRUE(dot.has_value());
    // The bend is expm1(k * t) / expm1(k) with k = 2 and t = 0.5, so 1.71828 / 6.38906 = 0.26894.
    // The dot is then at 100 - 68 * 0.26894, about 81.7, while its x has gone exactly half of the
    // 100 pixels.
    const float expected = 100.0f + (32.0f - 100.0f) * std::expm1(1.0f) / std::expm1(2.0f);
    EXPECT_NEAR(std::expm1(1.0f) / std::expm1(2.0f), 0.26894f, 1e-5f);
    EXPECT_NEAR(dot->x, 50.0f, 0.5f);
    EXPECT_NEAR(dot->y, expected, 0.01f);

    store.SetIndex(Id(ADSREnvelope::FeedbackPhase), 3); // 4: the sustain point
    ASSERT_TRUE(envelope.FeedbackDot().has_value());
    // The feedback position is still 0.5, but in the sustain phase the dot sits on point 3 and
    // does not travel along a segment.
    EXPECT_NEAR(envelope.FeedbackDot()->x, static_cast<float>(Cx(envelope, 3)), 0.5f);
    for (const int none : {0, 5})
    {
        store.SetIndex(Id(ADSREnvelope::FeedbackPhase), none); // 0 and 6
        EXPECT_FALSE(envelope.FeedbackDot().has_value()) << none;
    }
}

TEST_F(ADSRTest, GridColumnAlphas)
{
    auto& sixteen = Envelope(R"(grid-color="#FFFFFFFF" horizontal-grid="16")", Basic(0.5f, 0.5f, 0.5f, 0.5f));
    for (const int c : {0, 4, 8, 12, 16})
        EXPECT_EQ(sixteen.GridColumnColour(c).getAlpha(), 255) << c;
    EXPECT_EQ(sixteen.GridColumnColour(3).getAlpha(), 89);
    auto& thirtyTwo = Envelope(R"(grid-color="#FFFFFFFF" horizontal-grid="32")", Basic(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(thirtyTwo.GridColumnColour(16).getAlpha(), 255);
    EXPECT_EQ(thirtyTwo.GridColumnColour(12).getAlpha(), 172);
    EXPECT_EQ(thirtyTwo.GridColumnColour(13).getAlpha(), 89);

    // 255 columns end (an 8-bit counter would not) and the lines are painted.
    auto& many = Envelope(R"(grid-color="#FFFFFFFF" horizontal-grid="255" fill-below="0")",
                          Basic(0.5f, 0.5f, 0.5f, 0.5f), 600, 100);
    // The image starts fully transparent and the fill below the curve is off, so an alpha above 0
    // has to come from something painted over it.
    juce::Image image(juce::Image::ARGB, 600, 100, true);
    {
        // The Graphics object lives in its own block, so that drawing is finished before a pixel
        // is read.
        juce::Graphics g(image);
        many.PaintDrawables(g);
    }
    EXPECT_GT(image.getPixelAt(1, 50).getAlpha(), 0);
}

TEST_F(ADSRTest, EditedPointAndShiftDrags)
{
    auto roles = Basic(0.5f, 0.5f, 0.5f, 0.5f);
    roles[ADSREnvelope::Delay] = 0.2f;
    roles[ADSREnvelope::AmplitudeStart] = 0.0f;
    roles[ADSREnvelope::EditedPoint] = 0.0f;
    auto& envelope = Envelope(R"(linear-time="0" shift-drag-enable="1")", roles);
    DraggablePoint& three = envelope.GetPoint(3);
    // The third argument is where the button went down. With the same place in both, press and
    // release make a click without movement, and the click alone has to store the edited point.
    three.mouseDown(MakeSyntheticMouseEvent({5, 5}, &three, {5, 5}, juce::ModifierKeys::leftButtonModifier));
    three.mouseUp(MakeSyntheticMouseEvent({5, 5}, &three, {5, 5}, juce::ModifierKeys::leftButtonModifier));
    // With a delay, point 3 is stored as 3 / 4. Without one, as in the envelope below, the count
    // starts at point 1 and point 2 is stored as (2 - 1) / 3.
    EXPECT_FLOAT_EQ(store.params[Id(ADSREnvelope::EditedPoint)].value, 0.75f);

    // Building again also puts the stored edited point back to 0, so the 0.75 from the first half
    // cannot remain in the later check.
    auto& plain = Envelope(R"(linear-time="0" shift-drag-enable="1")", [] {
        auto r = Basic(0.5f, 0.5f, 0.5f, 0.5f);
        r[ADSREnvelope::EditedPoint] = 0.0f;
        return r;
    }());
    DraggablePoint& two = plain.GetPoint(2);
    two.mouseDown(MakeSyntheticMouseEvent({5, 5}, &two, {5, 5}, juce::ModifierKeys::leftButtonModifier));
    two.mouseUp(MakeSyntheticMouseEvent({5, 5}, &two, {5, 5}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_NEAR(store.params[Id(ADSREnvelope::EditedPoint)].value, 1.0f / 3.0f, 1e-6f);

    // Shift: decay and release change together and point 4 stays; without it point 4 follows.
    const int end = Cx(plain, 4);
    const juce::ModifierKeys shift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    DraggablePoint& three2 = plain.GetPoint(3);
    // The middle of a 64-pixel point, in the point's own coordinates. Both drags below press here
    // and move 10 pixels to the right.
    const juce::Point<float> down{32, 32};
    three2.mouseDown(MakeSyntheticMouseEvent(down, &three2, down, shift));
    three2.mouseDrag(MakeSyntheticMouseEvent(down + juce::Point<float>(10, 0), &three2, down, shift));
    three2.mouseUp(MakeSyntheticMouseEvent(down + juce::Point<float>(10, 0), &three2, down, shift));
    EXPECT_EQ(Cx(plain, 4), end) << "point 4 keeps its place";
    EXPECT_GT(store.params[Id(ADSREnvelope::Decay)].value, 0.5f);
    EXPECT_LT(store.params[Id(ADSREnvelope::Release)].value, 0.5f);

    // Read again after the Shift drag, because the second drag starts from the new layout. There
    // the release keeps its length, so the 10 pixels added to the decay carry point 4 along.
    const int before = Cx(plain, 4);
    three2.mouseDown(MakeSyntheticMouseEvent(down, &three2, down, juce::ModifierKeys::leftButtonModifier));
    three2.mouseDrag(MakeSyntheticMouseEvent(down + juce::Point<float>(10, 0), &three2, down,
                                             juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(Cx(plain, 4), before + 10) << "without Shift the end follows";
}

TEST_F(ADSRTest, StatusSlotsAndLastPointPosition)
{
    auto& envelope = Envelope(R"(index="2")", Basic(0.5f, 0.5f, 0.5f, 0.5f));
    SignalSlotEntry slot;
    ASSERT_TRUE(envelope.GetSlot("adsrenvelope_status", slot));
    // boost::any_cast needs the exact type held in the slot and throws on any other, so a change
    // to the slot's signature shows up here.
    auto status = boost::any_cast<std::function<void(int, int)>>(slot.value);
    // The status number is one below the index attribute: the envelope with index 2 answers to 1
    // and ignores 2. Status 0 hides its points and status 3 shows them again.
    status(1, 0);
    EXPECT_EQ(envelope.status, 0);
    EXPECT_FALSE(envelope.GetPoint(2).isVisible());
    status(2, 3);
    EXPECT_EQ(envelope.status, 0) << "another envelope's number";
    status(1, 3);
    EXPECT_EQ(envelope.status, 3);
    EXPECT_TRUE(envelope.GetPoint(2).isVisible());

    // The position is the right edge of point 4 as a fraction of the parent's width, here the 800
    // pixels of the components element.
    EXPECT_NEAR(envelope.GetLastPointPosition(), static_cast<float>(envelope.GetPoint(4).getRight()) / 800.0f, 1e-6f);
    root.removeChildComponent(&envelope);
    EXPECT_EQ(envelope.GetLastPointPosition(), 0.0f) << "no parent, no position";
    // Put back under the root, so that TearDown() finds it there with the other children.
    root.addChildComponent(envelope);
}

TEST_F(ADSRTest, RuntimeAttributesAndColourSlots)
{
    auto& envelope = Envelope(R"(index="2" hl-color="#112233")", Basic(0.5f, 0.5f, 0.5f, 0.5f));
    const auto& table = envelope.GetAttributeDescriptors();
    EXPECT_EQ(GetAttributeDescriptorByName(table, "index").getter(envelope).ToIntChecked(), 2);
    // The descriptor's setter changes the running envelope directly, without a new description.
    // The settings are read afterwards to see that the value arrived.
    GetAttributeDescriptorByName(table, "hl-color").setter(envelope, AttributeValue(juce::Colour(0xFF445566u)));
    EXPECT_EQ(envelope.settings.hlColour, juce::Colour(0xFF445566u));
    GetAttributeDescriptorByName(table, "linear-time").setter(envelope, AttributeValue(false));
    EXPECT_FALSE(envelope.settings.linearTime);
    // The descriptor gives the type as Int although a description spells the style as a word, such
    // as "line" above.
    EXPECT_EQ(GetAttributeDescriptorByName(table, "sustain-style").type, AttributeType::Int);

    // Colour texts are hexadecimal ARGB; anything else gives transparent white.
    SignalSlotEntry slot;
    ASSERT_TRUE(envelope.GetSlot("SetPointInnerDotColor", slot));
    auto dotColour = boost::any_cast<std::function<void(const std::string&)>>(slot.value);
    // Eight digits, alpha first and without the leading # that colours in a description have.
    dotColour("FF00FF00");
    EXPECT_EQ(envelope.GetPoint(2).GetStyle().dotColour, juce::Colour(0xFF00FF00u));
    dotColour("green");
    EXPECT_EQ(envelope.GetPoint(2).GetStyle().dotColour, juce::Colour(0x00FFFFFFu));
}

TEST_F(ADSRTest, CurveHandlesSitOnTheirSegments)
{
    auto roles = Basic(1.0f, 1.0f, 0.5f, 0.5f);
    roles[ADSREnvelope::AttackCurve] = 0.0f;
    auto& envelope = Envelope(R"(linear-time="0" allow-curve-edition="1" pt-color="#00FF00")", roles);
    ASSERT_NE(envelope.GetSegment(0), nullptr);
    EXPECT_EQ(envelope.GetSegment(1), nullptr) << "no handle without its curve role";
    EXPECT_EQ(envelope.GetSegment(0)->colour, juce::Colour(0xFF00FF00u)) << "the point colour by default";
    const juce::Point<int> a = envelope.GetPoint(1).GetCentre();
    const juce::Point<int> b = envelope.GetPoint(2).GetCentre();
    // The attack runs from (0, 100) to (100, 32), so with curve 0 the handle belongs at (50, 66).
    // A bent curve would move it off this middle.
    EXPECT_EQ(envelope.GetSegment(0)->getBounds().getCentre(), juce::Point<int>(a.x + (b.x - a.x) / 2, (a.y + b.y) / 2))
        << "straight: the middle of the attack";
}

TEST_F(ADSRTest, DescriptionErrors)
{
    EXPECT_EQ(ElementError(Element("", {{ADSREnvelope::Attack, 0.5f}, {ADSREnvelope::Sustain, 0.5f}})),
              "adsr: Missing required parameter .\n  in node adsrenvelope titled \"adsr\"");
    // Either feedback role is accepted alone, as CurvesPhasesAndTheFeedbackDot does with the
    // position. Giving both is refused.
    auto both = Basic(0.5f, 0.5f, 0.5f, 0.5f);
    both[ADSREnvelope::FeedbackPosition] = 0.0f;
    both[ADSREnvelope::FeedbackValue] = 0.0f;
    EXPECT_EQ(ElementError(Element("", both)),
              "(adsr) can't use both feedback_value and feedback_phase_position\n  in node adsrenvelope titled "
              "\"adsr\"");
    EXPECT_EQ(ElementError(Element(R"(feedback-type="Smooth-scanner")", Basic(0.5f, 0.5f, 0.5f, 0.5f))),
              "[ADSR] Unknown feedback type Smooth-scanner\n  in node adsrenvelope titled \"adsr\"");
    auto& none = Envelope(R"(feedback-type="")", Basic(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(none.settings.feedbackType.has_value());
    EXPECT_FALSE(none.IsOpenGLRendered());
    auto& scanner = Envelope(R"(feedback-type="hard-scanner")", Basic(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(scanner.settings.feedbackType, 1);
    EXPECT_TRUE(scanner.IsOpenGLRendered());
    // The vertices are built by a direct call, without painting the envelope first. The call must
    // also clear the dirty flag.
    scanner.BuildVertices();
    EXPECT_GT(scanner.vertexCount, 4);
    EXPECT_FALSE(scanner.verticesDirty);
}

} // namespace
